#!/usr/bin/python3
"""Print the shape of a JSON side file as Python's json module reads it.

Usage: json_shape.py FILE -> one line per key of the top object (or of element 0 of a top array):
  key<TAB>type<TAB>value as JSON
sorted by key; a file that does not parse prints "error".
"""
import json
import sys


def main():
    try:
        with open(sys.argv[1], encoding="utf-8") as f:
            doc = json.load(f)
    except (OSError, ValueError):
        print("error")
        return
    if isinstance(doc, list):
        print("array\t%d" % len(doc))
        doc = doc[0] if doc else {}
    for key in sorted(doc):
        value = doc[key]
        print("%s\t%s\t%s" % (key, type(value).__name__, json.dumps(value, sort_keys=True)))


if __name__ == "__main__":
    main()
