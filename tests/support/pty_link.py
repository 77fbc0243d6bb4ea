#!/usr/bin/python3
"""Serial peer for the tests: pseudo-terminal pairs shown as tty devices under a fake
device folder, with the matching entries in a fake sysfs tree.

Run:  /usr/bin/python3 pty_link.py --dev-root DIR --sys-root DIR

The program under test opens <dev-root>/<name> (QUVARIN_DEV_ROOT) and lists ports from
<sys-root>/class/tty (QUVARIN_SYSFS_ROOT). This peer holds the master side of each pty.

Protocol: one JSON object per line on stdin, one JSON reply per line on stdout, in order.
Every request has "cmd"; requests about one port carry "name" (may be left out while only
one port exists). Every reply has "ok" (true/false) and, when false, "error".

  plug      name, kind="usb"|"usbserial"|"rfcomm"|"virtual"|"uart"|"nouart",
            vid="0483", pid="5740", product="...", interface="...", pty=true
            Builds the sysfs entry and, with pty, a pty pair whose slave appears as
            <dev-root>/<name>. -> {"ok", "slave"}
  unplug    name. Removes the sysfs entry and the device link and closes the master.
  hangup    name. Closes the master only (the far end sees a hang-up).
  send      name, hex. Writes the bytes to the master. -> {"ok", "sent"}
  flood     name, count, rate=0. Writes count bytes of the pattern (i % 251) on a thread
            of its own, as fast as the pty takes them or at `rate` bytes per second;
            replies at once. -> {"ok"}
  echo      name, on=true. Received bytes are written back.
  received  name, clear=true. -> {"ok", "hex", "chunks": [{"t", "hex"}]}; every chunk
            carries the CLOCK_MONOTONIC time (seconds) at which it was read.
  wait      name, count, timeout=5. Waits until count bytes were received.
            -> {"ok", "hex", "count"} (ok false on time-out, with what arrived)
  termios   name. The line settings the far end set on the slave:
            -> {"ok", "ispeed", "ospeed", "csize", "parenb", "cstopb", "crtscts",
                "ixon", "ixoff", "raw"}
  set_speed name, speed. Sets the slave's speed from this side (to see whether the far
            end writes its settings again).
  ping      -> {"ok"}; tells that the peer is up.
  quit      Removes everything and exits.

Simulated loggers import this module and subclass Peer, overriding on_bytes(port, data)
to answer frames; Port.write(data) sends bytes towards the program.
"""

import argparse
import json
import os
import pty
import select
import shutil
import sys
import termios
import threading
import time
import tty

SPEEDS = {getattr(termios, n): int(n[1:]) for n in dir(termios)
          if n.startswith("B") and n[1:].isdigit()}


class Port:
    """One pty pair and its sysfs entry."""

    def __init__(self, peer, name):
        self.peer = peer
        self.name = name
        self.master = -1
        self.slave = -1
        self.slave_path = ""
        self.sys_paths = []  # removed on unplug, deepest last
        self.lock = threading.Condition()
        self.chunks = []
        self.count = 0
        self.echo = False
        self.write_lock = threading.Lock()
        self.reader = None

    def open_pty(self):
        self.master, self.slave = pty.openpty()
        # Raw from the start: a cooked slave would echo what the master writes.
        tty.setraw(self.slave)
        self.slave_path = os.ttyname(self.slave)
        os.set_blocking(self.master, False)
        link = os.path.join(self.peer.dev_root, self.name)
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(self.slave_path, link)
        self.wake_r, self.wake_w = os.pipe()
        self.reader = threading.Thread(target=self._reader, daemon=True)
        self.reader.start()

    def _reader(self):
        fd = self.master
        while True:
            ready, _, _ = select.select([fd, self.wake_r], [], [], 1.0)
            if self.wake_r in ready or self.master != fd:
                return
            if not ready:
                continue
            try:
                data = os.read(fd, 65536)
            except BlockingIOError:
                continue
            except OSError:
                # No slave open at the moment (EIO): wait for the next open.
                time.sleep(0.01)
                continue
            if not data:
                continue
            stamp = time.clock_gettime(time.CLOCK_MONOTONIC)
            with self.lock:
                self.chunks.append((stamp, data))
                self.count += len(data)
                self.lock.notify_all()
            if self.echo:
                self.write(data)
            self.peer.on_bytes(self, data)

    def write(self, data):
        """Writes all bytes to the master, waiting for room in the pty."""
        with self.write_lock:
            view = memoryview(data)
            while len(view):
                fd = self.master
                if fd < 0:
                    break
                try:
                    n = os.write(fd, view)
                    view = view[n:]
                except BlockingIOError:
                    # Released while waiting, so a close can go ahead.
                    self.write_lock.release()
                    try:
                        select.select([], [fd], [], 0.05)
                    except (OSError, ValueError):
                        pass
                    finally:
                        self.write_lock.acquire()
                except OSError:
                    break
            return len(data) - len(view)

    def close_master(self):
        # The reader must leave select() first: a file that select() holds stays open,
        # and the far end would see the hang-up only later.
        if self.reader is not None:
            os.write(self.wake_w, b"x")
            if self.reader is not threading.current_thread():
                self.reader.join()
            self.reader = None
            os.close(self.wake_r)
            os.close(self.wake_w)
        fd, self.master = self.master, -1
        with self.write_lock:
            if fd >= 0:
                os.close(fd)
        if self.slave >= 0:
            os.close(self.slave)
            self.slave = -1

    def remove(self):
        link = os.path.join(self.peer.dev_root, self.name)
        if os.path.lexists(link):
            os.unlink(link)
        for path in reversed(self.sys_paths):
            if os.path.islink(path) or os.path.isfile(path):
                os.unlink(path)
            elif os.path.isdir(path):
                shutil.rmtree(path, ignore_errors=True)
        self.sys_paths = []
        self.close_master()


