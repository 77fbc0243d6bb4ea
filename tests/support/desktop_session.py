#!/usr/bin/python3
"""A private desktop for driving the real program from outside: an Xvfb display with the
openbox window manager, a private D-Bus session bus with the accessibility bus of at-spi2-core,
a temporary HOME and XDG folders, and the simulated Dravion logger on a pseudo-terminal.

Everything started here goes when the session closes (or with the test process).
"""

import ctypes
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


class Timeout(AssertionError):
    pass


def wait_for(condition, timeout, what, interval=0.1):
    """Polls `condition` until it returns something true; raises Timeout naming `what`."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except Exception as e:  # a widget that is not there yet, a bus still starting
            last_error = e
        if time.monotonic() > deadline:
            detail = " (last error: %s)" % last_error if last_error else ""
            raise Timeout("%s: not within %g s%s" % (what, timeout, detail))
        time.sleep(interval)


def _preexec():
    # Every helper goes with the test process, even when it is killed.
    import ctypes
    libc = ctypes.CDLL("libc.so.6", use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    os.setsid()


class Image:
    """An RGB picture of the screen or a part of it."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @staticmethod
    def from_pixels(width, height, pixels, stride, size, masks, lsb_first):
        """RGB from a ZPixmap: rows of `stride` bytes, `size` bytes a pixel, channel masks."""
        if stride != width * size:
            pixels = b"".join(pixels[y * stride:y * stride + width * size] for y in range(height))
        shifts = [(m & -m).bit_length() - 1 for m in masks]
        if size not in (3, 4) or any(s % 8 for s in shifts):
            raise ValueError("an unexpected pixel layout")
        # Whole bytes per channel: pick them out with slices, not pixel by pixel.
        rgb = bytearray(width * height * 3)
        for channel, shift in enumerate(shifts):
            index = shift // 8 if lsb_first else size - 1 - shift // 8
            rgb[channel::3] = pixels[index::size]
        return Image(width, height, bytes(rgb))

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def crop(self, x, y, w, h):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        rows = [self.rgb[(r * self.width + x0) * 3:(r * self.width + x1) * 3] for r in range(y0, y1)]
        return Image(max(0, x1 - x0), max(0, y1 - y0), b"".join(rows))

    def count(self, predicate):
        """How many pixels satisfy predicate(r, g, b)."""
        rgb = self.rgb
        return sum(1 for i in range(0, len(rgb), 3) if predicate(rgb[i], rgb[i + 1], rgb[i + 2]))

    def save_png(self, path):
        raw = bytearray()
        stride = self.width * 3
        for y in range(self.height):
            raw.append(0)
            raw += self.rgb[y * stride:(y + 1) * stride]

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        png = (b"\x89PNG\r\n\x1a\n"
               + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(b"IEND", b""))
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        with open(path + ".part", "wb") as f:
            f.write(png)
        os.replace(path + ".part", path)


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class _XLib:
    """One connection to the X server for screen grabs (libX11 through ctypes)."""

    ALL_PLANES = 0xFFFFFFFF
    Z_PIXMAP = 2

    def __init__(self, display):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.lib.XGetImage.restype = ctypes.POINTER(_XImage)
        self.lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.lib.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open the display %s" % display)

    def grab(self, width, height):
        root = self.lib.XDefaultRootWindow(self.display)
        pointer = self.lib.XGetImage(self.display, root, 0, 0, width, height, self.ALL_PLANES, self.Z_PIXMAP)
        if not pointer:
            raise RuntimeError("the X server gave no image")
        try:
            im = pointer.contents
            pixels = ctypes.string_at(im.data, im.bytes_per_line * im.height)
            return Image.from_pixels(im.width, im.height, pixels, im.bytes_per_line, im.bits_per_pixel // 8,
                                     (im.red_mask, im.green_mask, im.blue_mask), im.byte_order == 0)
        finally:
            self.lib.XDestroyImage(pointer)

    def close(self):
        self.lib.XCloseDisplay(self.display)


