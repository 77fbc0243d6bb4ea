#!/usr/bin/python3
"""Reference values of the sensor curves, written from their formulas alone.

Prints one line per case: "<name> <argument...> <value>" with repr() precision.
"""
import math
import struct

A = 0.00112914815977492
B = 0.000234124574152889
C = 8.76741378796317e-08


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def steinhart(r):
    lr = math.log(r)
    return 1.0 / (A + B * lr + C * lr ** 3) - 273.15


def temp_m30p50(raw, old):
    x = f32(raw)
    r = f32(x * 10000 * 3 / (13513.5 - x * 3))
    lg = f32(math.log(r / 10000))
    return 3380 / (lg + f32(11.3365755)) - f32(273.15) - (1 if old else 0) - 1


def drav_m40p140(raw):
    r = raw * 10000 * 3 / (13513.5 - raw * 3)
    t0 = 3977 / (math.log(r / 10000) + 13.338923360724468) - 273.15
    return t0 - (100 - t0) * 0.02


def m40p140(raw):
    r = raw * 4700 / (4095 - raw)
    return 3977 / (math.log(r / 10000) + 13.338923360724468) - 273.15


def cvd(r_ohm, tol):
    r = r_ohm / 100
    if r_ohm >= 100:
        return (math.sqrt((r - 1) * -2.32076e-06 + 1.5272464e-05) - 0.003908) / -1.16038e-06
    t = 0.0
    while True:
        n = -(t * t * -5.8019e-07 + t ** 3 * -4.2735e-12 + (1.3849981 - r)) / 0.003791962
        if abs(n - t) <= tol:
            return n + 100
        t = n


def m200p400(raw):
    return cvd((raw + 181.02) / 13.6619646, 0.1)


def m200p400_en(raw):
    return cvd(raw * 3 / 4096 * 1300 / 15.312500000000002, 0.01)


def t750(raw):
    e = raw / 74.76
    return (19.8 * e - 0.2 * e ** 2 + 0.0104 * e ** 3 - 0.000255 * e ** 4 + 3.59e-06 * e ** 5
            - 5.34e-08 * e ** 6 + 5.1e-10 * e ** 7)


def t1200(raw, idx):
    if idx == 20:
        return raw ** 3 * 6e-09 - raw ** 2 * 2e-05 + raw * 0.3898 - 2.4742
    e = (raw * 124.825 - 17038.677) / 10000
    low = [25.08355, 0.07860106, -0.2503131, 0.0831527, -0.01228034, 0.0009804036, -4.41303e-05,
           1.057734e-06, -1.052755e-08]
    t = sum(c * e ** (i + 1) for i, c in enumerate(low))
    if 0 <= t <= 500:
        return t
    return (-131.8058 + 48.30222 * e - 1.646031 * e ** 2 + 0.05464731 * e ** 3 - 0.0009650715 * e ** 4
            + 8.802193e-06 * e ** 5 - 3.11081e-08 * e ** 6)


def co2(raw, o):
    if raw < 1000:
        return 0.0
    if o < 0:
        o = 128 - o
    ppm = 400 * 10 ** ((o * 16 + 8 - raw) * 0.002067)
    return 400.0 if ppm < 400 or ppm > 10000 else ppm


def dissolved_oxygen(raw, t):
    v = raw * 8.26 / 1.932 * 3 / 4095
    k = t + 273.15
    c = math.exp(-139.344 + 157570.1 / k - 66423080 / k ** 2 + 1.2438e10 / k ** 3 - 8.621949e11 / k ** 4)
    return c / 8.26 * v


def conductivity(raw, t):
    g = (3549 - raw) * 1000 / (raw * 1000)
    return g / ((t - 25) * 0.02 + 1)


