#!/usr/bin/python3
"""Reference values of the fixed-interval smoother test (StateSpaceMethodsTest:
FixedIntervalOrderThreeMatchesTheReference), computed by the plain textbook
recursions with every step's matrices kept: AR(3) fit by least squares on the
centred series, companion state space, Kalman filter bridging the gaps, first
pass with R = 1 and the likelihood estimate of sigma^2, second pass with
R = sigma^2, smoother with a pivoted sweep inverse, AIC.

Run: /usr/bin/python3 fixed_interval_reference.py  (needs numpy)
"""
import math

import numpy as np

N = 60
GAPS = {10, 11, 12, 30, 45, 46, 47}
M = 3


def series():
    d = []
    for i in range(N):
        v = 2 + math.sin(0.3 * i) + 0.5 * math.sin(1.7 * i + 0.4) + 0.3 * math.cos(5.1 * i)
        d.append(None if i in GAPS else v)
    return d


def sweep_pinv(P):
    """Symmetric elimination on the largest remaining diagonal; stop at a pivot
    not above 1e-10 times the first; rows and columns left get zeros."""
    m = P.shape[0]
    A = P.copy()
    done = []
    first = None
    for _ in range(m):
        cand = [i for i in range(m) if i not in done]
        k = max(cand, key=lambda i: A[i, i])
        piv = A[k, k]
        if first is None:
            first = piv
            if not piv > 0:
                break
        elif not piv > 1e-10 * first:
            break
        # Goodnight's sweep on k
        row = A[k, :].copy() / piv
        B = A.copy()
        for i in range(m):
            if i == k:
                continue
            B[i, :] = A[i, :] - A[i, k] * row
            B[i, k] = -A[i, k] / piv
        B[k, :] = row
        B[k, k] = 1.0 / piv
        A = B
        done.append(k)
    G = np.zeros_like(P)
    for i in done:
        for j in done:
            G[i, j] = A[i, j]
    return G


def main():
    d = series()
    present = [v for v in d if v is not None]
    mean = sum(present) / len(present)
    var = sum((v - mean) ** 2 for v in present) / len(present)
    c = [None if v is None else v - mean for v in d]

    rows, ys = [], []
    for t in range(M, N):
        if c[t] is None or any(c[t - j] is None for j in range(1, M + 1)):
            continue
        rows.append([1.0] + [c[t - j] for j in range(1, M + 1)])
        ys.append(c[t])
    X, Y = np.array(rows), np.array(ys)
    coef, *_ = np.linalg.lstsq(X, Y, rcond=None)
    ss = float(np.mean((Y - X @ coef) ** 2))
    phi = coef[1:]

    F = np.zeros((M, M))
    F[0, :] = phi
    for i in range(1, M):
        F[i, i - 1] = 1
    Q = ss

    def kalman(R):
        x = np.zeros(M)
        V = var * np.eye(M)
        xp_, Vp_, xf_, Vf_ = [], [], [], []
        S1 = S2 = 0.0
        n = 0
        for t in range(N):
            xp = F @ x
            Vp = F @ V @ F.T
            Vp[0, 0] += Q
            if c[t] is not None:
                B = Vp[:, 0]
                f = Vp[0, 0] + R
                K = B / f
                v = c[t] - xp[0]
                x = xp + K * v
                V = Vp - np.outer(K, B)
                S1 += v * v / f
                S2 += math.log(f)
                n += 1
            else:
                x, V = xp, Vp
            xp_.append(xp); Vp_.append(Vp); xf_.append(x); Vf_.append(V)
        return xp_, Vp_, xf_, Vf_, S1, S2, n

    *_, S1, S2, n = kalman(1.0)
    sig2 = S1 / n
    xp_, Vp_, xf_, Vf_, S1, S2, n = kalman(sig2)
    sig2 = S1 / n
    LL = -0.5 * (S2 + n * (math.log(2 * math.pi) + sig2))
    AIC = -2 * LL + 2 * (M + 1)

    xs = [None] * N
    Vs = [None] * N
    xs[N - 1], Vs[N - 1] = xf_[N - 1], Vf_[N - 1]
    for t in range(N - 2, -1, -1):
        A = Vf_[t] @ F.T @ sweep_pinv(Vp_[t + 1])
        xs[t] = xf_[t] + A @ (xs[t + 1] - xp_[t + 1])
        Vs[t] = Vf_[t] + A @ (Vs[t + 1] - Vp_[t + 1]) @ A.T
    e = [xs[t][0] - c[t] for t in range(N) if c[t] is not None]
    em = sum(e) / len(e)
    rvar = sum((v - em) ** 2 for v in e) / len(e)

    print("tau2 %.17g sig2 %.17g aic %.17g rvar %.17g" % (Q, sig2, AIC, rvar))
    print("phi", " ".join("%.17g" % p for p in phi))
    print("smoothed")
    print(",\n".join("%.17g" % (mean + xs[t][0]) for t in range(N)))


main()
