#!/usr/bin/python3
"""Write a zip archive from a JSON list of entries, good or hostile.

Usage: workbook_zip.py OUT.zip ENTRIES.json
Each entry: {"name": str, "data": str} with optional
  "size": n      content is n bytes of "a" (compresses well),
  "dir": true    a directory entry,
  "link": str    a symbolic-link entry pointing at that text,
  "declare": n   patch the declared uncompressed size to n after writing.
The names are stored exactly as given (no sanitising), so "../x", "/x", "C:/x" and "..\\x" stay.
"""
import json
import struct
import sys
import zipfile


def main():
    out, spec_path = sys.argv[1], sys.argv[2]
    with open(spec_path, encoding="utf-8") as f:
        entries = json.load(f)
    declared = {}
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        for entry in entries:
            info = zipfile.ZipInfo(entry["name"])
            info.compress_type = zipfile.ZIP_DEFLATED
            if entry.get("dir"):
                info.external_attr = (0o40755 << 16) | 0x10
                z.writestr(info, b"")
                continue
            if "link" in entry:
                info.create_system = 3
                info.external_attr = 0o120777 << 16
                z.writestr(info, entry["link"].encode())
                continue
            info.create_system = 3
            info.external_attr = 0o100644 << 16
            data = b"a" * entry["size"] if "size" in entry else entry.get("data", "").encode()
            z.writestr(info, data)
            if "declare" in entry:
                declared[entry["name"].encode()] = entry["declare"]
    if not declared:
        return
    raw = bytearray(open(out, "rb").read())
    # Local headers: size at +22, name length at +26, name at +30.
    # Central headers: size at +24, name length at +28, name at +46.
    for sig, size_at, len_at, name_at in ((b"PK\x03\x04", 22, 26, 30), (b"PK\x01\x02", 24, 28, 46)):
        pos = raw.find(sig)
        while pos >= 0:
            (n,) = struct.unpack_from("<H", raw, pos + len_at)
            name = bytes(raw[pos + name_at:pos + name_at + n])
            if name in declared:
                struct.pack_into("<I", raw, pos + size_at, declared[name])
            pos = raw.find(sig, pos + 4)
    open(out, "wb").write(raw)


if __name__ == "__main__":
    main()
