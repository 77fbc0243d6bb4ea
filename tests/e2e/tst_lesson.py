#!/usr/bin/python3
"""A lesson in the real program, end to end, as a teacher gives it in front of a class.

The program built by the tree runs on a private X display with the openbox window manager, a
temporary HOME and the simulated Dravion logger on a pseudo-terminal. The test works it from
outside only, through the accessibility bus and mouse and keyboard events, and takes the
program's own outputs (the saved workspace, the CSV export, the screen) as evidence:

  start, Lab, tick the sensor, Lab Setup 10 samples/s for 3 s, Run, the graph grows, the run
  ends by itself, Work Space > Table shows the run, drag Run 1 onto a second table, linear
  fit, Save, Exit; start again, open the file: the same runs, values, window titles, units,
  properties and CSV header as before; Run again with the stored duration; unplug mid-run;
  a logger that stops sending one sample early.

A review picture of every step goes to <review>/lesson-NN-*.png. Checks that fail do not end
the lesson where it can go on; the test fails at the end with every failed check listed.

Run:  /usr/bin/python3 tst_lesson.py --program build/test/quvarin --review build/test/review
"""

import argparse
import os
import re
import sys
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from desktop_session import Desktop, Program, SimLogger, Timeout, wait_for  # noqa: E402
import atspi_driver as ui  # noqa: E402

# The simulated logger's sensor (catalogue id 1) measures pressure in kPa.
UNIT = "kPa"
RATE = "10 samples per second"
SAMPLES_PER_SECOND = 10
SECONDS = 3
LOGGER = "ttyACM0"
# Generous deadlines: CI runs this on two cores under AddressSanitizer.
LONG = 90
SHORT = 30
# The run button's picture, in pixels.
RUN_ICON = 60
# How long a logger that stopped sending may keep the run going past its planned end.
LOST_DATA_GRACE = 60


def in_time(wait, *args):
    """Whether a wait (wait_for or one built on it) ends before its time-out."""
    try:
        wait(*args)
        return True
    except Timeout:
        return False


def samples_for(seconds, per_second=SAMPLES_PER_SECOND):
    # A run takes its first sample at 0 s and its last one at the end.
    return seconds * per_second + 1


class LessonFailed(Exception):
    pass


