#!/usr/bin/python3
"""Light-gate timing of a run with two PhotoGates, in the real program, end to end.

The program built by the tree runs on a private X display with the simulated Dravion logger,
as in the lesson (tst_lesson.py). The logger has two PhotoGates (logger id 97) on ports 1 and
2 whose blocked samples are known: gate 1 is blocked when the run starts (a hand in it), then a
flag passes gate 1 and, 0.40 s later, gate 2; gate 2 stays blocked at the end (the cart stopped
in it). The timing wizard's results are checked against what the simulator's log of the
packets it sent gives, worked out here:

  start, Lab, tick both gates, Lab Setup 100 samples/s for 3 s, Run; Analysis > Photogate:
  time at one gate, time, velocity and acceleration between the gates and the collision's
  velocities, with the graph's cursor off and on; the wizard closed with Close.

A review picture of every step goes to <review>/gates-NN-*.png.

Run:  /usr/bin/python3 tst_gates.py --program build/test/quvarin --review build/test/review
"""

import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop_session import wait_for  # noqa: E402
from program_session import LOGGER, LONG, SHORT, CannotGoOn, in_time, run_main, samples_for  # noqa: E402
from tst_lesson import Lesson, same_number  # noqa: E402
import atspi_driver as ui  # noqa: E402

PER_SECOND = 100
RATE = "100 samples per second"
SECONDS = 3
INTERVAL = 1.0 / PER_SECOND
PHOTOGATE = 97
# Samples a packet, as a logger sends two sensors at 100 samples/s.
PER_PACKET = 2
# Blocked samples of each gate, from the run's first sample on.
GATE_1 = [[0, 19], [88, 91]]
GATE_2 = [[128, 130], [280, SECONDS * PER_SECOND]]
# A pendulum at rest in gate 1 when the second run starts, then swinging with a period of 1.80 s.
PENDULUM = [[0, 9], [88, 93], [178, 183], [268, 273]]
# Lengths typed into the wizard, in cm.
DISTANCE = 30
WIDTH = 2.5
FLAG = 3
WIZARD = "Timing Wizard: Step 1 of 2 - Measurement"
STEP_2 = "Timing Wizard : Step 2 of 2 - Method"


def passes(blocked):
    """The passes of a gate, (rise, fall) sample numbers: a run of blocked samples with an open
    sample before and after it. Blocked at the run's start or end is no pass: an edge is a
    change seen between two samples."""
    found = []
    for k in range(1, len(blocked)):
        if blocked[k] and not blocked[k - 1]:
            fall = next((j for j in range(k, len(blocked)) if not blocked[j]), None)
            if fall is not None:
                found.append((k, fall))
    return found


