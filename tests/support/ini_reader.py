#!/usr/bin/python3
"""Independent reader of an INI file: prints {"mode": "0o600", "sections": {section: {key: value}}}
as JSON, with the key case kept, so tests can check what a Qt program wrote."""
import configparser
import json
import os
import stat
import sys


def main():
    path = sys.argv[1]
    parser = configparser.RawConfigParser(interpolation=None, strict=True)
    parser.optionxform = str
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    sections = {name: dict(parser.items(name)) for name in parser.sections()}
    mode = oct(stat.S_IMODE(os.stat(path).st_mode))
    json.dump({"mode": mode, "sections": sections}, sys.stdout)


if __name__ == "__main__":
    main()
