#!/usr/bin/python3
"""Writes a 1 x 1 looping GIF of two frames (black, then white) to the path given."""
import sys

HEADER = bytes.fromhex("474946383961" "0100" "0100" "80" "00" "00" "000000" "ffffff")
LOOP = bytes.fromhex("21ff0b") + b"NETSCAPE2.0" + bytes.fromhex("03010000" "00")


def frame(pixel_code):
    control = bytes.fromhex("21f904" "04" "0a00" "00" "00")
    descriptor = bytes.fromhex("2c" "0000" "0000" "0100" "0100" "00")
    # LZW, minimum code size 2: clear, the pixel, end of information.
    data = bytes([0x02, 0x02, pixel_code, 0x01, 0x00])
    return control + descriptor + data


with open(sys.argv[1], "wb") as out:
    out.write(HEADER + LOOP + frame(0x44) + frame(0x4C) + b"\x3b")
