#!/usr/bin/python3
"""A new user's first hour in the real program, with no network, end to end.

The same desktop as the lesson (Xvfb, openbox, the buses, a temporary HOME, the simulated
Dravion logger on a pseudo-terminal); every server the program talks to is set, through its
settings file, to a closed port on 127.0.0.1. The test works the program from outside only
and goes through:

  Help > Check For Updates within the first 20 s, its box left open across the automatic
  update check; a first run; every menu command and tool-bar button of the Lab, answering or
  leaving each box it raises; Save, Save As and Export to Mobile with names typed without an
  extension, Open of each, of an empty file and of a file that is no workspace; a logger that
  falls silent mid-run; a logger unplugged while a box is open; the round trips Lab > Weather
  Station > Lab > Research > Lab > Workbooks > Lab with a sensor ticked, with the menus of each
  mode, the summary, Lab Setup and the run button compared on each return, and a run at the end.

It fails when the program dies, a message contradicts what the screen shows, a window covers
the menu bar with no way back, or a run cannot be started where it should. Messages are
recognised by their key words. Review pictures go to <review>/sweep-NN-*.png.

Run:  /usr/bin/python3 tst_sweep.py --program build/test/quvarin --review build/test/review
"""

import os
import re
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from desktop_session import Timeout, wait_for  # noqa: E402
from program_session import (LOGGER, LONG, RATE, SHORT, CannotGoOn, ProgramSession, in_time,  # noqa: E402
                             run_main, samples_for, says)
import atspi_driver as ui  # noqa: E402

# The automatic update check comes this long after the start.
AUTOMATIC_CHECK = 20
# How long a command may take to raise its box.
BOX_WAIT = 1.0
# A run whose logger fell silent ends within this time: the rest of its planned time, the
# program's 10 s of grace after it and 5 s for a stop the logger does not confirm. The test
# waits longer to say how long it took.
LOST_LOGGER_END = 25
LOST_LOGGER_WATCH = 30
# Buttons that leave a box without changing anything, in order of preference.
SAFE_ANSWERS = ("Cancel", "No", "Close", "Back", "OK", "Ok", "Done", "Finish")
# Menu entries the sweep leaves to the steps that do them on purpose: they leave the mode,
# restart the program in another language or clear the workspace.
LEFT_TO_STEPS = {("File", "Exit"), ("File", "New"), ("File", "Save"), ("File", "Save As"),
                 ("File", "Export to Mobile"), ("File", "Open", "Open file"), ("File", "Open", "Samples")}
LEFT_MENUS = {("File", "Language")}
# Tool-bar buttons the same way; the toggles are pressed twice, to leave them as they were.
LEFT_BUTTONS = {"New", "Save", "Open"}
TOGGLES = {"History Window", "Setup Window", "Align to Grid", "Slope", "Area"}


def closed_port():
    """A port on 127.0.0.1 that refuses connections: bound by this process, never listening."""
    holder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    holder.bind(("127.0.0.1", 0))
    return holder, holder.getsockname()[1]


