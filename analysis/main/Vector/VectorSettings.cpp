/*
 * Keeps the chosen north and east channels in step with the display's item names, picks the axis
 * choice, and checks the north mark numbers. Initialize keeps a choice whose index still carries
 * the same name; otherwise it searches the names again.
 */
#include "analysis/main/Vector/VectorSettings.h"

namespace vectordisp {

void VectorSettings::Initialize(const std::vector<std::string>& items) {
    int keptN = 0, keptE = 0;
    const int n = static_cast<int>(items.size());
    const auto sameName = [&](const std::vector<std::string>& list, int ich) {
        return ich >= 0 && ich < n && ich < static_cast<int>(list.size()) &&
               items[static_cast<std::size_t>(ich)] == list[static_cast<std::size_t>(ich)];
    };
    // Old choices are only kept when the old list is not longer than the new one and at least one
    // index is above 0. For example, ich_Vnorth 2 with the same name at index 2 is kept.
    if (!NorthList.empty() && static_cast<int>(NorthList.size()) <= n && ich_Vnorth + ich_Veast > 0) {
        if (sameName(NorthList, ich_Vnorth)) keptN = ich_Vnorth;
        if (sameName(EastList, ich_Veast)) keptE = ich_Veast;
    }
    NorthList = items;
    EastList = items;
    // When neither kept index is above 0, both are looked up by name again.
    if (keptN + keptE > 0) {
        ich_Vnorth = keptN;
        ich_Veast = keptE;
        return;
    }
    ich_Vnorth = ich_Veast = 0;
    // The last match wins, and a component with no match stays at 0.
    for (int i = 0; i < n; ++i) {
        if (items[static_cast<std::size_t>(i)].find("Vnorth") != std::string::npos) ich_Vnorth = i;
        if (items[static_cast<std::size_t>(i)].find("Veast") != std::string::npos) ich_Veast = i;
    }
}

void VectorSettings::DefaultVector(bool hasArrowSeries, velmora::TVertAxis arrowAxis,
                                   velmora::TVertAxis northAxis) {
    const velmora::TVertAxis a = hasArrowSeries ? arrowAxis : northAxis;
    // Only Left and Right change AxisChoice; any other axis value leaves it as it was.
    if (a == velmora::TVertAxis::Left) AxisChoice = VectorAxisChoice::Left;
    if (a == velmora::TVertAxis::Right) AxisChoice = VectorAxisChoice::Right;
}

std::string VectorSettings::CheckMark() const {
    if (MarkPosX < 0 || MarkPosX > 100 || MarkPosY < 0 || MarkPosY > 100)
        return "方位記号の位置は0から100(%)の間で指定してください。";
    if (MarkSize < 1 || MarkSize > 1000) return "方位記号の長さは1から1000の間で指定してください。";
    if (FontSize < 6 || FontSize > 200) return "フォントサイズは6から200の間で指定してください。";
    return {};
}

} // namespace vectordisp
