#!/usr/bin/python3
"""A stand-in for BlueZ on a private D-Bus bus, for the Bluetooth tests.

Run:  DBUS_SYSTEM_BUS_ADDRESS=... /usr/bin/python3 mock_bluez.py --config JSON
      /usr/bin/python3 mock_bluez.py --bus CONFIG   (a private bus: prints its address,
                                                    ends it when stdin closes)

It owns org.bluez on the bus named by DBUS_SYSTEM_BUS_ADDRESS and offers the object
manager, properties, Adapter1 (power, discovery), Device1 (connect, disconnect), and per
device a GATT service with characteristics and one descriptor each. Config:

  {"adapters": [{"address", "name", "powered": true, "power_locked": false,
                 "discovery_fails": false}],
   "devices":  [{"address", "name", "adapter": 0, "variant": "ffe0"|"fff0"|"nowrite"|"other",
                 "le": true, "paired": false, "silent": false, "sim": false,
                 "delays": {"Connect"|"ReadValue"|"StartNotify": ms}}]}

variant ffe0: service FFE0 with FFE1 (notify, write-without-response, read);
variant fff0: service FFF0 with FFF3 (write) and FFF4 (notify);
variant nowrite: service FFE0 with FFF4 (notify) only; other: service 180F only.
silent: Connect never answers. delays: those calls answer only after so many
milliseconds (ReadValue of characteristics and descriptors alike); a Disconnect before a
delayed Connect's answer makes it fail. sim: the device runs the simulated Dravion logger
of dravion_sim.py: written frames go to it, its replies come back as notifications of at
most 20 bytes.

Requests on stdin, one JSON object a line, each answered by one JSON line on stdout:
  ping                                      -> {"ok"}
  notify   address, hex                     one notification of the device's notify
                                            characteristic (any length, empty too)
  stream   address, count, interval_ms=1    that many 20-byte notifications, one per
                                            interval, starting now (the reply does not wait)
  writes   address, clear=false             -> {"ok", "writes": [hex...]}
  state    address                          -> {"ok", "connected", "notifying"}
  calls    clear=false                      -> {"ok", "calls": ["Connect <addr>", ...]}
                                            (ReadValue, StartNotify, ... with the UUID's
                                            16 bits)
  power    index, on                        sets an adapter's Powered
  sim      address, any dravion_sim request -> that request's reply
  quit
"""

import argparse
import json
import os
import queue
import sys
import tempfile
import threading

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

BUS_NAME = "org.bluez"
OM = "org.freedesktop.DBus.ObjectManager"
PROPS = "org.freedesktop.DBus.Properties"
ADAPTER = "org.bluez.Adapter1"
DEVICE = "org.bluez.Device1"
SERVICE = "org.bluez.GattService1"
CHAR = "org.bluez.GattCharacteristic1"
DESC = "org.bluez.GattDescriptor1"


def uuid16(value):
    return "0000%04x-0000-1000-8000-00805f9b34fb" % value


class Failed(dbus.DBusException):
    _dbus_error_name = "org.bluez.Error.Failed"


class NotPermitted(dbus.DBusException):
    _dbus_error_name = "org.bluez.Error.NotPermitted"


def answer(device, call, reply, *args):
    """Answers `call` of `device` now, or after the configured delay."""
    delay = int(device.cfg.get("delays", {}).get(call, 0))
    if delay <= 0:
        reply(*args)
        return

    def later():
        reply(*args)
        return False

    GLib.timeout_add(delay, later)


class Obj(dbus.service.Object):
    """One object with one BlueZ interface and its properties."""

    def __init__(self, mock, path, iface, props):
        self.mock = mock
        self.path = path
        self.iface = iface
        self.props = props
        dbus.service.Object.__init__(self, mock.bus, path)

    def managed(self):
        return {self.iface: self.props}

    def set_prop(self, name, value):
        self.props[name] = value
        self.PropertiesChanged(self.iface, {name: value}, [])

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, iface, name):
        if iface != self.iface or name not in self.props:
            raise dbus.DBusException("no property", name="org.freedesktop.DBus.Error.InvalidArgs")
        return self.props[name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, iface):
        return self.props if iface == self.iface else {}

    @dbus.service.method(PROPS, in_signature="ssv")
    def Set(self, iface, name, value):
        self.mock.calls.append("Set %s %s" % (name, value))
        if iface == ADAPTER and name == "Powered" and getattr(self, "locked", False):
            raise Failed("blocked")
        if iface != self.iface or name not in self.props:
            raise dbus.DBusException("no property", name="org.freedesktop.DBus.Error.InvalidArgs")
        self.set_prop(name, value)

    @dbus.service.signal(PROPS, signature="sa{sv}as")
    def PropertiesChanged(self, iface, changed, invalidated):
        pass


