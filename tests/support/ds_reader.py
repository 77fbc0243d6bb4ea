#!/usr/bin/python3
"""Decodes a "Defined Sensors.ds" file on its own terms and prints it as JSON.

Layout: big-endian; a text is a 32-bit byte length (0xFFFFFFFF for a null text) followed by
UTF-16BE code units. Header text, 16-bit signed count, then per sensor: name, unit, value1,
value2, voltage1, voltage2 (64-bit doubles) and mul, div, decimal scale, offset (32-bit signed).
Exit status 1, with the reason on stderr, when the file ends early or carries bytes past the end.
"""
import json
import math
import struct
import sys


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.pos + size > len(self.data):
            raise ValueError("file ends at byte %d, %d more needed" % (len(self.data), size))
        values = struct.unpack_from(fmt, self.data, self.pos)
        self.pos += size
        return values[0]

    def double(self):
        # JSON has no NaN or infinity: those travel as text ("nan", "inf", "-inf").
        value = self.take(">d")
        return value if math.isfinite(value) else repr(value)

    def text(self):
        length = self.take(">I")
        if length == 0xFFFFFFFF:
            return None
        if length % 2:
            raise ValueError("odd text length %d" % length)
        if self.pos + length > len(self.data):
            raise ValueError("text of %d bytes runs past the end" % length)
        raw = self.data[self.pos:self.pos + length]
        self.pos += length
        return raw.decode("utf-16-be")


def decode(data):
    r = Reader(data)
    result = {"header": r.text(), "count": r.take(">h"), "sensors": []}
    for _ in range(max(result["count"], 0)):
        result["sensors"].append({
            "name": r.text(),
            "unit": r.text(),
            "value1": r.double(),
            "value2": r.double(),
            "voltage1": r.double(),
            "voltage2": r.double(),
            "mul": r.take(">i"),
            "div": r.take(">i"),
            "decimalScale": r.take(">i"),
            "offset": r.take(">i"),
        })
    if r.pos != len(data):
        raise ValueError("%d bytes past the last sensor" % (len(data) - r.pos))
    return result


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        result = decode(data)
    except ValueError as error:
        print(error, file=sys.stderr)
        return 1
    # repr of a float is its shortest exact form, so doubles survive the trip.
    print(json.dumps(result, ensure_ascii=True, allow_nan=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
