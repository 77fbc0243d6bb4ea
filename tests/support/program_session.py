#!/usr/bin/python3
"""The real program on a private desktop, worked from outside, for the end-to-end tests.

A session owns a Desktop (Xvfb, openbox, the buses, a temporary HOME), the simulated Dravion
logger plugged as LOGGER, and the running program on the accessibility bus. It knows the
program's screens: the landing page and its tiles, the setup summary and Lab Setup, the run
button, the history, file dialogs, message boxes and toasts. Checks that fail are collected
with the step they belong to; review pictures go to <review>/<prefix>-NN-<slug>.png.
"""

import argparse
import os
import re
import struct
import time
import traceback

from desktop_session import Desktop, Program, SimLogger, Timeout, wait_for
import atspi_driver as ui

LOGGER = "ttyACM0"
RATE = "10 samples per second"
SAMPLES_PER_SECOND = 10
# Generous deadlines: CI runs the tests on two cores under AddressSanitizer.
LONG = 90
SHORT = 30
# The run button's picture, in pixels.
RUN_ICON = 60
# The landing page's tiles, top to bottom.
TILES = ("Lab", "Workbooks", "Weather Station", "Research")
SETTINGS_FOLDER = os.path.join(".config", "Ostrevan Learning", "Quvarin")
SETTINGS_FILE = "SV4Settings.qsf"
# How long a "nothing else" check watches on once what it waited for came: a box the program
# raises after a toast, or after a dialog closed, still comes within it on a loaded machine.
QUIET = 5
# How long the screen must show the same state before the walk acts on it.
STEADY = 2
# The pressure sensor's conversion (catalogue record 1): single-precision resolution per count,
# an offset of 34 counts, and its range of 20 to 400 kPa.
RESOLUTION = struct.unpack("f", struct.pack("f", 0.100908175))[0]


def kilopascal(raw):
    return min(max(raw * RESOLUTION + 34 * RESOLUTION, 20.0), 400.0)


def in_time(wait, *args):
    """Whether a wait (wait_for or one built on it) ends before its time-out."""
    try:
        wait(*args)
        return True
    except Timeout:
        return False


def watch_texts(current, before, timeout, until=None, quiet=QUIET, interval=0.2):
    """The texts current() shows that `before` did not hold, in the order first seen. Watched
    until until(seen) holds (by default: any text came), then on until `quiet` seconds have
    passed without a new one, so that a late box is seen too; `timeout` bounds the waiting for
    until(), not the quiet watch after it."""
    seen = []
    deadline = time.monotonic() + timeout
    quiet_from = None
    while True:
        for text in current() - before:
            if text not in seen:
                seen.append(text)
                if quiet_from is not None:
                    quiet_from = time.monotonic()
        now = time.monotonic()
        if quiet_from is None and (until(seen) if until is not None else seen):
            quiet_from = now
        if quiet_from is not None and now - quiet_from >= quiet:
            return seen
        if quiet_from is None and now > deadline or now > deadline + 3 * quiet:
            return seen
        time.sleep(interval)


def boxes_within(alerts, seconds, interval=0.2):
    """The boxes alerts() shows within `seconds`, as soon as there is one; [] when none came."""
    deadline = time.monotonic() + seconds
    while True:
        found = alerts()
        if found or time.monotonic() > deadline:
            return found
        time.sleep(interval)


def answer_boxes_until(alerts, answer, done, timeout, what, interval=0.2):
    """Answers each box alerts() shows, whenever it comes, until done() holds with no box up."""
    def settled():
        found = alerts()
        if found:
            answer(found)
            return False
        return done()
    return wait_for(settled, timeout, what, interval)


def close_late_menu(menu_shown, escape, timeout, interval=0.2):
    """Closes a menu that a click opened, with Escape once it is there: it may reach the screen
    and the bus well after the click. Whether a menu came and went; no Escape without one (it
    would close the window under it)."""
    try:
        wait_for(menu_shown, timeout, "the menu", interval)
    except Timeout:
        return False
    escape()
    wait_for(lambda: not menu_shown(), timeout, "the menu closed", interval)
    return True


