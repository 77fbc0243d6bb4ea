#!/usr/bin/python3
"""Runs whose live packets get lost on the way, in the real program, end to end.

The program built by the tree runs on a private X display with the simulated Dravion logger,
as in the lesson (tst_lesson.py). The logger sends one sample per packet and loses some of
them, and the copies it is asked for too; what the program shows is checked against the
simulator's own log of the packets it sent (the samples per time):

  start, Lab, tick the sensor, Lab Setup 10 samples/s for 3 s; a run that loses five packets
  and their copies: the teacher is told how many samples are missing and when, the CSV export,
  a table and the saved workspace hold every sample at its own time, the lost ones empty, up
  to the end of the run; a run with two gaps; a run whose lost packets the logger sends late,
  when asked: every sample in its place and nothing to tell; downloads of a stored run that
  lose packets for good: every sample that came at its own time, the gap told, the progress
  box closed; Escape and Alt+F4 on a running download's progress box: the box stays up, with its
  progress going on, until the download ends with every sample; an average and a polynomial fit of a run
  with gaps, from the samples that came; the logger's own button pressed amid a download: no run
  starts and the download ends whole; a logger that counts anew mid-run and loses its new count's
  first packet: the run ends by itself, every sample at its own time, the restart and the gap
  told; the logger unplugged amid a download: the box goes, the run keeps the samples that came,
  and the user is told how far the download came of what the logger holds; a run of a drop counter,
  a rain gauge and a Geiger-Mueller counter that loses three packets for good: the end tells that
  the running totals after the gap leave out the missing samples' counts, and each total counts
  every count that came, the first sample's too.

A review picture of every step goes to <review>/lostpackets-NN-*.png.

Run:  /usr/bin/python3 tst_lostpackets.py --program build/test/quvarin --review build/test/review
"""

import math
import os
import re
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop_session import wait_for  # noqa: E402
from program_session import (LOGGER, LONG, RATE, SHORT, CannotGoOn, in_time, kilopascal, run_main, samples_for,  # noqa: E402
                             says)
from tst_lesson import SECONDS, Lesson, same_number  # noqa: E402
import atspi_driver as ui  # noqa: E402
import workspace_file  # noqa: E402

INTERVAL = 0.1
# A lost packet is given up after a few seconds of asking; each gap may take that long.
GIVE_UP = 10
# The counting sensors by the ids the logger reports, on ports no earlier sensor used, with the
# total of each: its series' title and what one count adds to it.
COUNTERS = [{"port": 2, "id": 75, "width": 2}, {"port": 3, "id": 42, "width": 2}, {"port": 4, "id": 85, "width": 2}]
TOTALS = (("Drop Counter", 1.0), ("Rain", 0.2), ("Total Counts", 1.0))
# The counts every sample of every counter reports.
COUNTS = 2


def time_text(seconds):
    """A time as a message may write it: 0.4 or 0,4."""
    return ("%g" % round(seconds, 6)).replace(".", "[.,]")


