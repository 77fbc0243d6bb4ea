#!/usr/bin/python3
"""The walks' waiting helpers (tests/support/program_session.py) against stand-ins that answer
late, as a loaded machine makes the program answer: a box after the first toast, a box seconds
after Exit or after a dialog closed, a menu that reaches the bus after the click, a run button
enabled long after the sensor showed its tick, a program that quits after a box.

Run:  /usr/bin/python3 check_waits.py
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from desktop_session import Timeout  # noqa: E402
from program_session import (CannotGoOn, ProgramSession, answer_boxes_until, boxes_within,  # noqa: E402
                             close_late_menu, sensor_needs_tick, watch_texts)


class Late:
    """What a stand-in shows: each (seconds, value) from the moment it is made on."""

    def __init__(self, *steps):
        self.start = time.monotonic()
        self.steps = steps

    def elapsed(self):
        return time.monotonic() - self.start

    def value(self, default=None):
        shown = default
        for at, value in self.steps:
            if self.elapsed() >= at:
                shown = value
        return shown


class Waits(unittest.TestCase):
    def test_a_box_after_the_first_toast_is_seen(self):
        screen = Late((0.2, {"old", "Upload complete"}), (2.5, {"old", "Upload complete", "Upload failed"}))
        seen = watch_texts(lambda: screen.value({"old"}), {"old"}, timeout=10, quiet=3, interval=0.05)
        self.assertEqual(seen, ["Upload complete", "Upload failed"])

    def test_texts_watch_waits_for_what_it_expects(self):
        screen = Late((0.2, {"Run started"}), (1.5, {"Run started", "Upload complete"}))
        seen = watch_texts(lambda: screen.value(set()), set(), timeout=10,
                           until=lambda texts: "Upload complete" in texts, quiet=0.5, interval=0.05)
        self.assertEqual(seen, ["Run started", "Upload complete"])
        self.assertGreaterEqual(screen.elapsed(), 2.0)

    def test_texts_watch_is_bounded(self):
        started = time.monotonic()
        self.assertEqual(watch_texts(lambda: set(), set(), timeout=0.5, quiet=0.5, interval=0.05), [])
        self.assertLess(time.monotonic() - started, 5)

    def test_a_box_after_a_dialog_closed_is_seen(self):
        boxes = Late((1.5, ["Login failed"]))
        self.assertEqual(boxes_within(lambda: boxes.value([]), 4, interval=0.05), ["Login failed"])
        self.assertEqual(boxes_within(lambda: [], 0.3, interval=0.05), [])

    def test_a_box_slower_than_three_seconds_after_exit_is_answered(self):
        answered = []
        boxes = Late((3.5, ["Save?"]))
        landing = Late()

        def answer(found):
            answered.extend(found)
            boxes.steps = ()
            landing.steps = ((landing.elapsed() + 0.3, True),)
        answer_boxes_until(lambda: [] if answered else boxes.value([]), answer,
                           lambda: landing.value(False), 10, "the landing page", interval=0.05)
        self.assertEqual(answered, ["Save?"])

    def test_no_box_after_exit_is_waited_for_no_longer_than_the_page(self):
        landing = Late((0.2, True))
        answer_boxes_until(lambda: [], lambda found: self.fail("no box to answer"), lambda: landing.value(False),
                           5, "the landing page", interval=0.05)
        self.assertLess(landing.elapsed(), 3)

    def test_a_menu_late_on_the_bus_gets_its_escape(self):
        escapes = []
        menu = Late((1.5, True))

        def escape():
            escapes.append(menu.elapsed())
            menu.steps = ((0, False),)
        self.assertTrue(close_late_menu(lambda: menu.value(False), escape, 10, interval=0.05))
        self.assertEqual(len(escapes), 1)
        self.assertGreaterEqual(escapes[0], 1.5)

    def test_no_escape_without_a_menu(self):
        self.assertFalse(close_late_menu(lambda: False, lambda: self.fail("Escape with no menu up"), 0.3,
                                         interval=0.05))

    def test_a_late_run_button_does_not_make_the_walk_tick_the_sensor(self):
        button = Late((6, True))
        # The tick drawn all along, the box shown only after a while.
        box = Late((1, True))
        self.assertFalse(sensor_needs_tick(lambda: button.value(False), lambda: box.value(None), 15, steady=2,
                                           interval=0.05))
        self.assertGreaterEqual(button.elapsed(), 6)

    def test_an_unticked_sensor_is_ticked(self):
        box = Late((1, False))
        self.assertTrue(sensor_needs_tick(lambda: False, lambda: box.value(None), 15, steady=1, interval=0.05))

    def test_a_tick_drawn_late_is_not_taken_for_none(self):
        button = Late((3, True))
        box = Late((0.2, False), (0.6, True))
        self.assertFalse(sensor_needs_tick(lambda: button.value(False), lambda: box.value(None), 15, steady=1,
                                           interval=0.05))

    def test_staying_open_is_shown_by_what_the_program_does_after(self):
        class Session(ProgramSession):
            def __init__(self, quits_at):
                self.program = Late((quits_at, False))

            def alive(self):
                return self.program.value(True)

        def next_command(session):
            def carry_out():
                # The program carries out the command only while it runs; it takes a while.
                deadline = time.monotonic() + 1
                while time.monotonic() < deadline:
                    if not session.alive():
                        raise Timeout("the program is gone")
                    time.sleep(0.05)
            return carry_out
        staying = Session(quits_at=1000)
        self.assertTrue(staying.still_answers(next_command(staying)))
        quitting = Session(quits_at=0.4)
        self.assertFalse(quitting.still_answers(next_command(quitting)))

        def refused():
            raise CannotGoOn("no menu bar")
        self.assertFalse(staying.still_answers(refused))


if __name__ == "__main__":
    unittest.main(verbosity=2)