def sensor_needs_tick(run_enabled, ticked, timeout, steady=STEADY, interval=0.25):
    """Whether the walk must tick the logger's sensor before a run: not once the run button is
    enabled, however late it comes; yes when the sensor's box has shown no tick for `steady`
    seconds on end while the button stayed off. ticked() is None while the box is not shown."""
    unticked_since = [None]

    def decided():
        if run_enabled():
            return "enabled"
        state = ticked()
        if state is None or state:
            unticked_since[0] = None
            return None
        if unticked_since[0] is None:
            unticked_since[0] = time.monotonic()
        return "unticked" if time.monotonic() - unticked_since[0] >= steady else None
    return wait_for(decided, timeout, "the run button enabled or the sensor shown unticked", interval) == "unticked"


def samples_for(seconds, per_second=SAMPLES_PER_SECOND):
    # A run takes its first sample at 0 s and its last one at the end.
    return seconds * per_second + 1


def says(texts, *words):
    """The texts that contain every one of `words` (a regular-expression alternative each),
    case aside: a message is recognised by its meaning, not by its exact wording."""
    return [t for t in texts if all(re.search(w, t, re.I) for w in words)]


class CannotGoOn(Exception):
    """A step could not be done: what follows it would only repeat the failure."""


class ProgramSession:
    def __init__(self, program, review, log_dir, prefix):
        self.program_path = program
        self.review = review
        self.log_dir = log_dir
        self.prefix = prefix
        self.failures = []
        self.desktop = Desktop()
        os.environ["DISPLAY"] = self.desktop.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.desktop.env["DBUS_SESSION_BUS_ADDRESS"]
        self.sim = SimLogger(self.desktop.root)
        self.sim.plug(LOGGER)
        self.home = self.desktop.env["HOME"]
        self.process = None
        self.app = None
        self.step_number = 0
        self.starts = 0
        self.step_name = ""
        # A command the program is started through (a namespace of its own) and more environment.
        self.wrapper = []
        self.program_env = {}

    # ---- bookkeeping ----------------------------------------------------------------------

    def step(self, number, title):
        self.step_number = number
        self.step_name = title
        print("step %02d: %s" % (number, title), flush=True)

    def check(self, ok, message):
        if not ok:
            text = "step %02d (%s): %s" % (self.step_number, self.step_name, message)
            self.failures.append(text)
            print("  FAILED: " + message, flush=True)
        return ok

    def picture(self, slug):
        path = os.path.join(self.review, "%s-%02d-%s.png" % (self.prefix, self.step_number, slug))
        self.desktop.screenshot().save_png(path)

    def write_settings(self, text):
        """The program's settings file, as an administrator prepares it before the first start."""
        folder = os.path.join(self.home, SETTINGS_FOLDER)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, SETTINGS_FILE), "w") as f:
            f.write(text)

    def start_program(self):
        self.starts += 1
        log = os.path.join(self.log_dir, "%s-quvarin-%d.log" % (self.prefix, self.starts))
        if os.path.exists(log):
            os.remove(log)
        env = {"QUVARIN_DEV_ROOT": self.sim.dev_root, "QUVARIN_SYSFS_ROOT": self.sim.sys_root}
        env.update(self.program_env)
        self.process = Program(self.desktop, self.wrapper + [self.program_path], log, env)
        self.started_at = time.monotonic()
        self.app = ui.App(self.desktop, self.process.pid, timeout=LONG)

    def alive(self):
        return self.process is not None and self.process.alive()

    def still_answers(self, action):
        """Whether the program carries out `action` (what only a running program does) and is
        still there after it: a program that was to quit when an earlier event was handled has
        gone by then. No bare wait for nothing to happen."""
        if not self.alive():
            return False
        try:
            action()
        except (Timeout, CannotGoOn):
            return False
        return self.alive()

    def death(self):
        """What to say about a program that ended by itself: its exit code, and the sanitizer's
        finding with the program's own frames when there is one."""
        with open(self.process.log_path, "rb") as f:
            lines = f.read().decode(errors="replace").splitlines()
        found = [l.strip() for l in lines if "ERROR: AddressSanitizer" in l or "runtime error:" in l
                 or l.startswith("SUMMARY:")]
        frames = [l.strip() for l in lines if re.match(r"\s*#\d+ .* \.\./\.\./src/", l)][:6]
        detail = "\n    ".join(found[:2] + frames) if found else self.process.log_tail(15)
        return "the program ended (exit code %s; log %s):\n    %s" % (
            self.process.process.returncode, self.process.log_path, detail)

    def close(self):
        if self.process is not None:
            self.process.stop()
        self.sim.close()
        self.desktop.close()

    # ---- reading the program -------------------------------------------------------------

    def run_button(self):
        return self.app.wait("the run button", "push button",
                             match=lambda o: ui.name(o) in ("Run", "Stop"), timeout=LONG)

    def work_window(self, title, timeout=LONG):
        return self.app.window(title, "frame", timeout=timeout)

    def work_windows(self, prefix):
        main = self.main_window()
        return [w for w in self.app.find_all("frame", within=main) if ui.name(w).startswith(prefix)]

    def main_window(self):
        return self.app.wait("the main window", "frame",
                             match=lambda o: ui.name(o).startswith("Quvarin"), timeout=LONG)

    def landing_page(self, timeout=LONG):
        return self.app.wait("the landing page", "dialog", "Quvarin", timeout=timeout)

    def landing_windows(self):
        return [w for w, _ in self.desktop.stacking(self.process.pid) if self.desktop.window_type(w) == "DIALOG"]

    def landing_window(self):
        found = self.landing_windows()
        if not found:
            raise CannotGoOn("the landing page has no window on the screen")
        return found[0]

    def texts(self):
        """Every label the program shows, toasts and boxes included."""
        found = set()
        for window in self.app.windows():
            for label in self.app.find_all("label", within=window):
                if ui.name(label):
                    found.add(ui.name(label))
            if ui.role(window) == "label" and ui.name(window):
                found.add(ui.name(window))
        return found

    def alerts(self):
        return [w for w in self.app.windows() if ui.role(w) == "alert"]

    def alert_text(self, alert):
        return " ".join(ui.name(l) for l in self.app.find_all("label", within=alert) if ui.name(l))

    def answer(self, alert, buttons=("OK",)):
        """Presses the first of `buttons` that the box has; returns the box's text."""
        said = self.alert_text(alert)
        for wanted in buttons:
            button = self.app.find("push button", match=lambda o: ui.name(o).strip() == wanted, within=alert)
            if button is not None:
                self.app.click(button)
                wait_for(lambda: not ui.showing(alert), SHORT, "the box '%s' closed" % said)
                return said
        raise CannotGoOn("the box '%s' has none of the buttons %s" % (said, list(buttons)))

    def dismiss_alerts(self):
        """Answers every message box with its OK button; returns their texts."""
        said = []
        for alert in self.alerts():
            said += [ui.name(l) for l in self.app.find_all("label", within=alert) if ui.name(l)]
            ok = self.app.find("push button", "OK", within=alert)
            if ok is not None:
                self.app.click(ok)
                wait_for(lambda: not ui.showing(alert), SHORT, "the box '%s' closed" % " ".join(said))
        return said

    def watch_messages(self, seconds, until=None):
        """New texts (boxes and toasts) that appear within `seconds`, or until until() holds
        and one more second has passed."""
        before = self.texts()
        seen = []
        deadline = time.monotonic() + seconds
        done_at = None
        while time.monotonic() < deadline:
            for text in self.texts() - before:
                if text not in seen:
                    seen.append(text)
            if until is not None and done_at is None and until():
                done_at = time.monotonic()
            if done_at is not None and time.monotonic() > done_at + 1:
                break
            time.sleep(0.2)
        return seen

    def summary_setup(self):
        """(rate text, duration text) the setup summary shows."""
        summary = self.work_window("Current Setup Summary")
        labels = [ui.name(l) for l in self.app.find_all("label", within=summary)]
        values = {}
        for caption in ("Sampling rate:", "Duration:"):
            if caption in labels and labels.index(caption) + 1 < len(labels):
                values[caption] = labels[labels.index(caption) + 1]
        return values.get("Sampling rate:", ""), values.get("Duration:", "")

    def fill_file_dialog(self, title, path, button):
        dialog = self.app.window(title, "dialog")
        field = self.app.wait("the file name field", "text", "File name:", within=dialog)
        self.app.type_text(field, path)
        self.app.click(self.app.find("push button", button, within=dialog))
        wait_for(lambda: not ui.showing(dialog), LONG, "the dialog '%s' closed" % title)

    def export_csv(self, graph, path):
        """The graph's Export to a CSV file; its non-empty lines."""
        self.app.click(self.app.wait("Export", "push button", "Export", within=graph))
        self.fill_file_dialog("Save CSV File", path, "Save")
        wait_for(lambda: os.path.exists(path), LONG, "the CSV file %s" % path)
        # A box may follow, saying that no spreadsheet program was found: answer it.
        in_time(wait_for, self.alerts, 5, "a box after the export")
        self.dismiss_alerts()
        with open(path, encoding="utf-8", errors="replace") as f:
            return [line.rstrip("\r\n") for line in f if line.strip()]

    def grids(self, window):
        """A table window's (header grid, data grid)."""
        grids = sorted(self.app.find_all("table", within=window), key=lambda g: g.queryTable().nRows)
        if len(grids) < 2:
            raise CannotGoOn("the table window '%s' has no grids" % ui.name(window))
        return grids[0], grids[-1]

    def titled_column(self, window, title):
        """A table window's data grid and the index of its column whose title holds `title`."""
        header, body = self.grids(window)
        titles = ui.table_cells(header, rows=1)[1]
        titles = titles[0] if titles else []
        column = next((i for i, t in enumerate(titles) if title in t), None)
        if column is None:
            raise CannotGoOn("no table column is titled '%s' (titles: %s)" % (title, titles))
        return body, column

    def history_runs(self):
        history = self.work_window("History")
        tree = self.app.find("tree", within=history)
        # The list can change while it is read (a downloaded run arriving): a cell that went
        # away is left out, and the callers that wait look again.
        placed = []
        for cell in ui.children(tree):
            try:
                if ui.role(cell) == "table cell":
                    placed.append((ui.extents(cell)[0], cell))
            except ui.BUS_ERRORS:
                continue
        if not placed:
            return []
        left = min(x for x, _ in placed)
        return [c for x, c in placed if x == left]

    # ---- the logger ------------------------------------------------------------------------

    def configure_logger(self, samples, per_second=SAMPLES_PER_SECOND):
        """The simulated logger sends `samples` samples in one packet each, at the run's pace."""
        self.sim.call({"cmd": "dravion_config", "name": LOGGER, "packets": samples, "spp": 1})
        self.sim.call({"cmd": "dravion_fault", "name": LOGGER, "stall_ms": 1000 // max(1, per_second)})

    def requested_samples(self):
        """The sample count of the last run command the logger received."""
        frames = self.sim.call({"cmd": "dravion_log", "name": LOGGER})["frames"]
        runs = [bytes.fromhex(f["hex"]) for f in frames if f["op"] == 0x01]
        return int.from_bytes(runs[-1][9:12], "big") if runs else None

    # ---- setting up and running ------------------------------------------------------------

    def lab_setup(self, rate, seconds):
        summary = self.work_window("Current Setup Summary")
        self.app.press(self.app.wait("Lab Setup", "push button", "Lab Setup", within=summary))
        dialog = self.app.window("Lab Setup", "dialog")
        combos = self.app.find_all("combo box", within=dialog)
        self.app.choose(combos[0], "Auto")
        self.app.choose(combos[1], rate)
        boxes = self.app.find_all("spin button", within=dialog)
        for box, value in zip(boxes, (seconds // 3600, seconds // 60 % 60, seconds % 60)):
            self.app.set_value(box, value)
        return dialog

    def close_lab_setup(self, dialog):
        self.app.press(self.app.find("push button", "Back", within=dialog))
        wait_for(lambda: not ui.showing(dialog), SHORT, "the Lab Setup dialog closed")

    def lab_setup_shows(self):
        """(hour, minute, second boxes as seconds, the dialog's labels, its combo boxes' texts)
        of Lab Setup, opened and closed again."""
        summary = self.work_window("Current Setup Summary")
        self.app.press(self.app.wait("Lab Setup", "push button", "Lab Setup", within=summary))
        dialog = self.app.window("Lab Setup", "dialog")
        boxes = [int(float(ui.text(b) or 0)) for b in self.app.find_all("spin button", within=dialog)]
        labels = [ui.name(l) for l in self.app.find_all("label", within=dialog)]
        chosen = [ui.name(c) for c in self.app.find_all("combo box", within=dialog)]
        self.close_lab_setup(dialog)
        seconds = boxes[0] * 3600 + boxes[1] * 60 + boxes[2] if len(boxes) == 3 else -1
        return seconds, boxes, labels, chosen

    def press_run(self):
        # The run button's own picture is its left part; the manual-sample button may sit at
        # its right.
        button = self.run_button()
        self.app.click(button, RUN_ICON // 2, RUN_ICON // 2)
        return button

    def wait_run_state(self, state, timeout):
        button = self.run_button()
        wait_for(lambda: ui.name(button) == state, timeout, "the run button reading '%s'" % state)

    def sensor_row(self, timeout=LONG):
        summary = self.work_window("Current Setup Summary", timeout=max(timeout, 1))
        table = self.app.wait("the sensor list", "table", within=summary, timeout=max(timeout, 1))
        return wait_for(lambda: next((c for c in ui.children(table)
                                      if ui.role(c) == "table cell" and ui.extents(c)[3] >= 30), None),
                        timeout, "the logger's sensor in the setup summary")

    def sensor_ticked(self):
        """Whether the sensor's check box shows its tick, None while no sensor row is shown: the
        bus does not carry the state, the screen does (a tick's dark strokes inside the box)."""
        try:
            row = self.sensor_row(timeout=0)
        except Timeout:
            return None
        return self.row_ticked(row, self.desktop.screenshot())

    @staticmethod
    def row_ticked(row, image):
        """Whether a sensor row of the summary shows its tick in `image`."""
        x, y, _, _ = ui.extents(row)
        box = image.crop(x + 58 - 4, y + 20 - 4, 8, 8)
        return box.count(lambda r, g, b: max(r, g, b) < 90) >= 4

    def ready_to_run(self, timeout=LONG):
        """The run button enabled, the sensor ticked first only when the screen shows it unticked:
        a run button that comes late is no reason to click the tick box (that would untick it)."""
        button = self.run_button()
        if sensor_needs_tick(lambda: ui.enabled(button), self.sensor_ticked, timeout):
            self.tick_sensor()
        wait_for(lambda: ui.enabled(button), timeout, "the run button enabled")

    def close_menu(self, within, timeout=SHORT):
        """Escape for the menu a click opened under `within`, once the menu is on the bus."""
        return close_late_menu(lambda: self.app.find("menu item", within=within) is not None,
                               lambda: self.app.keys("Escape"), timeout)

    def tick_sensor(self):
        # The row's check box sits at a fixed place in the row.
        self.app.click(self.sensor_row(), 58, 20)
        button = self.run_button()
        wait_for(lambda: ui.enabled(button), LONG, "the run button enabled with the sensor ticked")

    def choose_tile(self, tile):
        """Clicks a tile of the landing page, brought to the top first."""
        page = self.landing_page()
        # Under the window manager the page may start behind the main window: bring it up as a
        # user who found it would.
        if in_time(wait_for, self.landing_windows, SHORT, "the landing page on the screen"):
            self.desktop.xdotool("windowactivate", "--sync", self.landing_windows()[-1])
        x, y, w, h = ui.extents(page)
        # The tiles fill the page's right three tenths, one above the other.
        self.app.click_at(x + int(w * 0.85), y + h * (2 * TILES.index(tile) + 1) // 8)
        return page

    def exit_program(self):
        """File > Exit, then the landing page closed: the program ends; whether it ended cleanly
        is checked. A picture of the landing page is taken on the way."""
        self.app.menu("File", "Exit")
        page = self.landing_page()
        wait_for(lambda: ui.showing(page), LONG, "the landing page after Exit")
        self.picture("exit")
        self.desktop.xdotool("windowactivate", "--sync", self.landing_window())
        self.app.keys("alt+F4")
        code = self.process.wait_exit(LONG)
        self.check(code == 0, "the program did not end cleanly after Exit (exit code %s):\n%s"
                   % (code, self.process.log_tail()))
        if code is None:
            self.process.stop()

    def choose_lab(self):
        page = self.choose_tile("Lab")
        wait_for(lambda: not ui.showing(page), LONG, "the landing page hidden after the Lab tile")
        return self.work_window("Current Setup Summary")


def run_main(session_class, description):
    """Runs a session's go() from the command line; exit code 1 with every failed check listed."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--program", required=True)
    parser.add_argument("--review", required=True)
    args = parser.parse_args()
    log_dir = os.path.join(os.path.dirname(os.path.abspath(args.review)), "e2e")
    session = session_class(os.path.abspath(args.program), os.path.abspath(args.review), log_dir)
    ended_early = None
    try:
        session.go()
    except Exception as e:  # a step that cannot go on ends the test
        ended_early = "step %02d (%s) could not go on: %s" % (session.step_number, session.step_name, e)
        traceback.print_exc()
        try:
            session.picture("stopped")
        except Exception:
            pass
        if session.process is not None:
            print("program log (end):\n" + session.process.log_tail(), flush=True)
    finally:
        session.close()
    problems = session.failures + ([ended_early] if ended_early else [])
    if problems:
        print("\nFailed:\n  " + "\n  ".join(problems), flush=True)
        return 1
    print("\nEvery step went through.", flush=True)
    return 0
