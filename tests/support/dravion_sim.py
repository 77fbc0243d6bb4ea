#!/usr/bin/python3
"""Simulated Dravion logger on a pseudo-terminal, built on pty_link.py.

Run:  /usr/bin/python3 dravion_sim.py --dev-root DIR --sys-root DIR

Every pty_link.py request works here too (plug a port with kind "usb" first). The
simulator reads host frames (BC 9E L op payload) from each port and answers them as a
Dravion logger does (3D B7 L op payload). Extra JSON-line requests:

  dravion_config  name, any of the fields of Logger.DEFAULTS below. -> {"ok"}
  dravion_log     name, clear=false. Every host frame as received, and every data packet
                  sent: -> {"ok", "frames": [{"t": ms, "op": int, "hex": str}], "skipped": [...],
                  "sent": [{"t": ms, "index": int, "live": bool, "body": hex}], "now": ms}
                  t and now are CLOCK_MONOTONIC in milliseconds; "skipped" lists unknown opcodes
                  and noise the simulator passed over; "body" holds the packet's samples.
  dravion_emit    name, event="shutdown"|"button"|"run_ended"|"timing"|"raw"|"packet",
                  value (button byte; packet: the index of a live packet sent again),
                  hex (raw bytes, timing payload).
  dravion_fault   name, any of: split (bool: replies leave one byte at a time),
                  noise (hex put before every reply), unknown (bool: an unknown-opcode
                  frame before every reply), silent (bool: no replies), drop (list of
                  packet indices never sent live), download_drop (list: packet indices
                  never sent in a download), stall_ms (pause before each data packet),
                  ignore_run (bool: run commands get neither an answer nor data),
                  ignore_resend (bool: requests for lost packets are answered, but
                  nothing is sent again, as on a link that loses the copies too),
                  burst (bool: a run's answer and all its packets leave at once,
                  so a short run is over as soon as it starts),
                  bad_index ({"after": N, "index": M}: after live packet N one more packet
                  leaves, numbered M, as one whose index was garbled on the way; null: none),
                  restart_after (N: after live packet N the logger counts anew, the rest of
                  the run's packets numbered from 1, each with its own new samples; 0: never),
                  live_bad_index ({"after": N, "index": M}: live packet N + 1 leaves numbered
                  M, its own samples in it, as one whose index was garbled on the way; sent
                  again when asked for, it is numbered right; null: none),
                  copies (list of {"after": N, "indexes": [...]}: after live packet N the link
                  delivers copies of those earlier packets, their own samples in them),
                  download_bad_index ({"after": N, "index": M, "count": K}: download packets
                  N + 1 to N + K (K default 1) leave numbered M to M + K - 1, their own samples
                  in them, as ones whose indexes were garbled on the way; null: none),
                  download_count (N: the download reply claims N samples, as one
                  whose count was garbled, while the stored run is sent as it is; null: none).
                  -> {"ok"}
  dravion_state   name. -> {"ok", "calibration": [...], "image_size", "image_crc",
                  "packets", "running", "boot_result"}

Sensors are a list of {"port", "id", "gain", "offset", "width", "mask", "subs"}; "width" (2 or
4) is the bytes per sample, as the host derives it from the catalogue kind; "mask" (default 1)
the measurements a stored run recorded, as firmware above 5.4 reports them. "subs" makes the
sensor a compound one (such as the colorimeter, id 0x1900): one 16-bit reading per sub-channel
k. With a compound sensor plugged, samples follow the entries (port, code) of the last run or
snapshot request, as a logger sends them: a compound entry gives one reading for each sub-channel
bit 4 + k its code sets (with 0x04 set, in the order of k) and nothing without them; any other
entry gives the plain sample of the sensor on its port, its bytes the packet's index pattern.
"blocked" (a list of [first, last] run sample numbers, from 0) makes a sensor a light gate: its
word is 0x0FFF (blocked) for those samples and 0 for every other one, in every packet of a run.
"empty_download" is the download reply (hex) when nothing is stored. "body_words", when
not empty, fills every packet's samples with these 16-bit words in turn instead of the
index pattern; "index_words" ([base, step]), when set, makes every 16-bit word of packet i
base + step * i, so each packet's readings say which packet they came from.
"""

