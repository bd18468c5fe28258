#pragma once
// The vertical-profile window: its fields make the drawing settings, the
// plain geometry makes the picture, and this form paints it (on screen and
// as SVG for the clipboard).
#include "analysis/methods/ShowProfile/ShowProfile.h"

#include <QDialog>
#include <QFont>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;
class QTabWidget;
class TRadioGroup;
namespace core {
class Prompter;
class SDFdata;
} // namespace core
namespace velmora {
class ShownSeries;
}

class TFrmShowProfile : public QDialog {
    Q_OBJECT
  public:
    TFrmShowProfile(const velmora::ShownSeries& shown, const core::SDFdata& sdf, core::Prompter& prompter,
                    QWidget* parent = nullptr);

    // Shows the window modally for the shown burst.
    void Execute();
    std::function<void(const std::string&)> ShowHelp;

    // ---- controls, named as the window's parts
    QLabel* Image1;
    QScrollBar* ScrollBar1;
    QAction* CopyPicture; // "画像をメタファイルとしてコピー(&C)"
    QAction* CopyData;    // "データのコピー(&D)"
    QTabWidget* PageControl1;
    TRadioGroup* RadioGroupKind;
    QLineEdit *EditU, *EditV, *EditWidth, *EditHeight, *EditX0, *EditY0, *EditAlpha, *EditBeta,
        *EditZCorrection, *EditMargin, *EditDirection, *EditUmin, *EditUmax, *EditIncrement, *EditZmax,
        *EditZIncrement, *EditTickWidth, *EditTickLength;
    QCheckBox* CheckBoxAutoZ;
    QCheckBox* CheckBoxTime;
    QLineEdit *EditTimeFormat, *EditTimeX, *EditTimeY, *EditXTitle, *EditYTitle, *EditAxisWidth,
        *EditStickWidth, *EditZScaleX, *EditGapLabel, *EditGapTitle, *EditRadius, *EditSymbolWidth;
    TRadioGroup* RadioGroupTitlePosition;
    QCheckBox* CheckBoxZScale;
    QPushButton *ButtonTickFont, *ButtonTimeFont, *ButtonTitleFont, *ButtonAxisColor, *ButtonStickColor,
        *ButtonSymbolColor, *ButtonHelp, *ButtonDraw;

    // ---- state
    std::vector<showprofile::TVertdata> Profdata;
    std::string scl; // unit of the profile's channels
    bool isParametersSet = false;
    QFont Font_Tick, Font_Time, Font_Title;
    showprofile::Settings Drawn; // the settings of the picture shown
    showprofile::Picture Picture;

    // The draw command ("設定", the scroll bar, a resize once drawn).
    void DrawCommand();
    // The picture as SVG (what the copy command puts on the clipboard).
    QByteArray PictureSvg() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void PrefixStep();
    void KindStep();
    void DirectionChanged();
    void PaintOn(class QPainter& p) const;
    void CopyPictureClick();
    void CopyDataClick();
    void ReadSettings(showprofile::Settings& s);
    void Refuse(const showprofile::Refusal& r);
    void PickColor(uint32_t& color);
    void PickFont(QFont& font);
    showprofile::Kind CurrentKind() const;

    const velmora::ShownSeries& shown_;
    const core::SDFdata& sdf_;
    core::Prompter& prompter_;
    QMenu* popup_;
    uint32_t clAxis_ = 0, clVector_ = 0x0000FF, clSymbol_ = 0;
    bool drawing_ = false;
};
