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

import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from desktop_session import Timeout, wait_for  # noqa: E402
from program_session import (LOGGER, LONG, RATE, SAMPLES_PER_SECOND, SHORT, CannotGoOn,  # noqa: E402
                             ProgramSession, in_time, run_main, samples_for, says)
import atspi_driver as ui  # noqa: E402

# The simulated logger's sensor (catalogue id 1) measures pressure in kPa.
UNIT = "kPa"
SECONDS = 3
# How long a logger that stopped sending may keep the run going past its planned end.
LOST_DATA_GRACE = 60


def same_number(expected, shown):
    """Whether a cell's text shows the number `expected` to the digits it has."""
    try:
        a, b = float(expected), float(shown)
    except ValueError:
        return False
    digits = len(shown.strip().partition(".")[2])
    return abs(a - b) <= 0.5 * 10 ** -digits + 1e-9


class Lesson(ProgramSession):
    def __init__(self, program, review, log_dir):
        super().__init__(program, review, log_dir, "lesson")
        self.workspace = os.path.join(self.home, "lesson.swk")
        self.before = {}
        self.run_1 = []

    # ---- reading the program -------------------------------------------------------------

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

    def run_values(self):
        """Run 1 as the graph exports it: (time, pressure) texts per sample, from the CSV."""
        lines = self.export_csv(self.work_window("Graph"), os.path.join(self.home, "run-1.csv"))
        separator = ";" if ";" in lines[0] else ","
        rows = [line.split(separator) for line in lines[1:]]
        if len(lines) < 2 or any(len(r) < 2 for r in rows):
            raise CannotGoOn("the CSV export of Run 1 has no values: %s" % lines[:3])
        return [r[:2] for r in rows]

    def table_differences(self, window, run):
        """How a table window's cells, read through the accessibility interface that the table's
        model serves, differ from the run's values: empty when it shows them all."""
        header, body = self.grids(window)
        titles = ui.table_cells(header, rows=1)[1]
        titles = titles[0] if titles else []
        column = next((i for i, t in enumerate(titles) if "Pressure" in t), None)
        if column is None:
            return ["no column is titled for the run's pressure (titles: %s)" % titles]
        # The time column is the second one; the first numbers the rows.
        cells = ui.table_cells(body, rows=len(run) + 1, columns=[1, column])[1]
        problems = []
        for row, (wanted, shown) in enumerate(zip(run, cells)):
            for what, expected, got in zip(("time", "pressure"), wanted, shown):
                if not same_number(expected, got):
                    problems.append("row %d: %s %s in the CSV, '%s' in the table" % (row + 1, what, expected, got))
        if len(cells) < len(run):
            problems.append("the table has %d rows for the run's %d samples" % (len(cells), len(run)))
        elif len(cells) > len(run) and cells[len(run)][1].strip():
            problems.append("the table shows a value '%s' past the run's %d samples" % (cells[len(run)][1], len(run)))
        return problems[:3] + (["and %d more" % (len(problems) - 3)] if len(problems) > 3 else [])

    def shows_run(self, window, run):
        """Polls until a table window shows the run; '' then, else what differs at the end."""
        problems = [""]

        def same():
            problems[0] = "; ".join(self.table_differences(window, run))
            return not problems[0]
        in_time(wait_for, same, SHORT, "the table showing the run")
        return problems[0]

    def scrolled(self, window):
        """How far the data grid has scrolled, in pixels (a table that follows a run scrolls
        to its newest sample)."""
        grid = self.grids(window)[1]
        cell = grid.queryTable().getAccessibleAt(2, 0)
        return ui.extents(grid)[1] - ui.extents(cell)[1] if cell is not None else 0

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
        if self.check(on_top, "the landing page is not the top, active window after start "
                      "(bottom to top: %s; active: 0x%x)" % (described, self.desktop.active_window())):
            tile = self.desktop.screenshot().pixel(*self.lab_tile_point(page))
            self.check(max(abs(a - b) for a, b in zip(tile, (0x00, 0x7D, 0xC3))) < 40,
                       "the Lab tile is not what the screen shows at its place (colour %s)" % (tile,))

    def lab_tile_point(self, page):
        # Plain tile colour: right of the tile's icon and above its texts.
        x, y, w, h = ui.extents(page)
        return x + int(w * 0.95), y + h // 20

    def lab(self):
        self.step(2, "Lab")
        self.choose_lab()
        self.run_button()
        self.picture("lab")

    def sensor(self):
        self.step(3, "tick the sensor")
        self.tick_sensor()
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
        self.press_run()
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
        self.run_1 = self.run_values()
        self.app.click(self.app.wait("the Work Space tab", "page tab", "Work Space"))
        before = self.work_windows("Table")
        self.app.click(self.app.wait("Table Window", "push button", "Table Window"))
        first = wait_for(lambda: next((w for w in self.work_windows("Table") if w not in before), None), LONG,
                         "a new table window")
        differs = self.shows_run(first, self.run_1)
        self.picture("table")
        self.check(not differs, "a table opened after the run does not show the run's values: %s" % differs)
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
        differs = self.shows_run(second, self.run_1)
        self.picture("dropped")
        self.check(not differs, "Run 1 dropped from the history on a new table is not shown: %s" % differs)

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
            raise CannotGoOn("the linear fit was refused: %s" % said)
        fit = wait_for(lambda: next((e for e in self.graph_facts(graph).get("legend entries", [])
                                     if e.startswith("Linear(")), None), LONG, "the linear fit in the graph")
        self.picture("linear-fit")
        self.check(fit == "Linear(Pressure)(%s)" % UNIT,
                   "the linear fit's legend reads '%s', not 'Linear(Pressure)(%s)'" % (fit, UNIT))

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
            self.check(right, "the %s shows '%s', not %s, %s" % (place, text, UNIT, when))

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
        self.exit_program()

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
                       "units differ after reopening: graph %s before %s, after %s"
                       % (key, before["graph"].get(key), after["graph"].get(key)))
        self.check(after["properties"] == before["properties"],
                   "units differ after reopening: Graph Properties before %s, after %s"
                   % (before["properties"], after["properties"]))
        self.check(after["csv header"] == before["csv header"],
                   "units differ after reopening: CSV header before '%s', after '%s'"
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
        boxed, boxes, labels, chosen = self.lab_setup_shows()
        shown = re.match(r"(\d+) seconds?$", duration)
        seconds = int(shown.group(1)) if shown else -1
        self.check(duration in labels and boxed == seconds,
                   "after the restart the summary says '%s' but Lab Setup shows %s in its hour, minute "
                   "and second boxes (its label: %s)" % (duration, boxes, [l for l in labels if "second" in l]))
        self.check(rate in chosen, "after the restart the summary says '%s' but Lab Setup has %s"
                   % (rate, chosen))
        per_second = int(rate.split()[0]) if rate.split() and rate.split()[0].isdigit() else SAMPLES_PER_SECOND
        samples = samples_for(seconds if seconds > 0 else SECONDS, per_second)
        self.configure_logger(samples, per_second)
        button = self.press_run()
        # Watched until the run has started or a box came, however long a loaded machine takes.
        said = self.watch_messages(LONG, until=lambda: ui.name(button) == "Stop" or self.alerts())
        refused = [t for t in said if "duration" in t.lower()] + [a for a in self.dismiss_alerts() if a not in said]
        self.check(not refused and ui.name(button) == "Stop",
                   "Run with the duration the setup shows was refused: %s" % (refused or said))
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
                       "the run asked for %s samples while the setup shows %s for %s (%d samples)"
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
        self.check(moved[0] >= 200, "the table opened just before the run did not fill live "
                   "(scrolled by %d pixels)" % moved[0])
        said = self.watch_messages(LONG, until=lambda: ui.name(button) == "Run")
        said += [t for t in self.dismiss_alerts() if t not in said]
        self.picture("unplugged")
        self.check(ui.name(button) == "Run", "unplugging did not end the run")
        told = [t for t in said if re.search(r"disconnect|unplug|plugged", t, re.I)]
        self.check(told, "unplugging the logger mid-run gave no message that the run ended because "
                   "the logger was disconnected (texts shown: %s)" % said)
        self.check(len(self.history_runs()) == runs + 1, "the unplugged run is not kept "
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
        self.check(ended, "a run whose last sample never arrives has not ended %d s after its planned "
                   "end" % LOST_DATA_GRACE)
        if ended:
            # The run asks for the missing sample and then ends itself with it as a told gap.
            self.check(says(said, r"\b(data|samples?)\b", r"stop|end|lost|missing|never|incomplete|not arrive"),
                       "the run that lost its last sample ended without a message that a sample is missing "
                       "(texts shown: %s)" % said)
        if not ended:
            self.press_run()
            self.wait_run_state("Run", LONG)
        self.check(len(self.history_runs()) == runs + 1, "the run that lost its last sample is not "
                   "kept (%d runs in the history, %d before it)" % (len(self.history_runs()), runs))

    def go(self):
        for part in (self.start, self.lab, self.sensor, self.setup, self.run, self.table, self.drop_on_second_table,
                     self.linear_fit, self.save, self.exit, self.reopen, self.run_again, self.unplug,
                     self.lost_sample):
            part()


if __name__ == "__main__":
    sys.exit(run_main(Lesson, __doc__.splitlines()[0]))
