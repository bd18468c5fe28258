# Independent evaluation of the tidal arguments with numpy, for test values.
import numpy as np, datetime
rows = """Sa 0 0 1 0 0 solar
Ssa 0 0 2 0 0 solar
Mm 0 1 0 -1 0 Mm
MSf 0 2 -2 0 0 -M2
Mf 0 2 0 0 0 Mf
2Q1 1 -4 1 2 270 O1
s1 1 -4 3 0 270 O1
Q1 1 -3 1 1 270 O1
r1 1 -3 3 -1 270 O1
O1 1 -2 1 0 270 O1
MP1 1 -2 3 0 90 M2
M1 1 -1 1 0 90 M1
c1 1 -1 3 -1 90 J1
pi1 1 0 -2 0 193 solar
P1 1 0 -1 0 270 solar
S1 1 0 0 0 180 solar
K1 1 0 1 0 90 K1
psi1 1 0 2 0 167 solar
phi1 1 0 3 0 90 solar
th1 1 1 -1 1 90 J1
J1 1 1 1 -1 90 J1
SO1 1 2 -1 0 90 J1
OO1 1 2 1 0 90 OO1
OQ2 2 -5 2 1 180 O1*O1
MNS2 2 -5 4 1 0 M2^2
2N2 2 -4 2 2 0 M2
mu2 2 -4 4 0 0 M2
N2 2 -3 2 1 0 M2
nu2 2 -3 4 -1 0 M2
OP2 2 -2 0 0 180 O1
M2 2 -2 2 0 0 M2
MKS2 2 -2 4 0 0 M2*K2
l2 2 -1 0 1 180 M2
L2 2 -1 2 -1 180 L2
T2 2 0 -1 0 283 solar
S2 2 0 0 0 0 solar
R2 2 0 1 0 257 solar
K2 2 0 2 0 0 K2
MSN2 2 1 0 -1 0 MSN2
KJ2 2 1 2 -1 180 K1*J1
2SM2 2 2 -2 0 0 -M2
MO3 3 -4 3 0 270 M2*O1
M3 3 -3 3 0 180 M2^1.5
SO3 3 -2 1 0 270 O1
MK3 3 -2 3 0 90 M2*K1
SK3 3 0 1 0 90 K1
MN4 4 -5 4 1 0 M2^2
M4 4 -4 4 0 0 M2^2
SN4 4 -3 2 1 0 M2
MS4 4 -2 2 0 0 M2
MK4 4 -2 4 0 0 M2*K2
S4 4 0 0 0 0 solar
SK4 4 0 2 0 0 K2
2MN6 6 -7 6 1 0 M2^3
M6 6 -6 6 0 0 M2^3
MSN6 6 -5 4 1 0 M2^2
2MS6 6 -4 4 0 0 M2^2
2MK6 6 -4 6 0 0 M2^2*K2
2SM6 6 -2 2 0 0 M2
MSK6 6 -2 4 0 0 M2*K2"""
tab = [r.split() for r in rows.splitlines()]
def args(y, m, d, lon):
    t = y - 2000
    L = int((y + 3) // 4) - 500
    D = (datetime.date(y, m, d) - datetime.date(y, 1, 1)).days + L
    red = lambda x: np.mod(x, 360.0)
    s = np.radians(red(211.728 + 129.38471*t + 13.176396*D))
    h = np.radians(red(279.974 - 0.23871*t + 0.985647*D))
    p = np.radians(red(83.298 + 40.66229*t + 0.111404*D))
    N = np.radians(red(125.071 - 19.32812*t - 0.052954*D))
    c = lambda k: np.cos(k*N); sn = lambda k: np.sin(k*N)
    own = {
     'Mm': (1 - 0.13*c(1) + 0.0013*c(2), 0.0),
     'Mf': (1.0429 + 0.4135*c(1) - 0.004*c(2), -23.74*sn(1) + 2.68*sn(2) - 0.38*sn(3)),
     'O1': (1.0089 + 0.1871*c(1) - 0.0147*c(2) + 0.0014*c(3), 10.8*sn(1) - 1.34*sn(2) + 0.19*sn(3)),
     'K1': (1.006 + 0.115*c(1) - 0.0088*c(2) + 0.0006*c(3), -8.86*sn(1) + 0.68*sn(2) - 0.07*sn(3)),
     'J1': (1.0129 + 0.1676*c(1) - 0.017*c(2) + 0.0016*c(3), -12.94*sn(1) + 1.34*sn(2) - 0.19*sn(3)),
     'OO1': (1.1027 + 0.6504*c(1) + 0.0317*c(2) - 0.0014*c(3), -36.68*sn(1) + 4.02*sn(2) - 0.57*sn(3)),
     'M2': (1.0004 - 0.0373*c(1) + 0.0002*c(2), -2.14*sn(1)),
     'K2': (1.0241 + 0.2863*c(1) + 0.0083*c(2) - 0.0015*c(3), -17.74*sn(1) + 0.68*sn(2) - 0.04*sn(3)),
    }
    fu = {k: (v[0], np.radians(v[1])) for k, v in own.items()}
    X = 2*np.cos(p) + 0.4*np.cos(p - N); Y = np.sin(p) + 0.2*np.sin(p - N)
    fu['M1'] = (np.hypot(X, Y), np.arctan2(Y, X))
    X = 1 - 0.2505*np.cos(2*p) - 0.1102*np.cos(2*p - N) - 0.0156*np.cos(2*p - 2*N) - 0.037*np.cos(N)
    Y = -0.2505*np.sin(2*p) - 0.1102*np.sin(2*p - N) - 0.0156*np.sin(2*p - 2*N) - 0.037*np.sin(N)
    fu['L2'] = (np.hypot(X, Y), np.arctan(Y/X))
    fM, uM = fu['M2']; fO, uO = fu['O1']; fK, uK = fu['K1']; fJ, uJ = fu['J1']; fK2, uK2 = fu['K2']
    rule = {'solar': (1.0, 0.0), 'O1': fu['O1'], 'J1': fu['J1'], 'M2': fu['M2'], '-M2': (fM, -uM),
            'M2^2': (fM**2, 2*uM), 'MSN2': (fM**2, 0.0), 'M2^1.5': (fM**1.5, 1.5*uM), 'M2^3': (fM**3, 3*uM),
            'M2*K2': (fM*fK2, uM+uK2), 'M2^2*K2': (fM**2*fK2, 2*uM+uK2), 'O1*O1': (fO*fO, 2*uO),
            'O1': (fO, uO), 'K1*J1': (fK*fJ, uK+uJ), 'M2*O1': (fM*fO, uM+uO), 'M2*K1': (fM*fK, uM+uK),
            'K1': (fK, uK), 'K2': (fK2, uK2)}
    out = []
    for sym, cT, cs, ch, cp, ph, r in tab:
        if sym == 'OP2':
            f, u = fO*1.0, uO   # O1 times the solar P1
        elif r in fu and r in ('Mm','Mf','OO1','M1','L2') or sym in ('O1','K1','J1','M2','K2'):
            f, u = fu[sym]
        else:
            f, u = rule[r]
        vu = -float(cT)*np.radians(lon) + float(cs)*s + float(ch)*h + float(cp)*p + np.radians(float(ph)) + u
        vu = np.fmod(vu, 2*np.pi)
        out.append((f, u, vu))
    return out, np.degrees(s), np.degrees(N), D
for (y, m, d, lon) in [(2000, 1, 1, 135.0), (2013, 8, 17, 139.75), (1987, 3, 30, 130.5)]:
    out, s, N, D = args(y, m, d, lon)
    print(f"// {y}-{m:02d}-{d:02d} at {lon}: s={s:.9f} N={N:.9f} D={D}")
    print("{" + ", ".join(f"{{{f:.15g}, {u:.15g}, {vu:.15g}}}" for f, u, vu in out) + "},")
out, s, N, D = args(2001,1,1,135); print("2001", s, D, np.degrees(out[11][1]))
out, s, N, D = args(2000,1,1,135); print("2000 M2", out[30], np.degrees(out[30][1]))