class Peer:
    def __init__(self, dev_root, sys_root):
        self.dev_root = dev_root
        self.sys_root = sys_root
        self.ports = {}
        self.usb_index = 0
        os.makedirs(dev_root, exist_ok=True)
        for d in ("class/tty", "bus/usb", "bus/platform", "bus/pnp", "devices/virtual/tty"):
            os.makedirs(os.path.join(sys_root, d), exist_ok=True)

    # Override in simulated loggers.
    def on_bytes(self, port, data):
        pass

    def port(self, req):
        name = req.get("name")
        if name is None and len(self.ports) == 1:
            name = next(iter(self.ports))
        if name not in self.ports:
            raise KeyError("no port %r" % name)
        return self.ports[name]

    # ---- fake sysfs -------------------------------------------------------------

    def _write(self, path, text):
        with open(path, "w") as f:
            f.write(text + "\n")

    def _link(self, path, target):
        os.symlink(os.path.relpath(target, os.path.dirname(path)), path)

    def _tty_node(self, port, parent, device):
        """<parent>/tty/<name> with its class link; `device` is what the device link
        points to (None for no link)."""
        node = os.path.join(parent, "tty", port.name)
        os.makedirs(node)
        self._link(os.path.join(node, "subsystem"), os.path.join(self.sys_root, "class/tty"))
        if device:
            self._link(os.path.join(node, "device"), device)
        cls = os.path.join(self.sys_root, "class/tty", port.name)
        self._link(cls, node)
        port.sys_paths += [node, cls]
        return node

    def build_sysfs(self, port, req):
        kind = req.get("kind", "usb")
        root = self.sys_root
        if kind in ("usb", "usbserial"):
            self.usb_index += 1
            bus = "1-%d" % self.usb_index
            usb = os.path.join(root, "devices/pci0000:00/0000:00:14.0/usb1", bus)
            os.makedirs(usb)
            port.sys_paths.append(usb)
            self._write(os.path.join(usb, "idVendor"), req.get("vid", "0483"))
            self._write(os.path.join(usb, "idProduct"), req.get("pid", "5740"))
            if req.get("product"):
                self._write(os.path.join(usb, "product"), req["product"])
            self._link(os.path.join(usb, "subsystem"), os.path.join(root, "bus/usb"))
            intf = os.path.join(usb, bus + ":1.0")
            os.makedirs(intf)
            if req.get("interface"):
                self._write(os.path.join(intf, "interface"), req["interface"])
            self._link(os.path.join(intf, "subsystem"), os.path.join(root, "bus/usb"))
            if kind == "usb":
                self._tty_node(port, intf, intf)
            else:
                serial = os.path.join(intf, port.name)
                os.makedirs(serial)
                self._link(os.path.join(serial, "subsystem"), os.path.join(root, "bus/usb"))
                self._tty_node(port, serial, serial)
        elif kind in ("rfcomm", "virtual"):
            self._tty_node(port, os.path.join(root, "devices/virtual"), None)
        elif kind in ("uart", "nouart"):
            # As newer kernels show a motherboard UART: pnp device, then serial-base devices.
            pnp = os.path.join(root, "devices/pnp0", port.name + "-pnp")
            base = os.path.join(pnp, "ctrl", "port")
            os.makedirs(base)
            port.sys_paths.append(pnp)
            self._link(os.path.join(pnp, "subsystem"), os.path.join(root, "bus/pnp"))
            os.makedirs(os.path.join(root, "bus/serial-base"), exist_ok=True)
            for d in (os.path.dirname(base), base):
                self._link(os.path.join(d, "subsystem"), os.path.join(root, "bus/serial-base"))
            node = self._tty_node(port, base, base)
            self._write(os.path.join(node, "type"), "4" if kind == "uart" else "0")
        else:
            raise ValueError("unknown kind %r" % kind)

    # ---- requests ---------------------------------------------------------------

    def handle(self, req):
        cmd = req.get("cmd")
        if cmd == "plug":
            name = req["name"]
            if name in self.ports:
                raise ValueError("port %r exists" % name)
            port = Port(self, name)
            self.build_sysfs(port, req)
            if req.get("pty", True):
                port.open_pty()
            self.ports[name] = port
            return {"slave": port.slave_path}
        if cmd == "unplug":
            port = self.port(req)
            port.remove()
            del self.ports[port.name]
            return {}
        if cmd == "hangup":
            self.port(req).close_master()
            return {}
        if cmd == "send":
            return {"sent": self.port(req).write(bytes.fromhex(req.get("hex", "")))}
        if cmd == "flood":
            port = self.port(req)
            count = int(req["count"])

            rate = float(req.get("rate", 0))

            def flood():
                block = bytes(i % 251 for i in range(251 * 64 if not rate else 251 * 4))
                sent = 0
                start = time.monotonic()
                while sent < count and port.master >= 0:
                    n = min(len(block), count - sent)
                    port.write(block[:n])
                    sent += n
                    if rate:
                        ahead = sent / rate - (time.monotonic() - start)
                        if ahead > 0:
                            time.sleep(ahead)
            threading.Thread(target=flood, daemon=True).start()
            return {}
        if cmd == "echo":
            self.port(req).echo = bool(req.get("on", True))
            return {}
        if cmd == "received":
            port = self.port(req)
            with port.lock:
                chunks = port.chunks
                if req.get("clear", True):
                    port.chunks = []
                    port.count = 0
            return {"hex": b"".join(c for _, c in chunks).hex(),
                    "chunks": [{"t": t, "hex": c.hex()} for t, c in chunks]}
        if cmd == "wait":
            port = self.port(req)
            count = int(req["count"])
            deadline = time.monotonic() + float(req.get("timeout", 5))
            with port.lock:
                while port.count < count and time.monotonic() < deadline:
                    port.lock.wait(max(0.0, deadline - time.monotonic()))
                data = b"".join(c for _, c in port.chunks)
                ok = port.count >= count
            if not ok:
                return {"ok": False, "error": "timed out", "hex": data.hex(), "count": len(data)}
            return {"hex": data.hex(), "count": len(data)}
        if cmd == "termios":
            port = self.port(req)
            iflag, oflag, cflag, lflag, ispeed, ospeed, cc = termios.tcgetattr(port.slave)
            csize = {termios.CS5: 5, termios.CS6: 6, termios.CS7: 7, termios.CS8: 8}[cflag & termios.CSIZE]
            raw = not (lflag & (termios.ICANON | termios.ECHO | termios.ISIG)) and not (oflag & termios.OPOST)
            return {"ispeed": SPEEDS.get(ispeed, ispeed), "ospeed": SPEEDS.get(ospeed, ospeed),
                    "csize": csize, "parenb": bool(cflag & termios.PARENB),
                    "cstopb": bool(cflag & termios.CSTOPB), "crtscts": bool(cflag & termios.CRTSCTS),
                    "ixon": bool(iflag & termios.IXON), "ixoff": bool(iflag & termios.IXOFF), "raw": raw}
        if cmd == "set_speed":
            port = self.port(req)
            attrs = termios.tcgetattr(port.slave)
            speed = getattr(termios, "B%d" % int(req["speed"]))
            attrs[4] = attrs[5] = speed
            termios.tcsetattr(port.slave, termios.TCSANOW, attrs)
            return {}
        if cmd == "ping":
            return {}
        if cmd == "quit":
            for port in list(self.ports.values()):
                port.remove()
            self.ports = {}
            return {"quit": True}
        raise ValueError("unknown cmd %r" % cmd)

    def serve(self, inp=sys.stdin, out=sys.stdout):
        for line in inp:
            line = line.strip()
            if not line:
                continue
            try:
                reply = {"ok": True}
                reply.update(self.handle(json.loads(line)))
            except Exception as e:  # a bad request must not end the peer
                reply = {"ok": False, "error": "%s: %s" % (type(e).__name__, e)}
            out.write(json.dumps(reply) + "\n")
            out.flush()
            if reply.get("quit"):
                return
        for port in list(self.ports.values()):
            port.remove()


def main(peer_class=Peer):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dev-root", required=True)
    parser.add_argument("--sys-root", required=True)
    args = parser.parse_args()
    peer_class(args.dev_root, args.sys_root).serve()


if __name__ == "__main__":
    main()
