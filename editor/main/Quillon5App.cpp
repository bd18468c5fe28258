#include "editor/main/Quillon5App.h"

#include "core/FileReplace.h"
#include "editor/main/EditorModules.h"
#include "editor/main/TForm1.h"

#include <QInputDialog>

using quillon::TForm1;

Quillon5App::Quillon5App(AppServices services) : quillon::ModuleContext(std::move(services)) {
    // Windows of modules not in this build take their places in the module
    // list when they land: TFrmRDInstruments after TFrmWaveHunter.
    Form1 = std::make_unique<TForm1>(*this);
    CreationOrder.push_back("TForm1");
    qtPrompter_.SetParent(Form1.get());

    if (HelpViewer* viewer = Services.Help)
        Help.Viewer = [viewer](const std::string&, const std::string& topic) { viewer->ShowTopic(topic); };
    else
        Help.Viewer = [this](const std::string& file, const std::string& topic) {
            ShowHelpFile(Prompter(), file.empty() ? Paths.ProgramName + ".chm" : file, topic);
        };
    InputBox = [this](const std::string& caption, const std::string& prompt, const std::string& def) {
        // The caption names what is asked (the station of a tide file): it
        // stands above the prompt too, as a title bar may cut it short.
        QInputDialog dlg(Form1.get());
        dlg.setObjectName("InputBox");
        dlg.setWindowTitle(QString::fromStdString(caption));
        dlg.setLabelText(QString::fromStdString(caption + "\n" + prompt));
        dlg.setTextValue(QString::fromStdString(def));
        dlg.setMinimumWidth(dlg.fontMetrics().horizontalAdvance(dlg.windowTitle()) + 160);
        return dlg.exec() == QDialog::Accepted ? dlg.textValue().toStdString() : def;
    };

    quillon::RegisterModules(*this);
    Events.WindowsCreatedEvent.Publish({});
    Form1->BuildMenus();
}

Quillon5App::~Quillon5App() {
    // The site window may stand over an importer: it goes back under the
    // main window before the importers go.
    if (Form1) Events.EndingEvent.Publish({});
}