class Lesson:
    def __init__(self, program, review, log_dir):
        self.program_path = program
        self.review = review
        self.log_dir = log_dir
        self.failures = []
        self.desktop = Desktop()
        os.environ["DISPLAY"] = self.desktop.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.desktop.env["DBUS_SESSION_BUS_ADDRESS"]
        self.sim = SimLogger(self.desktop.root)
        self.sim.plug(LOGGER)
        self.home = self.desktop.env["HOME"]
        self.workspace = os.path.join(self.home, "lesson.swk")
        self.process = None
        self.app = None
        self.step_number = 0
        self.starts = 0
        self.step_name = ""
        self.before = {}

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
        path = os.path.join(self.review, "lesson-%02d-%s.png" % (self.step_number, slug))
        self.desktop.screenshot().save_png(path)

    def start_program(self):
        self.starts += 1
        log = os.path.join(self.log_dir, "lesson-quvarin-%d.log" % self.starts)
        if os.path.exists(log):
            os.remove(log)
        self.process = Program(self.desktop, [self.program_path], log,
                               {"QUVARIN_DEV_ROOT": self.sim.dev_root, "QUVARIN_SYSFS_ROOT": self.sim.sys_root})
        self.app = ui.App(self.desktop, self.process.pid, timeout=LONG)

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

    def graph_facts(self, graph):
        """What the graph says about its series: the legend entries of its left and right
        scales and the entries of its X axis."""
        combos = self.app.find_all("combo box", within=graph)
        facts = {"legend": [], "x axis": []}
        for combo in combos:
            entries = [ui.name(i) for i in ui.children(ui.children(combo)[0])] if combo.childCount else []
            key = "x axis" if ui.extents(combo)[1] > ui.extents(graph)[1] + ui.extents(graph)[3] // 2 else "legend"
            facts[key].append(ui.name(combo))
            facts[key + " entries"] = sorted(set(facts.get(key + " entries", [])) | set(entries))
        return facts

    def graph_properties(self, graph):
        """Each plot of the Graph Properties dialog with the unit prefix it shows."""
        self.app.click(self.app.wait("Properties", "push button", "Properties", within=graph))
        dialog = self.app.window("Graph Properties", "dialog")
        combos = self.app.find_all("combo box", within=dialog)
        plots = combos[0]
        unit = [c for c in combos if "none" in [ui.name(i) for i in ui.children(ui.children(c)[0])]]
        result = {}
        for entry in [ui.name(i) for i in ui.children(ui.children(plots)[0])]:
            self.app.choose(plots, entry)
            result[entry] = ui.name(unit[0]) if unit else "?"
        self.app.click(self.app.find("push button", "Cancel", within=dialog))
        wait_for(lambda: not ui.showing(dialog), SHORT, "the Graph Properties dialog closed")
        return result

    def fill_file_dialog(self, title, path, button):
        dialog = self.app.window(title, "dialog")
        field = self.app.wait("the file name field", "text", "File name:", within=dialog)
        self.app.type_text(field, path)
        self.app.click(self.app.find("push button", button, within=dialog))
        wait_for(lambda: not ui.showing(dialog), LONG, "the dialog '%s' closed" % title)

    def export_csv(self, graph, path):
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
            raise LessonFailed("the table window '%s' has no grids" % ui.name(window))
        return grids[0], grids[-1]

    def shows_run(self, window):
        """Whether a table window that is on top shows a run: its header band carries the grey
        title cell of the time column. The screen is the evidence, as a pupil sees it; a blank
        grid's header is white."""
        header = ui.extents(self.grids(window)[0])
        image = self.desktop.screenshot().crop(*header)
        grey = image.count(lambda r, g, b: abs(r - g) < 8 and abs(g - b) < 8 and 140 <= r <= 190)
        return grey >= 800

    def scrolled(self, window):
        """How far the data grid has scrolled, in pixels (a table that follows a run scrolls
        to its newest sample)."""
        grid = self.grids(window)[1]
        cell = grid.queryTable().getAccessibleAt(2, 0)
        return ui.extents(grid)[1] - ui.extents(cell)[1] if cell is not None else 0

    def history_runs(self):
        history = self.work_window("History")
        tree = self.app.find("tree", within=history)
        cells = [c for c in ui.children(tree) if ui.role(c) == "table cell"]
        if not cells:
            return []
        left = min(ui.extents(c)[0] for c in cells)
        return [c for c in cells if ui.extents(c)[0] == left]

    def plot_extent(self, graph):
        """(rightmost column, pixel count) of the plotted lines inside the graph's plot area."""
        x, y, w, h = ui.extents(graph)
        left, top, right, bottom = x + 55, y + 70, x + w - 55, y + h - 90
        assistant = self.app.find("push button", "Assistant")
        if assistant is not None:
            ax, ay, aw, ah = ui.extents(assistant)
            if ay < bottom and ax < right:
                right = max(left + 1, ax - 1)
        image = self.desktop.screenshot().crop(left, top, right - left, bottom - top)
        rightmost, count = -1, 0
        rgb = image.rgb
        for i in range(0, len(rgb), 3):
            r, g, b = rgb[i], rgb[i + 1], rgb[i + 2]
            # Plot lines are strong colours; the grid is pale and the cursor black.
            if max(r, g, b) - min(r, g, b) > 80 and min(r, g, b) < 120:
                count += 1
                rightmost = max(rightmost, (i // 3) % image.width)
        return rightmost, count

    def configure_logger(self, samples, per_second=SAMPLES_PER_SECOND):
        """The simulated logger sends `samples` samples in one packet each, at the run's pace."""
        self.sim.call({"cmd": "dravion_config", "name": LOGGER, "packets": samples, "spp": 1})
        self.sim.call({"cmd": "dravion_fault", "name": LOGGER, "stall_ms": 1000 // max(1, per_second)})

    def requested_samples(self):
        """The sample count of the last run command the logger received."""
        frames = self.sim.call({"cmd": "dravion_log", "name": LOGGER})["frames"]
        runs = [bytes.fromhex(f["hex"]) for f in frames if f["op"] == 0x01]
        return int.from_bytes(runs[-1][9:12], "big") if runs else None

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

    def press_run(self):
        # The run button's own picture is its left part; the manual-sample button may sit at
        # its right.
        button = self.run_button()
        self.app.click(button, RUN_ICON // 2, RUN_ICON // 2)
        return button

    def wait_run_state(self, state, timeout):
        button = self.run_button()
        wait_for(lambda: ui.name(button) == state, timeout, "the run button reading '%s'" % state)

    def choose_lab(self):
        page = self.landing_page()
        wait_for(lambda: len(self.desktop.stacking(self.process.pid)) >= 2, LONG,
                 "the landing page and the main window on the screen")
        # Under the window manager the page may start behind the main window (checked at the
        # first start): bring it up as a user who found it would.
        self.desktop.xdotool("windowactivate", "--sync", self.landing_window())
        x, y, w, h = ui.extents(page)
        # The Lab tile is the top one of the four tiles in the page's right three tenths.
        self.app.click_at(x + int(w * 0.85), y + h // 8)
        wait_for(lambda: not ui.showing(page), LONG, "the landing page hidden after the Lab tile")
        return self.work_window("Current Setup Summary")

    # ---- the lesson ------------------------------------------------------------------------

    def start(self):
        self.step(1, "start")
        self.start_program()
        page = self.landing_page()
        wait_for(lambda: len(self.desktop.stacking(self.process.pid)) >= 2, LONG,
                 "the landing page and the main window on the screen")

        def landing_on_top():
            windows = self.desktop.stacking(self.process.pid)
            top = windows[-1][0]
            return self.desktop.window_type(top) == "DIALOG" and self.desktop.active_window() == top

        on_top = in_time(wait_for, landing_on_top, 20, "the landing page on top")
        windows = self.desktop.stacking(self.process.pid)
        self.picture("start")
        described = ", ".join("%s '%s'" % (self.desktop.window_type(w), t) for w, t in windows)
        if self.check(on_top, "fault 4: the landing page is not the top, active window after start "
                      "(bottom to top: %s; active: 0x%x)" % (described, self.desktop.active_window())):
            tile = self.desktop.screenshot().pixel(*self.lab_tile_point(page))
            self.check(max(abs(a - b) for a, b in zip(tile, (0x00, 0x7D, 0xC3))) < 40,
                       "fault 4: the Lab tile is not what the screen shows at its place (colour %s)" % (tile,))

    def lab_tile_point(self, page):
        # Plain tile colour: right of the tile's icon and above its texts.
        x, y, w, h = ui.extents(page)
        return x + int(w * 0.95), y + h // 20

    def landing_window(self):
        for window, _ in self.desktop.stacking(self.process.pid):
            if self.desktop.window_type(window) == "DIALOG":
                return window
        raise LessonFailed("the landing page has no window on the screen")

    def lab(self):
        self.step(2, "Lab")
        self.choose_lab()
        self.run_button()
        self.picture("lab")

    def sensor(self):
        self.step(3, "tick the sensor")
        summary = self.work_window("Current Setup Summary")
        table = self.app.wait("the sensor list", "table", within=summary)
        row = wait_for(lambda: next((c for c in ui.children(table)
                                     if ui.role(c) == "table cell" and ui.extents(c)[3] >= 30), None),
                       LONG, "the logger's sensor in the setup summary")
        # The row's check box sits at a fixed place in the row.
        self.app.click(row, 58, 20)
        button = self.run_button()
        wait_for(lambda: ui.enabled(button), LONG, "the run button enabled with the sensor ticked")
        self.picture("sensor")

    def setup(self):
        self.step(4, "Lab Setup: %s for %d s" % (RATE, SECONDS))
        dialog = self.lab_setup(RATE, SECONDS)
        label = "%d seconds" % SECONDS
        wait_for(lambda: label in [ui.name(l) for l in self.app.find_all("label", within=dialog)], SHORT,
                 "Lab Setup saying '%s'" % label)
        self.picture("lab-setup")
        self.close_lab_setup(dialog)
        wait_for(lambda: self.summary_setup() == (RATE, label), SHORT,
                 "the summary showing %s and %s (shows %s)" % (RATE, label, self.summary_setup()))

    def run(self):
        self.step(5, "Run: the graph grows")
        samples = samples_for(SECONDS)
        self.configure_logger(samples)
        button = self.press_run()
        self.wait_run_state("Stop", LONG)
        graph = self.work_window("Graph")
        first = wait_for(lambda: (lambda e: e if e[0] >= 0 else None)(self.plot_extent(graph)), LONG,
                         "a plotted line in the graph")
        def growing():
            column, pixels = self.plot_extent(graph)
            return column >= first[0] + 20 or pixels >= first[1] * 1.25
        grew = in_time(wait_for, growing, LONG, "the graph growing")
        self.picture("running")
        self.check(grew, "the graph did not grow during the run (line up to column %d, %d pixels)" % first)
        self.check(self.requested_samples() == samples,
                   "the run asked the logger for %s samples, not %d" % (self.requested_samples(), samples))

        self.step(6, "the run ends by itself")
        ended = in_time(self.wait_run_state, "Run", SECONDS + LONG)
        self.check(ended, "the run did not end by itself after all %d samples arrived" % samples)
        if not ended:
            self.press_run()
            self.wait_run_state("Run", LONG)
        wait_for(lambda: len(self.history_runs()) == 1, LONG, "Run 1 in the history")
        self.picture("run-ended")

    def table(self):
        self.step(7, "Work Space > Table shows the run")
        self.app.click(self.app.wait("the Work Space tab", "page tab", "Work Space"))
        before = self.work_windows("Table")
        self.app.click(self.app.wait("Table Window", "push button", "Table Window"))
        first = wait_for(lambda: next((w for w in self.work_windows("Table") if w not in before), None), LONG,
                         "a new table window")
        shown = in_time(wait_for, lambda: self.shows_run(first), SHORT, "the table showing Run 1")
        self.picture("table")
        self.check(shown, "fault 2: a table opened after the run shows a blank grid, not the run")
        return first

    def drop_on_second_table(self):
        self.step(8, "drag Run 1 from the history onto a second table")
        before = self.work_windows("Table")
        self.app.click(self.app.wait("Table Window", "push button", "Table Window"))
        second = wait_for(lambda: next((w for w in self.work_windows("Table") if w not in before), None), LONG,
                          "a second table window")
        run = self.history_runs()[0]
        x, y, w, h = ui.extents(run)
        grids = self.app.find_all("table", within=second)
        target = max(grids, key=lambda g: ui.extents(g)[3])
        # The folder icon at the row's left is what a hand takes.
        self.app.drag((x, y, 60, h), target)
        shown = in_time(wait_for, lambda: self.shows_run(second), SHORT, "the second table showing Run 1")
        self.picture("dropped")
        self.check(shown, "fault 2: Run 1 dropped from the history on a new table is not shown")

    def linear_fit(self):
        self.step(9, "linear fit")
        graph = self.work_window("Graph")
        cursor = self.app.wait("the Cursor button", "check box", "Cursor", within=graph)
        if not ui.checked(cursor):
            self.app.click(cursor)
            wait_for(lambda: ui.checked(cursor), SHORT, "the cursor on")
        self.app.click(self.app.wait("the Analysis tab", "page tab", "Analysis"))
        self.app.click(self.app.wait("Curve fit", "push button", "Curve fit"))
        dialog = self.app.window("Curve Fit", "dialog")
        self.app.choose(self.app.find("combo box", within=dialog), "Linear")
        self.app.click(self.app.find("push button", "OK", within=dialog))
        said = []
        try:
            wait_for(lambda: not ui.showing(dialog), SHORT, "the Curve Fit dialog closed")
        except Timeout:
            said = self.dismiss_alerts()
            raise LessonFailed("the linear fit was refused: %s" % said)
        fit = wait_for(lambda: next((e for e in self.graph_facts(graph).get("legend entries", [])
                                     if e.startswith("Linear(")), None), LONG, "the linear fit in the graph")
        self.picture("linear-fit")
        self.check(fit == "Linear(Pressure)(%s)" % UNIT,
                   "fault 1: the linear fit's legend reads '%s', not 'Linear(Pressure)(%s)'" % (fit, UNIT))

    def facts(self, tag):
        """Everything the lesson compares before saving and after opening the file again."""
        graph = self.work_window("Graph")
        facts = {"graph": self.graph_facts(graph)}
        facts["properties"] = self.graph_properties(graph)
        lines = self.export_csv(graph, os.path.join(self.home, "%s.csv" % tag))
        facts["csv header"] = lines[0] if lines else ""
        facts["csv values"] = lines[1:]
        facts["windows"] = sorted(ui.name(w) for w in self.app.find_all("frame", within=self.main_window()))
        facts["runs"] = len(self.history_runs())
        return facts

    def units_of(self, facts):
        """(place, what it shows, whether that is the lesson's unit) for every pressure series:
        the graph's legends, the Graph Properties dialog (series name and unit prefix), the CSV
        header."""
        unit = "(%s)" % UNIT
        shown = []
        for entry in facts["graph"].get("legend entries", []):
            shown.append(("legend", entry, unit in entry))
        for plot, prefix in facts["properties"].items():
            shown.append(("Graph Properties", "%s with unit '%s'" % (plot, prefix),
                          unit in plot.replace(" ", "") and prefix + "Pa" == UNIT))
        for column in facts["csv header"].split(",")[1:]:
            shown.append(("CSV header", column, unit in column))
        return [item for item in shown if "Pressure" in item[1]]

    def check_units(self, facts, when):
        for place, text, right in self.units_of(facts):
            self.check(right, "fault 1: the %s shows '%s', not %s, %s" % (place, text, UNIT, when))

    def save(self):
        self.step(10, "Save")
        self.before = self.facts("before")
        self.check_units(self.before, "before saving")
        self.app.menu("File", "Save As")
        self.fill_file_dialog("Save File", self.workspace, "Save")
        wait_for(lambda: os.path.exists(self.workspace) and os.path.getsize(self.workspace) > 0, LONG,
                 "the workspace file %s" % self.workspace)
        self.picture("saved")

    def exit(self):
        self.step(11, "Exit")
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

    def reopen(self):
        self.step(12, "start again and open the file")
        self.start_program()
        self.choose_lab()
        self.app.menu("File", "Open", "Open file")
        self.fill_file_dialog("Load File", self.workspace, "Open")
        graph = self.work_window("Graph")
        wait_for(lambda: any(e.startswith("Linear(") for e in self.graph_facts(graph).get("legend entries", [])),
                 LONG, "the reopened graph with its fit")
        self.picture("reopened")
        after = self.facts("after")
        before = self.before
        self.check(after["runs"] == before["runs"],
                   "the history lists %d runs after reopening, %d before" % (after["runs"], before["runs"]))
        self.check(after["windows"] == before["windows"],
                   "window titles differ after reopening: before %s, after %s" % (before["windows"], after["windows"]))
        for key in ("legend", "legend entries", "x axis", "x axis entries"):
            self.check(after["graph"].get(key) == before["graph"].get(key),
                       "fault 1: units differ after reopening: graph %s before %s, after %s"
                       % (key, before["graph"].get(key), after["graph"].get(key)))
        self.check(after["properties"] == before["properties"],
                   "fault 1: units differ after reopening: Graph Properties before %s, after %s"
                   % (before["properties"], after["properties"]))
        self.check(after["csv header"] == before["csv header"],
                   "fault 1: units differ after reopening: CSV header before '%s', after '%s'"
                   % (before["csv header"], after["csv header"]))
        self.check(after["csv values"] == before["csv values"],
                   "the exported values differ after reopening (%d lines before, %d after; first difference %s)"
                   % (len(before["csv values"]), len(after["csv values"]),
                      next(((b, a) for b, a in zip(before["csv values"], after["csv values"]) if a != b), None)))
        self.check_units(after, "after reopening")

    def run_again(self):
        self.step(13, "Run again with the stored duration")
        self.dismiss_alerts()
        runs = len(self.history_runs())
        rate, duration = self.summary_setup()
        summary = self.work_window("Current Setup Summary")
        self.app.press(self.app.wait("Lab Setup", "push button", "Lab Setup", within=summary))
        dialog = self.app.window("Lab Setup", "dialog")
        boxes = [int(float(ui.text(b) or 0)) for b in self.app.find_all("spin button", within=dialog)]
        labels = [ui.name(l) for l in self.app.find_all("label", within=dialog)]
        chosen = [ui.name(c) for c in self.app.find_all("combo box", within=dialog)]
        self.close_lab_setup(dialog)
        boxed = boxes[0] * 3600 + boxes[1] * 60 + boxes[2] if len(boxes) == 3 else -1
        shown = re.match(r"(\d+) seconds?$", duration)
        seconds = int(shown.group(1)) if shown else -1
        self.check(duration in labels and boxed == seconds,
                   "fault 3: after the restart the summary says '%s' but Lab Setup shows %s in its hour, minute "
                   "and second boxes (its label: %s)" % (duration, boxes, [l for l in labels if "second" in l]))
        self.check(rate in chosen, "fault 3: after the restart the summary says '%s' but Lab Setup has %s"
                   % (rate, chosen))
        per_second = int(rate.split()[0]) if rate.split() and rate.split()[0].isdigit() else SAMPLES_PER_SECOND
        samples = samples_for(seconds if seconds > 0 else SECONDS, per_second)
        self.configure_logger(samples, per_second)
        button = self.press_run()
        said = self.watch_messages(5, until=lambda: ui.name(button) == "Stop")
        refused = [t for t in said if "duration" in t.lower()] + [a for a in self.dismiss_alerts() if a not in said]
        self.check(not refused and ui.name(button) == "Stop",
                   "fault 3: Run with the duration the setup shows was refused: %s" % (refused or said))
        if ui.name(button) != "Stop":
            # Set the duration again, as the teacher would, and go on.
            self.dismiss_alerts()
            self.close_lab_setup(self.lab_setup(RATE, SECONDS))
            samples = samples_for(SECONDS)
            self.configure_logger(samples)
            self.press_run()
            self.wait_run_state("Stop", LONG)
        else:
            self.check(self.requested_samples() == samples,
                       "fault 3: the run asked for %s samples while the setup shows %s for %s (%d samples)"
                       % (self.requested_samples(), rate, duration, samples))
        ended = in_time(self.wait_run_state, "Run", samples / per_second + LONG)
        self.picture("second-run")
        self.check(ended, "the second run did not end by itself")
        if not ended:
            self.press_run()
            self.wait_run_state("Run", LONG)
        self.check(len(self.history_runs()) == runs + 1, "the history lists %d runs after the second run, not %d"
                   % (len(self.history_runs()), runs + 1))

    def unplug(self):
        self.step(14, "a table opened now fills live; unplug the logger mid-run")
        runs = len(self.history_runs())
        self.app.click(self.app.wait("the Work Space tab", "page tab", "Work Space"))
        reopened = self.work_windows("Table")
        self.app.click(self.app.wait("Table Window", "push button", "Table Window"))
        wait_for(lambda: len(self.work_windows("Table")) == 3, LONG, "a third table window")
        # The table opened last is the one the run fills, clicked or not; the reopened ones keep
        # the runs they show.
        tables = [t for t in self.work_windows("Table") if t not in reopened] + reopened
        seconds = 6
        samples = samples_for(seconds)
        self.close_lab_setup(self.lab_setup(RATE, seconds))
        self.configure_logger(samples)
        button = self.press_run()
        self.wait_run_state("Stop", LONG)
        started = time.monotonic()
        # A table that follows the run scrolls to its newest samples; a blank one or one still
        # showing an earlier run stays where it was. Five rows is plenty of evidence.
        start = [self.scrolled(t) for t in tables]
        moved = [0] * len(tables)
        while time.monotonic() < started + seconds * 0.75 and moved[0] < 200:
            moved = [max(m, self.scrolled(t) - s) for m, t, s in zip(moved, tables, start)]
            time.sleep(0.2)
        self.sim.call({"cmd": "unplug", "name": LOGGER})
        self.check(moved[0] >= 200, "fault 2: the table opened just before the run did not fill live "
                   "(scrolled by %d pixels)" % moved[0])
        said = self.watch_messages(LONG, until=lambda: ui.name(button) == "Run")
        said += [t for t in self.dismiss_alerts() if t not in said]
        self.picture("unplugged")
        self.check(ui.name(button) == "Run", "unplugging did not end the run")
        told = [t for t in said if re.search(r"disconnect|unplug|plugged", t, re.I)]
        self.check(told, "fault 7: unplugging the logger mid-run gave no message that the run ended because "
                   "the logger was disconnected (texts shown: %s)" % said)
        self.check(len(self.history_runs()) == runs + 1, "fault 7: the unplugged run is not kept "
                   "(%d runs in the history, %d before it)" % (len(self.history_runs()), runs))

    def lost_sample(self):
        self.step(15, "a logger that stops one sample early")
        runs = len(self.history_runs())
        self.sim.plug(LOGGER)
        button = self.run_button()
        wait_for(lambda: ui.enabled(button), LONG, "the logger found again")
        self.close_lab_setup(self.lab_setup(RATE, SECONDS))
        samples = samples_for(SECONDS)
        self.configure_logger(samples - 1)
        self.press_run()
        self.wait_run_state("Stop", LONG)
        said = self.watch_messages(SECONDS + LOST_DATA_GRACE, until=lambda: ui.name(button) == "Run")
        said += [t for t in self.dismiss_alerts() if t not in said]
        self.picture("lost-sample")
        ended = ui.name(button) == "Run"
        self.check(ended, "fault 6: a run whose last sample never arrives has not ended %d s after its planned "
                   "end" % LOST_DATA_GRACE)
        if ended:
            self.check(said, "fault 6: the run that lost its last sample ended without a word to the user")
        if not ended:
            self.press_run()
            self.wait_run_state("Run", LONG)
        self.check(len(self.history_runs()) == runs + 1, "fault 6: the run that lost its last sample is not "
                   "kept (%d runs in the history, %d before it)" % (len(self.history_runs()), runs))

    def go(self):
        for part in (self.start, self.lab, self.sensor, self.setup, self.run, self.table, self.drop_on_second_table,
                     self.linear_fit, self.save, self.exit, self.reopen, self.run_again, self.unplug,
                     self.lost_sample):
            part()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--review", required=True)
    args = parser.parse_args()
    log_dir = os.path.join(os.path.dirname(os.path.abspath(args.review)), "e2e")
    lesson = Lesson(os.path.abspath(args.program), os.path.abspath(args.review), log_dir)
    ended_early = None
    try:
        lesson.go()
    except Exception as e:  # a step that cannot go on ends the lesson
        ended_early = "step %02d (%s) could not go on: %s" % (lesson.step_number, lesson.step_name, e)
        traceback.print_exc()
        try:
            lesson.picture("stopped")
        except Exception:
            pass
        if lesson.process is not None:
            print("program log (end):\n" + lesson.process.log_tail(), flush=True)
    finally:
        lesson.close()
    problems = lesson.failures + ([ended_early] if ended_early else [])
    if problems:
        print("\nThe lesson failed:\n  " + "\n  ".join(problems), flush=True)
        return 1
    print("\nThe lesson went through.", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