class Root(dbus.service.Object):
    def __init__(self, mock):
        self.mock = mock
        dbus.service.Object.__init__(self, mock.bus, "/")

    @dbus.service.method(OM, out_signature="a{oa{sa{sv}}}")
    def GetManagedObjects(self):
        out = {}
        for obj in self.mock.objects.values():
            out[dbus.ObjectPath(obj.path)] = obj.managed()
        return out

    @dbus.service.signal(OM, signature="oa{sa{sv}}")
    def InterfacesAdded(self, path, ifaces):
        pass

    @dbus.service.signal(OM, signature="oas")
    def InterfacesRemoved(self, path, ifaces):
        pass


class Adapter(Obj):
    def __init__(self, mock, index, cfg):
        props = {
            "Address": dbus.String(cfg["address"]), "AddressType": dbus.String("public"),
            "Name": dbus.String(cfg.get("name", "hci%d" % index)),
            "Alias": dbus.String(cfg.get("name", "hci%d" % index)),
            "Class": dbus.UInt32(0), "Powered": dbus.Boolean(cfg.get("powered", True)),
            "Discoverable": dbus.Boolean(False), "DiscoverableTimeout": dbus.UInt32(180),
            "Pairable": dbus.Boolean(True), "PairableTimeout": dbus.UInt32(0),
            "Discovering": dbus.Boolean(False),
            "UUIDs": dbus.Array([], signature="s"),
        }
        self.locked = cfg.get("power_locked", False)
        self.discovery_fails = cfg.get("discovery_fails", False)
        Obj.__init__(self, mock, "/org/bluez/hci%d" % index, ADAPTER, props)

    @dbus.service.method(ADAPTER)
    def StartDiscovery(self):
        self.mock.calls.append("StartDiscovery")
        if not self.props["Powered"]:
            raise dbus.DBusException("not ready", name="org.bluez.Error.NotReady")
        if self.discovery_fails:
            raise Failed("discovery failed")
        self.set_prop("Discovering", dbus.Boolean(True))
        GLib.idle_add(self.mock.announce, self.path)

    @dbus.service.method(ADAPTER)
    def StopDiscovery(self):
        self.mock.calls.append("StopDiscovery")
        self.set_prop("Discovering", dbus.Boolean(False))

    @dbus.service.method(ADAPTER, in_signature="a{sv}")
    def SetDiscoveryFilter(self, flt):
        self.mock.calls.append("SetDiscoveryFilter")

    @dbus.service.method(ADAPTER, out_signature="as")
    def GetDiscoveryFilters(self):
        return ["UUIDs", "RSSI", "Pathloss", "Transport", "DuplicateData"]

    @dbus.service.method(ADAPTER, in_signature="o")
    def RemoveDevice(self, path):
        self.mock.calls.append("RemoveDevice %s" % path)
        self.mock.hide(str(path))


