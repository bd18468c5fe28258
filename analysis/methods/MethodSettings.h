#pragma once
// The live settings of Velmora9's interpolation, smoothing, derivative,
// filter, trend, prediction and anomaly-score methods. The method dialog
// edits this struct as the user types; the numerics read it at the moment
// they compute. Each member is named after the dialog control that edits it
// and holds what that control holds: text fields as typed (converted by the
// reader, so a text that is no number raises core::ConversionError there),
// the method and the moving-average kind as their enums, other radio groups
// and combo boxes as item indices, check boxes as flags.
#include <array>
#include <cstdint>
#include <string>

namespace methods {

// Outer pages of the dialog.
enum class MethodPage { Smoothing = 0, Trend = 1, Prediction = 2, Outlier = 3 };

// Item indices of RadioGroupMethod.
enum SmoothingMethod : int {
    smLagrange = 0,
    smMovingAverage = 1,
    smBayesSpline = 2,
    smDigitalFilter = 3,
    smFixedInterval = 4,
    smNonGaussian = 5,
};

// Values of MovingAverageType.
enum MovingAverageKind : uint8_t { maSMA = 0, maTMA = 1, maSG = 2, maPMA = 3, maPMA2 = 4 };

struct MethodSettings {
    // ---- smoothing page
    SmoothingMethod RadioGroupMethod = smMovingAverage;
    std::array<bool, 6> MethodItemEnabled{true, true, true, true, true, true};
    bool MethodGroupEnabled = true;

    // Lagrange interpolation
    std::string EditDimLagrange = "2";
    std::string EditMaxInterpolate = "3";
    std::string EditMaxExtrapolate = "1";

    // moving average; MovingAverageType is set by the five kind buttons
    MovingAverageKind MovingAverageType = maSMA;
    std::array<bool, 5> MovingAverageKindEnabled{true, true, true, true, true};
    std::string EditNumPointsMA = "3";
    std::string EditRepeatMA = "1";
    bool RepeatMAShown = true; // hidden while only derivative methods are offered
    std::string EditPolynomialDim = "3";
    std::string EditTau1 = "3";
    bool CheckBoxMACond = true;
    std::string EditMAPercent = "60";
    bool CheckBoxLagrandeAfterMA = false;

    // Bayesian spline
    std::string EditK_CalSect = "1";
    int UpDownK_CalSect = 1;       // position of the spin beside EditK_CalSect
    std::string EditLengthCalSect; // read-only: samples per section
    std::string EditNumDiv = "1000";
    std::string EditLengthBetweenNodes; // read-only: samples per interval
    std::string EditOutlinerBayesSpline = "2.5";
    std::string EditRep_BS = "2";
    int RadioGroupLocationScale = 1;

    // digital filter (periods in seconds)
    bool CheckBoxLowPass = false;
    std::string EditLowPass;
    bool CheckBoxHighPass = false;
    std::string EditHighPass;
    bool CheckBoxRemoveTrend = false;
    bool CheckBoxRestoreTrend = false;

    // fixed-interval smoother
    std::string EditOrderARModel2 = "15";
    bool CheckBoxSystemNoiseVar = true;
    std::string EditTau2_FIS = "1";
    bool CheckBoxObservationNoiseVar = true;
    std::string EditObservationalNoiseVar = "1";

    // non-Gaussian smoother
    std::string EditNumIntervals = "500";
    int ComboBoxFuncSystemNoise = 0;
    std::string EditParmSN2 = "0.1";
    std::string EditParmSN3 = "1";
    int ComboBoxFuncObservedNoise = 1;
    // EditParmON2 .. EditParmON7 at indices 2..7 (0 and 1 unused)
    std::array<std::string, 8> EditParmON{"", "", "", "", "", "", "1", ""};

    // range of normal values (moving average, spline and both smoothers)
    int RadioGroupSetRange = 0;
    std::string EditLowerLimit = "-3";
    std::string EditUpperLimit = "3";
    std::string EditAnomalyThreshold = "3";

    // ---- trend page
    int RadioGroupTrend = 1; // 0 minimum-AIC order up to EditOrder, 1 order EditOrder
    std::string EditOrder = "3";

    // ---- prediction page
    int ComboBoxExplanatory = -1; // index into the display channels
    int RadioGroup2 = 0;          // 0 order by minimum AIC, 1 order as given
    std::string EditOrderPrediction = "1";
    std::string EditStartNo = "1";
    bool StartNoEnabled = true;
    bool CheckBoxSetRangePrediction = false;
    std::string EditXmin = "0";
    std::string EditXmax = "100";

    // ---- anomaly-score page
    int RadioGroupOutlierMethod = 2;
    std::string EditZmax = "3";
    std::string EditDiscountingParameter = "0.01";
    std::string EditARdim = "15";
};

// Conversions for the readers of the text fields: raise core::ConversionError
// naming the text when it is no number.
int ReadInt(const std::string& field);
double ReadFloat(const std::string& field);

} // namespace methods
