// Formulas as users type them: normalisation, the check, the rewriting and a
// run with three variables. Arithmetic errors are the engine's typed
// errors; anything else that escapes, or a crash, is a fault. Lines after
// the first are also read as a ".tfm" formula file.
#include "analysis/services/CalItems/CalItems.h"
#include "analysis/services/model/FormulaEngine.h"
#include "core/Errors.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t nl = text.find('\n');
    const std::string formula = text.substr(0, nl);
    equset::FormulaEngine engine; // no prompter: messages are dropped
    const std::string f = engine.ReformFunc(formula);
    (void)engine.CheckFunc(f, 3);
    const std::vector<double> x = {1.0, -2.5, 0.0, 3.0e38};
    try {
        (void)engine.Func(f, x);
        (void)engine.Func(formula, x);
    } catch (const equset::FormulaArithmeticError&) {
    }
    try {
        if (nl != std::string::npos) (void)calitems::ParseTfm(std::string_view(text).substr(nl + 1));
    } catch (const core::Error&) {
    }
    return 0;
}
