#!/usr/bin/python3
"""Decode the title and geometry block of a work window, independently of Qt.

Usage: window_block.py FILE  -> prints one JSON object:
  {"tags": [...], "title": str or null, "x": int, "y": int, "width": int, "height": int, "size": n}
The block starts with tag 1113 and ends with tag 1114; all values are big-endian.
"""
import json
import struct
import sys


def decode(data):
    pos = 0
    out = {"tags": [], "title": None, "x": None, "y": None, "width": None, "height": None}

    def take(fmt):
        nonlocal pos
        size = struct.calcsize(fmt)
        if pos + size > len(data):
            raise ValueError("block ends early at byte %d" % pos)
        value = struct.unpack_from(fmt, data, pos)[0]
        pos += size
        return value

    names = {1101: "x", 1102: "y", 1103: "width", 1104: "height"}
    while True:
        tag = take(">h")
        out["tags"].append(tag)
        if tag == 1100:
            count = take(">I")
            if count == 0xFFFFFFFF:
                out["title"] = None
            else:
                if pos + count > len(data) or count % 2:
                    raise ValueError("bad title length %d" % count)
                out["title"] = data[pos:pos + count].decode("utf-16-be")
                out["title_bytes"] = count
                pos += count
        elif tag in names:
            out[names[tag]] = take(">i")
        elif tag == 1114:
            break
        elif tag != 1113:
            raise ValueError("unexpected tag %d" % tag)
    out["size"] = pos
    out["trailing"] = len(data) - pos
    return out


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        print(json.dumps(decode(data)))
    except ValueError as e:
        print(json.dumps({"error": str(e)}))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
