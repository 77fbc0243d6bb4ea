#!/usr/bin/python3
"""The DFU tool the firmware wizard runs, over Debian's dfu-util.

  -l                           exit code: the number of DFU devices with the logger's
                               ids (0483:df11) that dfu-util lists
  -c -d --v --fn <image.dfu>   downloads the DfuSe image with dfu-util; its progress is
                               written as "Erase Phase (N)" and "Download Phase (N)" lines,
                               a failed verification as "Verify Error"; exit 0 on success
Why a listing or a download could not be done (dfu-util missing, its own errors) goes to
standard error, one line each: the wizard names the last one in its failure text.
"""
import re
import shutil
import subprocess
import sys

DEVICE = "0483:df11"
PROGRESS = re.compile(r"^\s*(Erase|Download)\s*\[[^\]]*\]\s*(\d+)%")


def dfu_util():
    path = shutil.which("dfu-util")
    if not path:
        sys.stderr.write("dfu-util is not installed\n")
    return path


def is_error(line):
    text = line.strip()
    return text.startswith("dfu-util:") or "error" in text.lower()


def list_devices():
    tool = dfu_util()
    if not tool:
        return 0
    result = subprocess.run([tool, "-l"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    for line in result.stderr.decode("latin-1").splitlines():
        if is_error(line):
            sys.stderr.write(line.strip() + "\n")
    lines = result.stdout.decode("latin-1").splitlines()
    # dfu-util lists one line per alternate setting; count the devices by their path.
    devices = set()
    for line in lines:
        if line.startswith("Found DFU: [" + DEVICE + "]"):
            path = re.search(r"path=\"([^\"]*)\"", line)
            devices.add(path.group(1) if path else line)
    return min(len(devices), 125)


def download(image):
    tool = dfu_util()
    if not tool:
        return 2
    process = subprocess.Popen([tool, "-a", "0", "-d", DEVICE, "-D", image],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    pending = b""
    last = None

    def report(segment):
        nonlocal last
        text = segment.decode("latin-1")
        match = PROGRESS.match(text)
        if match:
            line = "%s Phase (%s)" % (match.group(1), match.group(2))
            if line != last:
                last = line
                sys.stdout.write(line + "\n")
                sys.stdout.flush()
        elif "verif" in text.lower() and ("error" in text.lower() or "fail" in text.lower()):
            sys.stdout.write("Verify Error\n")
            sys.stdout.flush()
        elif is_error(text):
            sys.stderr.write(text.strip() + "\n")
            sys.stderr.flush()

    while True:
        data = process.stdout.read1(4096)
        if not data:
            break
        pending += data
        # dfu-util redraws its bar with carriage returns.
        parts = re.split(rb"[\r\n]", pending)
        pending = parts.pop()
        for part in parts:
            report(part)
    if pending:
        report(pending)
    return 0 if process.wait() == 0 else 1


def main(argv):
    if argv == ["-l"]:
        return list_devices()
    if len(argv) == 5 and argv[:4] == ["-c", "-d", "--v", "--fn"]:
        return download(argv[4])
    sys.stderr.write("usage: DfuSeCommand.exe -l | -c -d --v --fn <image>\n")
    return 255


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
