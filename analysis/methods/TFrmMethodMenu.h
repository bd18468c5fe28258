#pragma once
// The method-settings dialog of Velmora9. Its controls edit the live
// settings (methods::MethodSettings) that the numerics read when they
// compute; closing it any way keeps every change. It also carries the
// least-squares services of the program (forwarded to methods::MethodMenu).
#include "analysis/services/model/MethodMenu.h"
#include "analysis/services/model/MethodPages.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;
class TRadioGroup;
class TUpDown;

namespace core {
class SDFdata;
}

class TFrmMethodMenu : public QDialog, public methods::MethodPages {
    Q_OBJECT
  public:
    // sdf: the loaded series (read by Initial); its prompter takes the messages.
    // Without an engine the dialog keeps one of its own.
    explicit TFrmMethodMenu(core::SDFdata& sdf, QWidget* parent = nullptr);
    // engine: the program's method settings and their services, which
    // outlive this dialog.
    TFrmMethodMenu(methods::MethodMenu& engine, core::SDFdata& sdf, QWidget* parent = nullptr);
    ~TFrmMethodMenu() override;

    methods::MethodSettings& Settings() override { return engine_.Settings; }
    methods::MethodMenu& Engine() override { return engine_; }

    // ---- services
    void Initial() override;
    void ShowSmoothing() override;
    void ShowTrend() override;
    void ShowRegression() override;
    void ShowOutlier() override;
    void SetSmoothingMenu() override;
    void SetDifferentialMenu() override;
    bool SetFilterRange(float DTsec, int ND, int& Nhigh, int& Nlow) const;
    std::string DefaultSmoothedItemSub() const;
    // Errors (a file that cannot be written, a bad "Number of Intervals")
    // are reported through the prompter, never raised.
    void LoadNGModelPrm(const std::string& FL);
    void SaveNGModelPrm(const std::string& FL);
    bool CalTrend(bool isShowMessage, uint16_t m, bool isOpti, std::span<double> d, int ND);
    bool RemoveTrend(int ND, uint16_t m, bool isOpti, std::span<double> d);
    bool RemoveTrend2(int ND, std::span<double> d);
    bool LeastSquareRegression(std::span<const double> x, int r, int m, int ND, bool isShowResult,
                               uint8_t& NCmin, std::span<double> C, std::span<double> y, double& SS);
    // Callers that change Settings() while the dialog is open call this.
    void SettingsToControls() override;
    // The data editor and the abnormal-data search switch single methods.
    void SetMethodItemEnabled(int index, bool enabled) override;

    // ---- hooks the application object sets
    // Item names of the main window's display channels (default: the file's channels).
    std::function<std::vector<std::string>()> DisplayChannels;
    // Index of the item chosen in the smoothing run dialog (default: none).
    std::function<int()> SmoothingItemIndex;
    // Number of samples loaded into the smoothing engine (default: NS).
    std::function<int()> SmoothingND;
    // Opens a help topic by keyword (default: nothing).
    std::function<void(const std::string&)> ShowHelp;
    // Folder of the program with a trailing separator (start folder of the .ngs dialogs).
    std::string ProgramDir;

    // ---- controls
    QTabWidget* PageControl1; // outer pages
    QTabWidget* PageControl2; // one page per smoothing method
    QPushButton* BitBtnOK;
    QPushButton* BitBtnHelp;

    TRadioGroup* RadioGroupMethod;
    QLineEdit *EditDimLagrange, *EditMaxInterpolate, *EditMaxExtrapolate;

    QRadioButton *RadioButtonBoxAverage, *RadioButtonTriangleAverage, *RadioButton2D, *RadioButtonPolynomial,
        *RadioButtonPolynomial2;
    QLineEdit *EditNumPointsMA, *EditRepeatMA, *EditPolynomialDim, *EditTau1, *EditMAPercent;
    TUpDown *UpDownNumPointsMA, *UpDownRepeatMA, *UpDownPolynomialDim;
    QLabel *LabelRepeatMA, *LabelPolynomialDim, *LabelTau1;
    QGroupBox* GroupBoxMACond;
    QCheckBox *CheckBoxMACond, *CheckBoxLagrandeAfterMA;

