#!/usr/bin/python3
"""Encode the video window's own part of its workspace block, independently of Qt.

Usage: video_block.py encode IN OUT
IN is JSON {"name": str or null, "ox", "oy", "angle", "key", "points": [[x, y], ...]}; OUT gets
the bytes from tag 1701 through tag 1112. Coordinates are truncated to 16 bits.
"""
import json
import struct
import sys


def qstring(text):
    if text is None:
        return struct.pack(">I", 0xFFFFFFFF)
    raw = text.encode("utf-16-be")
    return struct.pack(">I", len(raw)) + raw


def int16(value):
    return struct.pack(">h", ((int(value) + 0x8000) & 0xFFFF) - 0x8000)


def encode(name, ox, oy, angle, key, points):
    out = struct.pack(">h", 1701) + qstring(name)
    out += struct.pack(">h", 1706) + int16(ox) + int16(oy)
    out += struct.pack(">hd", 1707, angle)
    out += struct.pack(">h", 1702)
    out += struct.pack(">h", 1703) + int16(len(points))
    for x, y in points:
        out += struct.pack(">h", 1704) + int16(x) + int16(y)
    out += struct.pack(">h", 1705)
    out += struct.pack(">hi", 1708, key)
    out += struct.pack(">h", 1112)
    return out


def main():
    if len(sys.argv) != 4 or sys.argv[1] != "encode":
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[2], "rb") as f:
        d = json.load(f)
    data = encode(d["name"], d["ox"], d["oy"], float(d["angle"]), d["key"],
                  [tuple(p) for p in d["points"]])
    with open(sys.argv[3], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