class Gates(Lesson):
    def __init__(self, program, review, log_dir):
        super().__init__(program, review, log_dir)
        self.prefix = "gates"
        self.sim.call({"cmd": "dravion_config", "name": LOGGER, "sensors": [
            {"port": 1, "id": PHOTOGATE, "width": 2, "blocked": GATE_1},
            {"port": 2, "id": PHOTOGATE, "width": 2, "blocked": GATE_2}]})

    # ---- what the logger sent --------------------------------------------------------------

    def sent_gates(self, samples):
        """Each gate's samples as the simulator's log of the run's packets has them: True where
        the gate read blocked."""
        sent = self.sim.call({"cmd": "dravion_log", "name": LOGGER})["sent"]
        gates = [[None] * samples, [None] * samples]
        for packet in sent:
            body = bytes.fromhex(packet["body"])
            for j in range(len(body) // 4):
                k = (packet["index"] - 1) * PER_PACKET + j
                if 0 <= k < samples:
                    for g in range(2):
                        gates[g][k] = (body[4 * j + 2 * g] << 8 | body[4 * j + 2 * g + 1]) >= 2048
        missing = [k for k in range(samples) if gates[0][k] is None]
        if missing:
            raise CannotGoOn("the simulator's log has no samples %d to %d of the run" % (missing[0], missing[-1]))
        return gates

    def expected(self, gates):
        """What each method gives, worked out from the passes: {(quantity, method): [(label,
        value, unit)]}."""
        one, two = passes(gates[0]), passes(gates[1])
        if len(one) != 1 or len(two) != 1:
            raise CannotGoOn("the simulated gates have passes %s and %s, not one each" % (one, two))
        (r1, f1), (r2, f2) = one[0], two[0]
        d1, d2 = (f1 - r1) * INTERVAL, (f2 - r2) * INTERVAL
        between = (r2 - r1) * INTERVAL
        w = WIDTH / 100.0
        span = ((r2 + f2) / 2.0 - (r1 + f1) / 2.0) * INTERVAL
        return {
            ("Time", "At one gate"): [("t", d1, "s")],
            ("Time", "Between gates"): [("t", between, "s")],
            ("Velocity", "Between gates"): [("v", DISTANCE / 100.0 / between, "m/s")],
            ("Acceleration", "Between gates"): [("a", (w / d2 - w / d1) / span, "m/s")],
            ("Velocity", "Collision (two gates)"): [("v1", FLAG / 100.0 / d1, "m/s"),
                                                    ("v2", FLAG / 100.0 / d2, "m/s")],
        }

    # ---- the wizard --------------------------------------------------------------------------

    def showing_button(self, wizard, text):
        return self.app.wait("'%s' in the wizard" % text, "radio button", text, within=wizard)

    def wizard_result(self, quantity, method, length):
        """Step 1 the quantity, Next, step 2 the method and length, Finish: the result box's
        text; the box is answered with Retry, which keeps the wizard."""
        wizard = self.app.wait("the timing wizard", "dialog", match=lambda o: ui.name(o) in (WIZARD, STEP_2))
        if ui.name(wizard) == STEP_2:
            self.app.click(self.app.find("push button", "Back", within=wizard))
            wizard = self.app.window(WIZARD, "dialog", timeout=SHORT)
        self.app.click(self.showing_button(wizard, quantity))
        self.app.click(self.app.find("push button", "Next", within=wizard))
        wizard = self.app.window(STEP_2, "dialog", timeout=SHORT)
        button = self.showing_button(wizard, method)
        self.app.click(button, 8)
        wait_for(lambda: ui.checked(button), SHORT, "'%s' chosen" % method)
        if length is not None:
            self.app.type_text(self.app.find("text", within=wizard), str(length))
        self.app.click(self.app.find("push button", "Finish", within=wizard))
        box = wait_for(lambda: next(iter(self.alerts()), None), SHORT, "the wizard's result")
        text = self.alert_text(box)
        self.picture(re.sub(r"[^a-z0-9]+", "-", ("%s-%s" % (quantity, method)).lower()).strip("-"))
        self.answer(box, ("Retry",))
        return text

    def check_result(self, text, wanted, what):
        problems = []
        for label, value, unit in wanted:
            found = re.search(r"(?:^|\s)%s = (-?[\d.,]+)\s*%s" % (label, re.escape(unit)), text)
            if not found:
                problems.append("no %s" % label)
            elif not same_number("%.6f" % value, found.group(1).replace(",", ".")):
                problems.append("%s = %s, not %.4f" % (label, found.group(1), value))
        values = re.findall(r"-?\d+[.,]?\d*\s*(?:s|m/s)", text)
        if len(values) != len(wanted):
            problems.append("%d values for %d" % (len(values), len(wanted)))
        self.check(not problems, "%s: the wizard said '%s' (%s)" % (what, text, "; ".join(problems)))

    def all_methods(self, wanted, cursor):
        lengths = {"Velocity, Between gates": DISTANCE, "Acceleration, Between gates": WIDTH,
                   "Velocity, Collision (two gates)": FLAG}
        self.app.click(self.app.wait("the Analysis tab", "page tab", "Analysis"))
        self.app.click(self.app.wait("Photogate", "push button", "Photogate"))
        for (quantity, method), values in wanted.items():
            text = self.wizard_result(quantity, method, lengths.get("%s, %s" % (quantity, method)))
            self.check_result(text, values, "%s %s with the cursor %s" % (quantity, method, cursor))
        self.close_wizard()

    def close_wizard(self):
        wizard = self.app.find(match=lambda o: ui.name(o).startswith("Timing Wizard") and ui.role(o) == "dialog")
        self.app.click(self.app.find("push button", "Cancel", within=wizard))
        wait_for(lambda: not ui.showing(wizard), SHORT, "the wizard closed")

    # ---- the walk ----------------------------------------------------------------------------

    def sensor_boxes(self):
        """(x, y, ticked) of each sensor row's check box in the summary, read from the screen: the
        accessibility bus does not follow the rows the list gains. Rows are 40 pixels high with
        a 2-pixel line under each; a sensor row has its box at (58, 20), a measurement row none."""
        summary = self.work_window("Current Setup Summary")
        table = self.app.wait("the sensor list", "table", within=summary)
        x, y, w, h = ui.extents(table)
        image = self.desktop.screenshot()
        boxes = []
        for top in range(y, y + h - 30, 42):
            ring = image.crop(x + 58 - 7, top + 20 - 7, 14, 14)
            if ring.count(lambda r, g, b: max(r, g, b) < 200) >= 12:
                inside = image.crop(x + 58 - 4, top + 20 - 4, 8, 8)
                boxes.append((x + 58, top + 20, inside.count(lambda r, g, b: max(r, g, b) < 90) >= 4))
        return boxes

    def gates(self):
        self.step(3, "tick both gates")
        button = self.run_button()
        boxes = wait_for(lambda: (lambda b: b if len(b) == 2 else None)(self.sensor_boxes()), LONG,
                         "both gates in the setup summary")
        for k in range(2):
            if not boxes[k][2]:
                self.app.click_at(boxes[k][0], boxes[k][1])
                # A tick rebuilds the list: the boxes are read again.
                boxes = wait_for(lambda: (lambda b: b if len(b) == 2 and b[k][2] else None)(self.sensor_boxes()),
                                 SHORT, "gate %d ticked" % (k + 1))
        wait_for(lambda: ui.enabled(button), LONG, "the run button enabled with the gates ticked")
        self.picture("gates")

    def setup_run(self):
        self.step(4, "Lab Setup: %s for %d s" % (RATE, SECONDS))
        self.close_lab_setup(self.lab_setup(RATE, SECONDS))
        label = "%d seconds" % SECONDS
        wait_for(lambda: self.summary_setup() == (RATE, label), SHORT,
                 "the summary showing %s and %s (shows %s)" % (RATE, label, self.summary_setup()))

    def run_gates(self, runs=1):
        samples = samples_for(SECONDS, PER_SECOND)
        self.sim.call({"cmd": "dravion_config", "name": LOGGER, "packets": -(-samples // PER_PACKET),
                       "spp": PER_PACKET})
        self.sim.call({"cmd": "dravion_fault", "name": LOGGER, "stall_ms": 1000 * PER_PACKET // PER_SECOND - 5})
        self.sim.call({"cmd": "dravion_log", "name": LOGGER, "clear": True})
        self.press_run()
        self.wait_run_state("Stop", LONG)
        ended = in_time(self.wait_run_state, "Run", SECONDS + LONG)
        self.check(ended, "the run with two gates did not end by itself")
        if not ended:
            self.press_run()
            self.wait_run_state("Run", LONG)
        wait_for(lambda: len(self.history_runs()) == runs, LONG, "the run in the history")
        self.picture("run")
        said = self.dismiss_alerts()
        self.check(not said, "the run with two gates said: %s" % said)
        return self.sent_gates(samples)

    def cursor(self, on):
        graph = self.work_window("Graph")
        box = self.app.wait("the Cursor button", "check box", "Cursor", within=graph)
        if ui.checked(box) != on:
            self.app.click(box)
            wait_for(lambda: ui.checked(box) == on, SHORT, "the cursor %s" % ("on" if on else "off"))

    def timed_without_cursor(self, wanted):
        self.step(6, "Analysis > Photogate with the cursor off: every method from both gates")
        self.cursor(False)
        self.all_methods(wanted, "off")

    def timed_with_cursor(self, wanted):
        self.step(7, "Analysis > Photogate with the cursor on: the same results")
        self.cursor(True)
        self.all_methods(wanted, "on")

    def pendulum(self):
        self.step(8, "a pendulum at rest in gate 1 when the run starts: its period")
        self.sim.call({"cmd": "dravion_config", "name": LOGGER, "sensors": [
            {"port": 1, "id": PHOTOGATE, "width": 2, "blocked": PENDULUM},
            {"port": 2, "id": PHOTOGATE, "width": 2, "blocked": []}]})
        gate = self.run_gates(runs=2)[0]
        rises = [rise for rise, _ in passes(gate)]
        if len(rises) != 3:
            raise CannotGoOn("the simulated pendulum has passes rising at %s, not three" % rises)
        self.cursor(False)
        self.app.click(self.app.wait("the Analysis tab", "page tab", "Analysis"))
        self.app.click(self.app.wait("Photogate", "push button", "Photogate"))
        text = self.wizard_result("Time", "Pendulum (one gate)", None)
        self.check_result(text, [("t", (rises[2] - rises[0]) * INTERVAL, "s")], "the pendulum's period")
        self.close_wizard()

    def go(self):
        self.start()
        self.lab()
        self.gates()
        self.setup_run()
        self.step(5, "Run: the flag passes both gates")
        wanted = self.expected(self.run_gates())
        self.timed_without_cursor(wanted)
        self.timed_with_cursor(wanted)
        self.pendulum()


if __name__ == "__main__":
    sys.exit(run_main(Gates, __doc__.splitlines()[0]))