import json
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pty_link  # noqa: E402

HOST_SYNC = b"\xbc\x9e"
KNOWN = {0x01, 0x02, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0B, 0x0C, 0x11, 0x12, 0x14, 0x15,
         0x18, 0x22, 0x23, 0x24, 0x25, 0x27, 0x40, 0x41, 0x42, 0x50, 0x70, 0xE0, 0xE2,
         0xE3, 0xF0, 0xF2, 0xF3, 0xF4, 0xF5}


def crc16(crc, data):
    """The boot loader's CRC-16: polynomial 0x8005, MSB first, no reflection."""
    for byte in data:
        for bit in range(7, -1, -1):
            top = (crc >> 15) & 1
            crc = (crc << 1) & 0xFFFF
            if top != ((byte >> bit) & 1):
                crc ^= 0x8005
    return crc


def reply(op, payload=b""):
    return b"\x3d\xb7" + bytes([len(payload) + 1, op]) + bytes(payload)


class Logger:
    DEFAULTS = {
        "bootloader": 0, "fw_major": 5, "fw_minor": 50, "bl_major": 1, "bl_minor": 2,
        "model": [2, 1], "serial": 4242, "hello_len": 32, "running": False,
        "rate_unit": 0, "rate_count": 1, "samples": 100, "battery": 87,
        "sensors": [{"port": 1, "id": 1, "gain": 0x80, "offset": 0, "width": 2}],
        "spp": 1, "packets": 0, "stored": 0, "download_fail": None, "empty_download": "ff", "timestamp": 1700000000,
        "timing_events": [], "body_words": [], "index_words": None,
    }

    def __init__(self):
        self.cfg = json.loads(json.dumps(self.DEFAULTS))
        self.buf = b""
        self.frames = []
        self.skipped = []
        self.sent = []
        self.faults = {"split": False, "noise": "", "unknown": False, "silent": False,
                       "drop": [], "download_drop": [], "stall_ms": 0,
                       "ignore_run": False, "ignore_resend": False,
                       "ignore_range": 0, "burst": False, "bad_index": None, "restart_after": 0,
                       "download_bad_index": None, "download_count": None,
                       "live_bad_index": None, "copies": []}
        self.calibration = []
        self.image = bytearray()
        self.image_crc = 0
        self.image_size = 0
        self.image_packets = 0
        self.boot_result = None
        self.running = False
        self.stream = None
        # Run and Stop end what the logger was sending of a run: its packets and any it was
        # sending again.
        self.run_generation = 0
        self.entries = []  # (port, code) of the last run or snapshot request
        self.lock = threading.Lock()


