#!/usr/bin/python3
"""Reference sixth-order Butterworth low-pass (three biquads, numerator b0*(1,2,1)).

Reads {"cutoff": f, "rate": fs, "inputs": [...]} as JSON on stdin and prints
{"active": bool, "coef": [[b0, a1, a2] x3], "outputs": [...]} as JSON.
Inactive filters pass the inputs unchanged. Standard library only.
"""
import json
import math
import sys

DAMPING = (1.9318516526, 1.4142135623730951, 0.5176380902)


def design(cutoff, rate):
    c = math.tan(3.14159 * cutoff / rate)
    coef = []
    for q in DAMPING:
        e = c * c + q * c + 1.0
        coef.append([c * c / e, (2.0 * c * c - 2.0) / e, (c * c - q * c + 1.0) / e])
    return coef


def run(coef, inputs):
    out = []
    rows = None
    for x in inputs:
        if rows is None:
            rows = [[x, x, x] for _ in range(4)]
        else:
            rows[0] = [x, rows[0][0], rows[0][1]]
        for k, (b0, a1, a2) in enumerate(coef):
            u, y = rows[k], rows[k + 1]
            v = b0 * (u[0] + 2.0 * u[1] + u[2]) - a1 * y[0] - a2 * y[1]
            rows[k + 1] = [v, y[0], y[1]]
        out.append(rows[3][0])
    return out


def main():
    job = json.load(sys.stdin)
    cutoff, rate = job["cutoff"], job["rate"]
    active = 0.0 <= cutoff <= rate * 0.5
    coef = design(cutoff, rate) if active else []
    outputs = run(coef, job["inputs"]) if active else list(job["inputs"])
    json.dump({"active": active, "coef": coef, "outputs": outputs}, sys.stdout)


if __name__ == "__main__":
    main()
