#include "analysis/main/ModuleContext.h"

#include "analysis/main/TForm1.h"
#include "analysis/main/dialogs/TFrmMemo.h"
#include "analysis/services/CalItems/CalItems.h"

namespace velmora {

QWidget* ModuleContext::MainWidget() const {
    return Form1.get();
}

int ModuleContext::ShowMemo(const std::string& caption, const std::string& label, const std::string& text,
                            const std::string& topic, std::string& edited) {
    return Objects.Get<TFrmMemo>().ShowMemo(caption, label, text, topic, edited);
}

std::vector<std::string> ModuleContext::ChannelChoices(bool fileWithCalItems) const {
    std::vector<std::string> names;
    if (fileWithCalItems) {
        for (int i = 0; i < FrmSDFdata.Nch; ++i)
            names.push_back(FrmSDFdata.ChItem[static_cast<std::size_t>(i)]);
        for (const TCalItem& it : CalItemTable->CalItemTable())
            names.push_back(it.Title);
        return names;
    }
    const ChannelList& channels = Form1->Channels();
    for (int i = 0; i < channels.NumberOfChannel; ++i)
        names.push_back(channels.Channel[static_cast<std::size_t>(i)].Item);
    return names;
}

} // namespace velmora
