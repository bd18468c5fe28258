#pragma once
// Least squares by blockwise Householder reduction with Akaike's information
// criterion for every number of coefficients. The design matrix is never
// built whole: rows arrive from a RowSource and are reduced in blocks of at
// most 100 onto a (K + 101) x (K + 1) working matrix, so memory follows the
// order and not the series length.
#include "core/Errors.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace methods::lsq {

// Raised for every failure of a fit: no usable row, a zero residual variance
// (its logarithm is undefined), a zero pivot, a result that is not finite, or
// more coefficients than the order byte holds.
class ComputationError : public core::Error {
  public:
    explicit ComputationError(const std::string& what) : core::Error(what) {}
};

// Largest number of coefficients a chosen model may have (it is kept in a byte).
constexpr int kMaxChosenCoefficients = 255;
// Largest number of regressors accepted at all: bounds the working matrix.
constexpr int kMaxRegressors = 4096;

// Row-major dense matrix of 64-bit floats.
struct Matrix {
    int rows = 0, cols = 0;
    std::vector<double> v;
    Matrix() = default;
    Matrix(int r, int c)
        : rows(r), cols(c), v(static_cast<std::size_t>(r) * static_cast<std::size_t>(c), 0.0) {}
    double& operator()(int r, int c) { return v[static_cast<std::size_t>(r) * cols + c]; }
    double operator()(int r, int c) const { return v[static_cast<std::size_t>(r) * cols + c]; }
    double* Row(int r) { return &v[static_cast<std::size_t>(r) * cols]; }
};

// Writes the next data row (the K regressors, then the observation) into row
// and returns true; false when no row is left.
using RowSource = std::function<bool(double* row)>;

// Polynomial rows 1, t, t², ..., t^m, d[t] for every t < ND with d[t] present.
RowSource SetDesignRows(std::span<const double> d, int ND, int m);
// Lagged rows 1, x[t-r], ..., x[t-r-m+1], y[t] for t = m+r-1 .. ND-1 where
// y[t] and the lagged x are present. m = 0 gives no row.
RowSource SetLaggedDesignRows(std::span<const double> x, std::span<const double> y, int r, int m, int ND);

// Householder reduction of rows 0..N-1 over columns 0..cols-1 of X in place.
void HouseholderTransform(Matrix& X, int N, int cols);
// Feeds all rows into X ((K + 101) x (K + 1)) block by block; returns their count.
int HouseholderReduceBlocks(const RowSource& rows, int K, Matrix& X);

struct Fit {
    int K = 0;               // regressors
    int n = 0;               // data rows
    std::vector<double> AIC; // [i] for i coefficients, i = 0..K
    std::vector<double> SS;  // residual variance of the i-coefficient model
    Matrix Coef;             // column i-1: the i coefficients of the i-coefficient model
    int NCmin = 0;           // number of coefficients with the smallest AIC
    double Coefficient(int NC, int j) const { return Coef(j, NC - 1); }
};

// AIC and residual variance for i = 0..K from the reduced matrix.
void CalAICByOrder(const Matrix& X, int K, int n, Fit& fit);
// Back substitution for the first i coefficients into a[0..i-1].
void SolveUpperTriangular(const Matrix& X, int K, int i, double* a);
// Index of the smallest value; a tie keeps the earlier (lower) index.
int ChooseMinimumAIC(std::span<const double> AIC);
// The whole fit: reduction, AIC per order, coefficients of every order.
Fit RegressionWithAIC(const RowSource& rows, int K);

// Trend values Σ C_j·i^j (j < NC) for i = 0..ND-1; all 0 for NC = 0.
std::vector<double> PolynomialTrendValues(const Fit& fit, int NC, int ND);

// Prediction of y from lagged x with the NC-coefficient model (NC >= 1):
// y[k] is missing for k < r + NC - 2 and the model value from
// max(0, r + NC - 2) on (missing when a lagged x is missing). Returns the residual variance over indices
// where the prediction and the observation both exist, or the missing value
// when fewer than two.
double PredictByRegression(const Fit& fit, int NC, std::span<const double> x, int r, int ND,
                           std::span<double> y);

} // namespace methods::lsq
