#!/usr/bin/env python3
"""Prints, for every test of the last ctest run that failed, the lines that say why.

CI keeps only the start and the end of a long log; this puts each failure's own words at
the end, where they are kept. Run in the build folder after ctest.
"""
import re
import sys
from pathlib import Path

TELLING = re.compile(r"FAIL!|Loc: |XPASS|ERROR: |runtime error|Sanitizer|Traceback|Error|"
                     r"AssertionError|Timeout|Segmentation|Abort|QFATAL|Totals:")


def main():
    temp = Path("Testing/Temporary")
    failed_list = temp / "LastTestsFailed.log"
    log = temp / "LastTest.log"
    if not failed_list.exists() or not log.exists():
        return 0
    failed = [line.split(":", 1)[1].strip() for line in failed_list.read_text(errors="replace").splitlines()
              if ":" in line]
    text = log.read_text(errors="replace")
    for name in failed:
        print(f"=== why {name} failed ===")
        match = re.search(r'^\d+/\d+ Test: ' + re.escape(name) + r'\n.*?Output:\n-+\n(.*?)<end of output>',
                          text, re.S | re.M)
        if not match:
            print("(no output kept)")
            continue
        lines = match.group(1).splitlines()
        # The program's own debug and warning lines say little of why a check failed.
        telling = [i for i, line in enumerate(lines)
                   if TELLING.search(line) and not line.startswith(("QDEBUG", "QWARN", "QINFO"))]
        shown = set()
        for i in telling[:20]:
            shown.update(range(i, min(i + 3, len(lines))))
        shown.update(range(max(0, len(lines) - 15), len(lines)))
        last = -1
        for i in sorted(shown):
            if i != last + 1:
                print("   ...")
            print("   " + lines[i][:400])
            last = i
    return 0


if __name__ == "__main__":
    sys.exit(main())