class LostPackets(Lesson):
    def __init__(self, program, review, log_dir):
        super().__init__(program, review, log_dir)
        self.prefix = "lostpackets"
        self.workspace = os.path.join(self.home, "lost.swk")
        self.csv_count = 0

    # ---- what the logger sent --------------------------------------------------------------

    def sent_samples(self, samples):
        """The run's samples by time as the simulator's log has them: a value in kPa for each
        sample a live packet (or a copy of it) carried, None for one no packet brought."""
        sent = self.sim.call({"cmd": "dravion_log", "name": LOGGER})["sent"]
        values = [None] * samples
        for packet in sent:
            body = bytes.fromhex(packet["body"])
            index = packet["index"]
            if 1 <= index <= samples and len(body) >= 2:
                values[index - 1] = kilopascal(body[0] << 8 | body[1])
        return values

    def clear_sim_log(self):
        self.sim.call({"cmd": "dravion_log", "name": LOGGER, "clear": True})

    # ---- what the program shows ------------------------------------------------------------

    def csv_rows(self):
        """The graph's CSV export as (time text, pressure text) rows."""
        self.csv_count += 1
        path = os.path.join(self.home, "lost-%d.csv" % self.csv_count)
        lines = self.export_csv(self.work_window("Graph"), path)
        separator = ";" if ";" in lines[0] else ","
        rows = [line.split(separator) for line in lines[1:]]
        return [(r[0], r[-1] if len(r) > 1 else "") for r in rows]

    def differences(self, rows, expected, where):
        """How (time, value) text rows differ from the expected samples: empty when each
        sample is at its own time, a lost one empty, and the rows end with the run."""
        problems = []
        for k, wanted in enumerate(expected):
            if k >= len(rows):
                problems.append("%s stops at row %d, before the sample of %g s" % (where, len(rows), k * INTERVAL))
                break
            shown_time, shown = rows[k]
            if not same_number("%.6f" % (k * INTERVAL), shown_time.replace(",", ".")):
                problems.append("%s row %d is at time '%s', not %g s" % (where, k + 1, shown_time, k * INTERVAL))
            if wanted is None and shown.strip():
                problems.append("%s shows '%s' at %g s, where no sample came" % (where, shown, k * INTERVAL))
            elif wanted is not None and not same_number("%.6f" % wanted, shown.replace(",", ".")):
                problems.append("%s shows '%s' at %g s, where the logger sent %.3f" % (where, shown, k * INTERVAL,
                                                                                      wanted))
        extra = [r for r in rows[len(expected):] if r[1].strip()]
        if extra:
            problems.append("%s shows %s past the run's end" % (where, extra[:2]))
        return problems[:4] + (["and %d more" % (len(problems) - 4)] if len(problems) > 4 else [])

    def table_rows(self, window, count):
        """A table window's (time, pressure) cells of its first `count` rows and one more."""
        body, column = self.titled_column(window, "Pressure")
        return [tuple(r) for r in ui.table_cells(body, rows=count + 1, columns=[1, column])[1]]

    def saved_series(self):
        """The saved workspace's last pressure series: (x values, y values)."""
        with open(self.workspace, "rb") as f:
            items = workspace_file.decode(f.read(), runs_only=True)["items"]
        series = [i for i in items if i["kind"] == "series" and "Pressure" in i.get("name", "")]
        if not series:
            raise CannotGoOn("the saved workspace has no pressure series")
        return series[-1].get("x", []), series[-1].get("y", [])

    # ---- the runs --------------------------------------------------------------------------

    def lossy_run(self, lost, answer_late=False):
        """A run of SECONDS whose live packets `lost` never come; the copies the program asks
        for come late when answer_late, else never. Returns (texts shown, samples sent)."""
        samples = samples_for(SECONDS)
        runs = len(self.history_runs())
        self.configure_logger(samples)
        self.sim.call({"cmd": "dravion_fault", "name": LOGGER, "drop": lost, "ignore_resend": True})
        self.clear_sim_log()
        button = self.press_run()
        self.wait_run_state("Stop", LONG)
        if answer_late:
            # The logger answers the request for the lost packets a while after it came.
            wait_for(lambda: any(f["op"] == 0xE2 for f in self.sim.call(
                {"cmd": "dravion_log", "name": LOGGER})["frames"]), LONG, "the program asking for the lost packets")
            time.sleep(1)
            for index in lost:
                self.sim.call({"cmd": "dravion_emit", "name": LOGGER, "event": "packet", "value": index})
        said = self.watch_messages(SECONDS + GIVE_UP * 2 + LONG, until=lambda: ui.name(button) == "Run")
        self.picture("ended")
        said += [t for t in self.dismiss_alerts() if t not in said]
        ended = ui.name(button) == "Run"
        self.check(ended, "the run that lost packets did not end by itself")
        if not ended:
            self.press_run()
            self.wait_run_state("Run", LONG)
        self.sim.call({"cmd": "dravion_fault", "name": LOGGER, "drop": [], "ignore_resend": False})
        wait_for(lambda: len(self.history_runs()) == runs + 1, LONG, "the run in the history")
        return said, self.sent_samples(samples)

    def check_told(self, said, sent):
        """The run's end told how many samples are missing and when, once."""
        missing = [k for k, v in enumerate(sent) if v is None]
        told = says(said, r"\bsamples?\b", r"\b%d\b" % len(missing),
                    *[time_text(k * INTERVAL) for k in (missing[0], missing[-1])])
        self.check(len(told) == 1, "the end of a run missing %d samples (%s s to %s s) was not told once "
                   "with how many and when (texts shown: %s)"
                   % (len(missing), missing[0] * INTERVAL, missing[-1] * INTERVAL, said))

    def five_lost(self):
        self.step(5, "a run loses five packets and their copies: the teacher is told")
        lost = [5, 6, 7, 8, 9]
        said, sent = self.lossy_run(lost)
        self.check([k + 1 for k, v in enumerate(sent) if v is None] == lost,
                   "the simulator's log has other samples missing than the lost packets %s" % lost)
        self.check_told(said, sent)
        self.check(not says(said, r"\btotals?\b"), "the end of a run of pressures, which totals nothing, "
                   "speaks of totals: %s" % said)
        return sent

    def exported(self, sent):
        self.step(6, "the CSV export has every sample at its own time, the lost ones empty")
        rows = self.csv_rows()
        problems = self.differences(rows, sent, "the CSV export")
        self.check(not problems, "; ".join(problems))

    def tabled(self, sent):
        self.step(7, "a table shows every sample at its own time, the lost ones empty")
        self.app.click(self.app.wait("the Work Space tab", "page tab", "Work Space"))
        before = self.work_windows("Table")
        self.app.click(self.app.wait("Table Window", "push button", "Table Window"))
        table = wait_for(lambda: next((w for w in self.work_windows("Table") if w not in before), None), LONG,
                         "a new table window")
        problems = [""]

        def same():
            problems[0] = "; ".join(self.differences(self.table_rows(table, len(sent)), sent, "the table"))
            return not problems[0]
        in_time(wait_for, same, SHORT, "the table showing the run")
        self.picture("table")
        self.check(not problems[0], problems[0])

    def saved(self, sent):
        self.step(8, "the saved workspace keeps every sample at its own time, the lost ones a gap")
        self.app.menu("File", "Save As")
        self.fill_file_dialog("Save File", self.workspace, "Save")
        wait_for(lambda: os.path.exists(self.workspace) and os.path.getsize(self.workspace) > 0, LONG,
                 "the workspace file %s" % self.workspace)
        xs, ys = self.saved_series()
        self.check(xs == list(range(len(sent))), "the saved series' samples are numbered %s, not 0 to %d"
                   % (xs[:12], len(sent) - 1))
        wrong = [(k, y, s) for k, (y, s) in enumerate(zip(ys, sent))
                 if (s is None) != math.isnan(y) or (s is not None and abs(y - s) > 1e-3)]
        self.check(len(ys) == len(sent) and not wrong, "the saved series differs from what the logger sent "
                   "(%d values for %d samples; first differences (sample, saved, sent): %s)"
                   % (len(ys), len(sent), wrong[:3]))
        self.picture("saved")

    def two_gaps(self):
        self.step(9, "a run with two gaps")
        said, sent = self.lossy_run([5, 6, 7, 8, 9, 20, 21])
        missing = [k for k, v in enumerate(sent) if v is None]
        self.check(missing == [4, 5, 6, 7, 8, 19, 20], "the simulator's log has other samples missing: %s" % missing)
        told = says(said, r"\bsamples?\b", r"\b7\b", time_text(0.4), time_text(0.8), time_text(1.9), time_text(2))
        self.check(len(told) == 1, "the end of a run with two gaps (0.4 s to 0.8 s, 1.9 s to 2 s) did not tell "
                   "both once (texts shown: %s)" % said)
        problems = self.differences(self.csv_rows(), sent, "the CSV export")
        self.check(not problems, "; ".join(problems))

    def late_copies(self):
        self.step(10, "the logger sends the lost packets late, when asked: each in its place")
        said, sent = self.lossy_run([5, 6, 7, 8, 9], answer_late=True)
        self.check(all(v is not None for v in sent), "the simulator's log misses samples after the late copies")
        told = says(said, r"\bsamples?\b", r"did not|missing|lost|never")
        self.check(not told, "a run whose lost packets came late tells of missing samples: %s" % told)
        problems = self.differences(self.csv_rows(), sent, "the CSV export")
        self.check(not problems, "; ".join(problems))

    # ---- analyses over a run with a gap ------------------------------------------------------

    def analysis_csv(self, tag, starts):
        """The graph's CSV export: the header of the first column whose title starts with
        `starts`, and that column's cells by sample."""
        path = os.path.join(self.home, "analysis-%s.csv" % tag)
        lines = self.export_csv(self.work_window("Graph"), path)
        separator = ";" if ";" in lines[0] else ","
        headers = lines[0].split(separator)
        k = next((i for i, h in enumerate(headers) if h.startswith(starts)), None)
        if k is None:
            raise CannotGoOn("the CSV export has no column titled '%s...' (titles: %s)" % (starts, headers))
        return headers[k], [(r[k] if k < len(r) else "").strip().replace(",", ".")
                            for r in (line.split(separator) for line in lines[1:])]

    def open_analysis(self, button, title):
        """The graph's cursor put on afresh, so that it takes the run's pressure plot and not the
        newest result, then the Analysis tab's `button`: the dialog titled `title`."""
        graph = self.work_window("Graph")
        cursor = self.app.wait("the Cursor button", "check box", "Cursor", within=graph)
        if ui.checked(cursor):
            self.app.click(cursor)
            wait_for(lambda: not ui.checked(cursor), SHORT, "the cursor off")
        self.app.click(cursor)
        wait_for(lambda: ui.checked(cursor), SHORT, "the cursor on")
        self.app.click(self.app.wait("the Analysis tab", "page tab", "Analysis"))
        self.app.click(self.app.wait(button, "push button", button))
        return graph, self.app.window(title, "dialog")

    def accept_analysis(self, graph, dialog, legend_starts, what):
        self.app.click(self.app.find("push button", "OK", within=dialog))
        wait_for(lambda: not ui.showing(dialog), SHORT, "the %s dialog closed" % what)
        said = self.dismiss_alerts()
        self.check(not said, "the %s of a run with a gap said: %s" % (what, said))
        return wait_for(lambda: next((e for e in self.graph_facts(graph).get("legend entries", [])
                                      if e.startswith(legend_starts)), None), LONG, "the %s in the graph" % what)

    def gap_run_for_analyses(self):
        self.step(13, "a run whose first packet and three more are lost, for the analyses")
        said, sent = self.lossy_run([1, 12, 13, 14])
        missing = [k for k, v in enumerate(sent) if v is None]
        self.check(missing == [0, 11, 12, 13], "the simulator's log has other samples missing: %s" % missing)
        return sent

    def averaged_over_gap(self, sent):
        self.step(14, "Average > Minimal of the run with gaps: each window averages the samples that came")
        graph, dialog = self.open_analysis("Average", "Averaging")
        self.accept_analysis(graph, dialog, "Average(", "average")
        self.picture("average")
        header, cells = self.analysis_csv("average", "Average(")
        problems = [] if len(cells) >= len(sent) else ["the CSV export has %d rows for %d samples"
                                                        % (len(cells), len(sent))]
        for k, shown in enumerate(cells[:len(sent)]):
            # Minimal: the sample and the next one, those of them that came; none is a gap.
            came = [v for v in sent[k:k + 2] if v is not None]
            if not came and shown:
                problems.append("%g s shows '%s' where no sample of its window came" % (k * INTERVAL, shown))
            elif came and not same_number("%.6f" % (sum(came) / len(came)), shown):
                problems.append("%g s shows '%s', not the mean %.3f of %s" % (k * INTERVAL, shown,
                                                                               sum(came) / len(came), came))
        self.check(not problems, "; ".join(problems[:4]) + (" and %d more" % (len(problems) - 4)
                                                            if len(problems) > 4 else ""))

    def fitted_over_gap(self, sent):
        self.step(15, "Curve fit > Polynomial of order 2 of the run with gaps: fitted to the samples that came")
        graph, dialog = self.open_analysis("Curve fit", "Curve Fit")
        model, order = self.app.find_all("combo box", within=dialog)[:2]
        # Each is one entry down from where the dialog opens: Linear, order 1.
        for combo, item in ((model, "Polynomial"), (order, "2")):
            self.app.click(combo)
            time.sleep(0.5)
            self.app.keys("Down", "Return")
            wait_for(lambda: ui.name(combo) == item, SHORT, "'%s' chosen" % item)
        self.accept_analysis(graph, dialog, "Polynomial-Curve(", "polynomial fit")
        self.picture("polynomial")
        header, cells = self.analysis_csv("polynomial", "Polynomial-Curve(")
        self.check(header.startswith("Polynomial-Curve(Pressure)"), "the fit is not of the run's pressure: '%s'"
                   % header)
        self.check("f(x) =" in header and "nan" not in header.lower(),
                   "the polynomial fit's CSV header reads '%s'" % header)
        rows = [k for k, c in enumerate(cells[:len(sent)]) if c]
        if not rows:
            raise CannotGoOn("the polynomial fit has no values in the CSV export")
        # The least-squares parabola through the samples of the fit's range that came, in
        # seconds from the range's start.
        points = [((k - rows[0]) * INTERVAL, sent[k]) for k in range(rows[0], rows[-1] + 1) if sent[k] is not None]
        sums = [sum(t ** p for t, _ in points) for p in range(5)]
        rhs = [sum(y * t ** p for t, y in points) for p in range(3)]
        matrix = [[sums[i + j] for j in range(3)] + [rhs[i]] for i in range(3)]
        for c in range(3):
            pivot = max(range(c, 3), key=lambda r: abs(matrix[r][c]))
            matrix[c], matrix[pivot] = matrix[pivot], matrix[c]
            for r in range(3):
                if r != c:
                    f = matrix[r][c] / matrix[c][c]
                    matrix[r] = [a - f * b for a, b in zip(matrix[r], matrix[c])]
        coefficients = [matrix[i][3] / matrix[i][i] for i in range(3)]
        spread = max(y for _, y in points) - min(y for _, y in points)
        wrong = []
        for k in rows:
            t = (k - rows[0]) * INTERVAL
            wanted = coefficients[0] + coefficients[1] * t + coefficients[2] * t * t
            try:
                value = float(cells[k])
            except ValueError:
                value = float("nan")
            if not abs(value - wanted) <= 0.01 + 1e-3 * spread:
                wrong.append((round(k * INTERVAL, 3), cells[k], round(wanted, 4)))
        self.check(rows == list(range(rows[0], rows[-1] + 1)) and len(rows) >= len(sent) // 2,
                   "the polynomial fit covers rows %s of the run's %d" % (rows[:3] + ["..."] + rows[-3:], len(sent)))
        self.check(not wrong, "the polynomial fit differs from the least squares of the samples that came "
                   "(time, shown, expected): %s" % wrong[:4])

    # ---- downloads of a stored run over a lossy link ----------------------------------------

    def downloaded_samples(self, stored, spp):
        """The stored run's samples by time as the simulator's log has the download packets that
        reached the program: a value in kPa for each sample one carried, None for a lost one."""
        sent = self.sim.call({"cmd": "dravion_log", "name": LOGGER})["sent"]
        values = [None] * stored
        for packet in sent:
            if packet["live"]:
                continue
            body = bytes.fromhex(packet["body"])
            first = (packet["index"] - 1) * spp
            for s in range(len(body) // 2):
                if 0 <= first + s < stored:
                    values[first + s] = kilopascal(body[2 * s] << 8 | body[2 * s + 1])
        return values

    def lossy_download(self, spp, lost, stored=50):
        """Logger > Download of a stored run of `stored` samples at 10 samples/s, `spp` a packet,
        whose download packets `lost` never come. The progress box closes, History gets the run,
        and its end tells how many samples are missing and when; the CSV export has every sample
        at its own time."""
        self.sim.call({"cmd": "dravion_config", "name": LOGGER, "stored": stored, "spp": spp,
                       "rate_unit": 0, "rate_count": 10})
        self.sim.call({"cmd": "dravion_fault", "name": LOGGER, "download_drop": lost, "stall_ms": 20})
        self.clear_sim_log()
        runs = len(self.history_runs())
        self.app.menu("Logger", "Download")
        said = self.watch_messages(LONG, until=lambda: len(self.history_runs()) == runs + 1
                                   and "Downloading..." not in self.texts())
        # The box must stay closed past its own show-after-delay time.
        time.sleep(6)
        self.picture("download-%d-%s" % (spp, "-".join(map(str, lost))))
        self.check("Downloading..." not in self.texts(),
                   "the download's progress box is still up after the download of %d samples "
                   "(%d a packet, packets %s lost) ended" % (stored, spp, lost))
        said += [t for t in self.dismiss_alerts() if t not in said]
        self.check(len(self.history_runs()) == runs + 1, "History has %d runs after the download, not %d"
                   % (len(self.history_runs()), runs + 1))
        sent = self.downloaded_samples(stored, spp)
        missing = [k for k, v in enumerate(sent) if v is None]
        wanted = [k for p in lost for k in range((p - 1) * spp, min(p * spp, stored))]
        self.check(missing == wanted, "the simulator's log has samples %s missing, not those of packets %s"
                   % (missing, lost))
        if missing:
            self.check_told(said, sent)
        problems = self.differences(self.csv_rows(), sent, "the CSV export of the download")
        self.check(not problems, "; ".join(problems))
        self.sim.call({"cmd": "dravion_fault", "name": LOGGER, "download_drop": []})
        self.sim.call({"cmd": "dravion_config", "name": LOGGER, "stored": 0, "rate_count": 1})

    def lossy_downloads(self):
        self.step(11, "downloads of a stored run lose packets for good: every sample that came at "
                  "its own time, the gap told, the progress box closed")
        for spp, lost in ((1, [5]), (1, [5, 6]), (4, [3]), (4, [3, 4])):
            self.lossy_download(spp, lost)

    # ---- a download the user tries to stop -------------------------------------------------

    def download_progress(self):
        bar = self.app.find("progress bar")
        return bar.queryValue().currentValue if bar is not None else None

    def escape_during_download(self):
        self.step(12, "Escape and the window's close on a running download's progress box: the box stays "
                  "up, its progress going on, until the download ends with every sample")
        stored = 60
        runs, label = self.start_download(stored)
        # The box has the keyboard, as it has for a user who presses Escape at it.
        self.app.click(label)
        before = self.download_progress()
        self.app.keys("Escape")
        time.sleep(1)
        self.check("Downloading..." in self.texts(), "Escape hid the progress box of a download that goes on")
        # The window manager's close (its title bar's button, Alt+F4) likewise.
        self.app.keys("alt+F4")
        time.sleep(1)
        self.picture("download-escape")
        self.check("Downloading..." in self.texts(), "the window manager's close hid the progress box of a "
                   "download that goes on")
        after = self.download_progress()
        self.check(after is not None and after > before,
                   "the progress box shows %s after Escape, %s before it" % (after, before))
        said = self.watch_messages(LONG, until=lambda: len(self.history_runs()) == runs + 1
                                   and "Downloading..." not in self.texts())
        said += [t for t in self.dismiss_alerts() if t not in said]
        self.check("Downloading..." not in self.texts(), "the progress box is still up after the download ended")
        sent = self.downloaded_samples(stored, 1)
        self.check(all(v is not None for v in sent), "the simulator's log misses samples of the download")
        problems = self.differences(self.csv_rows(), sent, "the CSV export of the download")
        self.check(not problems, "; ".join(problems))
        self.sim.call({"cmd": "dravion_fault", "name": LOGGER, "stall_ms": 0})
        self.sim.call({"cmd": "dravion_config", "name": LOGGER, "stored": 0, "rate_count": 1})

    # ---- beside a download and a restarted count ------------------------------------------

    def start_download(self, stored):
        """Logger > Download of a stored run of `stored` samples, one a packet every 150 ms, once
        its progress box shows some progress; the runs in the history before it and the box's label."""
        self.sim.call({"cmd": "dravion_config", "name": LOGGER, "stored": stored, "spp": 1,
                       "rate_unit": 0, "rate_count": 10})
        self.sim.call({"cmd": "dravion_fault", "name": LOGGER, "download_drop": [], "stall_ms": 150})
        self.clear_sim_log()
        runs = len(self.history_runs())
        self.app.menu("Logger", "Download")
        label = self.app.wait("the download's progress box", "label", "Downloading...", timeout=LONG)
        wait_for(lambda: (self.download_progress() or 0) >= 10, SHORT, "the download's progress")
        return runs, label

    def answer_modal_first(self, modal):
        """Answers the modal box whose text `modal` picks, then every box that comes after it.
        The logger's notes stay on top of every window, but a modal box blocks their buttons: they
        wait hidden while it is up, so that the box that holds the keyboard is seen whole, and
        come back when it goes. Returns the texts."""
        said = []
        for alert in [a for a in self.alerts() if modal(self.alert_text(a))]:
            text = self.alert_text(alert)
            others = [self.alert_text(a) for a in self.alerts() if a != alert and ui.showing(a)]
            self.check(not others, "boxes %s are up over the modal box '%s', which blocks them" % (others, text))
            said.append(self.answer(alert))
        time.sleep(1.5)
        for alert in self.alerts():
            said.append(self.answer(alert, buttons=("OK", "Close")))
        return said

    def button_during_download(self):
        self.step(16, "the logger's own button pressed amid a download: no run starts, the download "
                  "ends with every sample")
        stored = 60
        runs, _ = self.start_download(stored)
        self.sim.call({"cmd": "dravion_emit", "name": LOGGER, "event": "button", "value": 1})
        said = self.watch_messages(LONG, until=lambda: len(self.history_runs()) == runs + 1
                                   and "Downloading..." not in self.texts())
        said += [t for t in self.dismiss_alerts() if t not in said]
        self.picture("button-during-download")
        requests = [f["op"] for f in self.sim.call({"cmd": "dravion_log", "name": LOGGER})["frames"]]
        self.check(0x01 not in requests, "the logger's button amid the download sent the logger a run command "
                   "(requests %s)" % [hex(op) for op in requests])
        self.check(ui.name(self.run_button()) == "Run", "the logger's button amid the download left the run "
                   "button reading '%s'" % ui.name(self.run_button()))
        self.check(len(self.history_runs()) == runs + 1, "History has %d runs after the download, not %d"
                   % (len(self.history_runs()), runs + 1))
        problems = self.differences(self.csv_rows(), self.downloaded_samples(stored, 1),
                                    "the CSV export of the download")
        self.check(not problems, "; ".join(problems))
        self.sim.call({"cmd": "dravion_fault", "name": LOGGER, "stall_ms": 0})
        self.sim.call({"cmd": "dravion_config", "name": LOGGER, "stored": 0, "rate_count": 1})

    def restarted_count_first_lost(self):
        self.step(17, "the logger counts anew after packet 10 and its new count's packet 1 is lost: the "
                  "run ends by itself, every sample at its own time, the restart and the gap told")
        samples = samples_for(SECONDS)
        runs = len(self.history_runs())
        self.configure_logger(samples)
        # The logger's packet 11 is the new count's 1.
        self.sim.call({"cmd": "dravion_fault", "name": LOGGER, "restart_after": 10, "drop": [11],
                       "ignore_resend": True})
        self.clear_sim_log()
        button = self.press_run()
        self.wait_run_state("Stop", LONG)
        said = self.watch_messages(SECONDS + GIVE_UP * 2 + LONG, until=lambda: ui.name(button) == "Run")
        self.picture("restarted-count")
        said += [t for t in self.answer_modal_first(lambda text: "anew" not in text) if t not in said]
        self.sim.call({"cmd": "dravion_fault", "name": LOGGER, "restart_after": 0, "drop": [],
                       "ignore_resend": False})
        ended = ui.name(button) == "Run"
        self.check(ended, "the run whose count restarted did not end by itself")
        if not ended:
            self.press_run()
            self.wait_run_state("Run", LONG)
        wait_for(lambda: len(self.history_runs()) == runs + 1, LONG, "the run in the history")
        self.check(says(said, r"counting .*anew"), "the restarted count was not told (texts shown: %s)" % said)
        self.check(says(said, r"\b1 sample\b", r"did not arrive", r"\(%s s\)" % time_text(10 * INTERVAL)),
                   "the sample lost with the new count's packet 1 (at %g s) was not told (texts shown: %s)"
                   % (10 * INTERVAL, said))
        self.check(not says(said, r"stopped sending"), "the run whose count restarted ended as one whose "
                   "logger stopped sending: %s" % said)
        # Places by the simulator's log: the old count's packets, then the new count's by its numbers.
        sent = self.sim.call({"cmd": "dravion_log", "name": LOGGER})["sent"]
        values = [None] * samples
        restarted = False
        for k, packet in enumerate(sent):
            restarted = restarted or (k > 0 and packet["index"] < sent[k - 1]["index"])
            place = packet["index"] - 1 + (10 if restarted else 0)
            body = bytes.fromhex(packet["body"])
            if 0 <= place < samples and len(body) >= 2:
                values[place] = kilopascal(body[0] << 8 | body[1])
        self.check([k for k, v in enumerate(values) if v is None] == [10],
                   "the simulator's log has other samples missing than the new count's first: %s"
                   % [k for k, v in enumerate(values) if v is None])
        problems = self.differences(self.csv_rows(), values, "the CSV export of the restarted run")
        self.check(not problems, "; ".join(problems))

    def unplug_during_download(self):
        self.step(18, "the logger unplugged amid a download: the box goes, the run keeps what came, and "
                  "the user is told how far the download came of what the logger holds")
        stored = 60
        runs, _ = self.start_download(stored)
        self.sim.call({"cmd": "unplug", "name": LOGGER})
        said = self.watch_messages(LONG, until=lambda: "Downloading..." not in self.texts()
                                   and says(self.texts(), r"during the download"))
        self.picture("unplugged-download")
        said += [t for t in self.answer_modal_first(lambda text: "during the download" in text) if t not in said]
        self.check("Downloading..." not in self.texts(), "the download's progress box is still up after the "
                   "logger was unplugged")
        self.check(len(self.history_runs()) == runs + 1, "History has %d runs after the cut download, not %d"
                   % (len(self.history_runs()), runs + 1))
        told = says(said, r"disconnected during the download", r"after \d+ of the %d samples" % stored,
                    r"download it again")
        self.check(len(told) == 1, "the cut download was not told once with how far it came of the %d samples "
                   "(texts shown: %s)" % (stored, said))
        self.check(not says(said, r"nothing came after sample"), "the cut download was told as one whose "
                   "logger fell silent: %s" % said)
        if not told:
            return
        came = int(re.search(r"after (\d+) of", told[0]).group(1))
        # The stored run's sample k is download packet k + 1, its body the packet's index pattern.
        sent = [kilopascal(((k + 1) & 0xFF) << 8 | ((k + 2) & 0xFF)) for k in range(came)]
        rows = self.csv_rows()
        self.check(0 < came < stored and len([r for r in rows if r[1].strip()]) == came,
                   "the cut download keeps %d samples in its CSV export, told %d of %d"
                   % (len([r for r in rows if r[1].strip()]), came, stored))
        problems = self.differences(rows, sent, "the CSV export of the cut download")
        self.check(not problems, "; ".join(problems))

    # ---- counting sensors ---------------------------------------------------------------------

    def summary_rows(self):
        """The setup summary's rows: a sensor's, and one under it for each measurement ticked."""
        summary = self.work_window("Current Setup Summary")
        table = self.app.wait("the sensor list", "table", within=summary)
        return [c for c in ui.children(table) if ui.role(c) == "table cell" and ui.extents(c)[3] >= 30]

    def plug_counters(self):
        """The logger plugged again with the counting sensors, each ticked, and Lab Setup set as
        before (a logger lost takes the setup with it)."""
        self.sim.plug(LOGGER)
        self.sim.call({"cmd": "dravion_config", "name": LOGGER, "sensors": COUNTERS, "body_words": [COUNTS]})
        last = [0, time.monotonic()]

        def settled():
            shown = len(self.summary_rows())
            if shown != last[0]:
                last[:] = [shown, time.monotonic()]
            return shown >= len(COUNTERS) and time.monotonic() - last[1] >= 3
        wait_for(settled, LONG, "the summary's rows of the %d counters" % len(COUNTERS))
        rows = self.summary_rows()
        if len(rows) != len(COUNTERS):
            raise CannotGoOn("the summary shows %d rows for the %d counters, none ticked"
                             % (len(rows), len(COUNTERS)))
        # From the bottom up: the rows a tick adds come below its sensor. A tick builds the rows
        # anew, so each is found afresh.
        for at in reversed(range(len(rows))):
            before = len(self.summary_rows())
            self.app.click(self.summary_rows()[at], 58, 20)
            wait_for(lambda: len(self.summary_rows()) > before, SHORT, "a counter's measurements after its tick")
        self.picture("counters")
        dialog = self.lab_setup(RATE, SECONDS)
        self.close_lab_setup(dialog)
        wait_for(lambda: self.summary_setup() == (RATE, "%d seconds" % SECONDS), SHORT,
                 "the summary showing %s and %d seconds (shows %s)" % (RATE, SECONDS, self.summary_setup()))
        wait_for(lambda: ui.enabled(self.run_button()), LONG, "the run button enabled")

    def counters_lose_packets(self):
        self.step(19, "a drop counter, a rain gauge and a Geiger-Mueller counter lose three packets for good: "
                  "the end tells that the totals after the gap leave out the missing samples' counts")
        self.plug_counters()
        lost = [5, 6, 7]
        said, _ = self.lossy_run(lost)
        self.picture("counters-ended")
        told = says(said, r"\b3 samples\b", r"did not arrive", r"\btotals\b", r"leave out|without",
                    r"counts of the missing samples", *[re.escape(title) for title, _ in TOTALS])
        self.check(len(told) == 1, "the end of a run of counters that lost 3 samples did not tell once that the "
                   "totals (%s) after the gap leave out the missing samples' counts (texts shown: %s)"
                   % (", ".join(title for title, _ in TOTALS), said))
        # Every count of the samples that came, the first sample's too.
        came = samples_for(SECONDS) - len(lost)
        path = os.path.join(self.home, "counters.csv")
        lines = self.export_csv(self.work_window("Graph"), path)
        separator = ";" if ";" in lines[0] else ","
        headers = lines[0].split(separator)
        last = lines[-1].split(separator)
        for title, per_count in TOTALS:
            # Titled "<run>-<series>(<unit>)".
            k = next((i for i, h in enumerate(headers) if h.partition("-")[2].startswith(title)), None)
            if k is None:
                self.check(False, "the CSV export has no column titled '%s...' (titles: %s)" % (title, headers))
                continue
            shown = last[k].strip().replace(",", ".") if k < len(last) else ""
            wanted = came * COUNTS * per_count
            self.check(same_number("%.6f" % wanted, shown), "the run's last '%s' total is '%s', not the %g of "
                       "the %d samples that came, %d counts each" % (title, shown, wanted, came, COUNTS))

    def go(self):
        self.start()
        self.lab()
        self.sensor()
        self.setup()
        sent = self.five_lost()
        self.exported(sent)
        self.tabled(sent)
        self.saved(sent)
        self.two_gaps()
        self.late_copies()
        self.lossy_downloads()
        self.escape_during_download()
        gapped = self.gap_run_for_analyses()
        self.averaged_over_gap(gapped)
        self.fitted_over_gap(gapped)
        self.button_during_download()
        self.restarted_count_first_lost()
        self.unplug_during_download()
        self.counters_lose_packets()


if __name__ == "__main__":
    sys.exit(run_main(LostPackets, __doc__.splitlines()[0]))
