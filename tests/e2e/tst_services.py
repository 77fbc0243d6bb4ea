#!/usr/bin/python3
"""A teacher's round of the program's services, end to end, against stand-ins on 127.0.0.1.

The desktop of the lesson (Xvfb, openbox, the buses, a temporary HOME, the simulated Dravion
logger) with the servers the program talks to as the test's stand-ins: the workbooks service
(fake_workbooks_server.py, over TLS with its CA in the settings), the update server
(update_server.py), the Terranode platform (terranode_platform.py) and mail relays
(smtp_relay.py). Every address is a setting the test writes before the start. The relays'
certificates are trusted by the system, as the program expects: the program runs in a mount
namespace of its own where /etc/ssl/certs holds the relays' test CA. A stand-in xdg-open first on
the program's PATH plays the desktop's file manager.

The test works the program from outside only and compares what the screen says with what the
stand-ins saw (their logs, the calls, the mail, the files on disk):

  log in to the workbooks service; download a workbook with previews and one without, open each;
  Remove one: it leaves the Downloaded Workbooks and the Store offers Download again; the other
  one's files deleted behind the program's back: its tile says so and downloads it again; a
  reject the service refuses with its own error code (a box with its words; the Review window and
  its comment stay), then takes; a workbook of the teacher's own created, published, edited and published again as an update of
  the same workbook, then opened from My Created Workbooks with its preview and published; Escape on
  a new workbook typed but not saved asks, and Yes with no icon keeps the editor with its text; a run
  uploaded to Terranode, accepted, then refused at StartExperiment, then accepted again; runs of
  the pressure sensor and a colour of the colorimeter that was never calibrated, uploaded live
  with the colour's series first and second: every row reaches the platform, the pressure as
  the logger sent it, the colour as nan; then an upload with the platform gone; the run shared by e-mail through a relay that takes it and one whose
  certificate is not trusted; Check For Updates with a page that is no feed, a wrong digest and
  the right digest (the file manager failing, then working); a research PDF, read back with
  pdftotext.

Where the machine allows no mount namespace (a container without unprivileged namespaces), the
relays' CA cannot be the system's: the mail through the accepting relay is left out, and a NOTE
says so in the step and again at the end.

Review pictures go to <review>/services-NN-*.png. Checks that fail do not end the round where it
can go on; the test fails at the end with every failed check listed.

Run:  /usr/bin/python3 tst_services.py --program build/test/quvarin --review build/test/review
"""

import glob
import hashlib
import io
import json
import math
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from desktop_session import Image, Timeout, wait_for  # noqa: E402
from program_session import (LOGGER, LONG, QUIET, RATE, SETTINGS_FILE, SETTINGS_FOLDER, SHORT, CannotGoOn,  # noqa: E402
                             ProgramSession, answer_boxes_until, boxes_within, in_time, kilopascal, run_main,
                             samples_for, says, watch_texts)
from service_standins import (FileManager, MailRelays, TerranodePlatform, TrustStore,  # noqa: E402
                              UpdateServer, WorkbooksServer)
import atspi_driver as ui  # noqa: E402

TEACHER = "dana"
TEACHER_ID = 501
PLATFORM_PASSWORD = "rpc-secret"
RECIPIENT = "partner.class@school.test"
GROUP = "Otters"
RUN_SECONDS = 2
DATA_FOLDER = os.path.join(".local", "share", "Ostrevan Learning", "Quvarin")
CONFIG_FOLDER = SETTINGS_FOLDER
VERSION = "99.0.0"
# How long a reaction may take once the stand-in answered (a box, a toast, a tile that changes).
ANSWER = 15

# The workbooks browser's tiles are painted, not widgets: they have no place on the accessibility
# bus. They are found where the browser lays them out (fixed pitches, in pixels, from the view's
# top left corner) and told apart by what they show.
TILE_PITCH = 170
STORE_FIRST_ROW = 35      # under the first topic's header
DOWNLOADS_FIRST_ROW = 10
TILE_SIZE = (160, 120)
PROGRESS_BLUE = (0, 153, 230)
TILE_FRAME = (220, 220, 220)
# The icon of the workbook with previews: a colour nothing else in the browser has.
ICON_RED = (200, 60, 40)
# The setup summary's sensor rows show their sensor's icon at their left, the measurement rows
# under them none: the pressure gauge is teal, the colorimeter's flask green.
PRESSURE_ICON = (20, 165, 165)
COLORIMETER_ICON = (123, 193, 67)
PRESSURE = {"port": 1, "id": 1, "gain": 0x80, "offset": 0, "width": 2}
# The preview of the workbook the teacher writes: a colour nothing else in the editor has.
PREVIEW_BLUE = (30, 90, 200)
# My Created Workbooks: rows of own tiles below the downloaded ones, under a separator.
OWN_ROW_PITCH = 136
OWN_TILE = (160, 126)
PUBLISHED_ID = "5001"
# The colour colorimeter: red, green, blue and amber on one port.
COLORIMETER = {"port": 1, "id": 0x1900, "subs": [3000, 3686, 2500, 2000]}


def png(width, height, colour):
    """A PNG picture of one colour."""
    path = os.path.join(os.environ.get("TMPDIR", "/tmp"), "quvarin-services-%d.png" % os.getpid())
    Image(width, height, bytes(colour) * (width * height)).save_png(path)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


