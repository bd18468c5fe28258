/*
 * Unit tests for three dense solvers. The first is Gauss-Jordan on an augmented matrix whose
 * column n receives the solution. The second is a Crout L·D·L' solve that reads only the upper
 * triangle and overwrites a separate right-hand side. The third is a Jacobi rotation that
 * diagonalises A in place and writes eigenvectors as columns of V. Each test runs a solver on a
 * copy of a small matrix with a known answer. It checks results, storage the solver must not
 * touch, the false return for tiny, singular or non-finite pivots, and core::RangeError for
 * storage that is too small. Residual checks a solution against the original matrix without
 * relying on either solver.
 */
#include "analysis/numerics/MatrixSolver.h"

#include "core/Errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using namespace numerics;

namespace {

// Max |A·x - b| of the first n rows, A the untouched original.
double Residual(const TMatrix& A, const TVector& x, const TVector& b, int n) {
    // Keeps the largest row error, so one bad row fails the bound even when the others are exact.
    double worst = 0;
    for (int i = 0; i < n; ++i) {
        double s = 0;
        for (int j = 0; j < n; ++j)
            s += A(i, j) * x[j];
        worst = std::max(worst, std::fabs(s - b[i]));
    }
    return worst;
}

} // namespace

TEST(GaussJordanSolve, SolvesAugmentedSystemsIntoLastColumn) {
    // 2x + y = 5 and x + 3y = 10: substituting y = 5 - 2x gives x + 15 - 6x = 10, so x = 1 and y =
    // 3.
    TMatrix A{{2, 1, 5}, {1, 3, 10}};
    ASSERT_TRUE(GaussJordanSolve(2, A));
    EXPECT_NEAR(A(0, 2), 1.0, 1e-15);
    EXPECT_NEAR(A(1, 2), 3.0, 1e-15);

    // Rows wider than n + 1: the extra column is neither read nor written.
    const TMatrix M{{4, -2, 1, 11, 77}, {-2, 4, -2, -16, 77}, {1, -2, 4, 17, 77}};
    // Solution (1, -2, 3): row 0 gives 4 + 4 + 3 = 11, row 1 gives -2 - 8 - 6 = -16, row 2 gives 1
    // + 4 + 12 = 17. Column 4 holds 77 as a sentinel.
    TMatrix W = M;
    ASSERT_TRUE(GaussJordanSolve(3, W));
    EXPECT_NEAR(W(0, 3), 1.0, 1e-14);
    EXPECT_NEAR(W(1, 3), -2.0, 1e-14);
    EXPECT_NEAR(W(2, 3), 3.0, 1e-14);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(W(r, 4), 77.0);
}

