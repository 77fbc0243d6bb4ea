#!/usr/bin/python3
"""Build the body of a notes window's workspace block (everything after tag 1109), independently
of Qt.

Usage: notes_block.py < JSON -> the block's bytes on stdout. The JSON object holds title, x, y,
width, height, html, family, size, bold, italic, underline, text [r, g, b], background [r, g, b]
and alignment; "cut" (optional) drops that many bytes from the end.
"""
import json
import struct
import sys


def qstring(text):
    data = text.encode("utf-16-be")
    return struct.pack(">I", len(data)) + data


def build(block):
    out = struct.pack(">h", 1113)
    out += struct.pack(">h", 1100) + qstring(block["title"])
    for tag, key in ((1101, "x"), (1102, "y"), (1103, "width"), (1104, "height")):
        out += struct.pack(">hi", tag, block[key])
    out += struct.pack(">h", 1114)
    out += struct.pack(">h", 1300) + qstring(block["html"])
    out += struct.pack(">h", 1301) + qstring(block["family"])
    out += struct.pack(">h", 1302) + qstring(block["size"])
    for tag, key in ((1303, "bold"), (1304, "italic"), (1305, "underline")):
        out += struct.pack(">h?", tag, block[key])
    out += struct.pack(">hiii", 1306, *block["text"])
    out += struct.pack(">hiii", 1307, *block["background"])
    out += struct.pack(">hi", 1308, block["alignment"])
    out += struct.pack(">h", 1110)
    cut = block.get("cut", 0)
    return out[:len(out) - cut] if cut else out


def main():
    sys.stdout.buffer.write(build(json.load(sys.stdin)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