class DravionSim(pty_link.Peer):
    def __init__(self, dev_root, sys_root):
        super().__init__(dev_root, sys_root)
        self.loggers = {}

    def logger(self, port):
        if port.name not in self.loggers:
            self.loggers[port.name] = Logger()
        return self.loggers[port.name]

    # ---- output -----------------------------------------------------------------

    def send(self, port, lg, data, raw=False):
        if lg.faults["silent"]:
            return
        if not raw:
            extra = bytes.fromhex(lg.faults["noise"])
            if lg.faults["unknown"]:
                extra += reply(0x33, b"\x01\x02\x03")
            data = extra + data
        if lg.faults["split"]:
            for i in range(len(data)):
                port.write(data[i:i + 1])
                time.sleep(0.001)
        else:
            port.write(data)

    # ---- host frames ------------------------------------------------------------

    def on_bytes(self, port, data):
        lg = self.logger(port)
        with lg.lock:
            lg.buf += data
            while True:
                frame = self.take_frame(lg)
                if frame is None:
                    break
                op = frame[3]
                lg.frames.append({"t": int(time.clock_gettime(time.CLOCK_MONOTONIC) * 1000),
                                  "op": op, "hex": frame.hex()})
                if op not in KNOWN:
                    lg.skipped.append({"op": op, "hex": frame.hex()})
                    continue
                try:
                    self.answer(port, lg, op, frame)
                except Exception as e:  # a bad frame must not end the simulator
                    lg.skipped.append({"op": op, "hex": frame.hex(), "error": str(e)})

    def take_frame(self, lg):
        start = lg.buf.find(HOST_SYNC)
        if start < 0:
            keep = 1 if lg.buf.endswith(HOST_SYNC[:1]) else 0
            if len(lg.buf) > keep:
                lg.skipped.append({"noise": lg.buf[:len(lg.buf) - keep].hex()})
            lg.buf = lg.buf[len(lg.buf) - keep:]
            return None
        if start:
            lg.skipped.append({"noise": lg.buf[:start].hex()})
            lg.buf = lg.buf[start:]
        if len(lg.buf) < 4:
            return None
        length, op = lg.buf[2], lg.buf[3]
        if op == 0x18:
            total = 4  # the battery request's length byte says 2 but it is four bytes
        elif op == 0xF3:
            if len(lg.buf) < 8:
                return None
            total = 8 + (lg.buf[6] << 8 | lg.buf[7])
        else:
            total = 3 + length
        if len(lg.buf) < total:
            return None
        frame, lg.buf = bytes(lg.buf[:total]), lg.buf[total:]
        return frame

    def hello_payload(self, lg):
        c = lg.cfg
        n = 33 if c["running"] else int(c["hello_len"])
        p = bytearray(max(n, 11))
        p[0] = c["bootloader"]
        p[1], p[2], p[3], p[4] = c["fw_major"], c["fw_minor"], c["bl_major"], c["bl_minor"]
        p[5], p[6] = c["model"]
        p[7:11] = int(c["serial"]).to_bytes(4, "big")
        if n == 33:
            p[29] = 1
        return bytes(p[:n])

    def status_payload(self, lg):
        c = lg.cfg
        p = bytearray(15)
        p[1] = c["rate_unit"]
        p[2:5] = int(c["rate_count"]).to_bytes(3, "big")
        p[5:9] = (int(c["samples"]) & 0xFFFFFFFF).to_bytes(4, "big")
        p[9] = c["battery"]
        p[14] = len(c["sensors"])
        for s in c["sensors"]:
            p += bytes([s["port"], (s["id"] >> 8) & 0xFF, s["id"] & 0xFF, 0,
                        s.get("gain", 0x80) & 0xFF, s.get("offset", 0) & 0xFF])
        return bytes(p)

    def download_payload(self, lg):
        c = lg.cfg
        if not c["stored"] and c["download_fail"] is None:
            return bytes.fromhex(c["empty_download"])
        stored = c["download_fail"] if c["download_fail"] is not None else c["stored"]
        if lg.faults["download_count"] is not None:
            stored = lg.faults["download_count"]
        p = bytearray(int(c["timestamp"]).to_bytes(4, "big"))
        p += (int(stored) & 0xFFFFFFFF).to_bytes(4, "big")
        p += bytes([c["rate_unit"]]) + int(c["rate_count"]).to_bytes(3, "big")
        p += int(c["samples"]).to_bytes(4, "big")
        p.append(len(c["sensors"]))
        for s in c["sensors"]:
            p += bytes([(s["id"] >> 8) & 0xFF, s["id"] & 0xFF, s.get("gain", 0x80), s.get("offset", 0)])
        if c["fw_major"] * 100 + c["fw_minor"] > 504:
            # Newer firmware adds the recorded measurements of every sensor (bit k: measurement
            # k) and the logger's internal sensors (none here).
            p += b"\xe5\x27"
            for s in c["sensors"]:
                p += bytes([s["port"], 0, (s["id"] >> 8) & 0xFF, s["id"] & 0xFF, s.get("mask", 1)])
            p.append(0)
        return bytes(p)

    @staticmethod
    def request_entries(frame):
        count = frame[18] if len(frame) > 18 else 0
        return [(frame[19 + 2 * i], frame[20 + 2 * i]) for i in range(count) if 20 + 2 * i < len(frame)]

    def compound_sample(self, lg, index):
        """One sample's bytes for the requested entries in packet `index`, or None without a
        compound sensor."""
        sensors = lg.cfg["sensors"]
        if not any("subs" in s for s in sensors):
            return None
        out = b""
        for port, code in lg.entries:
            sensor = next((s for s in sensors if s["port"] == port), None)
            if sensor is None:
                continue
            if "subs" in sensor:
                if code & 0x04:
                    for k, word in enumerate(sensor["subs"][:4]):
                        if code & (0x10 << k):
                            out += (int(word) & 0xFFFF).to_bytes(2, "big")
            else:
                out += bytes((index + i) & 0xFF for i in range(sensor.get("width", 2)))
        return out

    @staticmethod
    def gate_samples(lg, index, spp):
        """The samples of packet `index` when a sensor is a light gate, else None: sample k of
        the run is (index - 1) * spp + j, each sensor's word in turn."""
        sensors = lg.cfg["sensors"]
        if not any("blocked" in s for s in sensors):
            return None
        out = b""
        for j in range(spp):
            k = (index - 1) * int(lg.cfg["spp"]) + j
            for s in sensors:
                blocked = any(first <= k <= last for first, last in s.get("blocked", []))
                out += (0x0FFF if blocked else 0).to_bytes(s.get("width", 2), "big")
        return out

    def packet(self, lg, index, spp, body_index=None):
        """A data packet numbered `index`; its samples are those of packet `body_index` (default
        `index`)."""
        header = bytes([0]) + index.to_bytes(3, "big") + spp.to_bytes(2, "big")
        index = index if body_index is None else body_index
        sample = self.compound_sample(lg, index)
        if sample is not None:
            return reply(0x09, header) + sample * spp
        gates = self.gate_samples(lg, index, spp)
        if gates is not None:
            return reply(0x09, header) + gates
        widths = sum(s.get("width", 2) for s in lg.cfg["sensors"])
        words = lg.cfg["body_words"]
        ramp = lg.cfg["index_words"]
        if ramp:
            word = (int(ramp[0]) + int(ramp[1]) * index) & 0xFFFF
            body = word.to_bytes(2, "big") * (spp * widths // 2)
        elif words:
            body = b"".join((int(words[k % len(words)]) & 0xFFFF).to_bytes(2, "big")
                            for k in range(spp * widths // 2))
        else:
            body = bytes((index + i) & 0xFF for i in range(spp * widths))
        return reply(0x09, header) + body

    def packet_samples(self, lg, index, count, samples):
        """Samples in packet `index` of `count`: the last one carries the remainder."""
        spp = int(lg.cfg["spp"])
        return samples % spp if index == count and samples % spp else spp

    def send_packet(self, port, lg, packet, index, live):
        """Sends a data packet and notes it, with its samples, in the log."""
        self.send(port, lg, packet, raw=True)
        lg.sent.append({"t": int(time.clock_gettime(time.CLOCK_MONOTONIC) * 1000), "index": index,
                        "live": live, "body": packet[10:].hex()})

    def stream_packets(self, port, lg, first, count, samples, live, of_run=True):
        """Packets `first`..`count`, the last one carrying the remainder of `samples`."""
        generation = lg.run_generation

        def run():
            for index in range(first, count + 1):
                if live and not lg.running:
                    return
                if of_run and generation != lg.run_generation:
                    return
                if lg.faults["stall_ms"]:
                    time.sleep(lg.faults["stall_ms"] / 1000.0)
                if live and index in lg.faults["drop"]:
                    continue
                if not live and index in lg.faults["download_drop"]:
                    continue
                n = self.packet_samples(lg, index, count, samples)
                restart = int(lg.faults["restart_after"]) if live else 0
                number = index - restart if 0 < restart < index else index
                garbled = lg.faults["live_bad_index"] if live else lg.faults["download_bad_index"]
                if garbled:
                    start = int(garbled["after"]) + 1
                    if start <= index < start + int(garbled.get("count", 1)):
                        wrong = (int(garbled["index"]) + index - start) & 0xFFFFFF
                        self.send_packet(port, lg, self.packet(lg, wrong, n, index), wrong, live)
                        continue
                self.send_packet(port, lg, self.packet(lg, number, n, index), number, live)
                bad = lg.faults["bad_index"] if live else None
                if bad and index == int(bad["after"]):
                    wrong = int(bad["index"]) & 0xFFFFFF
                    self.send_packet(port, lg, self.packet(lg, wrong, n), wrong, live)
                for copies in (lg.faults["copies"] if live else []):
                    if index == int(copies["after"]):
                        for old in copies["indexes"]:
                            self.send_packet(port, lg, self.packet(lg, int(old), n), int(old), live)
            if live:
                lg.running = False
        threading.Thread(target=run, daemon=True).start()

    def answer(self, port, lg, op, frame):
        c = lg.cfg
        if op in (0x08, 0xE0):
            self.send(port, lg, reply(op, self.hello_payload(lg)))
        elif op == 0x04:
            self.send(port, lg, reply(0x04, self.status_payload(lg)))
        elif op == 0x01 and lg.faults["ignore_run"]:
            pass
        elif op == 0x01:
            lg.run_generation += 1
            lg.entries = self.request_entries(frame)
            self.send(port, lg, reply(0x01))
            samples = int.from_bytes(frame[9:12], "big")
            lg.running = True
            count = int(c["packets"]) or 0
            samples = samples or count * int(c["spp"])
            if count and lg.faults["burst"]:
                whole = b"".join(self.packet(lg, i, self.packet_samples(lg, i, count, samples))
                                 for i in range(1, count + 1) if i not in lg.faults["drop"])
                lg.running = False
                self.send(port, lg, whole, raw=True)
            elif count:
                self.stream_packets(port, lg, 1, count, samples, True)
        elif op == 0x02:
            lg.run_generation += 1
            lg.running = False
            self.send(port, lg, reply(0x02))
        elif op == 0x12:
            payload = self.download_payload(lg)
            self.send(port, lg, reply(0x12, payload))
            stored = int(c["stored"])
            if payload[0] != 0xFF and c["download_fail"] is None and stored:
                spp = int(c["spp"])
                self.stream_packets(port, lg, 1, (stored + spp - 1) // spp, stored, False, of_run=False)
        elif op == 0xE3:
            self.send(port, lg, reply(0xE3, self.download_payload(lg)))
        elif op == 0xE2:
            index = int.from_bytes(frame[4:8], "big")
            self.send(port, lg, reply(0xE2))
            if lg.faults["ignore_resend"]:
                return
            lg.faults["drop"] = []
            count = int(c["packets"])
            if index <= count:
                self.stream_packets(port, lg, index, count, count * int(c["spp"]), False)
        elif op == 0x07:
            lg.entries = self.request_entries(frame)
            self.send(port, lg, reply(0x07))
            self.send(port, lg, self.packet(lg, 0, 1), raw=True)
        elif op == 0x0C:
            self.send(port, lg, reply(0x0C, b"\x00"))
            for event in c["timing_events"]:
                self.send(port, lg, reply(0x0D, bytes.fromhex(event)), raw=True)
        elif op == 0x40:
            n = frame[4]
            for i in range(n):
                item = frame[5 + 4 * i: 9 + 4 * i]
                lg.calibration.append(item.hex())
                for s in c["sensors"]:
                    if s["port"] == item[0]:
                        s["gain"], s["offset"] = item[2], item[3]
            self.send(port, lg, reply(0x40))
        elif op == 0x06 and lg.faults["ignore_range"] > 0:
            lg.faults["ignore_range"] -= 1  # this many set-range frames go unanswered
        elif op in (0x06, 0x0B, 0x14, 0x42, 0x70, 0xF0, 0xF5):
            self.send(port, lg, reply(op))
        elif op == 0x15:
            self.send(port, lg, reply(0x15, b"\x00"))
        elif op == 0x18:
            self.send(port, lg, reply(0x18, bytes([c["battery"]])))
        elif op == 0xF2:
            lg.image_size = int.from_bytes(frame[6:10], "big")
            lg.image = bytearray()
            lg.image_crc = 0
            lg.image_packets = 0
            self.send(port, lg, reply(0xF2))
        elif op == 0xF3:
            index = frame[4] << 8 | frame[5]
            data = frame[8:]
            if index == lg.image_packets:
                lg.image += data
                lg.image_crc = crc16(lg.image_crc, data)
                lg.image_packets += 1
            self.send(port, lg, reply(0xF3, frame[4:6]))
        elif op == 0xF4:
            sent = frame[4] << 8 | frame[5]
            ok = sent == lg.image_crc and len(lg.image) == lg.image_size
            lg.boot_result = 1 if ok else 0
            self.send(port, lg, reply(0xF4, bytes([lg.boot_result])))
        # 05, 11, 22-27, 41, 50: taken without an answer

    # ---- control ----------------------------------------------------------------

    def handle(self, req):
        cmd = req.get("cmd")
        if cmd == "dravion_config":
            lg = self.logger(self.port(req))
            with lg.lock:
                for key, value in req.items():
                    if key in Logger.DEFAULTS:
                        lg.cfg[key] = value
            return {}
        if cmd == "dravion_fault":
            lg = self.logger(self.port(req))
            with lg.lock:
                for key, value in req.items():
                    if key in lg.faults:
                        lg.faults[key] = value
            return {}
        if cmd == "dravion_log":
            lg = self.logger(self.port(req))
            with lg.lock:
                out = {"frames": list(lg.frames), "skipped": list(lg.skipped), "sent": list(lg.sent),
                       "now": int(time.clock_gettime(time.CLOCK_MONOTONIC) * 1000)}
                if req.get("clear", False):
                    lg.frames, lg.skipped, lg.sent = [], [], []
            return out
        if cmd == "dravion_state":
            lg = self.logger(self.port(req))
            return {"calibration": lg.calibration, "image_size": lg.image_size,
                    "image_crc": lg.image_crc, "packets": lg.image_packets,
                    "running": lg.running, "boot_result": lg.boot_result}
        if cmd == "dravion_emit":
            port = self.port(req)
            lg = self.logger(port)
            event = req.get("event")
            if event == "shutdown":
                self.send(port, lg, reply(0x14))
            elif event == "button":
                self.send(port, lg, reply(0x52, bytes([int(req.get("value", 1))])))
            elif event == "run_ended":
                lg.running = False
                self.send(port, lg, reply(0x16))
            elif event == "timing":
                self.send(port, lg, reply(0x0D, bytes.fromhex(req.get("hex", ""))))
            elif event == "raw":
                self.send(port, lg, bytes.fromhex(req.get("hex", "")), raw=True)
            elif event == "packet":
                index = int(req.get("value", 1))
                self.send_packet(port, lg, self.packet(lg, index, int(lg.cfg["spp"])), index, True)
            else:
                raise ValueError("unknown event %r" % event)
            return {}
        return super().handle(req)


if __name__ == "__main__":
    pty_link.main(DravionSim)