class SimLogger:
    """tests/support/dravion_sim.py in a process of its own, one JSON request a line."""

    def __init__(self, root):
        self.dev_root = os.path.join(root, "dev")
        self.sys_root = os.path.join(root, "sys")
        os.makedirs(self.dev_root)
        os.makedirs(self.sys_root)
        self.process = subprocess.Popen(
            ["/usr/bin/python3", os.path.join(HERE, "dravion_sim.py"), "--dev-root", self.dev_root,
             "--sys-root", self.sys_root],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, preexec_fn=_preexec)
        self.call({"cmd": "ping"})

    def call(self, request):
        self.process.stdin.write(json.dumps(request) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("the simulated logger ended")
        reply = json.loads(line)
        if not reply.get("ok"):
            raise RuntimeError("simulated logger: %s -> %s" % (request, reply.get("error")))
        return reply

    def plug(self, name="ttyACM0"):
        return self.call({"cmd": "plug", "name": name, "kind": "usb", "product": "STM32 Virtual ComPort"})

    def close(self):
        if self.process.poll() is None:
            try:
                self.call({"cmd": "quit"})
            except Exception:
                pass
            self.process.stdin.close()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Desktop:
    """Xvfb + openbox + a private session bus with the accessibility bus, in a temporary HOME."""

    def __init__(self, width=1280, height=800, window_manager=True):
        self.width, self.height = width, height
        self.root = tempfile.mkdtemp(prefix="quvarin-desktop-")
        self.processes = []
        self._x = None
        self.env = self._hermetic_env()
        self.display = self._start_xvfb()
        self.env["DISPLAY"] = self.display
        self._start_session_bus()
        self._start_accessibility_bus()
        if window_manager:
            self._start_openbox()

    # ---- start-up -----------------------------------------------------------------

    def _hermetic_env(self):
        env = dict(os.environ)
        home = os.path.join(self.root, "home")
        runtime = os.path.join(self.root, "runtime")
        temporary = os.path.join(self.root, "tmp")
        for folder in (home, runtime, temporary):
            os.makedirs(folder, mode=0o700)
        env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": runtime,
            # The single-instance guard keys its shared memory on a file there: programs of
            # other sessions on the machine are not taken for this one.
            "TMPDIR": temporary,
            "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=%s/no-system-bus" % runtime,
        })
        for key in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY",
                    "SESSION_MANAGER", "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP",
                    "DESKTOP_SESSION", "QUVARIN_DEV_ROOT", "QUVARIN_SYSFS_ROOT"):
            env.pop(key, None)
        return env

    def spawn(self, argv, **kwargs):
        kwargs.setdefault("env", self.env)
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(argv, preexec_fn=_preexec, **kwargs)
        self.processes.append(process)
        return process

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        self.spawn(["/usr/bin/Xvfb", "-displayfd", str(write_end), "-screen", "0",
                    "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp", "-noreset"],
                   pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            piece = os.read(read_end, 16)
            if not piece:
                break
            number += piece
        os.close(read_end)
        if not number.strip():
            raise RuntimeError("Xvfb did not start")
        return ":" + number.decode().strip()

    def _start_session_bus(self):
        process = self.spawn(["/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"],
                             stdout=subprocess.PIPE, text=True)
        address = process.stdout.readline().strip()
        if not address:
            raise RuntimeError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_accessibility_bus(self):
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_for(lambda: self.accessibility_address(), 30, "the accessibility bus")

    def accessibility_address(self):
        out = subprocess.run(
            ["/usr/bin/dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
             "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
            env=self.env, capture_output=True, text=True, timeout=10)
        return out.stdout.strip() if out.returncode == 0 else ""

    def _start_openbox(self):
        config = os.path.join(self.root, "openbox.xml")
        with open(config, "w") as f:
            # Focus follows clicks only, so that the pointer the test moves never changes focus;
            # Alt+F4 closes the active window, as on most desktops.
            f.write('<?xml version="1.0"?><openbox_config xmlns="http://openbox.org/3.4/rc">'
                    "<focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>"
                    "<desktops><number>1</number></desktops>"
                    '<keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>'
                    "</openbox_config>")
        self.spawn(["/usr/bin/openbox", "--config-file", config, "--sm-disable"])
        wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.xprop_root("_NET_SUPPORTING_WM_CHECK"),
                 30, "openbox")

    # ---- the X server ---------------------------------------------------------------

    def run(self, argv, timeout=30):
        out = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=timeout)
        if out.returncode != 0:
            raise RuntimeError("%s failed: %s" % (" ".join(argv), out.stderr.strip()))
        return out.stdout

    def xprop_root(self, prop):
        return self.run(["xprop", "-root", prop])

    def xdotool(self, *args):
        return self.run(["xdotool"] + [str(a) for a in args])

    def window_ids(self, prop):
        """The window ids a root window list property names (_NET_CLIENT_LIST_STACKING ...)."""
        text = self.xprop_root(prop)
        if "#" not in text:
            return []
        return [int(w.strip(), 16) for w in text.split("#", 1)[1].split(",") if w.strip()]

    def active_window(self):
        ids = self.window_ids("_NET_ACTIVE_WINDOW")
        return ids[0] if ids else 0

    def window_title(self, window):
        text = self.run(["xprop", "-id", str(window), "_NET_WM_NAME"])
        return text.split("=", 1)[1].strip().strip('"') if "=" in text else ""

    def window_type(self, window):
        """The first _NET_WM_WINDOW_TYPE of a window without its prefix: NORMAL, DIALOG ..."""
        text = self.run(["xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE"])
        match = re.search(r"_NET_WM_WINDOW_TYPE_(\w+)", text)
        return match.group(1) if match else ""

    def window_pid(self, window):
        text = self.run(["xprop", "-id", str(window), "_NET_WM_PID"])
        return int(text.split("=", 1)[1]) if "=" in text else 0

    def stacking(self, pid=None):
        """Managed windows from bottom to top as (id, title), those of `pid` only when given."""
        result = []
        for window in self.window_ids("_NET_CLIENT_LIST_STACKING"):
            try:
                if pid is not None and self.window_pid(window) != pid:
                    continue
                result.append((window, self.window_title(window)))
            except RuntimeError:
                continue  # gone meanwhile
        return result

    def screenshot(self):
        """The screen as the X server holds it. The X library is asked directly: xwd reads
        windows of another visual one by one and gets nothing for Qt's."""
        if self._x is None:
            self._x = _XLib(self.display)
        return self._x.grab(self.width, self.height)

    # ---- the end ------------------------------------------------------------------------

    def close(self):
        if self._x is not None:
            self._x.close()
            self._x = None
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        shutil.rmtree(self.root, ignore_errors=True)


class Program:
    """The program under test, started as a person starts it: a real X client of the session,
    with Qt's accessibility bridge on."""

    def __init__(self, desktop, argv, log_path, extra_env=None):
        env = dict(desktop.env)
        env.update({"QT_QPA_PLATFORM": "xcb", "QT_ACCESSIBILITY": "1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        env.update(extra_env or {})
        self.env = env
        self.log_path = log_path
        os.makedirs(os.path.dirname(os.path.abspath(log_path)), exist_ok=True)
        self.log = open(log_path, "ab")
        self.process = desktop.spawn(argv, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.pid = self.process.pid

    def alive(self):
        return self.process.poll() is None

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.alive():
            os.killpg(self.process.pid, signal.SIGTERM)
            if self.wait_exit(20) is None:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.log.close()

    def log_tail(self, lines=40):
        """The end of the program's output; a leak report at exit is cut to its first line,
        so that what came before it shows."""
        with open(self.log_path, "rb") as f:
            text = f.read().decode(errors="replace").splitlines()
        leaks = next((i for i, line in enumerate(text) if "LeakSanitizer" in line), None)
        if leaks is not None:
            text = text[:leaks + 1] + ["(leak report cut)"]
        return "\n".join(text[-lines:])
