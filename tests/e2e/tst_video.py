#!/usr/bin/python3
"""A video-analysis lesson in the real program, end to end, kept whole across a save and a restart.

The program built by the tree runs on a private X display with the openbox window manager, as in
the lesson (tst_lesson.py). The films are written frame by frame (ball_film.py): a red ball moving
right 10 px a frame from (80, 240), 40 frames at 10 frames/s, 640 x 480 (the tracked film 43 frames
at 30 frames/s, 1280 x 720; the one tracked by hand at 30 frames/s), so every position is known:

  start, Lab, Work Space > Video Window, Open the 1280 x 720 film; drag the origin onto the ball;
  Set Object round it; Start Tracking (Auto): the film is tracked to its end, every frame, Play is
  offered again, and Work Space > Table Window shows one row per frame, X = 10 n (a large film
  takes long to match: tracked on the player's clock, frames were dropped); a second video window with the origin
  at (60, 400), tracked by hand for 18 clicks, each on the ball of the frame on show, which must
  be the next frame each time; File > Save As: both windows' origins and trails are in the file;
  Exit, start again, File > Open: both windows show their origin and trail; Save As again writes
  them back unchanged; a film with sound whose sound output gives up two seconds in
  (support/gst/brokensoundsink.cpp, as one without a sound server can), played: the playback
  ends there, a box says so, and Play and Start Tracking are offered again; tracked then, the
  film is tracked whole from its first frame.

A review picture of every step goes to <review>/video-NN-*.png.

Run:  /usr/bin/python3 tst_video.py --program build/test/quvarin --review build/test/review
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from desktop_session import Timeout, wait_for  # noqa: E402
from program_session import LONG, SHORT, CannotGoOn, ProgramSession, in_time, run_main, says  # noqa: E402
import atspi_driver as ui  # noqa: E402
import ball_film  # noqa: E402
import workspace_file  # noqa: E402

FRAMES = 40
# The film tracked automatically: as large and as fast as a phone's.
BIG = (1280, 720)
BIG_FRAMES = 43
SMALL = (ball_film.WIDTH, ball_film.HEIGHT)
CLICKS = 18
SECOND_ORIGIN = (60, 400)
# Around the ball on the first frame, in video pixels.
BOX = ((60, 220), (100, 260))
# How far (video pixels) a point placed through the scaled picture may land from where it was meant;
# on the large film, shown smaller, one screen pixel is about two of its pixels.
PLACED = 2
PLACED_BIG = 2 * PLACED


def video_blocks(path):
    with open(path, "rb") as f:
        items = workspace_file.decode(f.read())["items"]
    return [i for i in items if i["kind"] == "window" and i["tag"] == 1111]


def near(a, b, by):
    return all(abs(p - q) <= by for p, q in zip(a, b))


class VideoLesson(ProgramSession):
    def __init__(self, program, review, log_dir):
        super().__init__(program, review, log_dir, "video")
        self.film = os.path.join(self.home, "ball.avi")
        self.big_film = os.path.join(self.home, "ball-720p.avi")
        self.film30 = os.path.join(self.home, "ball-30.avi")
        self.first_save = os.path.join(self.home, "video1.swk")
        self.second_save = os.path.join(self.home, "video2.swk")
        self.sound_film = os.path.join(self.home, "ball-sound.avi")
        self.saved = []
        # Films with sound play through a sound output that gives up partway; the others have none.
        self.sound_plugins = os.path.join(os.path.dirname(os.path.abspath(program)), "tests", "gstplugins")
        self.program_env.update({"GST_PLUGIN_PATH": self.sound_plugins,
                                 "QT_GSTREAMER_PLAYBIN_AUDIOSINK": "quvarinbrokensoundsink"})

    # ---- the video window ------------------------------------------------------------------

    def video_windows(self):
        return [w for w in self.work_windows("Video") if ui.role(w) == "frame"]

    def tool(self, window, text):
        return self.app.wait("'%s' in the video window" % text,
                             match=lambda o: ui.name(o) == text and ui.role(o) in ("push button", "toggle button",
                                                                                 "check box"),
                             within=window)

    def picture_rect(self, window, size=SMALL):
        """Where the film shows on the screen: the window's picture, the film of `size` as large
        as fits in it, centred."""
        labels = self.app.find_all("image", within=window)
        if not labels:
            raise CannotGoOn("the video window has no picture")
        x, y, w, h = max((ui.extents(l) for l in labels), key=lambda e: e[2] * e[3])
        scale = min(w / size[0], h / size[1])
        pw, ph = int(size[0] * scale), int(size[1] * scale)
        return x + (w - pw) // 2, y + (h - ph) // 2, pw, ph

    def on_screen(self, window, point, size=SMALL):
        """The screen pixel that shows a video pixel of a film of `size`."""
        x, y, w, h = self.picture_rect(window, size)
        return x + int(point[0] * w / size[0]), y + int(point[1] * h / size[1])

    def hand_drag(self, start, end, steps=12):
        """Press, move in steps, a last move of one pixel, release: the window takes where the
        pointer is at each move."""
        (x0, y0), (x1, y1) = start, end
        self.app.move_to(x0, y0)
        self.desktop.xdotool("mousedown", 1)
        for i in range(1, steps + 1):
            time.sleep(0.05)
            self.app.move_to(x0 + (x1 - x0) * i // steps - (i == steps - 1), y0 + (y1 - y0) * i // steps)
        time.sleep(0.2)
        self.desktop.xdotool("mouseup", 1)

    def opened(self, window):
        """Polls until the film has opened: Play is offered."""
        play = self.tool(window, "Play")
        wait_for(lambda: ui.enabled(play), LONG, "the film opened (Play enabled)")

    def open_film(self, window, film=None):
        self.app.click(self.tool(window, "Open"))
        self.fill_file_dialog("Open Video File", film or self.film, "Open")
        self.opened(window)

    def new_video_window(self):
        self.app.click(self.app.wait("the Work Space tab", "page tab", "Work Space"))
        before = self.video_windows()
        self.app.click(self.app.wait("Video Window", "push button", "Video Window"))
        return wait_for(lambda: next((w for w in self.video_windows() if w not in before), None), LONG,
                        "a new video window")

    def drag_origin(self, window, to, size=SMALL):
        # Opening a film puts the origin at (30, 0.8 x its height).
        self.hand_drag(self.on_screen(window, (30, int(0.8 * size[1])), size), self.on_screen(window, to, size))

    def shown_frame(self, picture):
        """The frame of a ball film the screen shows in `picture` (a picture_rect), from where its
        ball's right edge is (the marks of the points before lie over its left); None when no
        ball is seen."""
        x, y, w, h = picture
        image = self.desktop.screenshot()
        row = y + int(ball_film.START_Y * h / ball_film.HEIGHT)
        red = lambda r, g, b: r > 150 and g < 90 and b < 90  # noqa: E731
        reds = [sx for sx in range(x, x + w) if red(*image.pixel(sx, row))]
        if not reds:
            return None
        video_x = (reds[-1] + 1 - x) * ball_film.WIDTH / w - ball_film.RADIUS
        return int(round((video_x - ball_film.START_X) / ball_film.STEP))

    def shows(self, image, window, point, colour, by=2, size=SMALL):
        """Whether the screen shows `colour` ("green" the trail's, "yellow" the axes') within `by`
        pixels of a video point. Thin strokes over the scaled film are blended with the ground."""
        like = {"green": lambda r, g, b: g > 120 and r < 100 and b < 100,
                "yellow": lambda r, g, b: r > 110 and g > 110 and b < 90 and abs(r - g) < 50}[colour]
        sx, sy = self.on_screen(window, point, size)
        return any(like(*image.pixel(sx + dx, sy + dy)) for dx in range(-by, by + 1) for dy in range(-by, by + 1))

    def track_automatically(self, window, size=SMALL, shown=0):
        """Origin on the first frame's ball, Set Object round the ball of the frame `shown`, Start
        Tracking (Auto); returns Play once the tracking has started (Play disabled)."""
        self.drag_origin(window, ball_film.centre(0), size)
        self.app.click(self.tool(window, "Set Object"))
        box = [(x + ball_film.STEP * shown, y) for x, y in BOX]
        self.hand_drag(self.on_screen(window, box[0], size), self.on_screen(window, box[1], size))
        start = self.tool(window, "Start Tracking")
        wait_for(lambda: ui.enabled(start), SHORT, "Start Tracking enabled once the object is set")
        self.picture("object")
        self.app.click(start)
        play = self.tool(window, "Play")
        # A short film is tracked in a few seconds: the tracking may be over before Play is seen
        # disabled. The rows of the table tell whether it ran.
        in_time(wait_for, lambda: not ui.enabled(play), SHORT, "tracking started (Play disabled)")
        return play

    def new_table_x(self, least=1):
        """Work Space > Table Window: the X Position column of the new table, once it shows at
        least `least` rows."""
        self.app.click(self.app.wait("the Work Space tab", "page tab", "Work Space"))
        before = self.work_windows("Table")
        self.app.click(self.app.wait("Table Window", "push button", "Table Window"))
        table = wait_for(lambda: next((w for w in self.work_windows("Table") if w not in before), None), LONG,
                         "a new table window")
        return wait_for(lambda: (lambda v: v if len(v) >= least else None)(self.table_x(table)), LONG,
                        "the tracked points in the table")

    def table_x(self, table):
        """The X Position column of a table window, as numbers, down to its first empty cell."""
        body, column = self.titled_column(table, "X Position")
        cells = ui.table_cells(body, rows=max(FRAMES, BIG_FRAMES) + 5, columns=[column])[1]
        values = []
        for (cell,) in cells:
            if not cell.strip():
                break
            values.append(float(cell.replace(",", ".")))
        return values

    # ---- the lesson --------------------------------------------------------------------------

    def start(self):
        self.step(1, "start, Lab")
        ball_film.write(self.film, FRAMES)
        ball_film.write(self.big_film, BIG_FRAMES, fps=30, width=BIG[0], height=BIG[1])
        self.start_program()
        self.choose_lab()

    def automatic(self):
        self.step(2, "a video window, a %d x %d film at 30 frames/s, origin on the ball, Set Object, "
                     "Start Tracking (Auto)" % BIG)
        window = self.new_video_window()
        self.open_film(window, self.big_film)
        self.picture("opened")
        play = self.track_automatically(window, BIG)
        wait_for(lambda: ui.enabled(play), LONG, "tracking ended with the film (Play enabled)")
        self.picture("tracked")
        said = [self.alert_text(a) for a in self.alerts()]
        self.check(not said, "boxes after a film tracked to its end: %s" % said)

        self.step(3, "Work Space > Table Window: one row per frame")
        xs = self.new_table_x(BIG_FRAMES - 1)
        self.picture("table")
        self.check(len(xs) == BIG_FRAMES, "the table has %d rows for a film of %d frames (X: %s)"
                   % (len(xs), BIG_FRAMES, xs[:4]))
        self.check(abs(xs[0]) <= PLACED_BIG, "the first point lies %g px from the origin put on the ball" % xs[0])
        late = [(n, x) for n, x in enumerate(xs) if abs(x - xs[0] - 10 * n) > 1]
        self.check(not late, "rows whose X is not 10 px a frame on from the first: %s" % late[:4])

    def manual(self):
        self.step(4, "a second video window, a 30 frames/s film, origin at %s, %d clicks by hand"
                  % (SECOND_ORIGIN, CLICKS))
        ball_film.write(self.film30, FRAMES, fps=30)
        window = self.new_video_window()
        self.open_film(window, self.film30)
        self.drag_origin(window, SECOND_ORIGIN)
        mode = self.tool(window, "Tracking Mode Auto/Manual")
        self.app.click(mode)
        start = self.tool(window, "Start Tracking")
        wait_for(lambda: ui.enabled(start), SHORT, "Start Tracking enabled in manual mode")
        self.app.click(start)
        play = self.tool(window, "Play")
        wait_for(lambda: not ui.enabled(play), SHORT, "tracking started (Play disabled)")
        # Each click on the ball of the frame on show, which is the frame the point is numbered as.
        picture = self.picture_rect(window)
        for n in range(CLICKS):
            shown = in_time(wait_for, lambda: self.shown_frame(picture) == n, SHORT, "frame %d shown" % n)
            if not self.check(shown, "before click %d the window shows frame %s, not frame %d"
                              % (n, self.shown_frame(picture), n)):
                self.picture("click-%d" % n)
                break
            self.app.click_at(*self.on_screen(window, ball_film.centre(n)))
        self.app.click(start)
        wait_for(lambda: ui.enabled(play), LONG, "tracking ended (Play enabled)")
        self.picture("manual")

    def save_as(self, path):
        self.app.menu("File", "Save As")
        self.fill_file_dialog("Save File", path, "Save")
        wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, LONG, "the workspace file %s" % path)
        return wait_for(lambda: (lambda b: b if len(b) == 2 else None)(video_blocks(path)), SHORT,
                        "two video windows in %s" % path)

    def save(self):
        self.step(5, "File > Save As")
        blocks = self.save_as(self.first_save)
        self.picture("saved")
        first, second = blocks
        self.check(near(first.get("origin", ()), ball_film.centre(0), PLACED_BIG)
                   and len(first.get("origin", ())) == 2,
                   "the first window's origin is saved as %s, not on the ball at %s"
                   % (first.get("origin"), ball_film.centre(0)))
        self.check(len(first.get("trail", [])) == BIG_FRAMES,
                   "the first window's trail has %d points for %d frames"
                   % (len(first.get("trail", [])), BIG_FRAMES))
        self.check(near(second.get("origin", ()), SECOND_ORIGIN, PLACED) and len(second.get("origin", ())) == 2,
                   "the second window's origin is saved as %s, not %s" % (second.get("origin"), SECOND_ORIGIN))
        trail = second.get("trail", [])
        self.check(len(trail) == CLICKS, "the second window's trail has %d points for %d clicks" % (len(trail), CLICKS))
        astray = [(n, p) for n, p in enumerate(trail) if not near(p, ball_film.centre(n), PLACED)]
        self.check(not astray, "points of the second window not on the ball of their frame: %s" % astray[:4])
        self.saved = blocks

    def exit(self):
        self.step(6, "Exit")
        self.exit_program()

    def reopen(self):
        self.step(7, "start again, File > Open: both windows as saved")
        self.start_program()
        self.choose_lab()
        self.app.menu("File", "Open", "Open file")
        self.fill_file_dialog("Load File", self.first_save, "Open")
        windows = wait_for(lambda: (lambda w: w if len(w) == 2 else None)(self.video_windows()), LONG,
                           "two video windows")
        for window in windows:
            self.opened(window)

        def unshown():
            problems = []
            for number, (window, saved, size) in enumerate(zip(windows, self.saved, (BIG, SMALL)), 1):
                # Each on top in turn: the work windows overlap.
                x, y, w, h = ui.extents(window)
                self.app.click_at(x + w // 3, y + 6)
                image = self.desktop.screenshot()
                trail = saved.get("trail", [])
                missing = [p for p in trail[::6] if not self.shows(image, window, p, "green", size=size)]
                if missing:
                    problems.append("video window %d does not show its trail (no green at %s)"
                                    % (number, missing[:3]))
                ox, oy = saved.get("origin", (0, 0))
                # On the upright axis, clear of a trail along the other one.
                if not self.shows(image, window, (ox, oy - 30), "yellow", size=size):
                    problems.append("video window %d does not draw its axis through the saved origin %s"
                                    % (number, (ox, oy)))
            return problems
        # What is drawn over the film comes with its first frame: polled, as the screen settles.
        problems = [unshown()]
        in_time(wait_for, lambda: not problems.__setitem__(0, unshown()) and not problems[0], SHORT,
                "both windows showing their origin and trail")
        self.picture("reopened")
        for problem in problems[0]:
            self.check(False, problem + " after opening")

        self.step(8, "Save As again: origins and trails unchanged")
        blocks = self.save_as(self.second_save)
        for number, (before, after) in enumerate(zip(self.saved, blocks), 1):
            for key in ("origin", "angle", "trail"):
                self.check(after.get(key) == before.get(key),
                           "video window %d: the %s saved after opening is %s, before %s"
                           % (number, key, str(after.get(key))[:80], str(before.get(key))[:80]))

    def sound_fails(self):
        self.step(9, "a film whose sound output gives up two seconds in, played")
        if not os.path.exists(os.path.join(self.sound_plugins, "libgstquvarinbrokensound.so")):
            raise CannotGoOn("the failing sound output is not built in %s" % self.sound_plugins)
        ball_film.write(self.sound_film, FRAMES, sound=True)
        window = self.new_video_window()
        self.open_film(window, self.sound_film)
        play = self.tool(window, "Play")
        self.app.click(play)
        alert = wait_for(lambda: next(iter(self.alerts()), None), LONG, "a box about the failed playback")
        self.picture("failed")
        said = self.answer(alert)
        self.check(says([said], "stopped playing", "error"), "the box after the playback failed says: %s" % said)
        in_time(wait_for, lambda: ui.enabled(play) and ui.name(play) == "Play", SHORT, "Play offered again")
        self.check(ui.enabled(play), "Play is not offered again after the playback failed")
        self.picture("offered")

        self.step(10, "origin on the first ball, Set Object round the ball shown, Start Tracking (Auto): the film "
                      "whole, from its first frame")
        shown = self.shown_frame(self.picture_rect(window))
        if shown is None:
            raise CannotGoOn("no ball shown after the playback failed")
        self.track_automatically(window, shown=shown)
        wait_for(lambda: ui.enabled(play), LONG, "tracking ended with the film (Play enabled)")
        said = [self.alert_text(a) for a in self.alerts()]
        self.check(not said, "boxes after the film was tracked: %s" % said)
        xs = self.new_table_x(FRAMES - 1)
        self.picture("tracked-after-failure")
        self.check(len(xs) == FRAMES, "the table has %d rows for a film of %d frames tracked after its playback "
                   "failed (X: %s)" % (len(xs), FRAMES, xs[:4]))
        # One row per frame, each 10 px on from the one before: the first row is the first frame's
        # (the origin's placement through the third window's smaller picture is checked no further).
        late = [(n, x) for n, x in enumerate(xs) if abs(x - xs[0] - 10 * n) > 1]
        self.check(not late, "rows whose X is not 10 px a frame on from the first: %s" % late[:4])

    def go(self):
        for part in (self.start, self.automatic, self.manual, self.save, self.exit, self.reopen, self.sound_fails):
            part()


if __name__ == "__main__":
    sys.exit(run_main(VideoLesson, __doc__.splitlines()[0]))