class Device(Obj):
    def __init__(self, mock, adapter_path, cfg):
        self.cfg = cfg
        self.address = cfg["address"].upper()
        path = "%s/dev_%s" % (adapter_path, self.address.replace(":", "_"))
        props = {
            "Address": dbus.String(self.address), "AddressType": dbus.String("public"),
            "Alias": dbus.String(cfg.get("name", self.address)),
            "Paired": dbus.Boolean(cfg.get("paired", False)), "Trusted": dbus.Boolean(False),
            "Blocked": dbus.Boolean(False), "LegacyPairing": dbus.Boolean(False),
            "Connected": dbus.Boolean(False), "ServicesResolved": dbus.Boolean(False),
            "Adapter": dbus.ObjectPath(adapter_path),
            "UUIDs": dbus.Array([], signature="s"),
        }
        if cfg.get("name"):
            props["Name"] = dbus.String(cfg["name"])
        if not cfg.get("le", True):
            props["Class"] = dbus.UInt32(0x1f00)
        Obj.__init__(self, mock, path, DEVICE, props)
        self.gatt = []
        self.notify_char = None
        self.writes = []
        self.sim = None
        self.sim_port = None
        self.attempts = 0  # Disconnect calls so far: a delayed Connect behind one fails

    def build_gatt(self):
        variant = self.cfg.get("variant", "ffe0")
        layout = {
            "ffe0": (0xFFE0, [(0xFFE1, ["read", "notify", "write-without-response", "write"])]),
            "fff0": (0xFFF0, [(0xFFF3, ["write"]), (0xFFF4, ["notify"])]),
            "nowrite": (0xFFE0, [(0xFFF4, ["notify"])]),
            "other": (0x180F, [(0x2A19, ["read", "notify"])]),
        }[variant]
        svc_path = self.path + "/service000c"
        svc = Obj(self.mock, svc_path, SERVICE, {
            "UUID": dbus.String(uuid16(layout[0])), "Device": dbus.ObjectPath(self.path),
            "Primary": dbus.Boolean(True), "Includes": dbus.Array([], signature="o")})
        self.gatt.append(svc)
        for i, (uuid, flags) in enumerate(layout[1]):
            ch = Characteristic(self.mock, self, "%s/char%04x" % (svc_path, 13 + 3 * i), svc_path, uuid, flags)
            self.gatt.append(ch)
            self.gatt.append(Descriptor(self.mock, self, "%s/desc%04x" % (ch.path, 15 + 3 * i), ch.path))
            if "notify" in flags:
                self.notify_char = ch
                # BlueZ lists the client configuration too; notifications go through StartNotify.
                self.gatt.append(Descriptor(self.mock, self, "%s/desc%04x" % (ch.path, 16 + 3 * i), ch.path, 0x2902))

    def resolve(self):
        if self.props["Connected"] and not self.gatt:
            self.build_gatt()
            for obj in self.gatt:
                self.mock.add(obj)
            self.set_prop("ServicesResolved", dbus.Boolean(True))
        return False

    @dbus.service.method(DEVICE, async_callbacks=("ok", "err"))
    def Connect(self, ok, err):
        self.mock.calls.append("Connect %s" % self.address)
        if self.cfg.get("silent", False):
            return  # never answers
        if self.cfg.get("sim", False) and self.sim is None:
            self.start_sim()
        attempt = self.attempts

        def connected():
            if attempt != self.attempts:  # a Disconnect came first
                err(Failed("connection cancelled"))
                return
            self.set_prop("Connected", dbus.Boolean(True))
            ok()
            GLib.timeout_add(20, self.resolve)

        answer(self, "Connect", connected)

    @dbus.service.method(DEVICE)
    def Disconnect(self):
        self.mock.calls.append("Disconnect %s" % self.address)
        self.attempts += 1
        self.drop_gatt()
        self.set_prop("ServicesResolved", dbus.Boolean(False))
        self.set_prop("Connected", dbus.Boolean(False))

    def drop_gatt(self):
        for obj in reversed(self.gatt):
            self.mock.remove(obj)
            obj.remove_from_connection()
        self.gatt = []
        self.notify_char = None

    # The simulated logger behind the link.
    def start_sim(self):
        import dravion_sim

        class BlePort:
            def __init__(self, device):
                self.name = "ble"
                self.device = device

            def write(self, data):
                # The simulator writes from its own threads; notifications leave on the
                # main loop in pieces a BLE link carries.
                for i in range(0, len(data), 20):
                    self.device.mock.outbox.put((self.device, bytes(data[i:i + 20])))
                GLib.idle_add(self.device.mock.flush)

        root = tempfile.mkdtemp(prefix="mock_bluez_sim")
        self.sim = dravion_sim.DravionSim(os.path.join(root, "dev"), os.path.join(root, "sys"))
        self.sim_port = BlePort(self)
        self.sim.ports[self.sim_port.name] = self.sim_port

    def written(self, data):
        self.writes.append(bytes(data).hex())
        if self.sim is not None:
            self.sim.on_bytes(self.sim_port, bytes(data))