TEST(GaussJordanSolve, SmallPivotsFailWithoutRowExchange) {
    struct Case {
        const char* name;
        TMatrix A;
        bool solved;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Every solvable case has the solution (1, 2). The first case has the solution (3, 2) after a
    // row swap, yet must fail, which shows no pivoting is done. A pivot of exactly 1e-14 is
    // accepted and 0.99e-14 is refused. NaN and infinite pivots fail too.
    Case cases[] = {
        {"zero first pivot, solvable by exchange", {{0, 1, 2}, {1, 0, 3}}, false},
        {"first pivot exactly 1e-14", {{1e-14, 0, 1e-14}, {0, 1, 2}}, true},
        {"first pivot just below 1e-14", {{0.99e-14, 0, 1e-14}, {0, 1, 2}}, false},
        {"last pivot exactly 1e-14", {{1, 0, 1}, {0, 1e-14, 2e-14}}, true},
        {"singular", {{1, 2, 3}, {2, 4, 6}}, false},
        {"not a number as pivot", {{nan, 1, 1}, {1, 1, 1}}, false},
        {"not a number as last pivot", {{1, 0, 1}, {0, nan, 1}}, false},
        {"infinite pivot", {{std::numeric_limits<double>::infinity(), 0, 1}, {0, 1, 2}}, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GaussJordanSolve(2, c.A), c.solved);
        // Only solved cases check the answer, because the matrix contents after a failed solve are
        // not specified here.
        if (c.solved) {
            EXPECT_DOUBLE_EQ(c.A(0, 2), 1.0);
            EXPECT_DOUBLE_EQ(c.A(1, 2), 2.0);
        }
    }
}

TEST(GaussJordanSolve, RejectsTooSmallSystemsAndStorage) {
    TMatrix one{{2, 4}};
    // n = 1 is refused even though a 1x2 augmented matrix fits, and a square matrix has no
    // right-hand-side column for n = 2.
    EXPECT_THROW(GaussJordanSolve(1, one), core::RangeError);
    TMatrix square{{1, 0}, {0, 1}};
    EXPECT_THROW(GaussJordanSolve(2, square), core::RangeError);
}

TEST(CroutSolve, SolvesSymmetricSystemsFromTheUpperTriangle) {
    const TMatrix M{{4, 12, -16}, {12, 37, -43}, {-16, -43, 98}};
    const TVector x{1, -2, 0.5};
    TVector b(3);
    for (int i = 0; i < 3; ++i)
        b[i] = M(i, 0) * x[0] + M(i, 1) * x[1] + M(i, 2) * x[2];

    // The lower triangle holds rubbish: it is neither read nor written.
    TMatrix A = M;
    // Had the solver read these entries, the system would no longer be symmetric and the solution
    // would change.
    A(1, 0) = 99;
    A(2, 0) = -7;
    A(2, 1) = 1e6;
    TVector y = b;
    ASSERT_TRUE(CroutSolve(3, A, y));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(y[i], x[i], 1e-12) << i;
    EXPECT_EQ(A(1, 0), 99);
    EXPECT_EQ(A(2, 0), -7);
    EXPECT_EQ(A(2, 1), 1e6);
    // The factors replace the upper triangle: D on the diagonal, U above.
    EXPECT_DOUBLE_EQ(A(0, 0), 4);
    // d0 = 4, so U01 = 12 / 4 = 3, and d1 = 37 - 4·3² = 1.
    EXPECT_DOUBLE_EQ(A(0, 1), 3);
    EXPECT_DOUBLE_EQ(A(1, 1), 1);
}

TEST(CroutSolve, IndefiniteAndOneByOneSystems) {
    // L·D·L' needs no positive definiteness, only non-zero factors.
    TMatrix A{{1, 2}, {2, 1}};
    // d0 = 1, U01 = 2, d1 = 1 - 1·2² = -3. The negative factor is accepted. Check: 1 + 4 = 5 and 2
    // + 2 = 4.
    TVector b{5, 4};
    ASSERT_TRUE(CroutSolve(2, A, b));
    EXPECT_NEAR(b[0], 1.0, 1e-15);
    EXPECT_NEAR(b[1], 2.0, 1e-15);

    // Unlike GaussJordanSolve, n = 1 is accepted here: 4x = 2 gives 0.5.
    TMatrix one{{4}};
    TVector c{2};
    ASSERT_TRUE(CroutSolve(1, one, c));
    EXPECT_DOUBLE_EQ(c[0], 0.5);
}

TEST(CroutSolve, SingularSystemsLeaveTheRightHandSideAlone) {
    struct Case {
        const char* name;
        TMatrix A;
    };
    // In the third case the second factor is (1 + 0.5e-14) - 1·1² ≈ 0.5e-14, below the 1e-14
    // threshold. In every case b must come back exactly {3, 7}.
    Case cases[] = {
        {"zero first diagonal", {{0, 1}, {1, 1}}},
        {"rank one", {{1, 2}, {2, 4}}},
        {"second factor below 1e-14", {{1, 1}, {1, 1 + 0.5e-14}}},
        {"not a number", {{1, std::numeric_limits<double>::quiet_NaN()}, {0, 1}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TVector b{3, 7};
        EXPECT_FALSE(CroutSolve(2, c.A, b));
        EXPECT_EQ(b, (TVector{3, 7}));
    }
    TMatrix A{{1}};
    TVector empty;
    // A right-hand side shorter than n throws, and so does n = 0.
    EXPECT_THROW(CroutSolve(1, A, empty), core::RangeError);
    EXPECT_THROW(CroutSolve(0, A, empty), core::RangeError);
}

TEST(CroutSolve, MatchesGaussJordanOnANormalEquationSystem) {
    // Normal equations of a cubic fit to 50 points: a typical caller.
    const int n = 4;
    // The n + 1 columns make the same matrix GaussJordanSolve's augmented input. Column n
    // accumulates Σ p_i·y.
    TMatrix N(n, n + 1);
    for (int t = 0; t < 50; ++t) {
        const double u = t / 49.0;
        const double y = std::sin(3 * u) + 0.1 * u;
        // Basis values 1, u, u², u³ of the cubic at this sample.
        double p[n] = {1, u, u * u, u * u * u};
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j)
                N(i, j) += p[i] * p[j];
            N(i, n) += p[i] * y;
        }
    }
    // Each solver gets its own copy, because both overwrite their matrix.
    TMatrix G = N, C = N;
    TVector b(n);
    for (int i = 0; i < n; ++i)
        b[i] = N(i, n);
    ASSERT_TRUE(GaussJordanSolve(n, G));
    ASSERT_TRUE(CroutSolve(n, C, b));
    TVector xg(n);
    for (int i = 0; i < n; ++i) {
        xg[i] = G(i, n);
        // The two routes round differently, so the tolerance is relative to each component plus an
        // absolute part.
        EXPECT_NEAR(b[i], xg[i], 1e-8 * (1 + std::fabs(xg[i]))) << i;
    }
    TVector rhs(n);
    for (int i = 0; i < n; ++i)
        rhs[i] = N(i, n);
    // The residual is taken against the untouched N, so it judges the Crout result independently
    // of Gauss-Jordan.
    EXPECT_LT(Residual(N, b, rhs, n), 1e-10);
}

TEST(JacobiEigen, DiagonalMatrixReturnsAtOnce) {
    TMatrix A{{3, 0, 0}, {0, -1, 0}, {0, 0, 2}};
    const TMatrix before = A;
    TMatrix V{{9}}; // replaced by an n x n result
    ASSERT_TRUE(JacobiEigen(3, A, V));
    ASSERT_EQ(V.Rows(), 3);
    ASSERT_EQ(V.Cols(), 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // With every off-diagonal zero, A must stay bit for bit as it was and V must be
            // exactly the identity.
            EXPECT_EQ(A(i, j), before(i, j));
            EXPECT_EQ(V(i, j), i == j ? 1.0 : 0.0);
        }
}

TEST(JacobiEigen, EqualDiagonalTakesTheFortyFiveDegreeRotation) {
    // With equal diagonals the rotation angle is 45°. The eigenvalues 2 - 1 and 2 + 1 come out in
    // that order, with columns (h, -h) and (h, h).
    TMatrix A{{2, 1}, {1, 2}}, V;
    ASSERT_TRUE(JacobiEigen(2, A, V));
    EXPECT_NEAR(A(0, 0), 1.0, 1e-15);
    EXPECT_NEAR(A(1, 1), 3.0, 1e-15);
    EXPECT_NEAR(A(0, 1), 0.0, 1e-15);
    const double h = std::numbers::sqrt2 / 2;
    EXPECT_NEAR(V(0, 0), h, 1e-15);
    EXPECT_NEAR(V(1, 0), -h, 1e-15);
    EXPECT_NEAR(V(0, 1), h, 1e-15);
    EXPECT_NEAR(V(1, 1), h, 1e-15);
}

TEST(JacobiEigen, WeakCurrentCovarianceAtEveryScale) {
    // Velocity covariance of a weak current (variances 1e-4 and 5e-5,
    // covariance 9e-6); eigenvalues and axis from a LAPACK symmetric solver.
    const double lo = 4.842933948882716e-05, hi = 1.0157066051117285e-04;
    const double axisDeg = 9.8994381772624642;
    // Scaling the matrix must scale the eigenvalues to 1e-12 relative and leave the axis angle
    // unchanged.
    for (double scale : {1.0, 1e-8, 1e8}) {
        SCOPED_TRACE(scale);
        TMatrix A{{1e-4 * scale, 9e-6 * scale}, {9e-6 * scale, 5e-5 * scale}}, V;
        ASSERT_TRUE(JacobiEigen(2, A, V));
        // Eigenvalues are not returned in any fixed order, so the larger diagonal entry picks the
        // major axis.
        const int major = A(0, 0) > A(1, 1) ? 0 : 1;
        EXPECT_NEAR(A(major, major), hi * scale, 1e-12 * hi * scale);
        EXPECT_NEAR(A(1 - major, 1 - major), lo * scale, 1e-12 * lo * scale);
        double deg = std::atan2(V(1, major), V(0, major)) * 180 / std::numbers::pi;
        // An eigenvector's sign is arbitrary. Folding the angle into [0, 180) compares axes rather
        // than directions.
        if (deg < 0) deg += 180;
        if (deg >= 180) deg -= 180;
        EXPECT_NEAR(deg, axisDeg, 1e-9);
    }
}

TEST(JacobiEigen, TinyAngleRotationsStillRotate) {
    // tan 2θ = 2e-10: (H - 1) of H = √(G² + 1) is zero in 64 bits, yet the
    // element is far above the stopping bound and must be rotated away.
    TMatrix A{{1, 1e-10}, {1e-10, 2}}, V;
    ASSERT_TRUE(JacobiEigen(2, A, V));
    EXPECT_NEAR(A(0, 1), 0.0, 1e-20);
    // tan 2θ = 2·1e-10 / (2 - 1) gives θ ≈ 1e-10, which shows up as sin θ in V(0,1) and -sin θ in
    // V(1,0). The diagonal moves by only about 1e-20.
    EXPECT_NEAR(V(0, 1), 1e-10, 1e-20);
    EXPECT_NEAR(V(1, 0), -1e-10, 1e-20);
    EXPECT_DOUBLE_EQ(A(1, 1), 2.0);
}

TEST(JacobiEigen, LargerMatrixGivesOrthonormalEigenvectors) {
    const int n = 6;
    for (double scale : {1.0, 1e-30, 1e30}) {
        SCOPED_TRACE(scale);
        // The matrix is symmetric, with 2 added on the diagonal. Dividing residuals by scale lets
        // one bound serve scales from 1e-30 to 1e30.
        TMatrix M(n, n);
        for (int i = 0; i < n; ++i)
            for (int j = i; j < n; ++j)
                M(i, j) = M(j, i) = scale * (std::cos(1.0 + i * 7 + j * 3) + (i == j ? 2 : 0));
        TMatrix A = M, V;
        ASSERT_TRUE(JacobiEigen(n, A, V));
        double worst = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                double av = 0, vv = 0;
                for (int k = 0; k < n; ++k) {
                    // av is (M·V)(i,j), compared with λ_j·V(i,j), so each column must be an
                    // eigenvector of the original. vv is (V'·V)(i,j), which must equal the
                    // identity.
                    av += M(i, k) * V(k, j);
                    vv += V(k, i) * V(k, j);
                }
                worst = std::max(worst, std::fabs(av - A(j, j) * V(i, j)) / scale);
                EXPECT_NEAR(vv, i == j ? 1.0 : 0.0, 1e-13);
            }
        EXPECT_LT(worst, 1e-12);
    }
}

TEST(JacobiEigen, NonFiniteEntriesReturnFalse) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A non-finite entry gives false whether it sits off or on the diagonal.
    for (double bad : {nan, inf}) {
        TMatrix A{{1, bad}, {bad, 2}}, V;
        EXPECT_FALSE(JacobiEigen(2, A, V));
        TMatrix B{{bad, 0.5}, {0.5, 2}};
        EXPECT_FALSE(JacobiEigen(2, B, V));
    }
    TMatrix small{{1}}, V;
    // Storage of 1x1 for n = 2 throws. n = 1 succeeds with V = [1].
    EXPECT_THROW(JacobiEigen(2, small, V), core::RangeError);
    ASSERT_TRUE(JacobiEigen(1, small, V));
    EXPECT_EQ(V(0, 0), 1.0);
}
