#!/usr/bin/python3
"""Build table-window workspace bytes with struct, independently of Qt.

Usage: table_block.py KIND  -> writes the bytes to stdout. KIND:
  column    one column record, every tag in the writer's order
  shuffled  the same fields in another order, with an unknown tag 999 before the end
  block     a table block: window block, index and time columns, two data columns, end tag
All values are big-endian: tags int16, integers int32, booleans one byte, strings as QString
(uint32 byte length, UTF-16BE).
"""
import struct
import sys


def tag(t):
    return struct.pack(">h", t)


def i32(v):
    return struct.pack(">i", v)


def boolean(v):
    return struct.pack(">B", 1 if v else 0)


def qstring(s):
    data = s.encode("utf-16-be")
    return struct.pack(">I", len(data)) + data


def fields(colour=(10, 20, 30), key=7, decimals=2, name="Temperature", run="Run 1", unit="C",
           family="DejaVu Sans", size=12, bold=True, italic=True, underline=False, overline=True,
           strike=False, kind=-1):
    return [
        (1200, i32(colour[0]) + i32(colour[1]) + i32(colour[2])),
        (1202, i32(key)),
        (1203, i32(decimals)),
        (1204, qstring(name)),
        (1213, qstring(run)),
        (1205, qstring(unit)),
        (1206, qstring(family)),
        (1207, i32(size)),
        (1208, boolean(bold)),
        (129, boolean(italic)),
        (1210, boolean(underline)),
        (1211, boolean(overline)),
        (1212, boolean(strike)),
        (1214, i32(kind)),
    ]


def record(items):
    return b"".join(tag(t) + payload for t, payload in items) + tag(17)


def window_block(title, x, y, w, h):
    return (tag(1113) + tag(1100) + qstring(title) + tag(1101) + i32(x) + tag(1102) + i32(y)
            + tag(1103) + i32(w) + tag(1104) + i32(h) + tag(1114))


def main():
    kind = sys.argv[1]
    if kind == "column":
        out = record(fields())
    elif kind == "shuffled":
        items = list(reversed(fields()))
        out = b"".join(tag(t) + payload for t, payload in items) + tag(999) + tag(17)
    elif kind == "block":
        out = window_block("Table", 0, 0, 450, 500)
        out += tag(15) + record(fields(key=-1, name="", run="", unit="", family="DejaVu Sans", size=10,
                                       bold=False, italic=False, overline=False))
        out += tag(16) + record(fields(key=-1, name="Time(s)", run="", unit="", size=11, bold=False,
                                       italic=False, overline=False))
        out += tag(14) + record(fields(colour=(200, 0, 0), key=1, name="Light", run="Run 1", unit="lx",
                                       size=14, bold=True, italic=False, overline=False))
        out += tag(14) + record(fields(colour=(0, 0, 200), key=1, name="Above Light", run="Run 1", unit="",
                                       size=10, bold=False, italic=True, overline=False, kind=0))
        out += tag(1108)
    else:
        sys.exit("unknown kind " + kind)
    sys.stdout.buffer.write(out)


if __name__ == "__main__":
    main()
