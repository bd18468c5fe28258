# numpy lstsq reference of a harmonic fit of an hourly record with every
# tenth sample (t % 10 == 3) missing.
import numpy as np
def speed(cT, cs, ch, cp): return 15*cT + 0.54901652*cs + 0.04106864*ch + 0.00464181*cp
sp = {'O1': speed(1,-2,1,0), 'K1': speed(1,0,1,0), 'N2': speed(2,-3,2,1), 'M2': speed(2,-2,2,0),
      'S2': speed(2,0,0,0), 'M4': speed(4,-4,4,0)}
order = ['O1', 'K1', 'N2', 'M2', 'S2']   # table order
n = 721
t = np.arange(n, dtype=float)
w = {k: np.radians(v) for k, v in sp.items()}   # hourly samples
noise = 0.03 * (((np.arange(n) * 7919) % 1000) / 1000.0 - 0.5)
y = (1.5 + 0.8*np.cos(w['M2']*t - 0.3) + 0.3*np.cos(w['S2']*t - 1.1) + 0.25*np.cos(w['K1']*t + 0.4)
     + 0.2*np.cos(w['O1']*t - 2.0) + 0.05*np.cos(w['M4']*t) + noise)
valid = (np.arange(n) % 10) != 3
X = np.column_stack([np.ones(n)] + [np.cos(w[k]*t) for k in order] + [np.sin(w[k]*t) for k in order])
c, *_ = np.linalg.lstsq(X[valid], y[valid], rcond=None)
print("mean", repr(c[0]))
print("a", ", ".join(repr(x) for x in c[1:6]))
print("b", ", ".join(repr(x) for x in c[6:11]))
