#include "editor/main/TForm1.h"

#include "core/FileReplace.h"
#include "core/ui/FormKit.h"
#include "editor/main/EditorContext.h"
#include "editor/main/EditorSettings.h"
#include "editor/main/RtfText.h"
#include "platform/GuiGuard.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

using quillon::TForm1;

namespace {

std::vector<std::string> LocalFiles(const QMimeData* mime) {
    std::vector<std::string> files;
    if (!mime || !mime->hasUrls()) return files;
    for (const QUrl& u : mime->urls())
        if (u.isLocalFile()) files.push_back(u.toLocalFile().toStdString());
    return files;
}

} // namespace

TForm1::TForm1(quillon::ModuleContext& app) : app_(app) {
    setObjectName("Form1");
    setWindowTitle(QStringLiteral("Quillon 5"));
    auto* central = new QWidget(this);
    RichEdit1 = new QTextEdit(central);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setReadOnly(true);
    CheckBoxContinuousTreatment = new QCheckBox(QStringLiteral("複数ファイルの連続処理"), central);
    CheckBoxContinuousTreatment->setObjectName("CheckBoxContinuousTreatment");
    CheckBoxContinuousTreatment->hide();
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RichEdit1);
    layout->addWidget(CheckBoxContinuousTreatment);
    setCentralWidget(central);
    statusBar();
    resize(388, 194 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    setAcceptDrops(true);
    ChooseFiles = [this](const quillon::TDialogState& d, std::vector<std::string>& files) {
        return RunFileDialog(d, files);
    };
    ChooseSaveFile = [this](const std::string& caption, const std::string& filter, std::string& path) {
        QString selected;
        // The commands ask about overwriting themselves.
        QString chosen = QFileDialog::getSaveFileName(
            this, QString::fromStdString(caption), QString::fromStdString(path), coreui::QtFileFilter(filter),
            &selected, QFileDialog::DontConfirmOverwrite);
        if (chosen.isEmpty()) return false;
        // A name typed without an extension takes the chosen filter's.
        if (QFileInfo(chosen).suffix().isEmpty()) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(selected);
            if (m.hasMatch()) chosen += "." + m.captured(1);
        }
        path = chosen.toStdString();
        return true;
    };
}

std::string TForm1::MenuKey(const std::vector<std::string>& path) {
    std::string key;
    for (const auto& name : path)
        key += (key.empty() ? "" : "\n") + name;
    return key;
}

QMenu* TForm1::MenuFor(const std::vector<std::string>& path) {
    std::string key;
    QMenu* parent = nullptr;
    for (const auto& name : path) {
        key += (key.empty() ? "" : "\n") + name;
        auto it = menus_.find(key);
        if (it == menus_.end()) {
            QMenu* m = parent ? parent->addMenu(QString::fromStdString(name))
                              : menuBar()->addMenu(QString::fromStdString(name));
            if (!parent) connect(m, &QMenu::aboutToShow, this, &TForm1::UpdateMenus);
            it = menus_.emplace(key, m).first;
        }
        parent = it->second;
    }
    return parent;
}

void TForm1::BuildMenus() {
    // Submenus holding an item that can be on, by their path.
    std::set<std::string> live;
    for (const auto& c : app_.Commands.Commands()) {
        QMenu* menu = MenuFor(c.Menu);
        if (c.Separator) menu->addSeparator();
        QAction* a = menu->addAction(QString::fromStdString(c.Caption));
        a->setObjectName(QString::fromStdString(c.Id));
        connect(a, &QAction::triggered, this, [this, id = c.Id] { RunMenuCommand(id); });
        actions_[c.Id] = a;
        if (c.Enabling != quillon::TEditorEnabling::Never)
            for (auto end = c.Menu.begin() + 1; end <= c.Menu.end(); ++end)
                live.insert(MenuKey(std::vector<std::string>(c.Menu.begin(), end)));
    }
    // A submenu of items never enabled is shut as a whole: it does not open
    // even while the pointer rests on it.
    for (auto& [key, m] : menus_)
        if (key.find('\n') != std::string::npos && !live.contains(key)) m->setEnabled(false);
    UpdateMenus();
}

void TForm1::UpdateMenus() {
    for (auto& [id, a] : actions_)
        a->setEnabled(app_.Commands.Enabled(id));
    // A submenu whose entries are all disabled (a module not in this build,
    // items never enabled) is disabled itself rather than opening an
    // empty-looking list; the deepest ones are decided first.
    std::vector<std::pair<long, QMenu*>> submenus;
    for (auto& [key, m] : menus_) {
        const long depth = std::count(key.begin(), key.end(), '\n');
        if (depth > 0) submenus.emplace_back(depth, m);
    }
    std::stable_sort(submenus.begin(), submenus.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [depth, m] : submenus) {
        const QList<QAction*> entries = m->actions();
        m->menuAction()->setEnabled(std::any_of(
            entries.begin(), entries.end(), [](QAction* a) { return !a->isSeparator() && a->isEnabled(); }));
    }
}

