#include "analysis/numerics/MatrixSolver.h"

#include "core/Errors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace numerics {

TMatrix::TMatrix(int rows, int cols) {
    if (rows < 0 || cols < 0) throw core::RangeError("Matrix size out of range");
    rows_ = rows;
    cols_ = cols;
    v_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0.0);
}

TMatrix::TMatrix(std::initializer_list<std::initializer_list<double>> rows) {
    rows_ = static_cast<int>(rows.size());
    for (const auto& r : rows)
        cols_ = std::max(cols_, static_cast<int>(r.size()));
    v_.assign(static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_), 0.0);
    int i = 0;
    for (const auto& r : rows) {
        int j = 0;
        for (double x : r)
            (*this)(i, j++) = x;
        ++i;
    }
}

TMatrix TMatrix::Identity(int n) {
    TMatrix m(n, n);
    for (int i = 0; i < n; ++i)
        m(i, i) = 1.0;
    return m;
}

namespace {

// A pivot below the bound, NaN or infinite; an infinite one would turn its
// row into zeros and NaNs and could still leave a finite, meaningless x.
bool BadPivot(double p) {
    return !(std::fabs(p) >= kSmallPivot) || std::isinf(p);
}

} // namespace

bool GaussJordanSolve(int n, TMatrix& A) {
    if (n < 2 || A.Rows() < n || A.Cols() < n + 1)
        throw core::RangeError("Gauss-Jordan: system size out of range");
    for (int j = 0; j < n - 1; ++j) {
        const double p = A(j, j);
        if (BadPivot(p)) return false;
        for (int l = j; l <= n; ++l)
            A(j, l) /= p;
        for (int k = j + 1; k < n; ++k) {
            const double v = A(k, j);
            for (int l = j; l <= n; ++l)
                A(k, l) -= v * A(j, l);
        }
    }
    const double p = A(n - 1, n - 1);
    if (BadPivot(p)) return false;
    A(n - 1, n) /= p;
    A(n - 1, n - 1) = 1.0;
    for (int i = n - 1; i >= 1; --i)
        for (int k = 0; k < i; ++k) {
            A(k, n) -= A(i, n) * A(k, i);
            A(k, i) = 0.0;
        }
    for (int k = 0; k < n; ++k)
        if (!std::isfinite(A(k, n))) return false;
    return true;
}

bool CroutSolve(int n, TMatrix& A, TVector& b) {
    if (n < 1 || A.Rows() < n || A.Cols() < n || b.size() < static_cast<std::size_t>(n))
        throw core::RangeError("Crout: system size out of range");
    std::vector<double> d(static_cast<std::size_t>(n));
    if (BadPivot(A(0, 0))) return false;
    d[0] = 1.0 / A(0, 0);
    for (int i = 1; i < n; ++i) {
        // Column i of D·U (the unscaled factor), from the columns left of it.
        for (int j = 1; j < i; ++j) {
            double s = 0.0;
            for (int k = 0; k < j; ++k)
                s += A(k, i) * A(k, j);
            A(j, i) -= s;
        }
        double s = 0.0;
        for (int j = 0; j < i; ++j) {
            const double t = A(j, i);
            A(j, i) = t * d[static_cast<std::size_t>(j)];
            s += A(j, i) * t;
        }
        const double D = A(i, i) - s;
        if (BadPivot(D)) return false;
        d[static_cast<std::size_t>(i)] = 1.0 / D;
        A(i, i) = D;
    }
    // Solved on a copy so that a failure leaves b as the caller gave it.
    std::vector<double> x(b.begin(), b.begin() + n);
    for (int i = 1; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < i; ++j)
            s += A(j, i) * x[static_cast<std::size_t>(j)];
        x[static_cast<std::size_t>(i)] -= s;
    }
    for (int i = 0; i < n; ++i)
        x[static_cast<std::size_t>(i)] *= d[static_cast<std::size_t>(i)];
    for (int i = n - 1; i >= 1; --i) {
        const double xi = x[static_cast<std::size_t>(i)];
        if (xi != 0.0)
            for (int j = 0; j < i; ++j)
                x[static_cast<std::size_t>(j)] -= A(j, i) * xi;
    }
    for (double v : x)
        if (!std::isfinite(v)) return false;
    std::copy(x.begin(), x.end(), b.begin());
    return true;
}

bool JacobiEigen(int n, TMatrix& A, TMatrix& V) {
    if (n < 1 || A.Rows() < n || A.Cols() < n) throw core::RangeError("Jacobi: matrix size out of range");
    V = TMatrix::Identity(n);
    // The Frobenius norm is kept by every rotation, so one bound serves the
    // whole run; 80-bit sums do not overflow for any finite 64-bit entry.
    long double norm2 = 0.0L;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double a = A(i, j);
            if (!std::isfinite(a)) return false;
            norm2 += static_cast<long double>(a) * a;
        }
    const double bound = static_cast<double>(kJacobiRelativeTolerance * std::sqrt(norm2));

    const long maxRotations = static_cast<long>(kJacobiRotationsPerElement) * n * n;
    for (long rotation = 0;; ++rotation) {
        int p = 0, q = 0;
        double largest = -1.0;
        for (int r = 0; r < n - 1; ++r)
            for (int c = r + 1; c < n; ++c)
                if (std::fabs(A(r, c)) > largest) {
                    largest = std::fabs(A(r, c));
                    p = r;
                    q = c;
                }
        if (!(largest > bound)) break; // also ends n = 1 (no element) and a NaN that appeared
        if (rotation >= maxRotations) return false;

        // Rotation angle θ with tan 2θ = G = 2·a_pq/(a_qq - a_pp), |θ| <= 45°;
        // H = √(G² + 1) = 1/cos 2θ. sin θ is taken from sin 2θ = G/H = 2·s·c
        // and not from √((H - 1)/(2H)): H - 1 cancels to zero once |G| is
        // below about 1e-8, and the rotation would then change nothing.
        double s = std::numbers::sqrt2 / 2.0, c = std::numbers::sqrt2 / 2.0;
        const double apq = A(p, q);
        if (A(p, p) != A(q, q)) {
            const double G = 2.0 * apq / (A(q, q) - A(p, p));
            if (std::isinf(G)) {
                if (G < 0) s = -s;
            } else {
                const double H = std::hypot(G, 1.0);
                c = std::sqrt((1.0 + 1.0 / H) / 2.0);
                s = std::fabs(G) / H / (2.0 * c);
                if (G < 0) s = -s;
            }
        } else if (apq < 0) {
            s = -s;
        }
        // A := R'·(A·R) and V := V·R with the plane rotation R (R(p,p) = R(q,q)
        // = c, R(p,q) = s, R(q,p) = -s); only rows and columns p and q change,
        // and each changed element gets the same two products as in the full
        // matrix product.
        for (int i = 0; i < n; ++i) {
            const double aip = A(i, p), aiq = A(i, q);
            A(i, p) = aip * c - aiq * s;
            A(i, q) = aip * s + aiq * c;
        }
        for (int j = 0; j < n; ++j) {
            const double apj = A(p, j), aqj = A(q, j);
            A(p, j) = c * apj - s * aqj;
            A(q, j) = s * apj + c * aqj;
        }
        for (int i = 0; i < n; ++i) {
            const double vip = V(i, p), viq = V(i, q);
            V(i, p) = vip * c - viq * s;
            V(i, q) = vip * s + viq * c;
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (!std::isfinite(A(i, j)) || !std::isfinite(V(i, j))) return false;
    return true;
}

} // namespace numerics
