#!/usr/bin/python3
"""The assistant opens in the real program when it runs as root, as on a fresh machine or in CI.

Chromium, under the assistant's web view, refuses to start as root with its sandbox on and
takes the whole process with it. The program is started the way a person starts it, without
QTWEBENGINE_DISABLE_SANDBOX in its environment; the assistant button is clicked; the program
must still be running and show the assistant window.

Skipped (exit code 77) when the test does not run as root.

Run:  /usr/bin/python3 tst_assistant_root.py --program build/test/quvarin --review build/test/review
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from desktop_session import Desktop, Program, wait_for  # noqa: E402
import atspi_driver as ui  # noqa: E402

SKIPPED = 77
LONG = 90
# How long the program must stay up with the assistant open.
STAYS_UP = 10


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--review", required=True)
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("skipped: the test does not run as root")
        return SKIPPED

    desktop = Desktop()
    os.environ["DISPLAY"] = desktop.display
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = desktop.env["DBUS_SESSION_BUS_ADDRESS"]
    desktop.env.pop("QTWEBENGINE_DISABLE_SANDBOX", None)
    desktop.env.pop("QTWEBENGINE_CHROMIUM_FLAGS", None)
    log = os.path.join(os.path.dirname(os.path.abspath(args.review)), "e2e", "assistant-root-quvarin.log")
    if os.path.exists(log):
        os.remove(log)
    # No logger: the serial layer looks into empty folders, not at the machine's own ports.
    devices = {}
    for name, variable in (("dev", "QUVARIN_DEV_ROOT"), ("sys", "QUVARIN_SYSFS_ROOT")):
        devices[variable] = os.path.join(desktop.root, name)
        os.makedirs(devices[variable])
    program = Program(desktop, [os.path.abspath(args.program)], log, devices)
    failure = None
    try:
        app = ui.App(desktop, program.pid, timeout=LONG)
        page = app.wait("the landing page", "dialog", "Quvarin", timeout=LONG)
        wait_for(lambda: len(desktop.stacking(program.pid)) >= 2, LONG, "the program's windows on the screen")
        for window, _ in desktop.stacking(program.pid):
            if desktop.window_type(window) == "DIALOG":
                desktop.xdotool("windowactivate", "--sync", window)
        x, y, w, h = ui.extents(page)
        app.click_at(x + int(w * 0.85), y + h // 8)
        button = app.wait("the assistant button", "push button", "Assistant", timeout=LONG)
        app.click(button)

        def opened():
            window = app.find(name_text="Mentarix")
            return window is not None and min(ui.extents(window)[2:]) > 100

        deadline = time.monotonic() + LONG
        shown = False
        while program.alive() and time.monotonic() < deadline and not shown:
            try:
                shown = opened()
            except Exception:
                pass  # the window is being built
            time.sleep(0.25)
        if shown:
            # It must stay up: the web engine starts its helper processes after the window.
            deadline = time.monotonic() + STAYS_UP
            while time.monotonic() < deadline and program.alive():
                time.sleep(0.5)
        if program.alive():
            desktop.screenshot().save_png(os.path.join(os.path.abspath(args.review), "assistant-root.png"))
        if not program.alive():
            failure = ("the program ended (exit code %s) when the assistant opened as root:\n%s"
                       % (program.process.returncode, program.log_tail()))
        elif not shown:
            failure = "the assistant window did not show within %d s" % LONG
    except Exception as e:  # a step that could not be done
        failure = "%s%s" % (e, "" if program.alive() else "\nthe program ended (exit code %s):\n%s"
                            % (program.process.returncode, program.log_tail()))
    finally:
        program.stop()
        desktop.close()
    if failure:
        print("FAILED: " + failure, flush=True)
        return 1
    print("The assistant opened and the program kept running as root.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