class Sweep(ProgramSession):
    def __init__(self, program, review, log_dir):
        super().__init__(program, review, log_dir, "sweep")
        self.port_holder, self.port = closed_port()
        root = "http://127.0.0.1:%d" % self.port
        self.write_settings(
            "[General]\n"
            "UpdateServerRoot=%(root)s\nAccountSiteRoot=%(root)s/\nPromoImageRoot=%(root)s\n"
            "DownloadsPage=%(root)s/downloads\nBOT_URL=%(root)s/bot\n"
            "[WorkbooksService]\nProductionPrefix=%(root)s\nDevelopmentPrefix=%(root)s\n"
            "[Terranode]\nScheme=http\nHost=127.0.0.1\nPort=%(port)d\nCallTimeout=3000\n"
            "[MailRelay]\nHost=127.0.0.1\nPort=%(port)d\n" % {"root": root, "port": self.port})
        self.plugged = True
        self.number = 0
        self.raised = False
        self.saved = None
        self.page_seen_at = 0
        # The last command done, to answer a box it raises late: (label, state, answers, the
        # top-level windows before it and those it raised in time).
        self.last_command = None

    def close(self):
        super().close()
        self.port_holder.close()

    # ---- steps and the program's life ------------------------------------------------------

    def next_step(self, title):
        # The step before may have ended with a command whose box is still on its way.
        self.late_boxes(3)
        self.last_command = None
        self.number += 1
        self.step(self.number, title)

    def still_alive(self, after):
        if not self.alive():
            raise CannotGoOn("%s: %s" % (after, self.death()))

    # ---- boxes -------------------------------------------------------------------------------

    def top_windows(self):
        return [w for w in self.app.windows()]

    def new_windows(self, before, seconds=BOX_WAIT):
        """Top-level windows that appeared since `before`, waiting up to `seconds` for the
        first and half a second more for others."""
        deadline = time.monotonic() + seconds
        found = []
        while time.monotonic() < deadline:
            try:
                found = [w for w in self.top_windows() if w not in before and not self.not_a_box(w)]
            except Exception:
                found = []
            if found:
                time.sleep(0.5)
                return [w for w in self.top_windows() if w not in before and not self.not_a_box(w)]
            if not self.alive():
                return []
            time.sleep(0.2)
        return found

    def gone(self, window):
        """Whether a window has closed: hidden, or destroyed (its object may linger in the
        bus's cache, but not among the program's windows)."""
        try:
            return window not in self.top_windows() or not ui.showing(window)
        except Exception:
            return True

    def not_a_box(self, window):
        """Toasts, the assistant's button and the landing page come and go by themselves; the
        main window is never a box, even when a slow bus left it out of the list before."""
        role = ui.role(window)
        return role in ("label", "push button") or (role == "dialog" and ui.name(window) == "Quvarin") \
            or (role == "frame" and ui.name(window).startswith("Quvarin")) \
            or (role == "frame" and any(ui.role(c) == "menu bar" for c in ui.children(window)))

    def describe(self, window):
        texts = [ui.name(l) for l in self.app.find_all("label", within=window) if ui.name(l)]
        return "%s '%s'%s" % (ui.role(window), ui.name(window), (": " + " / ".join(texts)) if texts else "")

    def leave(self, window, answers=SAFE_ANSWERS):
        """Closes a box as a careful user does: the button that changes nothing, else Escape,
        else the window manager's close. Returns how."""
        buttons = {ui.name(b).strip(): b for b in self.app.find_all("push button", within=window)}
        for wanted in answers:
            button = buttons.get(wanted)
            if button is not None and ui.enabled(button):
                self.app.click(button)
                # What the answer starts (a workspace cleared, a page built) may hold the
                # program for a while before the box is seen to go.
                if in_time(wait_for, lambda: self.gone(window), SHORT, "the box closed"):
                    return wanted
        for keys in ("Escape", "alt+F4"):
            try:
                # The keys go to the active window: this one, found on the screen by its title.
                mine = [w for w, t in self.desktop.stacking(self.process.pid) if t == ui.name(window)]
                if mine:
                    self.desktop.xdotool("windowactivate", "--sync", mine[-1])
                self.app.keys(keys)
            except RuntimeError:
                pass
            if in_time(wait_for, lambda: self.gone(window), 5, "the box closed"):
                return keys
        raise CannotGoOn("the %s stays open: none of %s, Escape or the window manager closes it"
                         % (self.describe(window), list(buttons)))

    def contradictions(self, texts, state):
        """Messages that say the opposite of what the test set up and the screen shows."""
        wrong = []
        for text in texts:
            if state.get("connected") and re.search(r"no connection to the logger|logger is not connected|"
                                                    r"connect (a|the|your) (logger|dravion)", text, re.I):
                wrong.append("'%s' while the logger is connected and its sensor shows" % text)
            if not state.get("running") and re.search(r"logger is running|run is in progress", text, re.I):
                wrong.append("'%s' while no run is going" % text)
        return wrong

    def command(self, label, act, state, answers=SAFE_ANSWERS):
        """Does one command, then answers each box it raised; checks that the program lives,
        that no message contradicts the state and that the menu bar can be reached."""
        self.late_boxes()
        before = self.top_windows()
        act()
        said, done, handled = self.answer_boxes(before, BOX_WAIT, answers)
        print("  %s: %s" % (label, "; ".join(done) or "no box"), flush=True)
        if not self.alive():
            self.check(False, "the program ended after %s: %s" % (label, self.death()))
            raise CannotGoOn("the program ended")
        for wrong in self.contradictions(said, state):
            self.check(False, "%s said %s" % (label, wrong))
        self.close_menus()
        self.raised = bool(handled)
        self.last_command = (label, state, answers, before + handled)
        return said

    def answer_boxes(self, before, wait, answers):
        """Answers the boxes that open among the top-level windows not in `before`; (their
        texts, how each was left, the windows handled)."""
        said, done, handled = [], [], []
        # A box answered may be followed by another window (a wizard after its warning).
        for _ in range(4):
            raised = [w for w in self.new_windows(before + handled, wait) if w not in handled]
            if not raised:
                break
            for window in raised:
                said += [ui.name(l) for l in self.app.find_all("label", within=window) if ui.name(l)]
            for window in raised:
                if not self.alive():
                    break
                try:
                    if not self.gone(window):
                        done.append("%s -> %s" % (self.describe(window), self.leave(window, answers)))
                except CannotGoOn:
                    raise
                except Exception:
                    continue  # closed together with the one before it
            handled += raised
            wait = 1.5
        return said, done, handled

    def late_boxes(self, wait=0.2):
        """A loaded machine may raise a command's box after the sweep stopped waiting for it; a
        modal one would then take the next click. It is answered as the command's own, before
        the sweep clicks anything else in the step."""
        if self.last_command is None or not self.alive():
            return
        label, state, answers, known = self.last_command
        said, done, handled = self.answer_boxes(known, wait, answers)
        if not handled:
            return
        self.last_command = (label, state, answers, known + handled)
        print("  %s (its box came late): %s" % (label, "; ".join(done)), flush=True)
        for wrong in self.contradictions(said, state):
            self.check(False, "%s said %s" % (label, wrong))
        self.close_menus()

    def open_popups(self):
        """The menus of the menu bar that are open, submenus included."""
        bar = self.app.find("menu bar")
        found = []

        def walk(item):
            for popup in ui.children(item):
                if ui.showing(popup):
                    found.append(popup)
                    for entry in ui.children(popup):
                        if entry.childCount:
                            walk(entry)
        for item in ui.children(bar) if bar is not None else []:
            walk(item)
        return found

    def close_menus(self):
        for _ in range(4):
            if not self.open_popups():
                return
            self.app.keys("Escape")
            time.sleep(0.2)

    def menu_bar_reachable(self):
        """Whether a click on the menu bar's first menu opens it; closes it again. A picture
        shows the screen when it does not."""
        # Twice: a window that was closing may have taken the first click.
        self.late_boxes()
        over = self.window_over_menu_bar()
        if (over is None or over[1].startswith("Quvarin")) and (self._menu_opens() or self._menu_opens()):
            return True
        self.picture("menu-bar-covered")
        return False

    def _menu_opens(self):
        bar = self.app.find("menu bar")
        if bar is None:
            return False
        item = self.app.find("menu item", "File", within=bar)
        if item is None:
            return False
        self.close_menus()
        self.app.click(item)
        opened = in_time(wait_for, lambda: next((c for c in ui.children(item) if ui.showing(c)), None), 5,
                         "the File menu open")
        self.app.keys("Escape")
        return opened

    def window_over_menu_bar(self):
        """The program's window that is on top at the File menu's place, as (id, title, type);
        None when the place is not known."""
        bar = self.app.find("menu bar")
        item = self.app.find("menu item", "File", within=bar) if bar is not None else None
        if item is None:
            return None
        x, y, w, h = ui.extents(item)
        px, py = x + w // 2, y + h // 2
        for window, title in reversed(self.desktop.stacking(self.process.pid)):
            try:
                shell = self.desktop.xdotool("getwindowgeometry", "--shell", window)
            except RuntimeError:
                continue
            g = dict(line.split("=", 1) for line in shell.split() if "=" in line)
            gx, gy, gw, gh = (int(g.get(k, 0)) for k in ("X", "Y", "WIDTH", "HEIGHT"))
            if gx <= px < gx + gw and gy <= py < gy + gh:
                return window, title, self.desktop.window_type(window)
        return None

    def covering(self):
        """The windows on the screen, top first, as (type, title)."""
        return [(self.desktop.window_type(w), t) for w, t in reversed(self.desktop.stacking(self.process.pid))]

    # ---- the menus ---------------------------------------------------------------------------

    def menu_entries(self):
        """Every entry of the menu bar as (path, enabled), opening each menu once to read it."""
        bar = self.app.wait("the menu bar", "menu bar")
        entries = []

        def read(item, path):
            popup = ui.children(item)[0] if item.childCount else None
            for entry in ui.children(popup) if popup is not None else []:
                name = ui.name(entry).replace("&", "")
                if not name or ui.role(entry) == "separator":
                    continue
                if entry.childCount:
                    if path + (name,) not in LEFT_MENUS:
                        read(entry, path + (name,))
                    continue
                entries.append((path + (name,), ui.enabled(entry)))

        for top in self.app.find_all("menu item", within=bar):
            self.app.click(top)
            wait_for(lambda: next((c for c in ui.children(top) if ui.showing(c)), None), SHORT,
                     "the menu '%s' open" % ui.name(top))
            read(top, (ui.name(top),))
            self.app.keys("Escape")
        return entries

    def sweep_menus(self, mode, state):
        entries = self.menu_entries()
        done = []
        for path, enabled in entries:
            if path in LEFT_TO_STEPS:
                continue
            if not enabled:
                continue
            label = "%s: %s" % (mode, " > ".join(path))
            twice = path == ("Help", "Automatically Check For Updates")
            for _ in range(2 if twice else 1):
                self.command(label, lambda: self.app.menu(*path), state)
            done.append(" > ".join(path))
            # Work windows stay inside the workspace: only a window of its own can cover the bar.
            if self.raised and not self.check(self.menu_bar_reachable(), "after %s the menu bar cannot be reached (windows top "
                              "first: %s)" % (label, self.covering())):
                raise CannotGoOn("the menu bar is covered")
        print("  %s: %d menu entries done, %d disabled" % (mode, len(done), len([e for e in entries if not e[1]])),
              flush=True)
        return done

    def sweep_tool_bars(self, state):
        for tab in ("Basic Tools", "Work Space", "Analysis"):
            self.late_boxes()
            self.app.click(self.app.wait("the %s tab" % tab, "page tab", tab))
            bar = self.app.wait("the %s tool bar" % tab, "tool bar", tab)
            buttons = [(ui.name(b).replace("&", ""), b) for b in ui.children(bar)
                       if ui.role(b) in ("push button", "check box", "toggle button")]
            for name, button in buttons:
                if name in LEFT_BUTTONS or not name:
                    continue
                if not ui.enabled(button):
                    print("  %s > %s: disabled" % (tab, name), flush=True)
                    continue
                label = "tool bar %s > %s" % (tab, name)
                for _ in range(2 if name in TOGGLES else 1):
                    self.command(label, lambda: self.app.click(button), state)
                    # A window that opened may cover the tool tabs: bring the tab back.
                    self.late_boxes()
                    self.app.click(self.app.wait("the %s tab" % tab, "page tab", tab))
                self.check(not self.raised or self.menu_bar_reachable(), "after %s the menu bar cannot be reached (windows top "
                           "first: %s)" % (label, self.covering()))

    def sweep_top_bar(self, state):
        """The buttons beside the run button (lock, experiment mode, connection): they have no
        names on the bus, so they are found by their place in the band of the run button."""
        self.late_boxes()
        run = self.run_button()
        top = ui.extents(run)[1] + ui.extents(run)[3]
        main = self.main_window()
        found = sorted((b for b in self.app.find_all("push button", within=main)
                        + self.app.find_all("check box", within=main)
                        if not ui.name(b) and ui.extents(b)[1] < top and ui.extents(b)[0] > ui.extents(run)[0]),
                       key=lambda b: ui.extents(b)[0])
        for button in found:
            x, y, w, h = ui.extents(button)
            label = "the unnamed %s at (%d, %d) beside the run button" % (ui.role(button), x, y)
            if not ui.enabled(button):
                print("  %s: disabled" % label, flush=True)
                continue
            # The lock, right beside the run button, is a toggle: pressed twice it is as it was.
            for _ in range(2 if button == found[0] else 1):
                self.command(label, lambda: self.app.click(button), state)
            self.check(not self.raised or self.menu_bar_reachable(), "after %s the menu bar cannot be reached (windows top first: %s)"
                       % (label, self.covering()))

    # ---- modes --------------------------------------------------------------------------------

    def to_landing_page(self):
        """File > Exit, answering No to saving: the landing page."""
        self.command("File > Exit", lambda: self.app.menu("File", "Exit"), self.state(),
                     answers=("No",) + SAFE_ANSWERS)
        # A box asking to save may come late; what opens once the page shows is the mode's own
        # (the Workbooks dialog), no late box.
        deadline = time.monotonic() + LONG
        while not in_time(self.landing_page, 1) and time.monotonic() < deadline:
            self.late_boxes()
        self.last_command = None
        page = self.landing_page()
        wait_for(lambda: ui.showing(page), LONG, "the landing page after File > Exit")
        return page

    def state(self, running=False):
        return {"connected": self.plugged, "running": running}

    def sensor_ticked(self):
        """Whether the sensor's check box shows its tick: the bus does not carry the state, the
        screen does (a tick's dark strokes inside the box)."""
        x, y, _, _ = ui.extents(self.sensor_row())
        box = self.desktop.screenshot().crop(x + 58 - 4, y + 20 - 4, 8, 8)
        return box.count(lambda r, g, b: max(r, g, b) < 90) >= 4

    # ---- the sweep ---------------------------------------------------------------------------

    def start(self):
        self.next_step("start with every server on a closed port; Lab")
        self.start_program()
        # The automatic update check is timed from the workspace's making, before the page.
        self.landing_page()
        self.page_seen_at = time.monotonic()
        self.choose_lab()
        self.run_button()
        self.picture("lab")

    def update_check(self):
        self.next_step("Help > Check For Updates within the first %d s, its box open across the automatic check"
                       % AUTOMATIC_CHECK)
        # The box that says the logger is being looked for goes by itself: the check is asked
        # for once it has gone, as a user who waits for it does.
        waiting = [self.alert_text(a).strip() for a in self.alerts()]
        in_time(wait_for, lambda: not self.alerts(), AUTOMATIC_CHECK / 2, "the start's boxes gone")
        print("  boxes at the start: %s; %s" % (waiting, [self.alert_text(a).strip() for a in self.alerts()]))
        before = self.top_windows()
        self.app.menu("Help", "Check For Updates")
        asked = time.monotonic() - self.started_at
        box = None
        try:
            box = wait_for(lambda: next((w for w in self.new_windows(before, 1) if ui.role(w) == "alert"), None),
                           10, "a box after Check For Updates")
        except Timeout:
            self.picture("update-no-box")
            raise CannotGoOn("Check For Updates gave no answer within 10 s (boxes: %s)" % [
                self.alert_text(a) for a in self.alerts()])
        said = self.alert_text(box)
        self.picture("update-box")
        self.check(says([said], r"fail|could not|cannot|unable", r"connect|reach|server"),
                   "Check For Updates with the update server unreachable did not say that it failed for want of a "
                   "connection: '%s'" % said)
        if asked >= AUTOMATIC_CHECK:
            print("  NOTE: Check For Updates came %.0f s after the start, after the automatic check" % asked)
        # The automatic check runs 20 s after the program's start; the box stays open past it.
        until = self.page_seen_at + AUTOMATIC_CHECK + 5
        while time.monotonic() < until and self.alive():
            time.sleep(min(1, max(0, until - time.monotonic())))
        if not self.check(self.alive(), "the program ended while the Check For Updates box was open across the "
                          "automatic update check: %s" % (self.death() if not self.alive() else "")):
            raise CannotGoOn("the program ended")
        more = [self.describe(w) for w in self.alerts() if w != box]
        self.answer(box)
        # What an answered box leaves behind shows once control is back in the main loop.
        time.sleep(3)
        if not self.check(self.alive(), "the program ended when the Check For Updates box was answered after the "
                          "automatic update check: %s" % (self.death() if not self.alive() else "")):
            raise CannotGoOn("the program ended")
        for text in more:
            self.check(not re.search(r"up to date|latest version|no update", text, re.I),
                       "the automatic check said %s with no update server to ask" % text)
        for window in self.alerts():
            self.leave(window)

    def first_run(self, seconds=2):
        self.next_step("tick the sensor; Lab Setup %s for %d s; Run" % (RATE, seconds))
        if not self.sensor_ticked():
            self.tick_sensor()
        self.close_lab_setup(self.lab_setup(RATE, seconds))
        runs = len(self.history_runs())
        self.check_run(seconds, runs, "the first run")
        self.picture("first-run")

    def check_run(self, seconds, runs, what):
        """Runs for `seconds`; checks that it starts, ends by itself and is kept."""
        samples = samples_for(seconds)
        self.configure_logger(samples)
        button = self.press_run()
        # On a loaded machine a run of seconds can start and end between two looks at the button:
        # its place in the history shows that it started too.
        started = in_time(wait_for, lambda: ui.name(button) == "Stop" or len(self.history_runs()) > runs, SHORT,
                          "the run started")
        said = [self.describe(a) for a in self.alerts()]
        if not self.check(started, "%s could not be started (boxes: %s)" % (what, said)):
            for alert in self.alerts():
                self.leave(alert)
            return False
        ended = in_time(self.wait_run_state, "Run", seconds + LONG)
        self.check(ended, "%s did not end by itself" % what)
        if not ended:
            self.press_run()
            self.wait_run_state("Run", LONG)
        self.check(in_time(wait_for, lambda: len(self.history_runs()) == runs + 1, SHORT, "the run in the history"),
                   "%s is not in the history (%d runs, %d before)" % (what, len(self.history_runs()), runs))
        return ui.name(button) == "Run"

    def lab_commands(self):
        self.next_step("Lab: every menu entry and tool-bar button")
        self.sweep_menus("Lab", self.state())
        self.sweep_tool_bars(self.state())
        self.sweep_top_bar(self.state())
        self.picture("lab-commands")

    # ---- files ----------------------------------------------------------------------------------

    def save_as(self, entry, title, name):
        """A File menu save entry with a name typed without an extension; the files it wrote."""
        folder = os.path.join(self.home, "sweep")
        os.makedirs(folder, exist_ok=True)
        before = set(os.listdir(folder))
        self.app.menu("File", entry)
        self.fill_file_dialog(title, os.path.join(folder, name), "Save")
        in_time(wait_for, lambda: set(os.listdir(folder)) - before, SHORT, "a file written")
        said = [self.alert_text(a) for a in self.alerts()]
        for alert in self.alerts():
            self.leave(alert)
        return sorted(set(os.listdir(folder)) - before), said

    def open_file(self, path):
        """File > Open > Open file with `path`; (files the dialog listed, texts of boxes shown)."""
        self.app.menu("File", "Open", "Open file")
        dialog = self.app.window("Load File", "dialog")
        field = self.app.wait("the file name field", "text", "File name:", within=dialog)
        # The folder first: the dialog lists what it offers there, and empties the field.
        self.app.type_text(field, os.path.dirname(path))
        self.app.click(self.app.find("push button", "Open", within=dialog))
        in_time(wait_for, lambda: not ui.text(field), 5, "the folder opened")
        cells = {}

        def read_list():
            views = [v for role in ui.ITEM_VIEWS for v in self.app.find_all(role, within=dialog)]
            for cell in [c for v in views for c in ui.children(v) if ui.role(c) != "table column header"]:
                cells.setdefault(ui.name(cell), cell)
            return os.path.basename(path) in cells
        in_time(wait_for, read_list, 5, "the folder's files listed")
        listed = sorted(set(cells) - {""})
        before = self.top_windows()
        if os.path.basename(path) in cells:
            # As a hand opens a listed file: a double click on it.
            self.app.click(cells[os.path.basename(path)], double=True)
        else:
            self.app.type_text(field, path)
            self.app.click(self.app.find("push button", "Open", within=dialog))
        if not in_time(wait_for, lambda: self.gone(dialog), 10, "the Load File dialog closed"):
            self.picture("open-refused")
            self.leave(dialog)
            raise CannotGoOn("the Load File dialog did not take %s" % os.path.basename(path))
        boxes = self.new_windows(before, 5)
        said = []
        for box in boxes:
            said.append(self.alert_text(box))
            if not self.gone(box):
                self.leave(box)
        return listed, said

    def title(self):
        return ui.name(self.main_window())

    def files(self):
        self.next_step("Save As, Save and Export to Mobile with names without an extension; Open each")
        runs = len(self.history_runs())
        folder = os.path.join(self.home, "sweep")
        # Save asks for a name the first time.
        written, said = self.save_as("Save", "Save File", "first-hour")
        self.check(written == ["first-hour.swk"], "Save with the name 'first-hour' wrote %s, not first-hour.swk "
                   "(boxes: %s)" % (written, said))
        self.check(not says(said, r"fail|could not|error"), "Save said %s" % said)
        copy, said = self.save_as("Save As", "Save File", "first-hour-copy")
        self.check(copy == ["first-hour-copy.swk"], "Save As with the name 'first-hour-copy' wrote %s, not "
                   "first-hour-copy.swk (boxes: %s)" % (copy, said))
        written += copy
        exported, said = self.save_as("Export to Mobile", "Save Export File", "first-hour-mobile")
        self.check(exported == ["first-hour-mobile.qvd"], "Export to Mobile with the name 'first-hour-mobile' wrote "
                   "%s, not first-hour-mobile.qvd (boxes: %s)" % (exported, said))
        self.picture("saved")
        self.saved = os.path.join(folder, written[0]) if written else None
        for name in written + exported:
            path = os.path.join(folder, name)
            try:
                listed, said = self.open_file(path)
            except CannotGoOn as e:
                self.check(False, str(e))
                continue
            self.check(name in listed, "the Load File dialog does not list %s (it lists %s)" % (name, listed))
            self.check(not said, "opening %s said %s" % (name, said))
            shown = len(self.history_runs())
            self.check(shown == runs, "after opening %s the history lists %d runs, not %d" % (name, shown, runs))
        self.picture("reopened")

    def bad_files(self):
        self.next_step("Open an empty file and a file that is no workspace")
        if not self.history_runs():
            # A workspace to keep: a run, when the files before left none.
            if not self.sensor_ticked():
                self.tick_sensor()
            self.close_lab_setup(self.lab_setup(RATE, 2))
            self.check_run(2, 0, "a run before opening the files")
        if self.entry_enabled("File", "Save"):
            # Saved, so that opening asks no question: what a failed open leaves is its own doing.
            self.save_as("Save", "Save File", "kept")
        runs = len(self.history_runs())
        folder = os.path.join(self.home, "sweep")
        os.makedirs(folder, exist_ok=True)
        for name, content, words, meaning in (
                ("empty.swk", b"", (r"empty",), "the file is empty"),
                ("notes.swk", b"Pressure readings of Tuesday\n1,2,3\n",
                 (r"not|no|isn't", r"Quvarin|workspace|valid|recogni[sz]"), "the file is not a Quvarin workspace")):
            path = os.path.join(folder, name)
            with open(path, "wb") as f:
                f.write(content)
            before_title, before_runs = self.title(), len(self.history_runs())
            listed, said = self.open_file(path)
            self.still_alive("opening %s" % name)
            self.check(says(said, *words), "opening %s gave no message that %s (boxes: %s)" % (name, meaning, said))
            self.check(not says(said, r"only the data read|could not be read completely") or not before_runs
                       or len(self.history_runs()) == before_runs,
                       "opening %s says the data read before the error is shown, but the history lists %d runs, "
                       "not the %d of the workspace before" % (name, len(self.history_runs()), before_runs))
            self.check(len(self.history_runs()) == before_runs and self.title() == before_title,
                       "after opening %s the previous workspace is gone: %d runs and the title '%s', before %d runs "
                       "and '%s'" % (name, len(self.history_runs()), self.title(), before_runs, before_title))
            self.picture("opened-" + name.split(".")[0])
        if self.saved and len(self.history_runs()) != runs:
            # Go on with the saved workspace, as the user would.
            self.open_file(self.saved)

    # ---- a logger that goes away ------------------------------------------------------------------

    def plug_again(self):
        if not self.plugged:
            self.sim.plug(LOGGER)
            self.plugged = True
        # A ticked sensor enables the run button once the logger is back; else its row shows.
        button = self.run_button()
        wait_for(lambda: ui.enabled(button) or not self.sensor_ticked(), LONG, "the logger found again")

    def start_run(self, seconds):
        """A run of `seconds` started; (the run button, the runs in the history before it)."""
        runs = len(self.history_runs())
        self.close_lab_setup(self.lab_setup(RATE, seconds))
        self.configure_logger(samples_for(seconds))
        button = self.press_run()
        self.wait_run_state("Stop", LONG)
        return button, runs

    def silent_logger(self):
        self.next_step("the logger falls silent mid-run")
        button, runs = self.start_run(6)
        time.sleep(1.5)
        self.sim.call({"cmd": "dravion_fault", "name": LOGGER, "silent": True})
        silent_at = time.monotonic()
        ended_at = []

        def ended():
            if ui.name(button) == "Run" and not ended_at:
                ended_at.append(time.monotonic())
            return bool(ended_at)
        said = self.watch_messages(LOST_LOGGER_WATCH, until=ended)
        took = (ended_at[0] if ended_at else time.monotonic()) - silent_at
        self.picture("silent")
        said += [t for t in [self.alert_text(a) for a in self.alerts()] if t not in said]
        ended = ui.name(button) == "Run"
        told = says(said, r"run", r"\bend")
        self.check(ended or not told, "a box says '%s' while the run button still reads '%s'"
                   % (" ".join(told), ui.name(button)))
        self.check(ended, "the run went on %d s after the logger fell silent" % LOST_LOGGER_WATCH)
        if ended:
            print("  the run ended %.1f s after the logger fell silent" % took, flush=True)
            self.check(took <= LOST_LOGGER_END, "the run ended only %.0f s after the logger fell silent, not "
                       "within %d s" % (took, LOST_LOGGER_END))
            self.check(says(said, r"logger|data", r"stop|silent|lost|no (more )?data|not answer|respond"),
                       "the run ended without a message that the logger stopped sending (texts shown: %s)" % said)
        for alert in self.alerts():
            self.leave(alert)
        self.sim.call({"cmd": "dravion_fault", "name": LOGGER, "silent": False})
        if not ended:
            self.press_run()
            in_time(self.wait_run_state, "Run", LONG)
        self.check(len(self.history_runs()) == runs + 1, "the run the silent logger ended is not kept (%d runs, %d "
                   "before)" % (len(self.history_runs()), runs))
        self.check(self.entry_enabled("File", "Save"), "Save is not enabled after the run the silent logger ended")
        self.windows_left_the_run("the run the silent logger ended")
        # The logger is given up: a new plug brings it back.
        self.sim.call({"cmd": "unplug", "name": LOGGER})
        self.plugged = False
        time.sleep(2)
        self.plug_again()

    def windows_left_the_run(self, what):
        """The graph's tools that a run holds off and the summary's tick box take a click once
        the run is over; each is left as it was."""
        graph = self.front_work_window("Graph")
        for tool in ("Pan", "Cursor"):
            button = self.app.wait("the graph's %s button" % tool, "check box", tool, within=graph)
            if not self.check(ui.enabled(button), "after %s the graph's %s stays disabled, as during a run"
                              % (what, tool)):
                continue
            was = ui.checked(button)
            self.app.click(button)
            turned = in_time(wait_for, lambda: ui.checked(button) != was, SHORT, "the graph's %s toggled" % tool)
            self.check(turned, "after %s a click on the graph's %s does not turn it %s"
                       % (what, tool, "off" if was else "on"))
            if turned:
                self.app.click(button)
                in_time(wait_for, lambda: ui.checked(button) == was, SHORT, "the graph's %s back" % tool)
        self.picture("tools-after-run")
        self.front_work_window("Current Setup Summary")
        ticked = self.sensor_ticked()
        self.app.click(self.sensor_row(), 58, 20)
        changed = in_time(wait_for, lambda: self.sensor_ticked() != ticked, SHORT, "the sensor's tick box")
        self.check(changed, "after %s a click on the sensor's tick box in the summary does not %s it"
                   % (what, "untick" if ticked else "tick"))
        if changed:
            self.app.click(self.sensor_row(), 58, 20)
            in_time(wait_for, lambda: self.sensor_ticked() == ticked, SHORT, "the sensor's tick back")

    def front_work_window(self, title):
        """A work window titled `title`, brought to the front as a click on its title bar does:
        the workspace may hold several (the tool-bar sweep opens new ones), each partly covered.
        The workspace lists its windows bottom to top."""
        window = self.work_window(title)
        mine = [w for w in ui.children(window.parent) if ui.name(w) == title and ui.showing(w)]
        window = mine[-1] if mine else window
        self.app.press(window)
        in_time(wait_for, lambda: ui.children(window.parent)[-1] == window, SHORT, "the %s window in front" % title)
        return window

    def entry_enabled(self, *path):
        """Whether a menu entry is enabled; the menu is opened to read it and closed again."""
        bar = self.app.wait("the menu bar", "menu bar")
        item = self.app.wait("the menu '%s'" % path[0], "menu item", path[0], within=bar)
        self.app.click(item)
        popup = wait_for(lambda: next((c for c in ui.children(item) if ui.showing(c)), None), SHORT,
                         "the menu '%s' open" % path[0])
        entry = next((c for c in ui.children(popup) if ui.name(c).replace("&", "") == path[-1]), None)
        enabled = entry is not None and ui.enabled(entry)
        self.app.keys("Escape")
        return enabled

    def unplug_with_box(self):
        self.next_step("unplug the logger mid-run while a box is open")
        button, runs = self.start_run(8)
        before = self.top_windows()
        self.app.menu("Help", "About")
        box = next(iter(self.new_windows(before, 10)), None)
        if not self.check(box is not None, "Help > About opened no box during the run"):
            return
        self.sim.call({"cmd": "unplug", "name": LOGGER})
        self.plugged = False
        said = self.watch_messages(10, until=lambda: ui.name(button) == "Run")
        self.picture("unplugged-box-open")
        self.still_alive("unplugging the logger with a box open")
        self.leave(box)
        said += [t for t in self.watch_messages(10, until=lambda: ui.name(button) == "Run") if t not in said]
        said += [t for t in [self.alert_text(a) for a in self.alerts()] if t not in said]
        self.picture("unplugged")
        self.still_alive("closing the box after the unplug")
        ended = ui.name(button) == "Run"
        self.check(ended, "unplugging with a box open did not end the run")
        self.check(says(said, r"disconnect|unplug|plugged"), "unplugging the logger mid-run with a box open gave no "
                   "message that the logger was disconnected (texts shown: %s)" % said)
        for alert in self.alerts():
            self.leave(alert)
        if not ended:
            self.press_run()
            in_time(self.wait_run_state, "Run", LONG)
        self.check(len(self.history_runs()) == runs + 1, "the unplugged run is not kept (%d runs, %d before)"
                   % (len(self.history_runs()), runs))
        self.plug_again()

    # ---- modes ------------------------------------------------------------------------------------

    def lab_agrees(self, when):
        """The summary, Lab Setup and the run button tell the same setup."""
        rate, duration = self.summary_setup()
        seconds, boxes, labels, chosen = self.lab_setup_shows()
        shown = re.match(r"(\d+) seconds?$", duration)
        self.check(shown is not None and int(shown.group(1)) == seconds,
                   "%s the summary says '%s' but Lab Setup shows %s in its hour, minute and second boxes"
                   % (when, duration, boxes))
        self.check(rate in chosen, "%s the summary says '%s' but Lab Setup has %s" % (when, rate, chosen))
        ticked = self.sensor_ticked()
        button = self.run_button()
        enabled = in_time(wait_for, lambda: ui.enabled(button) == ticked, 10, "the run button following the sensor")
        self.check(enabled, "%s the sensor is %sticked but the run button is %s" % (
            when, "" if ticked else "not ", "enabled" if ui.enabled(button) else "disabled"))
        return ticked

    def enter_mode(self, tile):
        page = self.to_landing_page()
        self.picture("landing-for-" + tile.split()[0].lower())
        before = self.top_windows()
        self.choose_tile(tile)
        in_time(wait_for, lambda: not ui.showing(page), SHORT, "the landing page hidden")
        said = []
        for window in self.new_windows(before, 5):
            if ui.role(window) == "alert":
                said.append(self.alert_text(window))
                print("  entering %s: %s -> %s" % (tile, self.describe(window), self.leave(window)), flush=True)
        for wrong in self.contradictions(said, self.state()):
            self.check(False, "entering %s said %s" % (tile, wrong))
        self.still_alive("choosing %s" % tile)

    def back_to_lab(self, mode):
        if not self.menu_bar_reachable():
            covering = self.covering()
            ways = [ui.name(b) for w in self.top_windows() if w != self.main_window()
                    for b in self.app.find_all("push button", within=w)
                    if re.search(r"back|home|lab|close|exit", ui.name(b), re.I)]
            self.check(ways, "in %s a window covers the menu bar with no way back (windows top first: %s)"
                       % (mode, covering))
            # Escape, which a user would hardly know, to go on.
            self.app.keys("Escape")
            wait_for(self._menu_opens, SHORT, "the menu bar after Escape")
        page = self.to_landing_page()
        self.choose_tile("Lab")
        wait_for(lambda: not ui.showing(page), LONG, "the landing page hidden after the Lab tile")
        self.work_window("Current Setup Summary")
        self.still_alive("coming back to the Lab from %s" % mode)

    def modes(self):
        self.next_step("mode round trips with the sensor ticked")
        if not self.sensor_ticked():
            self.tick_sensor()
        self.close_lab_setup(self.lab_setup(RATE, 2))
        self.lab_agrees("before the round trips")
        for mode in ("Weather Station", "Research", "Workbooks"):
            self.next_step("Lab > %s: its menus > Lab" % mode)
            self.enter_mode(mode)
            self.picture(mode.split()[0].lower())
            print("  %s shows: %s" % (mode, [(ui.role(w), ui.name(w)) for w in self.top_windows()]), flush=True)
            if self.menu_bar_reachable():
                self.sweep_menus(mode, self.state())
            self.back_to_lab(mode)
            self.picture("lab-after-" + mode.split()[0].lower())
            self.lab_agrees("back in the Lab from %s," % mode)

        self.next_step("a run after the round trips")
        if not self.sensor_ticked():
            self.tick_sensor()
        self.close_lab_setup(self.lab_setup(RATE, 2))
        self.check_run(2, len(self.history_runs()), "a run after the mode round trips")
        self.picture("last-run")

    def go(self):
        for part in (self.start, self.update_check, self.first_run, self.lab_commands, self.files, self.bad_files,
                     self.silent_logger, self.unplug_with_box, self.modes):
            started = time.monotonic()
            try:
                part()
            except (CannotGoOn, Timeout) as e:
                # The step is reported; the next one starts from a quiet Lab, in a new program
                # when this one died.
                if self.alive():
                    self.check(False, "could not go on: %s" % e)
                    self.recover()
                else:
                    if not any("ended" in f for f in self.failures[-1:]):
                        self.check(False, self.death())
                    self.restart()
            print("  (%.0f s)" % (time.monotonic() - started), flush=True)

    def restart(self):
        self.process.stop()
        if not self.plugged:
            self.sim.plug(LOGGER)
            self.plugged = True
        self.start_program()
        self.choose_lab()
        self.run_button()

    def recover(self):
        """Back to the Lab after a step that stopped half-way: boxes answered, the logger in."""
        for _ in range(3):
            for window in self.top_windows():
                if ui.role(window) in ("alert", "dialog") and ui.name(window) != "Quvarin" and ui.showing(window):
                    try:
                        self.leave(window)
                    except (CannotGoOn, Timeout):
                        pass
        self.close_menus()
        page = self.landing_page(timeout=1) if in_time(self.landing_page, 1) else None
        if page is not None and ui.showing(page):
            self.choose_lab()
        self.plug_again()


if __name__ == "__main__":
    sys.exit(run_main(Sweep, __doc__.splitlines()[0]))