class Characteristic(Obj):
    def __init__(self, mock, device, path, svc_path, uuid, flags):
        self.device = device
        Obj.__init__(self, mock, path, CHAR, {
            "UUID": dbus.String(uuid16(uuid)), "Service": dbus.ObjectPath(svc_path),
            "Value": dbus.Array([], signature="y"), "Notifying": dbus.Boolean(False),
            "Flags": dbus.Array(flags, signature="s")})

    @dbus.service.method(CHAR, in_signature="a{sv}", out_signature="ay", async_callbacks=("ok", "err"))
    def ReadValue(self, options, ok, err):
        self.mock.calls.append("ReadValue %s" % self.props["UUID"][4:8])
        answer(self.device, "ReadValue", ok, dbus.Array(self.props["Value"], signature="y"))

    @dbus.service.method(CHAR, in_signature="aya{sv}")
    def WriteValue(self, value, options):
        if not any(f.startswith("write") for f in self.props["Flags"]):
            raise NotPermitted("not writable")
        kind = str(options.get("type", ""))
        self.mock.calls.append("WriteValue %s %d %s" % (self.props["UUID"][4:8], len(value), kind))
        self.device.written(bytes(value))

    @dbus.service.method(CHAR, async_callbacks=("ok", "err"))
    def StartNotify(self, ok, err):
        self.mock.calls.append("StartNotify %s" % self.props["UUID"][4:8])
        self.set_prop("Notifying", dbus.Boolean(True))
        answer(self.device, "StartNotify", ok)

    @dbus.service.method(CHAR)
    def StopNotify(self):
        self.mock.calls.append("StopNotify %s" % self.props["UUID"][4:8])
        self.set_prop("Notifying", dbus.Boolean(False))

    def notify(self, data):
        self.set_prop("Value", dbus.Array(list(data), signature="y"))


class Descriptor(Obj):
    def __init__(self, mock, device, path, char_path, uuid=0x2901):
        self.device = device
        value = b"Logger data" if uuid == 0x2901 else b"\x00\x00"
        Obj.__init__(self, mock, path, DESC, {
            "UUID": dbus.String(uuid16(uuid)), "Characteristic": dbus.ObjectPath(char_path),
            "Value": dbus.Array(list(value), signature="y"),
            "Flags": dbus.Array(["read"], signature="s")})

    @dbus.service.method(DESC, in_signature="a{sv}", out_signature="ay", async_callbacks=("ok", "err"))
    def ReadValue(self, options, ok, err):
        self.mock.calls.append("ReadValue %s" % self.props["UUID"][4:8])
        answer(self.device, "ReadValue", ok, dbus.Array(self.props["Value"], signature="y"))

    @dbus.service.method(DESC, in_signature="aya{sv}")
    def WriteValue(self, value, options):
        if self.props["UUID"].startswith("00002902"):
            raise NotPermitted("Write to the client configuration: use StartNotify")
        self.props["Value"] = dbus.Array(list(value), signature="y")


