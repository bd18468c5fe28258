#!/usr/bin/python3
# Reference values for BayesSplineTest.cpp: the section fit written out with
# dense numpy algebra (basis matrix, extended normal equations, determinant),
# independent of the band solver. Run: python3 bayes_spline_reference.py
import numpy as np

L, NUMDIV, DT = 40, 39, 0.5
MISSING = {13}
y = np.array([np.sin(0.3 * i) + 0.1 * (((i * 7) % 5) - 2) for i in range(L)])
present = np.array([i not in MISSING for i in range(L)])

hk = (L - 1) / NUMDIV
x0 = -2 * hk
M = NUMDIV + 4


def locate(x):
    f = int(np.trunc((x - x0) / hk + 1))
    return f, (x - (x0 + hk * (f - 0.5))) / hk


def basis(k, x):
    f, m = locate(x)
    return {f: (0.75 - m * m) / hk, f + 1: 0.5 * (m + 0.5) ** 2 / hk, f - 1: 0.5 * (0.5 - m) ** 2 / hk}.get(k, 0.0)


def slope(k, x):
    f, m = locate(x)
    return {f: -2 * m / hk ** 2, f + 1: (m + 0.5) / hk ** 2, f - 1: -(0.5 - m) / hk ** 2}.get(k, 0.0)


X = np.array([[basis(k, i) for k in range(1, M + 1)] for i in range(L)])
dX = np.array([[slope(k, i) for k in range(1, M + 1)] for i in range(L)])
Xp, yp = X[present], y[present]
n = len(yp)
A, b = Xp.T @ Xp, Xp.T @ yp
D = np.zeros((M, M + 2))
for r in range(M):
    D[r, r:r + 3] = (1, -2, 1)
P = 6 * np.eye(M) - 4 * (np.eye(M, k=1) + np.eye(M, k=-1)) + (np.eye(M, k=2) + np.eye(M, k=-2))
best = None
for p in range(-1, 6):
    lam = 2.0 ** p
    G = lam * D.T @ D
    G[2:, 2:] += A
    rhs = np.zeros(M + 2)
    rhs[2:] = b
    z = np.linalg.solve(G, rhs)
    c = z[2:]
    rss = np.sum((yp - Xp @ c) ** 2)
    R = np.sum((D @ z) ** 2)
    s2 = (lam * R + rss) / n
    sign, ld = np.linalg.slogdet(A + lam * P)
    assert sign > 0
    abic = n * (np.log(2 * np.pi) + 1 + np.log(s2)) + ld - M * np.log(lam)
    if best is None or abic < best[0]:
        best = (abic, np.sqrt(rss / n), c, p)
abic, rms, c, pbest = best
print("ABIC", repr(abic), "RMS", repr(rms), "p", pbest)
print("fit", ", ".join(repr(v) for v in X @ c))
print("slope", ", ".join(repr(v) for v in dX @ c / DT))