    QLineEdit *EditK_CalSect, *EditLengthCalSect, *EditNumDiv, *EditLengthBetweenNodes,
        *EditOutlinerBayesSpline, *EditRep_BS;
    TUpDown* UpDownK_CalSect;
    QLabel* LabelNumDiv;
    TRadioGroup* RadioGroupLocationScale;

    QCheckBox *CheckBoxLowPass, *CheckBoxHighPass, *CheckBoxRemoveTrend, *CheckBoxRestoreTrend;
    QLineEdit *EditLowPass, *EditHighPass;

    QLineEdit *EditOrderARModel2, *EditTau2_FIS, *EditObservationalNoiseVar;
    QCheckBox *CheckBoxSystemNoiseVar, *CheckBoxObservationNoiseVar;

    QLineEdit* EditNumIntervals;
    TUpDown* UpDownNumIntervals;
    QComboBox *ComboBoxFuncSystemNoise, *ComboBoxFuncObservedNoise;
    QLineEdit *EditParmSN2, *EditParmSN3;
    QLabel *LabelParmSN2, *LabelParmSN3;
    std::array<QLineEdit*, 8> EditParmON{}; // 2..7
    std::array<QLabel*, 8> LabelParmON{};   // 2..7
    QPushButton *BtnSaveNG, *BtnLoadNG;

    QWidget* PanelRange; // moved onto the page of the chosen method
    TRadioGroup* RadioGroupSetRange;
    QGroupBox* GroupBoxRange;
    QLineEdit *EditLowerLimit, *EditUpperLimit, *EditAnomalyThreshold;
    QLabel* LabelAnomalyThreshold;

    TRadioGroup* RadioGroupTrend;
    QLineEdit* EditOrder;
    QLabel* LabelOrder;

    QComboBox* ComboBoxExplanatory;
    TRadioGroup* RadioGroup2;
    QLineEdit *EditOrderPrediction, *EditStartNo, *EditXmin, *EditXmax;
    TUpDown* UpDownStartNo;
    QCheckBox* CheckBoxSetRangePrediction;

    TRadioGroup* RadioGroupOutlierMethod;
    QLineEdit *EditZmax, *EditDiscountingParameter, *EditARdim;
    QLabel *LabelZmax, *LabelDiscountingParameter, *LabelARdim;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Forwarder;
    void Build();
    void BuildSmoothingPage(QWidget* page);
    // The smoothing methods' pages, one each, and the range controls some
    // of them share.
    void BuildLagrangePage(QWidget* page);
    void BuildMovingAveragePage(QWidget* page);
    void BuildSplinePage(QWidget* page);
    void BuildFilterPage(QWidget* page);
    void BuildFixedIntervalPage(QWidget* page);
    void BuildNonGaussianPage(QWidget* page);
    void BuildRangePanel();
    void AddRangeHost(QVBoxLayout* v, int method);
    void BuildTrendPage(QWidget* page);
    void BuildPredictionPage(QWidget* page);
    void BuildOutlierPage(QWidget* page);
    template <class T> void BindText(QLineEdit* edit, methods::NumberSetting<T>& field);
    void BindCheck(QCheckBox* box, bool& field);
    void ShowPage(methods::MethodPage page, const char* caption);
    void ApplyVisibility();
    void ApplyNoiseFields();
    void UpdateSectionLengths();
    void ShowSectionLengths();
    void RefillExplanatory();
    void BitBtnOKClick();
    void BitBtnHelpClick();
    void EditNumDivEnter();
    void BtnSaveNGClick();
    void BtnLoadNGClick();

    core::SDFdata& sdf_;
    std::unique_ptr<Forwarder> prompter_;
    std::unique_ptr<methods::MethodMenu> ownEngine_; // when none is given
    methods::MethodMenu& engine_;
    methods::MethodPage page_ = methods::MethodPage::Smoothing;
    bool updating_ = false;
    std::vector<std::function<void()>> refreshers_;
    std::array<QVBoxLayout*, 6> rangeHosts_{};
};