class Mock:
    def __init__(self, config):
        self.bus = dbus.SystemBus()
        self.objects = {}
        self.hidden = {}
        self.calls = []
        self.outbox = queue.Queue()
        self.root = Root(self)
        self.adapters = []
        self.devices = {}
        for i, cfg in enumerate(config.get("adapters", [{"address": "00:1A:7D:DA:71:13"}])):
            adapter = Adapter(self, i, cfg)
            self.adapters.append(adapter)
            self.objects[adapter.path] = adapter
        for cfg in config.get("devices", []):
            adapter = self.adapters[cfg.get("adapter", 0)]
            dev = Device(self, adapter.path, cfg)
            self.devices[dev.address] = dev
            self.objects[dev.path] = dev
        self.name = dbus.service.BusName(BUS_NAME, self.bus)

    def add(self, obj):
        self.objects[obj.path] = obj
        self.root.InterfacesAdded(obj.path, obj.managed())

    def remove(self, obj):
        if self.objects.pop(obj.path, None) is not None:
            self.root.InterfacesRemoved(obj.path, [obj.iface])

    def hide(self, path):
        obj = self.objects.get(path)
        if obj is not None and isinstance(obj, Device):
            obj.drop_gatt()
            self.hidden[path] = obj
            self.remove(obj)

    def announce(self, adapter_path):
        """A discovery sees every device of the adapter again."""
        for dev in self.devices.values():
            if dev.props["Adapter"] != adapter_path:
                continue
            dev.props["RSSI"] = dbus.Int16(-60)
            if dev.path in self.hidden or dev.path not in self.objects:
                self.hidden.pop(dev.path, None)
                self.add(dev)
            else:
                dev.PropertiesChanged(DEVICE, {"RSSI": dev.props["RSSI"]}, [])
        return False

    def flush(self):
        while True:
            try:
                dev, data = self.outbox.get_nowait()
            except queue.Empty:
                return False
            if dev.notify_char is not None:
                dev.notify_char.notify(data)

    def device(self, req):
        return self.devices[str(req["address"]).upper()]

    def handle(self, req):
        cmd = req.get("cmd")
        if cmd == "ping":
            return {}
        if cmd == "notify":
            dev = self.device(req)
            if dev.notify_char is None:
                raise KeyError("not connected")
            dev.notify_char.notify(bytes.fromhex(req.get("hex", "")))
            return {}
        if cmd == "stream":
            dev = self.device(req)
            left = [int(req.get("count", 100))]

            def one():
                # The stream ends early when the connection went.
                if left[0] <= 0 or dev.notify_char is None:
                    return False
                left[0] -= 1
                dev.notify_char.notify(bytes([left[0] % 256]) * 20)
                return left[0] > 0

            GLib.timeout_add(max(1, int(req.get("interval_ms", 1))), one)
            return {}
        if cmd == "writes":
            dev = self.device(req)
            out = list(dev.writes)
            if req.get("clear", False):
                dev.writes = []
            return {"writes": out}
        if cmd == "state":
            dev = self.device(req)
            notifying = dev.notify_char is not None and bool(dev.notify_char.props["Notifying"])
            return {"connected": bool(dev.props["Connected"]), "notifying": notifying}
        if cmd == "calls":
            out = list(self.calls)
            if req.get("clear", False):
                self.calls = []
            return {"calls": out}
        if cmd == "power":
            self.adapters[int(req.get("index", 0))].set_prop("Powered", dbus.Boolean(req.get("on", True)))
            return {}
        if cmd == "sim":
            dev = self.device(req)
            if dev.sim is None:
                dev.start_sim()
            inner = dict(req.get("request", {}))
            inner["name"] = dev.sim_port.name
            return dev.sim.handle(inner)
        if cmd == "quit":
            return {"quit": True}
        raise ValueError("unknown request %r" % cmd)


def run_bus(config_path):
    """Runs a private dbus-daemon until stdin closes, so a test that dies takes it along."""
    import subprocess
    daemon = subprocess.Popen(["dbus-daemon", "--config-file=" + config_path, "--nofork", "--print-address=1"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    sys.stdout.write(daemon.stdout.readline().decode())
    sys.stdout.flush()
    try:
        for _ in sys.stdin:
            pass
    finally:
        daemon.terminate()
        daemon.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--config", default="{}")
    parser.add_argument("--bus", help="run a private dbus-daemon with this configuration instead")
    args = parser.parse_args()
    if args.bus:
        run_bus(args.bus)
        return
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    mock = Mock(json.loads(args.config))
    loop = GLib.MainLoop()
    requests = queue.Queue()

    def serve_one():
        req = requests.get()
        try:
            reply = {"ok": True}
            reply.update(mock.handle(req) or {})
        except Exception as e:  # a bad request must not end the mock
            reply = {"ok": False, "error": "%s: %s" % (type(e).__name__, e)}
        try:
            sys.stdout.write(json.dumps(reply) + "\n")
            sys.stdout.flush()
        except OSError:  # the test process is gone
            reply["quit"] = True
        if reply.get("quit"):
            loop.quit()
        return False

    def reader():
        for line in sys.stdin:
            line = line.strip()
            if not line:
                continue
            try:
                requests.put(json.loads(line))
            except ValueError:
                requests.put({"cmd": "bad json"})
            GLib.idle_add(serve_one)
        requests.put({"cmd": "quit"})
        GLib.idle_add(serve_one)

    threading.Thread(target=reader, daemon=True).start()
    sys.stdout.write(json.dumps({"ok": True, "ready": True}) + "\n")
    sys.stdout.flush()
    loop.run()


if __name__ == "__main__":
    main()