def salinity(raw, t):
    g = (3549 - raw) * 1e6 / (raw * 1000)
    c = g / ((t - 25) * 0.02 + 1)
    if c < 0:
        return 0.0
    if c <= 350:
        return 0.00004 * c ** 2 + 0.4692 * c - 0.1119
    if c <= 15000:
        return -6e-19 * c ** 5 + 4e-14 * c ** 4 - 8e-10 * c ** 3 + 1e-05 * c ** 2 + 0.4888 * c - 5.2133
    if c <= 17360:
        return 6e-22 * c ** 5 - 2e-16 * c ** 4 + 3e-11 * c ** 3 - 1e-06 * c ** 2 + 0.6496 * c - 1279.7
    return -3e-17 * c ** 4 + 9e-12 * c ** 3 - 1e-07 * c ** 2 + 0.6232 * c - 1015.4


def ethanol(raw, t, g, o):
    if raw <= 0 or raw >= 4504.5:
        return 0.0
    f = 0.00004 * t ** 3 - 0.0023 * t ** 2 + 0.0165 * t + 1.51
    if f <= 0:
        return 0.0
    a = 10 ** ((o + 127) / 181.4684129340067 + 3.9582771255476974)
    h = g / 7.01508 + 0.38685
    rs = (4504.5 - raw) / raw * 274
    return 10 ** (math.log10(f * a / rs) / h) / 10000


def spiro_dt(raw):
    return (5e-07 * raw ** 2 + 0.0027 * raw - 7.4868 - 0.14) * 60


def spiro_zeph(raw):
    d = raw - 2048
    if d == 0:
        return 0
    q = int(-15 / d)  # truncation toward zero
    return 3 * d + q + (15 if d > 0 else -15)


def spiro31(raw):
    if 0 <= raw < 1393:
        return raw * 0.102 - 342.85
    if 1393 <= raw < 2705:
        return raw * 0.303 - 621
    if 2705 <= raw <= 4095:
        return raw * 0.102 - 75.102
    return 0.0


def out(*args):
    print(' '.join(repr(float(a)) if not isinstance(a, str) else a for a in args))


def main():
    for raw in range(50, 4095, 37):
        out('m30p50', raw, 0, temp_m30p50(raw, False))
        out('m30p50', raw, 1, temp_m30p50(raw, True))
        out('dravm40p140', raw, drav_m40p140(raw))
        out('m40p140', raw, m40p140(raw))
        out('m200p400', raw, m200p400(raw))
        out('m200p400en', raw, m200p400_en(raw))
        out('t750', raw, t750(raw))
        out('t1200', raw, 20, t1200(raw, 20))
        out('t1200', raw, 97, t1200(raw, 97))
        out('spirodt', raw, spiro_dt(raw))
        out('spirozeph', raw, spiro_zeph(raw))
        out('spiro31', raw, spiro31(raw))
        out('salinity', raw, 25.0, salinity(raw, 25.0))
        out('salinity', raw, 31.5, salinity(raw, 31.5))
        out('conductivity', raw, 18.0, conductivity(raw, 18.0))
        out('oxygen', raw, 20.0, dissolved_oxygen(raw, 20.0))
        out('oxygen', raw, 7.5, dissolved_oxygen(raw, 7.5))
        out('ethanol', raw, 22.0, 1.0, 0.0, ethanol(raw, 22.0, 1.0, 0.0))
        out('ethanol', raw, 30.0, 2.5, -12.0, ethanol(raw, 30.0, 2.5, -12.0))
    # Salinity through every range of its conductance: raws near the ends of the scale.
    for raw in (3549.5, 3500, 3000, 250, 210, 200, 180, 150, 100, 60):
        out('salinity', raw, 25.0, salinity(raw, 25.0))
    for raw in range(1000, 4096, 61):
        for o in (0, 12, -3):
            out('co2', raw, o, co2(raw, o))
    for raw in (1391.9, 1392, 1392.5, 1392.999, 1393, 2704.9, 2705, 4095, 4095.5, -1):
        out('spiro31', raw, spiro31(raw))
    for raw in (2040, 2045, 2047, 2048, 2049, 2051, 2063, 2064, 2100):
        out('spirozeph', raw, spiro_zeph(raw))


if __name__ == '__main__':
    main()
