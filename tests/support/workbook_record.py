#!/usr/bin/python3
"""Decode a workbook document window's record (after its begin tag), independently of Qt.

Usage: workbook_record.py FILE  -> prints one JSON object:
  {"block": {window_block.py's fields}, "path_tag": 1800, "path": str or null,
   "end_tag": 1122, "trailing": n}
All values are big-endian; the path is a QString (uint32 byte count, UTF-16BE; 0xFFFFFFFF null).
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_block  # noqa: E402


def decode(data):
    out = {"block": window_block.decode(data)}
    pos = out["block"]["size"]

    def take(fmt):
        nonlocal pos
        size = struct.calcsize(fmt)
        if pos + size > len(data):
            raise ValueError("record ends early at byte %d" % pos)
        value = struct.unpack_from(fmt, data, pos)[0]
        pos += size
        return value

    out["path_tag"] = take(">h")
    count = take(">I")
    if count == 0xFFFFFFFF:
        out["path"] = None
    else:
        if pos + count > len(data) or count % 2:
            raise ValueError("bad path length %d" % count)
        out["path"] = data[pos:pos + count].decode("utf-16-be")
        pos += count
    out["end_tag"] = take(">h")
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
