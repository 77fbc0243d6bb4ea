#!/usr/bin/python3
"""Drives a running Qt program from outside, as a person with a screen reader or a mouse
would: widgets are found on the accessibility bus (AT-SPI, Debian's python3-pyatspi) by role
and accessible name, pressed through their actions, and clicked or dragged with X events
(xdotool) at the places the bus reports.

The session's bus addresses must be in os.environ before the first App is made.
"""

import time

from desktop_session import wait_for

try:
    from gi.repository import GLib
    # A widget that went away while the tree was read, or a program too busy to answer in time.
    BUS_ERRORS = (GLib.GError,)
except ImportError:
    BUS_ERRORS = ()

pyatspi = None


def _atspi():
    global pyatspi
    if pyatspi is None:
        import pyatspi as module  # needs DISPLAY and the session bus in the environment
        pyatspi = module
    return pyatspi


def role(obj):
    return obj.getRoleName()


def name(obj):
    return obj.name or ""


def showing(obj):
    return obj.getState().contains(_atspi().STATE_SHOWING)


def enabled(obj):
    return obj.getState().contains(_atspi().STATE_ENABLED)


def checked(obj):
    return obj.getState().contains(_atspi().STATE_CHECKED)


def extents(obj):
    """(x, y, width, height) on the screen."""
    box = obj.queryComponent().getExtents(_atspi().DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def text(obj):
    """The text of a label, a field or a cell: its text interface, else its name."""
    try:
        return obj.queryText().getText(0, -1)
    except NotImplementedError:
        return name(obj)


def children(obj):
    result = []
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            result.append(child)
    return result


# Item views can have thousands of cells: they are read through their table interface instead.
ITEM_VIEWS = {"table", "tree", "tree table", "list"}


def walk(obj, visible=True):
    """Every descendant of `obj`, depth first; subtrees that are not showing and the cells of
    item views are left out, and so is a node that went away or did not answer while it was
    read: the callers look again until their wait ends."""
    try:
        kids = children(obj)
    except BUS_ERRORS:
        return
    for child in kids:
        try:
            if visible and not showing(child):
                continue
            item_view = role(child) in ITEM_VIEWS
        except BUS_ERRORS:
            continue
        yield child
        if not item_view:
            yield from walk(child, visible)


def find_all(obj, role_name=None, name_text=None, match=None, visible=True):
    found = []
    for node in walk(obj, visible):
        try:
            if role_name is not None and role(node) != role_name:
                continue
            if name_text is not None and name(node) != name_text:
                continue
            if match is not None and not match(node):
                continue
        except BUS_ERRORS:
            continue
        found.append(node)
    return found


def table_cells(table, rows=None, columns=None):
    """A table's (or tree's) rows as lists of cell texts, and its column headers. `rows` limits
    the reading to the first rows, `columns` to the columns listed: a grid can have thousands
    of cells and each is a call on the bus."""
    iface = table.queryTable()
    wanted = list(range(iface.nColumns)) if columns is None else [c for c in columns if c < iface.nColumns]
    headers = []
    for column in wanted:
        header = iface.getColumnHeader(column)
        headers.append(name(header) if header is not None else iface.getColumnDescription(column))
    result = []
    for row in range(iface.nRows if rows is None else min(rows, iface.nRows)):
        cells = []
        for column in wanted:
            cell = iface.getAccessibleAt(row, column)
            cells.append(text(cell) if cell is not None else "")
        result.append(cells)
    return headers, result


class App:
    """One running program on the accessibility bus."""

    def __init__(self, desktop, pid, timeout=120):
        self.desktop = desktop
        self.pid = pid
        self.root = wait_for(self._lookup, timeout, "the program on the accessibility bus")

    def _lookup(self):
        registry_desktop = _atspi().Registry.getDesktop(0)
        for app in children(registry_desktop):
            try:
                if app.get_process_id() == self.pid:
                    return app
            except Exception:
                continue  # an application that just went away
        return None

    # ---- finding ----------------------------------------------------------------------

    def windows(self):
        """The program's top-level windows that are showing."""
        return [w for w in children(self.root) if showing(w)]

    def find_all(self, role_name=None, name_text=None, match=None, within=None):
        roots = [within] if within is not None else self.windows()
        found = []
        for top in roots:
            if within is None and (role_name is None or role(top) == role_name) \
                    and (name_text is None or name(top) == name_text) and (match is None or match(top)):
                found.append(top)
            found += find_all(top, role_name, name_text, match)
        return found

    def find(self, role_name=None, name_text=None, match=None, within=None):
        found = self.find_all(role_name, name_text, match, within)
        return found[0] if found else None

    def wait(self, what, role_name=None, name_text=None, match=None, within=None, timeout=60):
        return wait_for(lambda: self.find(role_name, name_text, match, within), timeout, what, interval=0.25)

    def window(self, title, role_name=None, timeout=60):
        """A showing top-level window (or work window) titled `title`."""
        return self.wait("the window '%s'" % title,
                         match=lambda o: name(o) == title and role(o) in ("frame", "dialog", "alert", "window")
                         and (role_name is None or role(o) == role_name), timeout=timeout)

    # ---- acting -----------------------------------------------------------------------

    def press(self, obj):
        """Runs the widget's own action (Press, Toggle, ...), as a screen reader does."""
        action = obj.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        for wanted in ("Press", "Toggle", "SetFocus"):
            if wanted in names:
                return action.doAction(names.index(wanted))
        return action.doAction(0)

    def click(self, obj, dx=None, dy=None, button=1, double=False):
        """A real mouse click at the widget's centre, or at (dx, dy) inside it."""
        x, y, w, h = extents(obj)
        self.click_at(x + (w // 2 if dx is None else dx), y + (h // 2 if dy is None else dy), button, double)

    def click_at(self, x, y, button=1, double=False):
        self.move_to(x, y)
        args = ["click"]
        if double:
            args += ["--repeat", 2, "--delay", 80]
        self.desktop.xdotool(*(args + [button]))

    def pointer(self):
        """Where the pointer is, (x, y)."""
        shell = dict(line.split("=", 1) for line in self.desktop.xdotool("getmouselocation", "--shell").split()
                     if "=" in line)
        return int(shell["X"]), int(shell["Y"])

    def move_to(self, x, y):
        # xdotool's --sync waits until the pointer has moved: a move to where it is already would
        # wait for xdotool's own time-out, some fifteen seconds.
        if self.pointer() != (x, y):
            self.desktop.xdotool("mousemove", "--sync", x, y)

    def drag(self, source, target, steps=12):
        """Presses on `source`'s centre and releases over `target`'s, moving in steps as a hand
        does: a drag starts only once the pointer has moved far enough."""
        sx, sy, sw, sh = source if isinstance(source, tuple) else extents(source)
        tx, ty, tw, th = target if isinstance(target, tuple) else extents(target)
        x0, y0, x1, y1 = sx + sw // 2, sy + sh // 2, tx + tw // 2, ty + th // 2
        self.move_to(x0, y0)
        self.desktop.xdotool("mousedown", 1)
        for i in range(1, steps + 1):
            time.sleep(0.05)
            self.move_to(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
        time.sleep(0.3)
        self.move_to(x1 + 2, y1 + 2)
        time.sleep(0.3)
        self.desktop.xdotool("mouseup", 1)

    def keys(self, *names):
        self.desktop.xdotool("key", "--delay", 50, *names)

    def type_text(self, obj, value):
        """Replaces a field's text through its editable-text interface."""
        obj.queryEditableText().setTextContents(value)

    def set_value(self, obj, value):
        obj.queryValue().currentValue = float(value)

    def choose(self, combo, item, timeout=30):
        """Opens a combo box with a click and clicks the entry `item` in its list."""
        if name(combo) == item:
            return
        self.click(combo)
        popup = combo.getChildAtIndex(0)
        wait_for(lambda: showing(popup), timeout, "the list of '%s'" % name(combo))
        entry = wait_for(lambda: next((c for c in children(popup) if name(c) == item), None), timeout,
                         "'%s' in the list" % item)
        self.click(entry)
        wait_for(lambda: name(combo) == item, timeout, "'%s' chosen" % item)

    def menu(self, *path, timeout=30):
        """Opens a menu of the menu bar and the entries of `path` in turn, by clicks."""
        bar = self.wait("the menu bar", "menu bar", timeout=timeout)
        item = self.wait("the menu '%s'" % path[0], "menu item", path[0], within=bar, timeout=timeout)
        self.click(item)
        for entry in path[1:]:
            popup = wait_for(lambda: next((c for c in children(item) if showing(c)), None), timeout,
                             "the menu under '%s'" % name(item))
            item = wait_for(lambda: next((c for c in children(popup) if name(c) == entry and showing(c)), None),
                            timeout, "the entry '%s'" % entry)
            wait_for(lambda: enabled(item), timeout, "the entry '%s' enabled" % entry)
            self.click(item)
