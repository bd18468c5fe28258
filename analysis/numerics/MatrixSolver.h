#pragma once
// Small dense solvers of the analysis program, on 64-bit floats: a
// Gauss-Jordan solver of an augmented system, the square-root-free Cholesky
// (U'·D·U) solver of a symmetric system and the Jacobi eigenvalue method.
// The systems are small (polynomial and AR orders, tidal constituents), so
// the solvers stay simple: no pivoting, no row exchange.
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace numerics {

using TVector = std::vector<double>;

// Row-major dense matrix; element (r, c) is row r, column c. A matrix may be
// larger than the order n a routine works on (an augmented system is n rows
// of n + 1 columns); routines use its top-left corner.
class TMatrix {
  public:
    TMatrix() = default;
    TMatrix(int rows, int cols);
    TMatrix(std::initializer_list<std::initializer_list<double>> rows);

    int Rows() const { return rows_; }
    int Cols() const { return cols_; }
    double& operator()(int r, int c) { return v_[Index(r, c)]; }
    double operator()(int r, int c) const { return v_[Index(r, c)]; }

    static TMatrix Identity(int n);

  private:
    std::size_t Index(int r, int c) const {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c);
    }
    int rows_ = 0, cols_ = 0;
    std::vector<double> v_;
};

// Pivots and diagonal factors smaller than this in magnitude count as zero;
// exactly this value is accepted.
constexpr double kSmallPivot = 1e-14;

// Solves the augmented system [M | b] held in A (n rows, at least n + 1
// columns) by Gauss-Jordan elimination without row exchange; the solution is
// left in column n (A(k, n) = x(k)). Returns false when a pivot is below
// kSmallPivot or not finite (a zero first pivot fails even where a row
// exchange would have solved it), or when the solution is not finite; A is
// then partly reduced. n < 2 or a matrix smaller than n x (n + 1) raises
// core::RangeError.
bool GaussJordanSolve(int n, TMatrix& A);

// Solves the symmetric system A·x = b. Only the diagonal and the upper
// triangle of A are read; the factors overwrite them (unit upper triangle U
// above the diagonal, D on it), the lower triangle is left alone. On success
// b holds x. Returns false, with b unchanged, when a diagonal factor is below
// kSmallPivot or not finite, or when the solution is not finite. n < 1 or
// storage smaller than n raises core::RangeError.
bool CroutSolve(int n, TMatrix& A, TVector& b);

// Eigenvalues and eigenvectors of the symmetric n x n matrix A by Jacobi
// rotations, always zeroing the largest off-diagonal element (the first one
// on ties). On return the eigenvalues are on the diagonal of A (not sorted)
// and V (made n x n) holds the eigenvectors in its columns, column j
// belonging to A(j, j). The rotations stop when no off-diagonal element
// exceeds 1e-12 times the Frobenius norm of A, so the result does not depend
// on the scale of the data. Returns false when A holds a value that is not
// finite, or when kJacobiRotationsPerElement·n² rotations do not converge;
// A and V are then partly rotated. n < 1 or A smaller than n x n raises
// core::RangeError.
bool JacobiEigen(int n, TMatrix& A, TMatrix& V);

constexpr double kJacobiRelativeTolerance = 1e-12;
constexpr int kJacobiRotationsPerElement = 50;

} // namespace numerics
