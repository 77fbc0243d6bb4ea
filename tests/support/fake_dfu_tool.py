#!/usr/bin/python3
"""Stands in for the DFU tool the firmware wizard runs, driven by a JSON script.

The script's path comes in QUVARIN_FAKE_DFU. Every call is appended as one JSON line
(arguments and working folder) to <script>.calls. The script holds:
  "listings":  exit codes of the listings in order; after them "listing_default" (0)
  "listing_hang": true makes every listing sleep until it is killed
  "listing_stderr": what every listing writes to standard error
  "downloads": one entry per download in order (the last one repeats):
     {"chunks": [{"text": "...", "delay_ms": 0}], "stderr": "...", "exit": 0, "hang": false,
      "crash": false}   ("crash": the tool kills itself after its output)
What goes to standard error is a text, or chunks as for standard output, each written after its
pause, in UTF-8.
"""
import json
import os
import signal
import sys
import time


def write_chunks(stream, chunks):
    for chunk in chunks:
        time.sleep(chunk.get("delay_ms", 0) / 1000.0)
        stream.write(chunk["text"].encode("utf-8"))
        stream.flush()


def write_stderr(what):
    if what:
        write_chunks(sys.stderr.buffer, [{"text": what}] if isinstance(what, str) else what)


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
        write_stderr(script.get("listing_stderr"))
        if script.get("listing_hang"):
            time.sleep(3600)
        codes = script.get("listings", [])
        return codes[count] if count < len(codes) else script.get("listing_default", 0)

    downloads = script.get("downloads") or [{"exit": 0}]
    run = downloads[min(count, len(downloads) - 1)]
    write_stderr(run.get("stderr"))
    write_chunks(sys.stdout.buffer, run.get("chunks", []))
    if run.get("crash"):
        os.kill(os.getpid(), signal.SIGKILL)
    if run.get("hang"):
        time.sleep(3600)
    return run.get("exit", 0)


if __name__ == "__main__":
    sys.exit(main())