def pdf(lines):
    """A one-page PDF document that shows `lines` in Helvetica."""
    stream = "BT /F1 18 Tf 72 720 Td 22 TL " + " ".join("(%s) '" % line for line in lines) + " ET"
    objects = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               "/Resources << /Font << /F1 5 0 R >> >> >>",
               "<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream),
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += ("%d 0 obj\n%s\nendobj\n" % (number, body)).encode()
    table = len(out)
    out += ("xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)).encode()
    out += b"".join(("%010d 00000 n \n" % offset).encode() for offset in offsets)
    out += ("trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, table)).encode()
    return out


def workbook_package(title):
    """A workbook's data file as the service serves it: a zip with its setup file (the graph
    view, the logger's pressure sensor, 3 s) and its document."""
    setup = [{"view_types": 1, "sampling_rate": 7, "duration": 3, "xaxis_sensor_index": -1, "sampling_type": 0,
              "sensors": [{"display_name": "Pressure", "sensor_id": 1, "measurement_id": 0, "num_sensors": 1}]}]
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w", zipfile.ZIP_DEFLATED) as package:
        package.writestr("workbook.json", json.dumps(setup))
        package.writestr(title.replace(" ", "_") + ".pdf",
                         pdf([title, "Measure the air pressure for three seconds."]))
    return data.getvalue()


def _runs(pixel, colour, first, past):
    found, start = [], None
    for at in range(first, past):
        on = pixel(at) == colour
        if on and start is None:
            start = at
        elif not on and start is not None:
            found.append((start, at))
            start = None
    if start is not None:
        found.append((start, past))
    return found


def runs(row, colour, x0, x1, image):
    """The runs of pixels of `colour` along a row, as (first, past the last)."""
    return _runs(lambda x: image.pixel(x, row), colour, x0, x1)


def column_runs(column, colour, y0, y1, image):
    return _runs(lambda y: image.pixel(column, y), colour, y0, y1)


class Workbook:
    def __init__(self, key, title, previews):
        self.id = key
        self.title = title
        self.previews = previews
        self.slot = None  # its place in the Downloaded Workbooks


def seen(find, what):
    """What `find` makes out on the screen once it makes out something; None after SHORT."""
    try:
        return wait_for(find, SHORT, what)
    except Timeout:
        return None


class Services(ProgramSession):
    def __init__(self, program, review, log_dir):
        super().__init__(program, review, log_dir, "services")
        # The pictures of an earlier round would pass for this one's.
        for old in glob.glob(os.path.join(review, "services-*.png")):
            os.remove(old)
        # What this machine did not let the round try.
        self.notes = []
        self.server = WorkbooksServer()
        self.updates = UpdateServer()
        self.platform = TerranodePlatform()
        self.relays = MailRelays()
        self.trust = TrustStore(self.relays.ca_file)
        self.opener = FileManager()
        self.wrapper = self.trust.wrapper() or []
        self.program_env = {"PATH": self.opener.path(self.desktop.env.get("PATH", "/usr/bin:/bin"))}
        general = ("[General]\nAutoCheckForUpdates=false\nUpdateServerRoot=%(u)s\nAccountSiteRoot=%(u)s/account/\n"
                   "PromoImageRoot=%(u)s\nDownloadsPage=%(u)s/downloads\nBOT_URL=%(u)s/bot\nWorkbooksLanguage=en\n"
                   % {"u": self.updates.root})
        self.write_settings(general + self.server.settings() + self.platform.settings() + self.relays.settings("accept"))
        self.with_previews = Workbook("7101", "Pressure with previews", True)
        self.without_previews = Workbook("7102", "Pressure without previews", False)
        self.store = [self.with_previews, self.without_previews]
        self.saved_workspace = os.path.join(self.home, "services.swk")

    def close(self):
        try:
            super().close()
        finally:
            for helper in (self.server, self.updates, self.platform, self.relays, self.trust, self.opener):
                helper.close()

    # ---- the program's places ----------------------------------------------------------------

    def settings_path(self):
        return os.path.join(self.home, SETTINGS_FOLDER, SETTINGS_FILE)

    def set_relay(self, relay):
        """Points the settings' mail relay at another stand-in; the program reads it per mail."""
        with open(self.settings_path()) as f:
            text = f.read()
        head, group, rest = text.partition("[MailRelay]\n")
        body, next_group, tail = rest.partition("\n[")
        body = re.sub(r"(?m)^Port=\d+$", "Port=%d" % self.relays.ports[relay], body)
        with open(self.settings_path(), "w") as f:
            f.write(head + group + body + next_group + tail)

    def download_folder(self, workbook):
        """The workbook's folder among the downloads, wherever the service keeps them."""
        found = glob.glob(os.path.join(self.home, CONFIG_FOLDER, "WB*", "*", "download", workbook.id))
        return found[0] if found else None

    def data_folder(self):
        return os.path.join(self.home, DATA_FOLDER)

    def box_words(self, alert):
        """A box's text with its details, shown first when it has them."""
        said = self.alert_text(alert)
        details = self.app.find("push button", match=lambda o: ui.name(o).startswith("Show Details"), within=alert)
        if details is not None:
            self.app.click(details)
            in_time(wait_for, lambda: self.app.find("text", within=alert), 5, "the details")
        for field in self.app.find_all("text", within=alert):
            said += " " + ui.text(field)
        return said

    def texts_since(self, before, seconds, until=None):
        """The texts (boxes, toasts) shown since `before` was taken: watched until until(seen)
        holds (by default: a text came) or `seconds` passed, and QUIET seconds on, so that a box
        that comes late is among them."""
        seen = watch_texts(self.texts, before, seconds, until)
        return seen + [t for t in (self.alert_text(a) for a in self.alerts()) if t not in seen]

    def wait_box(self, timeout, what):
        return wait_for(lambda: next(iter(self.alerts()), None), timeout, what)

    def clear_boxes(self, buttons=("OK", "Close", "No", "Cancel")):
        """Answers every box with the first of `buttons` it has; a note without buttons is
        closed through the window manager."""
        for alert in self.alerts():
            try:
                self.answer(alert, buttons)
            except CannotGoOn:
                mine = [w for w, t in self.desktop.stacking(self.process.pid) if t == ui.name(alert)]
                if mine:
                    self.desktop.xdotool("windowactivate", "--sync", mine[-1])
                    self.app.keys("alt+F4")
                in_time(wait_for, lambda: not ui.showing(alert), SHORT, "the note closed")

    def type_keys(self, text):
        self.desktop.xdotool("type", "--delay", "40", text)

    def to_landing_page(self):
        """File > Exit, answering No to saving, whenever its box comes: the landing page."""
        self.app.menu("File", "Exit")
        answer_boxes_until(self.alerts, lambda boxes: self.clear_boxes(("No", "OK", "Close")),
                           lambda: self.app.find("dialog", "Quvarin") is not None, LONG,
                           "the landing page after File > Exit")
        return self.landing_page()

    # ---- the workbooks browser -------------------------------------------------------------------

    def browser(self, timeout=LONG):
        return self.app.window("Workbooks", "dialog", timeout=timeout)

    def open_browser(self):
        page = self.landing_page()
        self.choose_tile("Workbooks")
        in_time(wait_for, lambda: not ui.showing(page), SHORT, "the landing page hidden")
        return self.browser()

    def tab(self, name):
        browser = self.browser()
        tab = self.app.wait("the tab '%s'" % name, "page tab", name, within=browser)
        self.app.click(tab)
        in_time(wait_for, lambda: self.current_tab(tab), SHORT, "the tab '%s' shown" % name)
        return browser

    @staticmethod
    def current_tab(tab):
        # Qt 5 tells the current tab of a tab bar as focused (later versions also as selected).
        return any(tab.getState().contains(state) for state in (ui._atspi().STATE_SELECTED, ui._atspi().STATE_FOCUSED))

    def tile_view(self, browser):
        """The extents of the tile view of the tab shown: the last wide pane right of the
        store's filters (the view itself, inside its scroll area)."""
        panes = [f for f in self.app.find_all("filler", within=browser)
                 if ui.extents(f)[2] > 600 and ui.extents(f)[1] > ui.extents(browser)[1] + 80]
        if not panes:
            raise CannotGoOn("the workbooks browser shows no tile view")
        return ui.extents(panes[-1])

    def tile_rect(self, view, slot, first_row):
        x, y, _, _ = view
        return x + 10 + TILE_PITCH * slot, y + first_row, TILE_SIZE[0], TILE_SIZE[1]

    def pixels_in(self, rect, colour, image=None):
        image = image or self.desktop.screenshot()
        x, y, w, h = rect
        return image.crop(x, y, w, h).count(lambda r, g, b: (r, g, b) == colour)

    def downloads_shown(self):
        """The tiles the Downloaded Workbooks tab draws, as slots: a tile is its grey frame."""
        view = self.tile_view(self.browser())
        image = self.desktop.screenshot()
        return [slot for slot in range(6)
                if self.pixels_in(self.tile_rect(view, slot, DOWNLOADS_FIRST_ROW), TILE_FRAME, image) > 100]

    def download_finished(self, workbook):
        """Whether the workbook's tile is in the Downloaded Workbooks with no progress bar."""
        image = self.desktop.screenshot()
        rect = self.tile_rect(self.tile_view(self.browser()), workbook.slot, DOWNLOADS_FIRST_ROW)
        return self.pixels_in(rect, TILE_FRAME, image) > 100 and self.pixels_in(rect, PROGRESS_BLUE, image) < 20

    def store_dialog(self, workbook):
        """Double-clicks the store tiles until one shows the workbook; its dialog."""
        browser = self.tab("Store")
        view = self.tile_view(browser)
        for slot in range(len(self.store)):
            x, y, w, h = self.tile_rect(view, slot, STORE_FIRST_ROW)
            self.app.click_at(x + w // 2, y + h // 2, double=True)
            dialog = self.app.window("Download", "dialog", timeout=SHORT)
            if self.app.find("label", workbook.title, within=dialog) is not None:
                return dialog
            self.close_dialog(dialog)
        raise CannotGoOn("no store tile opens '%s'" % workbook.title)

    def close_dialog(self, dialog):
        self.app.keys("Escape")
        wait_for(lambda: not ui.showing(dialog), SHORT, "the dialog '%s' closed" % ui.name(dialog))

    def downloaded_dialog(self, workbook, timeout=SHORT):
        """Double-clicks the workbook's tile in the Downloaded Workbooks; its dialog or None."""
        browser = self.tab("Downloaded Workbooks")
        x, y, w, h = self.tile_rect(self.tile_view(browser), workbook.slot, DOWNLOADS_FIRST_ROW)
        self.app.click_at(x + w // 2, y + h // 2, double=True)
        try:
            return self.app.window("Open", "dialog", timeout=timeout)
        except Timeout:
            return None

    # ---- the round -----------------------------------------------------------------------------------

    def login(self):
        self.step(1, "log in to the workbooks service")
        store = {}
        for workbook in self.store:
            item = {"id": workbook.id, "name": workbook.title, "description": "Air pressure, measured by the class.",
                    "author": "Ada Author", "author_id": 900, "language": ["English"], "language_code": "en",
                    "category": "1", "resources": self.server.serve("wb-%s.zip" % workbook.id,
                                                                    workbook_package(workbook.title))}
            if workbook.previews:
                item["icon"] = self.server.serve("icon-%s.png" % workbook.id, png(160, 90, ICON_RED))
                item["thumb1"] = self.server.serve("thumb1-%s.png" % workbook.id, png(320, 180, (40, 160, 60)))
            store[workbook.id] = item
        # The store is asked for on entering the browser and again after the login.
        self.server.script("/api/v1/getStoreWorkbooks.json", {"data": store}, {"data": store})
        self.server.script("/api/v1/logins.json", {"data": {"user": {"name": "Dana Teacher", "user_id": TEACHER_ID,
                                                                      "reviewer": "0"}, "topics": []}})
        self.start_program()
        browser = self.open_browser()
        # The account button's menu holds "Log In" while nobody is logged in.
        account = self.app.wait("the account button", "push button", "Account", within=browser)
        self.app.click(account)
        self.app.press(self.app.wait("the Log In entry", "menu item", "Log In", within=browser))
        dialog = self.app.window("Workbooks Login", "dialog")
        self.app.type_text(self.app.wait("the user name field", "text", within=dialog), TEACHER)
        self.app.click(self.app.find("password text", within=dialog))
        self.type_keys("chalk-and-board")
        self.picture("login")
        self.app.click(self.app.find("push button", "Log In", within=dialog))
        closed = in_time(wait_for, lambda: not ui.showing(dialog), LONG, "the login dialog closed")
        said = [self.alert_text(a) for a in boxes_within(self.alerts, QUIET)] if closed else []
        self.picture("logged-in")
        sent = self.server.requests("/api/v1/logins.json")
        if not self.check(closed and not said, "logging in did not end in the browser (boxes: %s)" % said):
            raise CannotGoOn("not logged in")
        self.check(len(sent) == 1 and sent[0]["json"]["username"] == TEACHER
                   and sent[0]["json"]["password"] == hashlib.md5(b"chalk-and-board").hexdigest()
                   and sent[0]["wsse"] == "",
                   "the service did not receive one login of %s with the password's digest and a valid "
                   "signature: %s" % (TEACHER, [(s["json"], s["wsse"]) for s in sent]))
        tabs = [ui.name(t) for t in self.app.find_all("page tab", within=self.browser())]
        self.check("Store" in tabs and "Downloaded Workbooks" in tabs,
                   "after the login the browser shows the tabs %s" % tabs)

    # ---- the Account button after Log Out, and searches the service fails ---------------------------

    def account_entry(self, entry):
        """Clicks the browser's Account button; the menu's entry `entry`, or None when no menu with
        it came up."""
        browser = self.browser()
        self.app.click(self.app.wait("the account button", "push button", "Account", within=browser))
        if not in_time(wait_for, lambda: self.app.find("menu item", entry, within=browser), SHORT,
                       "the entry '%s'" % entry):
            return None
        return self.app.find("menu item", entry, within=browser)

    def login_reply(self):
        self.server.script("/api/v1/logins.json", {"data": {"user": {"name": "Dana Teacher", "user_id": TEACHER_ID,
                                                                      "reviewer": "0"}, "topics": []}})

    def log_in_again(self, what, reply=None):
        """Account > Log In and the teacher's login (the service answering `reply`, by default the
        plain teacher's); whether the service saw one more login of the teacher and the dialog
        closed without a box."""
        entry = self.account_entry("Log In")
        if not self.check(entry is not None, "%s the Account button opens no menu with Log In" % what):
            self.picture("no-log-in")
            return False
        before = len(self.server.requests("/api/v1/logins.json"))
        if reply is None:
            self.login_reply()
        else:
            self.server.script("/api/v1/logins.json", reply)
        self.app.press(entry)
        dialog = self.app.window("Workbooks Login", "dialog")
        self.app.type_text(self.app.wait("the user name field", "text", within=dialog), TEACHER)
        self.app.click(self.app.find("password text", within=dialog))
        self.type_keys("chalk-and-board")
        self.app.click(self.app.find("push button", "Log In", within=dialog))
        closed = in_time(wait_for, lambda: not ui.showing(dialog), LONG, "the login dialog closed")
        said = [self.alert_text(a) for a in boxes_within(self.alerts, QUIET)] if closed else []
        sent = self.server.requests("/api/v1/logins.json")[before:]
        return self.check(closed and not said and len(sent) == 1 and sent[0]["json"]["username"] == TEACHER,
                          "%s logging in again did not end in the browser (boxes: %s; logins the service saw: %s)"
                          % (what, said, [s["json"] for s in sent]))

    def log_out(self):
        entry = self.account_entry("Log Out")
        if entry is None:
            raise CannotGoOn("the Account button of the logged-in teacher offers no Log Out")
        self.app.press(entry)
        wait_for(lambda: self.app.find("menu item", "Log Out", within=self.browser()) is None, SHORT,
                 "the Account menu closed")

    def log_out_and_in(self):
        self.step(21, "Account > Log Out, then Account > Log In again")
        self.log_out()
        if not self.log_in_again("after Log Out"):
            raise CannotGoOn("not logged in again")
        self.picture("logged-in-again")

    def failed_search(self, logged_in):
        """A search the service answers with HTTP 500: a box says so over the Store, which stays the
        tab shown with the matches it lists; the login stays as it was."""
        who = "logged in" if logged_in else "logged out"
        browser = self.tab("Store")
        before = len(self.server.requests("/api/v1/getWorkgroup.json"))
        self.server.script("/api/v1/getWorkgroup.json", {"status": 500, "body": json.dumps({"data": {}})})
        field = self.app.wait("the search field", "text", within=browser)
        self.app.type_text(field, "without")
        self.app.click(field)
        self.app.keys("Return")
        box = in_time(wait_for, self.alerts, ANSWER, "a box for the failed search")
        said = self.box_words(self.alerts()[0]) if box else ""
        self.picture("search-failed-" + who.replace(" ", "-"))
        sent = self.server.requests("/api/v1/getWorkgroup.json")[before:]
        self.check(len(sent) == 1 and sent[0]["json"]["workgroup_id"] == "without",
                   "%s, the service saw the searches %s, not one for 'without'" % (who, [s["json"] for s in sent]))
        self.check(says([said], r"search", r"error") and not says([said], r"user name"),
                   "%s, the search the service answered with HTTP 500 says '%s'" % (who, said))
        self.clear_boxes()
        shown = ui.showing(self.browser(timeout=SHORT))
        tabs = [t for t in self.app.find_all("page tab", within=self.browser()) if ui.name(t) == "Store"]
        current = tabs and self.current_tab(tabs[0])
        self.check(shown and current,
                   "%s, after the failed search the browser %s" % (who, "shows another tab than the Store"
                                                                     if shown else "is gone"))
        # Still logged in, or still offering Log In: the failure logged nobody in or out.
        entry = self.account_entry("Log Out" if logged_in else "Log In")
        self.check(entry is not None, "%s, after the failed search the Account menu offers no %s"
                   % (who, "Log Out" if logged_in else "Log In"))
        # Escape closes the menu once it is up; with no menu up it would close the browser.
        self.close_menu(self.browser())
        self.app.click(self.app.wait("the Clear Search button", "push button", "Clear Search", within=self.browser()))

    def failed_searches(self):
        self.step(22, "a search the workbooks service answers with an error, logged in and logged out")
        self.failed_search(True)
        self.log_out()
        self.failed_search(False)
        if not self.log_in_again("after the failed search"):
            raise CannotGoOn("not logged in again")

    def download(self):
        self.step(2, "download a workbook with previews and one without; open each")
        for slot, workbook in enumerate(self.store):
            dialog = self.store_dialog(workbook)
            button = self.app.find("push button", within=dialog)
            self.check(ui.name(button) == "Download", "the store offers '%s' for '%s', not Download"
                       % (ui.name(button), workbook.title))
            self.app.click(button)
            workbook.slot = slot
            wait_for(lambda: self.download_folder(workbook) and os.path.exists(
                os.path.join(self.download_folder(workbook), "index.json")), LONG,
                "the files of '%s' on disk" % workbook.title)

            # Its files are on disk already: the bar has nothing left to wait for.
            done = in_time(wait_for, lambda: self.download_finished(workbook), SHORT,
                           "the progress bar of '%s' gone" % workbook.title)
            self.picture("downloaded-" + ("previews" if workbook.previews else "no-previews"))
            folder = self.download_folder(workbook)
            self.check(done, "'%s' is on disk (%s) but its tile's progress bar never finishes"
                       % (workbook.title, ", ".join(sorted(os.listdir(folder)))))
            fetched = [e["path"] for e in self.server.log() if e.get("method") == "GET"
                       and (e["path"].endswith("-%s.zip" % workbook.id) or e["path"].endswith("-%s.png" % workbook.id))]
            expected = ["/files/wb-%s.zip" % workbook.id]
            if workbook.previews:
                expected += ["/files/icon-%s.png" % workbook.id, "/files/thumb1-%s.png" % workbook.id]
            self.check(sorted(set(fetched)) == sorted(expected), "for '%s' the service served %s, not %s"
                       % (workbook.title, sorted(fetched), sorted(expected)))
        for workbook in self.store:
            self.open_downloaded(workbook)

    def open_downloaded(self, workbook):
        dialog = self.downloaded_dialog(workbook)
        if not self.check(dialog is not None, "double-clicking the downloaded '%s' opens nothing and says nothing "
                          "(boxes: %s)" % (workbook.title, [self.alert_text(a) for a in self.alerts()])):
            self.picture("not-opened-" + workbook.id)
            return
        self.check(self.app.find("label", workbook.title, within=dialog) is not None,
                   "the tile of '%s' opened the dialog of %s" % (workbook.title,
                                                                 [ui.name(l) for l in self.app.find_all("label", within=dialog)][:2]))
        self.app.click(self.app.find("push button", "Open", within=dialog))
        opened = in_time(wait_for, lambda: self.work_windows("Workbook"), LONG, "the workbook window")
        said = [self.alert_text(a) for a in self.alerts()]
        ink = [0]

        def inked():
            # The document's text is dark ink on its white page.
            x, y, w, h = ui.extents(self.work_windows("Workbook")[0])
            ink[0] = self.desktop.screenshot().crop(x + 10, y + 40, w - 40, h - 80).count(
                lambda r, g, b: max(r, g, b) < 80)
            return ink[0] > 200
        drawn = opened and in_time(wait_for, inked, SHORT, "the workbook's document drawn")
        self.picture("opened-" + ("previews" if workbook.previews else "no-previews"))
        if self.check(opened, "Open on '%s' shows no workbook window in the Lab (windows: %s; boxes: %s)"
                      % (workbook.title, [ui.name(w) for w in self.work_windows("")], said)):
            self.check(drawn, "the workbook window of '%s' shows no document (%d dark pixels)"
                       % (workbook.title, ink[0]))
        self.clear_boxes()
        self.to_landing_page()
        self.open_browser()

    def remove(self):
        self.step(3, "Remove a downloaded workbook")
        workbook = self.with_previews
        self.tab("Downloaded Workbooks")
        # The tab draws its tiles and their pictures once it is shown.
        in_time(wait_for, lambda: len(self.downloads_shown()) == len(self.store)
                and self.pixels_in(self.tile_view(self.browser()), ICON_RED) > 0, SHORT, "the downloaded tiles drawn")
        shown = self.downloads_shown()
        red = self.pixels_in(self.tile_view(self.browser()), ICON_RED)
        if not self.check(len(shown) == len(self.store) and red > 0, "before Remove the Downloaded Workbooks show "
                          "%d tiles, %s the picture of '%s'" % (len(shown), "with" if red else "without",
                                                                workbook.title)):
            self.picture("before-remove")
        dialog = self.downloaded_dialog(workbook)
        if dialog is None:
            raise CannotGoOn("the downloaded '%s' does not open its dialog" % workbook.title)
        self.app.click(self.app.find("push button", "Remove", within=dialog))
        box = self.wait_box(SHORT, "the question before removing")
        said = self.answer(box, ("Yes",))
        self.check(says([said], r"remove", r"\?"), "Remove asked '%s'" % said)
        in_time(wait_for, lambda: self.server.requests("/api/v1/deleteWorkbook.json"), SHORT, "the removal sent")
        wait_for(lambda: not self.download_folder(workbook), SHORT, "the download folder of '%s' removed" % workbook.title)
        # The service's answer names no workbook: the tile goes whatever the server answers.
        left = in_time(wait_for, lambda: len(self.downloads_shown()) == len(self.store) - 1, SHORT,
                       "one tile fewer")
        shown = self.downloads_shown()
        red = self.pixels_in(self.tile_view(self.browser()), ICON_RED)
        self.picture("removed")
        sent = self.server.requests("/api/v1/deleteWorkbook.json")
        self.check([s["json"] for s in sent] == [{"user_id": str(TEACHER_ID), "workbook_id": workbook.id,
                                                  "store_delete": "false"}],
                   "the service received the removals %s" % [s["json"] for s in sent])
        self.check(left and red == 0, "after Remove the download folder of '%s' is gone but the Downloaded Workbooks "
                   "still show %d tiles, %s its picture" % (workbook.title, len(shown), "with" if red else "without"))
        dialog = self.store_dialog(workbook)
        button = self.app.find("push button", within=dialog)
        offered = ui.name(button)
        self.picture("store-after-remove")
        if self.check(offered == "Download", "after Remove the Store offers '%s' for '%s', not Download"
                      % (offered, workbook.title)) or offered != "Open":
            self.close_dialog(dialog)
            return
        # As the teacher would: the Store says Open.
        self.app.click(button)
        in_time(wait_for, lambda: self.work_windows("Workbook") or self.alerts(), SHORT, "a workbook window or a box")
        said = [self.alert_text(a) for a in self.alerts()]
        self.picture("store-open-removed")
        self.check(said or self.work_windows("Workbook"), "Open in the Store for the removed '%s' leaves the browser "
                   "for a Lab with no workbook window and no message (windows: %s)"
                   % (workbook.title, [ui.name(w) for w in self.work_windows("")]))
        self.clear_boxes()

    def files_gone(self):
        self.step(4, "open a downloaded workbook whose files went")
        workbook = self.without_previews
        folder = self.download_folder(workbook)
        if folder is None:
            raise CannotGoOn("the download folder of '%s' is gone already" % workbook.title)
        # As a colleague who cleans the disk by hand would leave it: the unpacked workbook and the
        # copy of the service's file it came from are gone.
        shutil.rmtree(folder)
        for kept in glob.glob(os.path.join(self.home, CONFIG_FOLDER, "WB*", "*", "workbooks", workbook.id,
                                           "data.file")):
            os.remove(kept)
        browser = self.tab("Downloaded Workbooks")
        in_time(wait_for, lambda: len(self.downloads_shown()) == 1, SHORT, "the one downloaded tile drawn")
        shown = self.downloads_shown()
        if len(shown) != 1:
            raise CannotGoOn("the Downloaded Workbooks show %d tiles, not the one of '%s'" % (len(shown),
                                                                                          workbook.title))
        workbook.slot = shown[0]
        served = len(self.server_fetches(workbook))
        x, y, w, h = self.tile_rect(self.tile_view(browser), workbook.slot, DOWNLOADS_FIRST_ROW)
        self.app.click_at(x + w // 2, y + h // 2, double=True)
        box = in_time(wait_for, lambda: self.alerts(), SHORT, "a box for the missing files")
        said = self.box_words(self.alerts()[0]) if box else ""
        buttons = [ui.name(b) for b in self.app.find_all("push button", within=self.alerts()[0])] if box else []
        windows = [ui.name(w) for w in self.app.windows()]
        self.picture("files-gone")
        if not self.check(says([said], r"missing|gone|not found|no longer"),
                          "the files of '%s' are gone but double-clicking its tile says '%s' (windows: %s)"
                          % (workbook.title, said, windows)):
            self.clear_boxes()
            return
        if not self.check("Yes" in buttons and says([said], r"download"), "the box for the missing files of '%s' "
                          "does not offer the download: '%s' %s" % (workbook.title, said, buttons)):
            self.clear_boxes()
            return
        self.answer(self.alerts()[0], ("Yes",))
        again = in_time(wait_for, lambda: self.download_folder(workbook) and os.path.exists(
            os.path.join(self.download_folder(workbook), "index.json")), LONG, "the files of '%s' on disk again"
            % workbook.title)
        self.check(again and len(self.server_fetches(workbook)) > served,
                   "after Yes the files of '%s' did not come again (the service served %s)"
                   % (workbook.title, self.server_fetches(workbook)))
        if not again:
            return
        shown = in_time(wait_for, lambda: self.download_finished(workbook), SHORT,
                        "the progress bar of '%s' gone" % workbook.title)
        self.picture("downloaded-again")
        self.check(shown, "'%s' came again but its tile is not shown whole" % workbook.title)
        self.open_downloaded(workbook)

    # ---- a review the service refuses, then takes ------------------------------------------------

    REVIEW_ID = "7201"
    REVIEW_COMMENT = "Clear steps; add a photo of the setup."

    def reviewer_reply(self):
        """The login answer that makes the teacher a reviewer with one workbook waiting for review."""
        item = {"id": self.REVIEW_ID, "name": "Pressure for review", "description": "Sent in by a colleague.",
                "author": "Ada Author", "author_id": 900, "language": ["English"], "category": "Physics",
                "activity_type": 1, "for_review": 1,
                "icon": self.server.serve("icon-%s.png" % self.REVIEW_ID, png(160, 90, (40, 60, 200))),
                "resources": self.server.serve("wb-%s.zip" % self.REVIEW_ID, workbook_package("Pressure for review"))}
        return {"data": {"user": {"name": "Dana Teacher", "user_id": TEACHER_ID, "reviewer": "1"},
                         "topics": [{"activities": [item]}]}}

    def review_dialog(self):
        """Double-clicks the first tile of For Review until its Review window comes (the box of a
        data file still on its way answered); the window."""
        def opened():
            for alert in self.alerts():
                self.answer(alert)
            browser = self.tab("For Review")
            x, y, w, h = self.tile_rect(self.tile_view(browser), 0, DOWNLOADS_FIRST_ROW)
            self.app.click_at(x + w // 2, y + h // 2, double=True)
            try:
                return self.app.window("Review", "dialog", timeout=5)
            except Timeout:
                return None
        return wait_for(opened, LONG, "the Review window")

    def reject_with_yes(self, dialog):
        self.app.click(self.app.find("push button", "Reject", within=dialog))
        question = self.wait_box(SHORT, "the question before rejecting")
        said = self.alert_text(question)
        self.check(says([said], r"reject", r"\?"), "Reject asked '%s'" % said)
        self.app.click(self.app.wait("the Yes button", "push button", match=lambda o: ui.name(o).strip() == "Yes",
                                     within=question))
        # A quick answer's box may take the question's place on the bus.
        wait_for(lambda: not ui.showing(question) or self.alert_text(question) != said, SHORT, "the question answered")

    def refused_review(self):
        self.step(25, "a review the service refuses, then takes: the service's words, the comment kept")
        self.log_out()
        if not self.log_in_again("as a reviewer", self.reviewer_reply()):
            raise CannotGoOn("not logged in as a reviewer")
        dialog = self.review_dialog()
        field = self.app.wait("the comment field", "text", within=dialog)
        self.app.click(field)
        self.type_keys(self.REVIEW_COMMENT)
        path = "/api/v1/updateWorkbookStatus.json"
        self.server.script(path, {"error_code": "ERROR_NOT_REVIEWER", "error": "not allowed"})
        self.reject_with_yes(dialog)
        box = in_time(self.wait_box, ANSWER, "the refusal told")
        said = self.box_words(self.alerts()[0]) if box else ""
        buttons = [ui.name(b).strip() for b in self.app.find_all("push button", within=self.alerts()[0])] if box else []
        kept = ui.showing(dialog) and ui.text(field) == self.REVIEW_COMMENT
        self.picture("review-refused")
        self.check(says([said], r"failed", r"not allowed") and buttons == ["OK"],
                   "the refused reject is told as '%s' with the buttons %s" % (said, buttons))
        self.check(kept, "after the refused reject the Review window %s"
                   % ("lost the comment" if ui.showing(dialog) else "is gone"))
        self.clear_boxes(("OK",))
        if not ui.showing(dialog):
            raise CannotGoOn("the Review window went with the refusal")
        self.server.script(path, {"data": self.REVIEW_ID, "error_code": ""})
        self.reject_with_yes(dialog)
        closed = in_time(wait_for, lambda: not ui.showing(dialog), ANSWER, "the Review window closed")
        left = [self.alert_text(a) for a in boxes_within(self.alerts, QUIET)]
        self.picture("review-taken")
        sent = [s["json"] for s in self.server.requests(path)]
        decision = {"workbook_id": self.REVIEW_ID, "status": "rejected", "comment": self.REVIEW_COMMENT}
        self.check(sent == [decision, decision], "the service received the decisions %s" % sent)
        self.check(closed and not left, "after the reject was taken the Review window is %s and the boxes %s remain"
                   % ("closed" if closed else "still open", left))
        self.clear_boxes()
        # The teacher again, as the steps after this one expect.
        self.log_out()
        if not self.log_in_again("after the review"):
            raise CannotGoOn("not logged in again")

    def server_fetches(self, workbook):
        return [e["path"] for e in self.server.log()
                if e.get("method") == "GET" and e["path"].endswith("/wb-%s.zip" % workbook.id)]

    # ---- a workbook of the teacher's own, published and published again -----------------------------

    def authoring_files(self):
        """The icon, the preview and the document the teacher picks for her workbook."""
        folder = os.path.join(self.home, "authoring")
        os.makedirs(folder, exist_ok=True)
        files = {"icon": ("icon.png", png(64, 64, (240, 170, 20))),
                 "preview": ("preview.png", png(320, 180, PREVIEW_BLUE)),
                 "document": ("alpha.pdf", pdf(["Alpha", "Measure the air pressure."]))}
        paths = {}
        for key, (name, data) in files.items():
            paths[key] = os.path.join(folder, name)
            with open(paths[key], "wb") as f:
                f.write(data)
        return paths

    def editor(self):
        return self.app.window("Workbook", "dialog")

    def editor_field(self, description):
        editor = self.editor()
        return self.app.wait("the field '%s'" % description, "text",
                             match=lambda o: (o.description or "") == description, within=editor)

    def type_into(self, field, text, replace=False):
        self.app.click(field)
        self.app.keys("ctrl+a" if replace else "ctrl+End")
        self.type_keys(text)

    def picture_label(self, caption, dx):
        """Clicks the picture under the editor's caption, `dx` pixels right of its left."""
        label = self.app.wait("the caption '%s'" % caption, "label", caption, within=self.editor())
        x, y, _, _ = ui.extents(label)
        self.app.click_at(x + dx, y + 58)

    def saved_folders(self):
        return sorted(os.path.basename(p) for p in glob.glob(os.path.join(
            self.home, CONFIG_FOLDER, "WB*", TEACHER, "saved", "*")) if os.path.isdir(p))

    def uploads(self):
        return self.server.requests("/api/v1/uploadWorkbook.json")

    @staticmethod
    def form_value(request, name, key="body"):
        for part in request.get("parts", {}).get("parts", []):
            if part["name"] == name:
                return part[key]
        return None

    def save_and_upload(self, what, listed=None):
        """Save, then Upload with the service giving the workbook its id; the texts of the boxes
        that came, answered. With `listed`, My Created Workbooks must show that many tiles once
        saved, the browser left as it is."""
        editor = self.editor()
        self.app.click(self.app.find("push button", "Save", within=editor))
        upload = self.app.find("push button", "Upload", within=editor)
        in_time(wait_for, lambda: ui.enabled(upload), SHORT, "Upload enabled after Save")
        if listed is not None:
            shown = in_time(wait_for, lambda: len(self.created_tiles(switch=False)) == listed, SHORT,
                            "%d created tiles" % listed)
            self.picture("saved-" + what.replace(" ", "-"))
            self.check(shown, "once %s is saved My Created Workbooks shows %d tiles, not %d"
                       % (what, len(self.created_tiles(switch=False)), listed))
        before = len(self.uploads())
        self.server.script("/api/v1/uploadWorkbook.json",
                           {"data": {"workbook_id": PUBLISHED_ID}, "error_code": "", "error": ""})
        # The editor logs the teacher in again once the workbook is published.
        self.login_reply()
        self.app.click(upload)
        sent = in_time(wait_for, lambda: len(self.uploads()) > before, LONG, "the upload of %s sent" % what)
        in_time(wait_for, self.alerts, ANSWER, "a box after the upload of %s" % what)
        said = [self.alert_text(a) for a in self.alerts()]
        self.picture("published-" + what.replace(" ", "-"))
        self.clear_boxes()
        self.check(sent and says(said, r"uploaded successfully"),
                   "the upload of %s ended with the boxes %s (%d upload requests)" % (what, said,
                                                                                     len(self.uploads()) - before))
        return said

    def created_tiles(self, switch=True):
        """The slots of My Created Workbooks drawn under the one downloaded workbook's row; the
        tab is chosen first unless not `switch`."""
        view = self.tile_view(self.tab("Downloaded Workbooks") if switch else self.browser())
        image = self.desktop.screenshot()
        first_row = DOWNLOADS_FIRST_ROW + OWN_ROW_PITCH + 30
        return [slot for slot in range(6)
                if self.pixels_in((view[0] + 10 + TILE_PITCH * slot, view[1] + first_row) + OWN_TILE,
                                  TILE_FRAME, image) > 100]

    def publish_edit_publish(self):
        self.step(31, "create a workbook and publish it, edit it and publish it again")
        files = self.authoring_files()
        self.to_landing_page()
        browser = self.open_browser()

        def top():
            # The assistant's button floats over every window as a tool window.
            windows = [t for w, t in self.desktop.stacking(self.process.pid)
                       if self.desktop.window_type(w) != "UTILITY"]
            return windows[-1:] == ["Workbooks"], windows
        self.check(in_time(wait_for, lambda: top()[0], SHORT, "the browser on top"),
                   "shown again from the landing page, the Workbooks browser is not over the program's other "
                   "windows (bottom to top: %s)" % top()[1])
        self.tab("Downloaded Workbooks")
        self.app.click(self.app.wait("the Create button", "push button", "Create New Workbook", within=browser))
        editor = self.editor()
        self.picture_label("Icon", 40)
        self.fill_file_dialog("Open Image File", files["icon"], "Open")
        self.picture_label("Thumbnail images", 64)
        self.fill_file_dialog("Open Image File", files["preview"], "Open")
        self.type_into(self.editor_field("Workbook title"), "Alpha", replace=True)
        self.type_into(self.editor_field("Workbook description"), "Air pressure in the classroom.")
        self.app.click(self.app.wait("the Document tab", "page tab", "Document", within=editor))
        self.app.click(self.app.wait("the document button", "push button",
                                     match=lambda o: (o.description or "") == "Select document", within=editor))
        self.fill_file_dialog("Open PDF File", files["document"], "Open")
        self.app.click(self.app.wait("the Properties tab", "page tab", "Properties", within=editor))
        self.save_and_upload("Alpha", listed=1)
        self.check(self.saved_folders() == [PUBLISHED_ID], "after the first publish the saved workbooks are %s"
                   % self.saved_folders())

        self.type_into(self.editor_field("Workbook title"), " v2")
        self.save_and_upload("Alpha v2")
        sent = self.uploads()[-2:]
        ids = [self.form_value(r, "workbook_id") for r in sent]
        titles = [self.form_value(r, "title") for r in sent]
        self.check(len(sent) == 2 and ids == [None, PUBLISHED_ID] and titles == ["Alpha", "Alpha v2"],
                   "publish, edit, publish: the service saw the workbook ids %s and the titles %s, not one new "
                   "workbook and then an update of %s" % (ids, titles, PUBLISHED_ID))
        self.check(self.saved_folders() == [PUBLISHED_ID], "after the second publish the saved workbooks are %s"
                   % self.saved_folders())
        self.close_dialog(editor)
        in_time(wait_for, lambda: len(self.created_tiles()) == 1, SHORT, "one created tile")
        self.picture("my-created-after-publish")
        self.check(len(self.created_tiles()) == 1, "after publishing twice My Created Workbooks shows %d tiles"
                   % len(self.created_tiles()))

    def publish_reopened(self):
        self.step(32, "open a published workbook from My Created Workbooks and publish it")
        slots = self.created_tiles()
        if not slots:
            raise CannotGoOn("My Created Workbooks shows no tile")
        view = self.tile_view(self.browser())
        first_row = DOWNLOADS_FIRST_ROW + OWN_ROW_PITCH + 30
        self.app.click_at(view[0] + 10 + TILE_PITCH * slots[0] + OWN_TILE[0] // 2,
                          view[1] + first_row + OWN_TILE[1] // 2, double=True)
        editor = self.editor()
        caption = self.app.wait("the preview caption", "label", "Thumbnail images", within=editor)
        x, y, _, _ = ui.extents(caption)
        shown = self.pixels_in((x, y + 18, 129, 80), PREVIEW_BLUE)
        self.picture("reopened-editor")
        self.check(shown > 500, "the published workbook opened again shows no preview (%d preview pixels)" % shown)
        self.type_into(self.editor_field("Workbook description"), " Again.")
        said = self.save_and_upload("the reopened workbook")
        self.check(not says(said, r"preview image"), "publishing the reopened workbook was refused: %s" % said)
        last = self.uploads()[-1]
        self.check(self.form_value(last, "workbook_id") == PUBLISHED_ID
                   and self.form_value(last, "workbook_thumb1", "filename") == "preview.png",
                   "the reopened workbook went with the id %s and the preview %s"
                   % (self.form_value(last, "workbook_id"), self.form_value(last, "workbook_thumb1", "filename")))
        self.close_dialog(editor)

    def answer_then(self, box, button):
        """Presses `button` in the box; a box that comes at once may take its place on the bus."""
        said = self.alert_text(box)
        self.app.click(self.app.wait("the %s button" % button, "push button",
                                     match=lambda o: ui.name(o).strip() == button, within=box))
        wait_for(lambda: not ui.showing(box) or self.alert_text(box) != said, SHORT, "the box '%s' answered" % said)

    def unsaved_new_workbook(self):
        self.step(33, "Escape on a new workbook not yet saved; Yes with no icon keeps the editor")
        browser = self.browser()
        self.tab("Downloaded Workbooks")
        tiles = len(self.created_tiles(switch=False))
        folders = self.saved_folders()
        self.app.click(self.app.wait("the Create button", "push button", "Create New Workbook", within=browser))
        editor = self.editor()
        title = self.editor_field("Workbook title")
        description = self.editor_field("Workbook description")
        self.type_into(title, "Beta", replace=True)
        self.type_into(description, "Sound in the hall.")
        typed = ("Beta", "Sound in the hall.")

        self.app.keys("Escape")
        boxes = boxes_within(self.alerts, SHORT)
        asked = self.alert_text(boxes[0]) if boxes else ""
        self.picture("escape-asks")
        if not self.check(says([asked], r"not saved", r"save them before closing"),
                          "Escape on the unsaved new workbook asked %s and left the editor %s"
                          % (repr(asked) if boxes else "nothing", "open" if ui.showing(editor) else "closed")):
            raise CannotGoOn("Escape asked nothing")
        self.answer_then(boxes[0], "Yes")
        boxes = boxes_within(self.alerts, SHORT)
        refused = self.alert_text(boxes[0]) if boxes else ""
        self.check(says([refused], r"An icon must be selected for the workbookb before saving\."),
                   "Yes to the question with no icon said %s" % (repr(refused) if boxes else "nothing"))
        if boxes:
            self.answer(boxes[0], ("OK",))
        # The old editor went as soon as the box was answered: watched a while, it must stay.
        in_time(wait_for, lambda: not ui.showing(editor), QUIET, "the editor closed")
        kept = ui.showing(editor)
        shown = (ui.text(title), ui.text(description)) if kept else None
        self.picture("refused-save-kept")
        self.check(kept and shown == typed, "after the refused save the editor is %s"
                   % ("open with %s, not %s" % (shown, typed) if kept else "gone"))
        self.check(self.saved_folders() == folders, "the refused save left the saved workbooks %s, not %s"
                   % (self.saved_folders(), folders))
        if not kept:
            return

        # No now leaves it unsaved.
        self.app.click(description)
        self.app.keys("Escape")
        boxes = boxes_within(self.alerts, SHORT)
        if self.check(boxes, "Escape asked nothing the second time"):
            self.answer_then(boxes[0], "No")
        closed = in_time(wait_for, lambda: not ui.showing(editor), SHORT, "the editor closed")
        self.check(closed, "No to the question left the editor open")
        self.check(self.saved_folders() == folders and len(self.created_tiles()) == tiles,
                   "after No the saved workbooks are %s (before %s) and My Created Workbooks shows %d tiles, not %d"
                   % (self.saved_folders(), folders, len(self.created_tiles()), tiles))

    # ---- a run and the platform -------------------------------------------------------------------

    def to_lab(self):
        if not any(ui.role(w) == "dialog" and ui.name(w) == "Quvarin" for w in self.app.windows()):
            self.to_landing_page()
        self.choose_lab()

    def run_once(self, watching=None, lab_again=True):
        """A run of RUN_SECONDS in the Lab, entered afresh unless not `lab_again`. With `watching`
        (until, timeout), the texts shown from Run on are watched until until(seen) holds; they
        are returned."""
        if lab_again:
            self.to_lab()
        self.ready_to_run()
        self.close_lab_setup(self.lab_setup(RATE, RUN_SECONDS))
        return self.run_as_set_up(watching)[0]

    def run_as_set_up(self, watching=None, box_first=False):
        """Run pressed on the Lab as it is set up, and the run to its end; (the texts, as
        run_once, and with `box_first` the text of the box that came first, answered OK)."""
        runs_before = len(self.history_runs())
        self.configure_logger(samples_for(RUN_SECONDS))
        before = self.texts_before_upload() if watching else None
        self.press_run()
        box = ""
        if box_first and in_time(wait_for, self.alerts, SHORT, "a box after Run"):
            alert = self.alerts()[0]
            box = self.alert_text(alert)
            self.app.click(self.app.find("push button", "OK", within=alert))
            # The box goes from the bus; its object there may go on saying it shows.
            wait_for(lambda: not self.alerts(), SHORT, "the box after Run closed")
        said = []
        if watching:
            said = self.texts_since(before, watching[1], watching[0])
        else:
            self.wait_run_state("Stop", LONG)
        self.wait_run_state("Run", RUN_SECONDS + LONG)
        wait_for(lambda: len(self.history_runs()) == runs_before + 1, LONG, "the run in the history")
        return said, box

    def platform_calls_after(self, count, method, timeout):
        """The platform's calls from index `count` on, once `method` is among them (or the time
        is up)."""
        in_time(wait_for, lambda: any(c["method"] == method for c in self.platform.calls()[count:]), timeout,
                "the platform receiving %s" % method)
        return self.platform.calls()[count:]

    def texts_before_upload(self):
        # The note of the upload before goes first: the same words again would not be new.
        in_time(wait_for, lambda: not says(self.texts(), r"terranode"), SHORT, "the last upload's note gone")
        return self.texts()

    def upload(self, what):
        """Logger > Terranode > Upload to Terranode; (texts shown until the end is told or the
        platform went quiet, the platform's calls)."""
        count = len(self.platform.calls())
        before = self.texts_before_upload()
        self.app.menu("Logger", "Terranode", "Upload to Terranode")
        self.platform_calls_after(count, "StartExperiment", LONG)
        self.platform_calls_after(count, "StopExperiment", ANSWER)
        # The end comes after the stop, or after a refused start: a box or a toast says it.
        said = self.texts_since(before, ANSWER)
        calls = self.platform.calls()[count:]
        # A failure is told in a box, a taken upload in a toast.
        self.upload_boxes = [self.alert_text(a) for a in self.alerts()]
        self.picture("upload-" + what)
        self.clear_boxes()
        return said, calls

    def terranode(self):
        self.step(5, "upload a run to Terranode: accepted, refused, accepted again")
        self.run_once()
        self.app.menu("Logger", "Terranode", "Login to Terranode")
        dialog = self.app.window("Terranode", "dialog")
        self.app.type_text(self.app.wait("the login name field", "text", within=dialog), TEACHER)
        self.app.click(self.app.find("password text", within=dialog))
        self.type_keys(PLATFORM_PASSWORD)
        self.app.click(self.app.find("push button", "Login", within=dialog))
        if not self.check(in_time(wait_for, lambda: not ui.showing(dialog), LONG, "the Terranode login closed"),
                          "the Terranode login did not close (it says %s)"
                          % [ui.name(l) for l in self.app.find_all("label", within=dialog)]):
            raise CannotGoOn("not logged in to Terranode")
        logins = [c for c in self.platform.calls() if c["method"] == "ValidateUser"]
        self.check([c["args"] for c in logins] == [[TEACHER, PLATFORM_PASSWORD]],
                   "the platform received the logins %s" % logins)
        samples = samples_for(RUN_SECONDS)
        taken = self.taken

        said, calls = self.upload("accepted")
        methods = [c["method"] for c in calls]
        self.check(methods[:1] == ["StartExperiment"] and methods[-1:] == ["StopExperiment"]
                   and set(methods[1:-1]) == {"SendReading"},
                   "the accepted upload reached the platform as %s" % methods)
        sent = sum(c["args"][1] for c in calls if c["method"] == "SendReading")
        self.check(sent == samples, "the platform received %d samples of the %d-sample run" % (sent, samples))
        self.check(taken(said), "the platform took the upload (%s) but the screen did not tell it complete "
                   "(texts shown: %s; boxes: %s)" % (methods, said, self.upload_boxes))

        self.online_upload(samples)

        self.platform.script("StartExperiment", "fault", 7)
        said, calls = self.upload("refused")
        methods = [c["method"] for c in calls]
        self.check(methods == ["StartExperiment"], "the refused upload went on after its start: %s" % methods)
        self.check(says(said, r"upload|terranode", r"fail|refus|not|could"),
                   "the platform refused the upload's start but the screen did not say it failed (texts shown: %s)"
                   % said)
        self.check(says(said, r"scripted fault"), "the refused upload's message does not give the platform's "
                   "fault 'scripted fault' (texts shown: %s)" % said)

        said, calls = self.upload("after-refused")
        methods = [c["method"] for c in calls]
        sent = sum(c["args"][1] for c in calls if c["method"] == "SendReading")
        self.check(methods[:1] == ["StartExperiment"] and methods[-1:] == ["StopExperiment"] and sent == samples,
                   "the upload after the refused one reached the platform as %s with %d samples, not one run's %d"
                   % (methods, sent, samples))
        self.check(taken(said), "the upload after the refused one was taken but the screen did not tell it complete "
                   "(texts shown: %s; boxes: %s)" % (said, self.upload_boxes))

    def platform_gone(self):
        self.step(24, "upload to Terranode with the platform gone")
        if not self.alive():
            self.restart()
        # The platform gone: nothing answers on its port any more.
        self.platform.close()
        before = self.texts_before_upload()
        self.app.menu("Logger", "Terranode", "Upload to Terranode")
        said = self.texts_since(before, LONG)
        self.picture("upload-platform-gone")
        self.clear_boxes()
        self.check(says(said, r"upload|terranode", r"fail|not|could|lost|refused|connect"),
                   "the platform is gone but the screen did not say that the upload failed (texts shown: %s)" % said)
        self.check(not says(said, r"complete|success|uploaded"),
                   "the platform is gone but the screen told a finished upload (texts shown: %s)" % said)

    def taken(self, said):
        """A toast says the upload is complete; no box, and nothing says it failed or stopped."""
        return (says(said, r"upload|terranode", r"complete|done|success|finish|uploaded")
                and not says(said, r"upload|terranode", r"fail|refus|\bnot\b|could|error|lost|stopped|before all")
                and not says(self.upload_boxes, r"upload|terranode"))

    @staticmethod
    def readings(calls):
        """The values the SendReading calls carried, in order, and the calls that carried none."""
        values, empty = [], []
        for call in calls:
            if call["method"] != "SendReading":
                continue
            sets = call["args"][2]
            if call["args"][1] == 0 or not sets or not sets[0]:
                empty.append(call["args"][1:])
                continue
            values += sets[0].split(",")
        return values, empty

    def online_upload(self, samples):
        """Logger > Terranode > Online Upload to Terranode, then a run: its readings reach the
        platform while it runs, all of them once and in order, and its end is told."""
        self.app.menu("Logger", "Terranode", "Online Upload to Terranode")
        count = len(self.platform.calls())

        def told(said):
            return (any(c["method"] == "StopExperiment" for c in self.platform.calls()[count:])
                    and says(said, r"upload|terranode"))
        said = self.run_once(watching=(told, RUN_SECONDS + LONG))
        calls = self.platform.calls()[count:]
        self.upload_boxes = [self.alert_text(a) for a in self.alerts()]
        self.picture("upload-online")
        self.clear_boxes()
        # Off again: the runs of later steps are not uploaded.
        self.app.menu("Logger", "Terranode", "Online Upload to Terranode")
        methods = [c["method"] for c in calls]
        values, empty = self.readings(calls)
        self.check(methods[:1] == ["StartExperiment"] and methods[-1:] == ["StopExperiment"]
                   and set(methods[1:-1]) == {"SendReading"},
                   "the run uploaded online reached the platform as %s" % methods)
        self.check(not empty, "the online upload sent SendReading calls with no readings: %s" % empty)
        self.check(len(values) == samples, "the platform received %d readings of the %d-sample run uploaded online: "
                   "%s" % (len(values), samples, values))
        self.check(self.taken(said), "the platform took the run uploaded online (%s) but the screen did not tell it "
                   "complete (texts shown: %s; boxes: %s)" % (methods, said, self.upload_boxes))
        # The same run sent after it: the platform must have received the same readings in the same order.
        said, calls = self.upload("online-run-again")
        again, _ = self.readings(calls)
        self.check(len(again) == samples and values == again,
                   "the run uploaded online carried the readings %s, the same run uploaded afterwards %s"
                   % (values, again))
        self.check(self.taken(said), "the run uploaded again was taken but the screen did not tell it complete "
                   "(texts shown: %s; boxes: %s)" % (said, self.upload_boxes))

    # ---- a colour that records nothing, uploaded live -----------------------------------------------

    def summary_rows(self):
        """The summary's rows, those scrolled out of sight too: a sensor's, and one under it for
        each measurement ticked."""
        summary = self.work_window("Current Setup Summary")
        table = self.app.wait("the sensor list", "table", within=summary)
        return [c for c in ui.children(table) if ui.role(c) == "table cell" and ui.extents(c)[3] >= 30]

    def sensor_rows(self):
        """The sensor rows in sight, top down, as (row, "pressure" or "colour")."""
        image = self.desktop.screenshot()
        found = []
        for cell in self.summary_rows():
            x, y, _, _ = ui.extents(cell)
            icon = image.crop(x + 15, y + 8, 30, 24)
            for kind, colour in (("pressure", PRESSURE_ICON), ("colour", COLORIMETER_ICON)):
                if icon.count(lambda r, g, b: (r, g, b) == colour) > 20:
                    found.append((cell, kind))
        return found

    def plug_logger(self, sensors):
        """The logger unplugged and plugged again with `sensors`, once the summary has shown the
        same rows for a while (the colorimeter has one per colour, and the measurements the
        summary remembers for a port come ticked)."""
        self.sim.call({"cmd": "dravion_config", "name": LOGGER, "sensors": sensors})
        self.sim.call({"cmd": "unplug", "name": LOGGER})
        wait_for(lambda: not self.summary_rows(), LONG, "the summary empty after unplugging the logger")
        self.sim.plug(LOGGER)
        count = sum(len(s.get("subs", [0])) for s in sensors)
        last = [0, time.monotonic()]

        def settled():
            shown = len(self.summary_rows())
            if shown != last[0]:
                last[:] = [shown, time.monotonic()]
            return shown >= count and time.monotonic() - last[1] >= QUIET
        wait_for(settled, LONG, "the summary's %d sensor rows" % count)

    def click_tick(self, row, change):
        """Clicks a sensor row's tick box; a tick on adds its measurement's row, off takes it away."""
        before = len(self.summary_rows())
        self.app.click(row, 58, 20)
        wait_for(lambda: len(self.summary_rows()) == before + change, SHORT, "the summary's rows after a tick")

    def tick_only(self, count, wanted):
        """Ticks the `count` sensor rows where wanted(position, kind) holds, the others left
        unticked. All off first, top down, which brings every row in sight; then the wanted ones
        from the bottom up, as a measurement row that comes moves only the rows below it."""
        while True:
            image = self.desktop.screenshot()
            ticked = [row for row, _ in self.sensor_rows() if self.row_ticked(row, image)]
            if not ticked:
                break
            self.click_tick(ticked[0], -1)
        rows = self.sensor_rows()
        if len(rows) != count or len(self.summary_rows()) != count:
            raise CannotGoOn("with nothing ticked the summary shows %d of the %d sensor rows (%d rows)"
                             % (len(rows), count, len(self.summary_rows())))
        for at in reversed(range(count)):
            if wanted(at, rows[at][1]):
                self.click_tick(self.sensor_rows()[at][0], 1)
        return rows

    def sent_pressures(self, port):
        """The pressure sensor's samples of the last run as the simulator sent them, in kPa by
        packet: each packet holds one sample of every entry of the run request, in its order."""
        log = self.sim.call({"cmd": "dravion_log", "name": LOGGER})
        request = [bytes.fromhex(f["hex"]) for f in log["frames"] if f["op"] == 0x01][-1]
        entries = [(request[19 + 2 * i], request[20 + 2 * i]) for i in range(request[18])]
        values = {}
        for packet in log["sent"]:
            body, at = bytes.fromhex(packet["body"]), 0
            for entry_port, code in entries:
                if entry_port == port:
                    values[packet["index"]] = kilopascal(body[at] << 8 | body[at + 1])
                    at += 2
                elif code & 0x04:
                    at += 2 * bin(code & 0xF0).count("1")
        return [values[index] for index in sorted(values)]

    def colour_run(self, colour_first):
        """A run of the pressure sensor and the colorimeter's red, never calibrated, uploaded live:
        every row reaches the platform, the pressure as the logger sent it, the colour as nan."""
        order = "colour first" if colour_first else "colour second"
        pressure = dict(PRESSURE, port=2 if colour_first else 1)
        colorimeter = dict(COLORIMETER, port=1 if colour_first else 2)
        self.plug_logger([colorimeter, pressure] if colour_first else [pressure, colorimeter])
        first_colour = 0 if colour_first else 1
        wanted = lambda at, kind: kind == "pressure" or at == first_colour  # noqa: E731
        rows = self.tick_only(5, wanted)
        if not self.check([kind for _, kind in rows] == (["colour"] * 4 + ["pressure"] if colour_first
                                                          else ["pressure"] + ["colour"] * 4),
                          "with the %s the summary lists the sensors %s" % (order, [k for _, k in rows])):
            return
        # A change of the ticks sets the rate back: Lab Setup comes after them.
        self.close_lab_setup(self.lab_setup(RATE, RUN_SECONDS))
        self.picture("colour-ticked-" + order.replace(" ", "-"))
        image = self.desktop.screenshot()
        ticks = [self.row_ticked(row, image) for row, _ in self.sensor_rows()]
        if not self.check(ticks == [wanted(at, kind) for at, (_, kind) in enumerate(rows)],
                          "with the %s and Lab Setup done the summary's ticks are %s" % (order, ticks)):
            return
        self.sim.call({"cmd": "dravion_log", "name": LOGGER, "clear": True})
        count = len(self.platform.calls())

        def told(said):
            return (any(c["method"] == "StopExperiment" for c in self.platform.calls()[count:])
                    and says(said, r"upload|terranode"))
        # The program says at Run that the colour records nothing before a calibration.
        said, box = self.run_as_set_up((told, RUN_SECONDS + LONG), box_first=True)
        self.check(says([box], r"calibrat"), "with the %s Run did not say that the colour records nothing before "
                   "a calibration (box: '%s')" % (order, box))
        calls = self.platform.calls()[count:]
        self.upload_boxes = [self.alert_text(a) for a in self.alerts()]
        self.picture("colour-uploaded-" + order.replace(" ", "-"))
        self.clear_boxes()
        samples = samples_for(RUN_SECONDS)
        sent = self.sent_pressures(pressure["port"])
        starts = [c["args"][3] for c in calls if c["method"] == "StartExperiment"]
        codes = starts[0] if starts else []
        at = codes.index(1) if 1 in codes else -1
        if not self.check(len(codes) == 2 and at == (1 if colour_first else 0),
                          "with the %s the platform was told the sensors %s, not the pressure (1) %s the colour"
                          % (order, starts, "after" if colour_first else "before")):
            return
        readings = [c["args"] for c in calls if c["method"] == "SendReading"]
        series = [[], []]
        for _, rows_sent, sets in readings:
            for s, text in enumerate(sets[:2]):
                series[s] += text.split(",") if rows_sent else []
        pressures, colour = series[at], series[1 - at]
        self.check(sum(r[1] for r in readings) == samples and len(pressures) == samples and len(colour) == samples,
                   "with the %s the platform received %d rows (%d pressures, %d colours) of the %d-sample run"
                   % (order, sum(r[1] for r in readings), len(pressures), len(colour), samples))
        self.check(len(sent) == samples and len(pressures) == samples
                   and all(math.isclose(float(p), k, rel_tol=1e-5, abs_tol=1e-3) for p, k in zip(pressures, sent)),
                   "with the %s the platform received the pressures %s, the logger sent %s"
                   % (order, pressures, ["%g" % k for k in sent]))
        self.check(colour == ["nan"] * samples, "with the %s the colour that records nothing reached the platform as "
                   "%s, not nan at every row" % (order, colour))
        self.check("The upload to Terranode is complete." in said and self.taken(said),
                   'with the %s the screen did not tell "The upload to Terranode is complete." (texts shown: %s; '
                   "boxes: %s)" % (order, said, self.upload_boxes))

    def colour_upload(self):
        self.step(23, "runs with a colour never calibrated uploaded live: the colour first, then second")
        if not self.alive():
            self.restart()
        # Entering the Lab afresh ticks what the summary remembers for each port: once, first.
        self.to_lab()
        self.app.menu("Logger", "Terranode", "Online Upload to Terranode")
        try:
            for colour_first in (True, False):
                self.colour_run(colour_first)
        finally:
            # Off again, and the logger of the other steps back with a run of its own.
            self.clear_boxes()
            self.app.menu("Logger", "Terranode", "Online Upload to Terranode")
            self.plug_logger([PRESSURE])
        self.run_once(lab_again=False)

    # ---- mail ------------------------------------------------------------------------------------------

    def share(self, group):
        """Share to Compare on the graph, by e-mail to RECIPIENT; the box at the end."""
        self.clear_boxes()
        self.app.click(self.app.wait("Share to Compare", "push button", "Share to Compare",
                                     within=self.work_window("Graph")))
        dialog = self.app.window("Share to Compare", "dialog")
        self.app.type_text(self.app.wait("the group name field", "text", within=dialog), group)
        self.app.click(self.app.find("push button", "Continue", within=dialog))
        wait_for(lambda: not ui.showing(dialog), SHORT, "the group dialog closed")
        dialog = self.app.window("Share to Compare", "dialog")
        self.app.click(self.app.wait("the e-mail choice", "push button", "Share by e-mail", within=dialog))
        wait_for(lambda: not ui.showing(dialog), SHORT, "the share dialog closed")
        send = self.app.wait("Send", "push button", "Send")
        dialog = self.app.window("Share to Compare", "dialog")
        self.app.type_text(self.app.find("text", within=dialog), RECIPIENT)
        self.app.click(send)
        return self.wait_box(LONG, "a box after Send")

    def mail(self):
        self.step(6, "share the run by e-mail: a relay that takes it, one whose certificate is not trusted")
        if self.wrapper:
            box = self.share(GROUP)
            said = self.box_words(box)
            buttons = [ui.name(b).strip() for b in self.app.find_all("push button", within=box)]
            self.picture("mail-sent")
            self.answer(box, ("OK",))
            stored = self.relays.messages()
            # The note of a sent mail has only OK; a failure offers Retry and Close.
            self.check(says([said], r"sent|success") and not says([said], r"\bnot\b|fail|error|could|unable")
                       and buttons == ["OK"], "the relay took the mail but the box says '%s' (buttons %s)"
                       % (said, buttons))
            if self.check(len(stored) == 1, "the relay stored %d messages, not 1" % len(stored)):
                envelope, message = stored[0]
                attached = [p.get_filename() or "" for p in message.iter_attachments()]
                self.check(envelope["rcpt_tos"] == [RECIPIENT] and GROUP in str(message["Subject"]),
                           "the mail went to %s with the subject '%s'" % (envelope["rcpt_tos"], message["Subject"]))
                self.check(len(attached) == 1 and attached[0].startswith(GROUP) and attached[0].endswith(".qvs"),
                           "the mail carries the attachments %s, not the group's share file" % attached)
        else:
            self.note(self.UNTRUSTED_ONLY)
        self.set_relay("otherca")
        box = self.share("Beavers")
        said = self.box_words(box)
        buttons = [ui.name(b) for b in self.app.find_all("push button", within=box)]
        self.picture("mail-untrusted")
        self.check(says([said], r"error|fail|not sent|could not"),
                   "the relay with an untrusted certificate got nothing, but the box says '%s'" % said)
        self.check(says([said], r"certificate|trust|verif"), "the mail failed on the relay's untrusted certificate but "
                   "the box does not name the cause: '%s'" % said)
        self.check("Retry" in buttons and "Close" in buttons, "the failure box offers %s, not Retry and Close" % buttons)
        self.answer(box, ("Close",))
        events = self.relays.events("otherca")
        self.check("connect" in events and "open" not in events,
                   "the untrusted relay saw %s: the program went past its certificate" % events)
        self.check(len(self.relays.messages()) <= 1, "a mail reached the accepting relay through the untrusted one")

    # ---- updates ---------------------------------------------------------------------------------------

    def check_for_updates(self, what):
        """Help > Check For Updates; the box that answers and its text."""
        self.clear_boxes()
        self.app.menu("Help", "Check For Updates")
        box = self.wait_box(LONG, "a box after Check For Updates")
        said = self.box_words(box)
        self.picture("update-" + what)
        return box, said

    def feed(self, installer_url, digest):
        return ('<?xml version="1.0"?>\n<UPDATES><QUVAR_WINDOWS><VERSION>%s</VERSION><URL>%s</URL><SHA256>%s</SHA256>'
                "</QUVAR_WINDOWS></UPDATES>" % (VERSION, installer_url, digest)).encode()

    def upgrade(self, what):
        """Answers the offer Yes; the box that follows (None when the program ended)."""
        box, said = self.check_for_updates(what)
        if not self.check(says([said], r"new version", r"upgrade"), "the feed names %s but the box says '%s'"
                          % (VERSION, said)):
            self.answer(box, ("No", "OK"))
            return None, said
        self.answer(box, ("Yes",))
        box = in_time(wait_for, lambda: not self.alive() or self.alerts(), LONG, "a box after the download")
        if not self.alive() or not self.alerts():
            return None, ""
        box = self.alerts()[0]
        said = self.box_words(box)
        self.picture("update-" + what + "-end")
        return box, said

    def installers(self):
        folder = self.data_folder()
        return sorted(n for n in os.listdir(folder) if n.startswith("quvarin-setup")) if os.path.isdir(folder) else []

    def update(self):
        self.step(7, "Check For Updates: a page that is no feed, a wrong digest, the right digest")
        # A teacher saves first: a check is refused while a run is unsaved.
        self.app.menu("File", "Save As")
        self.fill_file_dialog("Save File", self.saved_workspace, "Save")
        wait_for(lambda: os.path.exists(self.saved_workspace), LONG, "the workspace saved")
        self.clear_boxes()

        portal = b"<!DOCTYPE html>\n<html><head><title>Sign in</title></head><body><p>Please sign in<br></body></html>"
        self.updates.put("quvar_dekstop.xml", portal)
        box, said = self.check_for_updates("no-feed")
        self.answer(box, ("OK",))
        self.check(says([said], r"fail"), "a page that is no feed gave the box '%s', not a failed check" % said)
        self.check(says([said], r"feed|version"), "the failed check does not say that the answer is no update feed: "
                   "'%s'" % said)
        kept = os.path.join(self.data_folder(), "quvar_dekstop.xml")
        self.check(os.path.exists(kept) and open(kept, "rb").read() == portal,
                   "the page the update server sent is not the one the program read")

        installer = b"#!/bin/sh\necho Quvarin %s\n" % VERSION.encode() + bytes(range(256)) * 64
        name = "quvarin-setup-%s.run" % VERSION
        url = self.updates.put(name, installer)
        self.updates.put("quvar_dekstop.xml", self.feed(url, hashlib.sha256(b"another installer").hexdigest()))
        box, said = self.upgrade("wrong-digest")
        if box is not None:
            self.answer(box, ("OK",))
        self.check(says([said], r"fail"), "an installer whose digest does not match gave '%s'" % said)
        self.check(says([said], r"checksum|digest|differ|not the one"),
                   "the failed update does not say that the installer is not the one the feed names: '%s'" % said)
        self.check(not self.installers() and not glob.glob(os.path.join(self.data_folder(), "*.part")),
                   "the installer with the wrong digest was left in the data folder: %s" % os.listdir(self.data_folder()))
        self.check(self.alive() and not self.opener.opened(), "the installer with the wrong digest was handed on: %s"
                   % self.opener.opened())

        self.updates.put("quvar_dekstop.xml", self.feed(url, hashlib.sha256(installer).hexdigest()))
        folder = self.data_folder()
        placed = os.path.join(folder, name)
        # No program that can open the data folder: the teacher must be told where the checked
        # installer is, and the program goes on.
        self.opener.set_working(False)
        box, said = self.upgrade("no-file-manager")
        alive = self.alive()
        if box is not None:
            self.answer(box, ("OK",))
        self.check(os.path.exists(placed) and hashlib.sha256(open(placed, "rb").read()).digest()
                   == hashlib.sha256(installer).digest(), "the checked installer is not in %s" % folder)
        self.check(alive, "with no file manager that can open %s the program ended without a word (%s)"
                   % (folder, self.opener.opened()))
        self.check(alive and says([said], r"download|check|verif") and not says([said], r"fail")
                   and folder in said and name in said,
                   "with no file manager the checked installer's box says '%s', not which installer (%s) is where "
                   "(%s)" % (said, name, folder))
        if not self.alive():
            self.restart()
        # A file manager that opens the folder: the program says where the installer is, hands
        # the folder over and quits once the teacher read it.
        self.opener.set_working(True)
        opened_before = len(self.opener.opened())
        box, said = self.upgrade("file-manager")
        opened = self.opener.opened()[opened_before:]
        self.check(any(folder in o.replace("%20", " ") for o in opened),
                   "the file manager was asked to open %s, not the folder %s" % (opened, folder))
        self.check(box is not None and says([said], r"download|check|verif") and folder in said and name in said,
                   "with the folder open the box says '%s', not which installer (%s) is where (%s)"
                   % (said, name, folder))
        if box is not None:
            self.answer(box, ("OK",))
        code = self.process.wait_exit(LONG)
        self.check(code == 0, "after handing over the checked installer the program did not quit (exit code %s; "
                   "box '%s')" % (code, said))
        if code is None:
            self.process.stop()

    # ---- research ---------------------------------------------------------------------------------------

    def new_research(self, research):
        """Research > Start a New Research with `research` typed as its name: the research
        window's extents and the introduction's fields (school first)."""
        page = self.to_landing_page()
        self.choose_tile("Research")
        in_time(wait_for, lambda: not ui.showing(page), SHORT, "the landing page hidden")
        # The research pages are Qt Quick items: nothing of them is on the bus but their window.
        # Their places come from the pages' fixed layout and from what the screen shows.
        window = wait_for(lambda: next((f for f in ui.children(self.main_window())
                                        if ui.role(f) == "frame" and ui.showing(f) and ui.extents(f)[2] > 800), None),
                          LONG, "the research window")
        time.sleep(2)
        x, y, w, h = ui.extents(window)
        # "Start a New Research": the first button of the right column (320 wide, 40 from the
        # edges, under the 120 high header), 52 high.
        self.app.click_at(x + w - 40 - 160, y + 120 + 40 + 26)
        time.sleep(3)
        # The assistant's invitation: a click beside it closes it.
        self.app.click_at(x + 30, y + h - 200)


        def name_field():
            # The research name field is the long white run in the blue banner (96 high).
            image = self.desktop.screenshot()
            found = max(((r, row) for row in range(y + 10, y + 86, 4) for r in runs(row, (255, 255, 255), x,
                                                                                     x + w * 2 // 3, image)),
                        key=lambda t: t[0][1] - t[0][0], default=None)
            return found if found and found[0][1] - found[0][0] >= 200 else None
        found = seen(name_field, "the new research's name field")
        if found is None:
            self.picture("research-no-form")
            raise CannotGoOn("the new research's form shows no name field")
        (left, right), row = found
        self.app.click_at(left + 20, row)
        self.type_keys(research)
        # The introduction's fields are white boxes on the page's grey: the first one down a line
        # through the left column is the school, then Tab goes to the class and the student.
        def white_fields():
            image = self.desktop.screenshot()
            found = [r for r in column_runs(x + 100, (255, 255, 255), y + 170, y + h, image) if r[1] - r[0] > 20]
            return found if len(found) >= 3 else None
        fields = seen(white_fields, "the introduction's fields") or []
        if len(fields) < 3:
            self.picture("research-no-fields")
            raise CannotGoOn("the introduction shows no fields")
        return (x, y, w, h), fields

    def research(self):
        self.step(8, "create a research PDF")
        if not self.alive():
            self.restart()
        research = "Air pressure in our classroom"
        (x, y, w, h), fields = self.new_research(research)
        self.app.click_at(x + 100, sum(fields[0]) // 2)
        self.type_keys("Hillside School")
        self.app.keys("Tab")
        self.type_keys("7B")
        self.app.keys("Tab")
        self.type_keys("Dana Student")
        self.app.click_at(x + 100, sum(fields[2]) // 2)
        question = "Does the air pressure change during a lesson?"
        self.type_keys(question)
        self.picture("research-intro")
        # The steps Intro, Plan, Share sit centred in the 72 high row under the banner; the last
        # grey circle is Share's.
        row = y + 96 + 36
        circles = seen(lambda: runs(row, (0xE6, 0xED, 0xF3), x, x + w, self.desktop.screenshot()),
                       "the research's steps")
        if not circles:
            raise CannotGoOn("the research form shows no steps")
        self.app.click_at(sum(circles[-1]) // 2, row)

        def create_pdf():
            # "Create PDF" is the blue button left of the green "Go to Lab" in the page's foot.
            image = self.desktop.screenshot()
            for row in range(y + h - 2, y + h - 200, -2):
                greens = [r for r in runs(row, (0x7B, 0xC1, 0x43), x, x + w, image) if r[1] - r[0] > 100]
                blues = [r for r in runs(row, (0x00, 0x7C, 0xC2), x, x + w, image) if r[1] - r[0] > 100]
                left_of = [b for b in blues if greens and b[1] <= greens[0][0]]
                if left_of:
                    return sum(left_of[-1]) // 2, row
            return None
        target = seen(create_pdf, "the Share page's Create PDF")
        self.picture("research-share")
        if target is None:
            raise CannotGoOn("the research's Share page shows no Create PDF")
        self.app.click_at(*target)
        path = os.path.join(self.home, "research-report.pdf")
        opened_before = len(self.opener.opened())
        self.fill_file_dialog("Save Research PDF", path, "Save")
        made = in_time(wait_for, lambda: os.path.exists(path), LONG, "the PDF")
        # The desktop's viewer is handed the PDF; a box names it when none can show it.
        shown = in_time(wait_for, lambda: self.alerts() or self.opener.opened()[opened_before:], ANSWER,
                        "the PDF shown or named")
        said = " ".join(self.box_words(a) for a in self.alerts())
        opened = self.opener.opened()[opened_before:]
        self.picture("research-pdf")
        self.clear_boxes()
        if not self.check(made, "Create PDF wrote no file (box: '%s')" % said):
            return
        self.check(shown and (path in said or any(path in o.replace("%20", " ") for o in opened)),
                   "after Create PDF neither was %s handed to the desktop's viewer (%s) nor did a box name it ('%s')"
                   % (path, opened, said))
        text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True).stdout
        flat = " ".join(text.split())
        for expected in (research, "Hillside School", "7B", "Dana Student", question):
            self.check(expected in flat, "the research PDF does not show '%s' (it reads: %s)" % (expected, flat[:300]))

    def update_over_research(self):
        self.step(9, "Check For Updates over a research being written")
        if not self.alive():
            self.restart()
        research, school = "Leaves in autumn light", "Riverside School"
        (x, _, _, _), fields = self.new_research(research)
        self.app.click_at(x + 100, sum(fields[0]) // 2)
        self.type_keys(school)
        self.picture("update-research-typed")
        # The update server still offers the checked installer of step 7. An update quits the
        # program, and the research being written would be lost: the check is refused up front,
        # by the same list the installer's handover reads, and says why.
        names_before = self.installers()
        box, said = self.check_for_updates("over-research")
        alive = self.alive()
        if box is not None:
            self.answer(box, ("OK",))
        # File > Exit saves the research: what was typed must reach the disk. The program carrying
        # it out shows that it stayed: a program that quits after the box is gone before then.
        stayed = alive and self.still_answers(self.to_landing_page)
        code = self.process.process.poll()
        self.check(stayed, "Check For Updates closed the program over the research being written "
                   "(exit code %s; box '%s')" % (code, said))
        self.check(box is not None and says([said], r"research") and not says([said], r"new version"),
                   "over a research being written Check For Updates says '%s', not that the research must be "
                   "closed first" % said)
        self.check(self.installers() == names_before,
                   "a refused check fetched an installer: %s (before: %s)" % (self.installers(), names_before))
        if not stayed:
            return
        database = os.path.join(self.home, CONFIG_FOLDER, "Research", "research.md")

        def stored():
            if not os.path.exists(database):
                return None
            with sqlite3.connect("file:%s?mode=ro" % database, uri=True) as db:
                return db.execute("SELECT school FROM researches WHERE research_name = ?", (research,)).fetchone()
        in_time(wait_for, stored, SHORT, "the research stored")
        row = stored()
        self.check(row is not None and row[0] == school, "the research typed before Check For Updates is not on the "
                   "disk as typed after File > Exit (found %s in %s)" % (row, database))

    UNTRUSTED_ONLY = ("this machine allows no mount namespace (%s): the relays' test CA cannot be made a system CA "
                      "for the program, so the mail through the accepting relay was NOT tried, only the one through "
                      "the relay with an untrusted certificate")

    def note(self, text):
        text = text % (self.trust.refusal or "unshare refused")
        self.notes.append(text)
        print("  NOTE: " + text, flush=True)

    def go(self):
        for part in (self.login, self.log_out_and_in, self.failed_searches, self.download, self.remove,
                     self.files_gone, self.refused_review, self.publish_edit_publish, self.publish_reopened,
                     self.unsaved_new_workbook,
                     self.terranode,
                     self.colour_upload, self.platform_gone, self.mail, self.update, self.research, self.update_over_research):
            started = time.monotonic()
            try:
                part()
            except (CannotGoOn, Timeout) as e:
                self.check(False, "could not go on: %s" % e)
                self.picture("stopped")
                self.recover()
            print("  (%.0f s)" % (time.monotonic() - started), flush=True)
        # Said again where the end of the output is read.
        for text in self.notes:
            print("NOTE: " + text, flush=True)

    def restart(self):
        """A fresh program in the Lab, once the boxes of its start have gone."""
        if self.process is not None:
            self.process.stop()
        self.start_program()
        self.choose_lab()
        in_time(wait_for, lambda: not self.alerts(), SHORT, "the start's boxes gone")

    def recover(self):
        """A fresh program for the next step, as a teacher who gives up restarts it."""
        self.restart()


if __name__ == "__main__":
    sys.exit(run_main(Services, __doc__.splitlines()[0]))
