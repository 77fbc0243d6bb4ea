#!/usr/bin/python3
"""Reference dew point and heat index, written from their formulas alone.

Prints one line per sample: "<dew|heat> <C|F> <temperature> <humidity> <value>" with repr()
precision; temperatures and values in the unit named.
"""
import math
import struct

NO_VALUE = -9999999.0


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def dew_point(t, rh):
    if not rh > 0:
        return NO_VALUE
    g = (math.log(rh / 100.0) + 17.27 * t / (237.3 + t)) / 17.27
    return 237.3 * g / (1 - g)


def heat_index(t, rh):
    # The weather service's procedure: the simple formula, unless it and the temperature
    # average 80 F or more; then the regression with its adjustments.
    T = t * f32(1.8) + 32
    simple = 0.5 * (T + 61 + (T - 68) * 1.2 + rh * 0.094)
    if (simple + T) / 2 < 80:
        return (simple - 32) * 5 / 9
    hi = (-42.379 + 2.04901523 * T + 10.14333127 * rh - 0.22475541 * T * rh - 0.00683783 * T * T
          - 0.05481717 * rh * rh + 0.00122874 * T * T * rh + 0.00085282 * T * rh * rh
          - 0.00000199 * T * T * rh * rh)
    if 80 <= T <= 112 and rh < 13:
        hi -= ((13 - rh) / 4) * math.sqrt((17 - abs(T - 95)) / 17)
    if 80 <= T <= 87 and rh > 85:
        hi += ((rh - 85) / 10) * ((87 - T) / 5)
    return (hi - 32) * 5 / 9


def in_fahrenheit(f, t, rh):
    v = f((t - 32) * 5 / 9, rh)
    return v if v == NO_VALUE else v * f32(1.8) + 32


# Each heat-index branch: regression, dry-air and humid-air adjustments, simple formula; and
# the dew point's saturated and dry ends.
CELSIUS = [(35, 60), (38, 10), (29, 90), (21, 50), (20, 100), (-5, 80), (30, 0), (27.5, 85.5), (44, 12)]
FAHRENHEIT = [(95, 60), (100, 10), (84, 90), (68, 50), (68, 100), (50, 0)]

for name, f in (('dew', dew_point), ('heat', heat_index)):
    for t, rh in CELSIUS:
        print(name, 'C', repr(float(t)), repr(float(rh)), repr(f(t, rh)))
    for t, rh in FAHRENHEIT:
        print(name, 'F', repr(float(t)), repr(float(rh)), repr(in_fahrenheit(f, t, rh)))
