#include "ModuleContext.h"

#include "TForm1.h"
#include "TFrmMemo.h"

namespace velmora {

QWidget* ModuleContext::MainWidget() const {
    return Form1.get();
}

int ModuleContext::ShowMemo(const std::string& caption, const std::string& label, const std::string& text,
                            const std::string& topic, std::string& edited) {
    return Objects.Get<TFrmMemo>().ShowMemo(caption, label, text, topic, edited);
}

} // namespace velmora
