#!/usr/bin/python3
"""Stands in for the DFU tool the firmware wizard runs, driven by a JSON script.

The script's path comes in QUVARIN_FAKE_DFU. Every call is appended as one JSON line
(arguments and working folder) to <script>.calls. The script holds:
  "listings":  exit codes of the listings in order; after them "listing_default" (0)
  "listing_hang": true makes every listing sleep until it is killed
  "listing_stderr": text every listing writes to standard error
  "downloads": one entry per download in order (the last one repeats):
     {"chunks": [{"text": "...", "delay_ms": 0}], "stderr": "...", "exit": 0, "hang": false,
      "crash": false}   ("crash": the tool kills itself after its output)
"""
import json
import os
import signal
import sys
import time


def main():
    script_path = os.environ["QUVARIN_FAKE_DFU"]
    with open(script_path, encoding="utf-8") as f:
        script = json.load(f)
    calls_path = script_path + ".calls"
    count = 0
    mode = "listing" if sys.argv[1:] == ["-l"] else "download"
    if os.path.exists(calls_path):
        with open(calls_path, encoding="utf-8") as f:
            count = sum(1 for line in f if json.loads(line)["mode"] == mode)
    with open(calls_path, "a", encoding="utf-8") as f:
        f.write(json.dumps({"mode": mode, "args": sys.argv[1:], "cwd": os.getcwd()}) + "\n")

    if mode == "listing":
        if script.get("listing_stderr"):
            sys.stderr.write(script["listing_stderr"])
            sys.stderr.flush()
        if script.get("listing_hang"):
            time.sleep(3600)
        codes = script.get("listings", [])
        return codes[count] if count < len(codes) else script.get("listing_default", 0)

    downloads = script.get("downloads") or [{"exit": 0}]
    run = downloads[min(count, len(downloads) - 1)]
    if run.get("stderr"):
        sys.stderr.write(run["stderr"])
        sys.stderr.flush()
    for chunk in run.get("chunks", []):
        time.sleep(chunk.get("delay_ms", 0) / 1000.0)
        sys.stdout.write(chunk["text"])
        sys.stdout.flush()
    if run.get("crash"):
        os.kill(os.getpid(), signal.SIGKILL)
    if run.get("hang"):
        time.sleep(3600)
    return run.get("exit", 0)


if __name__ == "__main__":
    sys.exit(main())
