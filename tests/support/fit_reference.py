#!/usr/bin/python3
"""Least-squares fits worked out in exact rational arithmetic, for the regression tests.

Reads one case per line from standard input:
    <model> <terms> <x1,x2,...> <y1,y2,...>
model: "line", "poly" (terms = number of coefficients), "exp" (y = A e^(B x)) or "power"
(y = A x^B); a value "nan" is a sample that never came and is left out. The exponential and
power fits are the least-squares lines of ln y against x and of ln y against ln x, over the
pairs that arrived with y > 0 (and x > 0 for the power).

Prints one line per case: "<r2> <fitted at x1> <fitted at x2> ...", R² being
1 - SSres / SStot over the fitted pairs in y itself, kept within [0, 1].
"""
import math
import sys
from fractions import Fraction


def solve(matrix, rhs):
    """Gauss-Jordan elimination in fractions: exact, so the conditioning plays no part."""
    n = len(rhs)
    rows = [list(matrix[i]) + [rhs[i]] for i in range(n)]
    for col in range(n):
        pivot = next(r for r in range(col, n) if rows[r][col] != 0)
        rows[col], rows[pivot] = rows[pivot], rows[col]
        p = rows[col][col]
        rows[col] = [v / p for v in rows[col]]
        for r in range(n):
            if r != col and rows[r][col] != 0:
                f = rows[r][col]
                rows[r] = [a - f * b for a, b in zip(rows[r], rows[col])]
    return [rows[i][n] for i in range(n)]


def polynomial(us, vs, terms):
    """Coefficients c[0..terms-1] of the least-squares polynomial of v in u."""
    us = [Fraction(u) for u in us]
    vs = [Fraction(v) for v in vs]
    powers = [[u ** p for p in range(2 * terms - 1)] for u in us]
    matrix = [[sum(pw[r + c] for pw in powers) for c in range(terms)] for r in range(terms)]
    rhs = [sum(v * pw[r] for v, pw in zip(vs, powers)) for r in range(terms)]
    return solve(matrix, rhs)


def evaluate(c, u):
    value = Fraction(0)
    for coefficient in reversed(c):
        value = value * u + coefficient
    return value


def r_squared(observed, fitted):
    observed = [Fraction(o) for o in observed]
    fitted = [Fraction(f) for f in fitted]
    mean = sum(observed) / len(observed)
    ss_res = sum((o - f) ** 2 for o, f in zip(observed, fitted))
    ss_tot = sum((o - mean) ** 2 for o in observed)
    if ss_tot == 0:
        return 1.0 if ss_res == 0 else 0.0
    return float(max(Fraction(0), 1 - ss_res / ss_tot))


def fit(model, terms, xs, ys):
    pairs = [(x, y) for x, y in zip(xs, ys) if not math.isnan(x) and not math.isnan(y)]
    if model in ("line", "poly"):
        c = polynomial([x for x, _ in pairs], [y for _, y in pairs], 2 if model == "line" else terms)

        def curve(x):
            return float(evaluate(c, Fraction(x)))
    elif model == "exp":
        pairs = [(x, y) for x, y in pairs if y > 0]
        c = polynomial([x for x, _ in pairs], [math.log(y) for _, y in pairs], 2)
        a, b = math.exp(float(c[0])), float(c[1])

        def curve(x):
            return a * math.exp(b * x)
    elif model == "power":
        pairs = [(x, y) for x, y in pairs if x > 0 and y > 0]
        c = polynomial([math.log(x) for x, _ in pairs], [math.log(y) for _, y in pairs], 2)
        a, b = math.exp(float(c[0])), float(c[1])

        def curve(x):
            return a * x ** b if x > 0 else math.nan
    else:
        raise ValueError(model)
    r2 = r_squared([y for _, y in pairs], [curve(x) for x, _ in pairs])
    return r2, [math.nan if math.isnan(x) else curve(x) for x in xs]


def main():
    for line in sys.stdin:
        words = line.split()
        if len(words) != 4:
            continue
        model, terms = words[0], int(words[1])
        xs = [float(v) for v in words[2].split(",")]
        ys = [float(v) for v in words[3].split(",")]
        r2, fitted = fit(model, terms, xs, ys)
        print(" ".join(repr(v) for v in [r2] + fitted))


if __name__ == "__main__":
    main()