QAction* TForm1::Action(const std::string& id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void TForm1::RunMenuCommand(const std::string& id) {
    const quillon::TEditorCommand* c = app_.Commands.Find(id);
    if (!c) return;
    StartCommand();
    GuardedCall(app_.Prompter(), [&] { quillon::RunCommand(*c, Dialogs, ChooseFiles); });
}

void TForm1::StartCommand() {
    // The status line tells the end of one conversion: what the last one
    // left there does not stand over the next one's work or refusal.
    statusBar()->clearMessage();
}

bool TForm1::RunFileDialog(const quillon::TDialogState& d, std::vector<std::string>& files) {
    QFileDialog dlg(this);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(d.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setNameFilters(coreui::QtFileFilter(d.Filter).split(QStringLiteral(";;")));
    if (!d.InitialDir.empty()) dlg.setDirectory(QString::fromStdString(d.InitialDir));
    if (!d.FileName.empty()) dlg.selectFile(QString::fromStdString(core::ExtractFileName(d.FileName)));
    // Files the filter leaves out are listed greyed instead of hidden: a
    // hidden one is dropped unseen from names typed in quotes ("a.sdf"
    // "b.dat"), so a file the command cannot take would never be reported.
    // The dialog's own model sits behind the proxy it lets a caller set.
    auto* proxy = new QIdentityProxyModel(&dlg);
    dlg.setProxyModel(proxy);
    if (auto* model = qobject_cast<QFileSystemModel*>(proxy->sourceModel()))
        model->setNameFilterDisables(true);
    if (dlg.exec() != QDialog::Accepted) return false;
    for (const QString& f : dlg.selectedFiles())
        files.push_back(f.toStdString());
    return true;
}

void TForm1::LoadSettings(const std::string& FL) {
    quillon::TEditorSettings s;
    // Saved and restored as the same rectangle (the window without its
    // frame), so a start and close leave the window where it was.
    s.Left = geometry().x();
    s.Top = geometry().y();
    s.SourcePath = Dialogs.InitialDir;
    s.SourceFile = Dialogs.FileName;
    quillon::TDesktop desktop;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The saved place is the window's without its frame: the frame too
        // stays on the desktop.
        desktop.Left = screen->virtualGeometry().left() + geometry().x() - frameGeometry().x();
        desktop.Top = screen->virtualGeometry().top() + geometry().y() - frameGeometry().y();
    }
    if (!core::FileExists(FL)) return;
    quillon::LoadSettings(FL, s, desktop);
    setGeometry(s.Left, s.Top, width(), height());
    Dialogs.InitialDir = s.SourcePath;
    Dialogs.FileName = s.SourceFile;
    app_.Events.SettingsReadEvent.Publish({&s});
}

void TForm1::SaveSettings(const std::string& FL) {
    quillon::TEditorSettings s;
    s.Left = geometry().x();
    s.Top = geometry().y();
    s.Width = width();
    s.Height = height();
    s.SourcePath = Dialogs.InitialDir;
    s.SourceFile = Dialogs.FileName;
    app_.Events.SettingsWritingEvent.Publish({&s});
    quillon::SaveSettings(FL, s);
}

void TForm1::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TForm1::FormShow() {
    const TQuillonPaths& p = app_.Paths;
    app_.Help.HelpFile = quillon::WithSeparator(p.ProgramDir) + p.ProgramName + ".chm";
    CurDir = quillon::WithSeparator(p.ProgramDir);
    iniFL = quillon::WithSeparator(p.SettingsDir) + p.ProgramName + ".ini";
    GuardedCall(app_.Prompter(), [&] { LoadSettings(iniFL); });
    // The header dialog and the table importer set themselves up when built.
    const std::string news = CurDir + "Quillon_News.rtf";
    if (core::FileExists(news)) {
        std::ifstream in(news, std::ios::binary);
        const std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        RichEdit1->setPlainText(QString::fromStdString(quillon::RtfToText(rtf)));
    }
    app_.Events.StartedEvent.Publish({});
    // After the window is up: the editor it starts is modal.
    if (!app_.CommandLine.empty()) QTimer::singleShot(0, this, &TForm1::RunCommandLine);
    CheckBoxContinuousTreatment->hide();
}

void TForm1::RunCommandLine() {
    GuardedCall(app_.Prompter(), [&] {
        quillon::RunCommandLine(app_.CommandLine, app_.DropRoutes, app_.Prompter(), Dialogs.InitialDir);
    });
}

void TForm1::closeEvent(QCloseEvent* e) {
    if (!iniFL.empty()) GuardedCall(app_.Prompter(), [&] { SaveSettings(iniFL); });
    e->accept();
}

void TForm1::dragEnterEvent(QDragEnterEvent* e) {
    if (!LocalFiles(e->mimeData()).empty()) e->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* e) {
    std::vector<std::string> files = LocalFiles(e->mimeData());
    if (files.empty()) return;
    e->acceptProposedAction();
    // The handlers show modal dialogs: run them once the drop has finished.
    QTimer::singleShot(0, this, [this, files] { DropFiles(files); });
}

void TForm1::DropFiles(const std::vector<std::string>& files) {
    StartCommand();
    quillon::RouteDroppedFiles(files, app_.DropRoutes, app_.Prompter());
}
