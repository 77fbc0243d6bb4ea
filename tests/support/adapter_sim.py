#!/usr/bin/python3
"""Simulated sensor adapter on a pseudo-terminal, built on pty_link.py.

Run:  /usr/bin/python3 adapter_sim.py --dev-root DIR --sys-root DIR

Every pty_link.py request works here too (plug a port with kind "usb", vid "16d0",
pid "1000" first). Host requests are BC 9E op and a body whose length the opcode fixes
(no length byte, no checksum); replies are 3D B7 op and a fixed body. Extra JSON-line
requests:

  adapter_config  name, any of the fields of Adapter.DEFAULTS below. -> {"ok"}
  adapter_log     name, clear=false. Every host request as received:
                  -> {"ok", "frames": [{"t": ms, "op": int, "hex": str}], "skipped": [hex]}
                  t is CLOCK_MONOTONIC in milliseconds.
  adapter_emit    name, event="timing"|"raw"|"data", times (list of 2 or 4 clock
                  counts, timing), hex (raw bytes), values (data: one raw value per
                  active channel).
  adapter_state   name. -> {"ok", "running", "packets", "setup1", "setup2", "relay"}

An unplugged adapter loses its power: a run stops and the setups are forgotten, so the
adapter plugged again under the same name starts afresh (its configuration and log stay).

Setup1 tells the simulator which channels are active (a word other than 0FFF and
5FFF), how wide each reading is (high nibble 1: two bytes, 2-4: four bytes), the
sample sets per packet (at least one) and the sample count (0: until stopped); status
replies then report the timer settings Setup1 carried.
Data packets leave no faster than the link carries them at 19200 baud.
"""

import json
import threading
import time

import pty_link

HOST_SYNC = b"\xbc\x9e"
REPLY_SYNC = b"\x3d\xb7"
# Body length of each host request after BC 9E op.
BODY = {0x01: 0, 0x02: 0, 0x03: 0, 0x04: 0, 0x06: 28, 0x07: 7, 0x08: 0, 0x0A: 1,
        0x0B: 0, 0x0C: 1, 0x0F: 1, 0x10: 1, 0xF0: 0}
BYTES_PER_SECOND = 19200 / 10.0


def reply(op, body=b""):
    return REPLY_SYNC + bytes([op]) + body


def monotonic_ms():
    return int(time.clock_gettime(time.CLOCK_MONOTONIC) * 1000)


class Adapter:
    DEFAULTS = {
        "version": [2, 5, 1, 7], "full": 3000, "mid": 1000, "bootloader": 0,
        "status_flags": 1, "ids": [133], "rate": [0xFF, 0xF5, 4], "samples": 10,
        "zeros": [], "timing": [0, 1, 0, 0], "trigger_level": 0, "trigger": 0,
        "values": [2000], "step": 1, "packet_ms": 0,
        # Opcodes never answered, and a switch to answer nothing at all.
        "ignore": [], "silent": False,
    }

    def __init__(self):
        self.cfg = json.loads(json.dumps(self.DEFAULTS))
        self.buf = b""
        self.frames = []
        self.skipped = []
        self.relay = []
        self.setup1 = None
        self.setup2 = None
        self.running = False
        self.packets = 0
        self.lock = threading.Lock()

    def status_body(self):
        c = self.cfg
        b = bytearray(61)
        b[0] = c["status_flags"] & 0xFF
        ids = list(c["ids"])[:8]
        for i in range(8):
            word = ids[i] if i < len(ids) else 0x0FFF
            b[1 + 2 * i:3 + 2 * i] = (word & 0xFFFF).to_bytes(2, "big")
        b[17], b[18] = c["rate"][0], c["rate"][1]
        b[19:21] = (c["rate"][2] & 0xFFFF).to_bytes(2, "big")
        b[22:24] = (c["samples"] & 0xFFFF).to_bytes(2, "big")
        zeros = list(c["zeros"])
        for j in range(len(ids)):
            z = zeros[j] if j < len(zeros) else 0
            b[28 + 2 * j:30 + 2 * j] = (z & 0xFFFF).to_bytes(2, "big")
        pos = 28 + 2 * len(ids)
        b[pos:pos + 4] = bytes(c["timing"][:4])
        b[pos + 4:pos + 6] = (c["trigger_level"] & 0xFFFF).to_bytes(2, "big")
        b[pos + 6] = c["trigger"] & 0xFF
        return bytes(b)

    def ident_body(self):
        c = self.cfg
        b = bytearray(28)
        b[0:4] = bytes(c["version"][:4])
        b[8:10] = (c["full"] & 0xFFFF).to_bytes(2, "big")
        b[10:12] = (c["mid"] & 0xFFFF).to_bytes(2, "big")
        return bytes(b)

    def widths(self):
        """Bytes per reading of each active channel, from the last Setup1."""
        if not self.setup1:
            return [2] * max(1, len(self.cfg["values"]))
        out = []
        for i in range(8):
            word = self.setup1[4 + 2 * i] << 8 | self.setup1[5 + 2 * i]
            if word in (0x0FFF, 0x5FFF):
                continue
            out.append(2 if word >> 12 in (0, 1) else 4)
        return out

    def data_body(self, index, sets):
        values = list(self.cfg["values"])
        body = bytearray(29)
        pos = 1
        for s in range(sets):
            for j, width in enumerate(self.widths()):
                v = values[j] if j < len(values) else 0
                v += self.cfg["step"] * (index * sets + s)
                if pos + width > 29:
                    break
                body[pos:pos + width] = (v & (0xFFFF if width == 2 else 0xFFFFFFFF)).to_bytes(width, "big")
                pos += width
        return bytes(body)


class AdapterSim(pty_link.Peer):
    def __init__(self, dev_root, sys_root):
        super().__init__(dev_root, sys_root)
        self.adapters = {}

    def adapter(self, port):
        if port.name not in self.adapters:
            self.adapters[port.name] = Adapter()
        return self.adapters[port.name]

    def send(self, port, ad, op, data):
        if ad.cfg["silent"] or op in ad.cfg["ignore"]:
            return
        port.write(data)

    def on_bytes(self, port, data):
        ad = self.adapter(port)
        with ad.lock:
            ad.buf += data
            while True:
                start = ad.buf.find(HOST_SYNC)
                if start < 0:
                    keep = 1 if ad.buf.endswith(HOST_SYNC[:1]) else 0
                    if len(ad.buf) > keep:
                        ad.skipped.append(ad.buf[:len(ad.buf) - keep].hex())
                    ad.buf = ad.buf[len(ad.buf) - keep:]
                    return
                if start:
                    ad.skipped.append(ad.buf[:start].hex())
                    ad.buf = ad.buf[start:]
                if len(ad.buf) < 3:
                    return
                op = ad.buf[2]
                if op not in BODY:
                    ad.skipped.append(ad.buf[:3].hex())
                    ad.buf = ad.buf[3:]
                    continue
                total = 3 + BODY[op]
                if len(ad.buf) < total:
                    return
                frame, ad.buf = bytes(ad.buf[:total]), ad.buf[total:]
                ad.frames.append({"t": monotonic_ms(), "op": op, "hex": frame.hex()})
                self.answer(port, ad, op, frame)

    def answer(self, port, ad, op, frame):
        if op == 0x08:
            mode = 1 if ad.cfg["bootloader"] else 0
            self.send(port, ad, op, reply(0x08, bytes([mode]) + (b"" if mode else ad.ident_body())))
        elif op == 0x04:
            self.send(port, ad, op, reply(0x04, ad.status_body()))
        elif op == 0x06:
            ad.setup1 = frame
            # From now on the adapter reports the timer settings it was given.
            ad.cfg["rate"] = [frame[20], frame[21], frame[22] << 8 | frame[23]]
            self.send(port, ad, op, reply(0x06, ad.status_body()))
        elif op == 0x07:
            ad.setup2 = frame
            self.send(port, ad, op, reply(0x07, ad.status_body()))
        elif op == 0x01:
            self.send(port, ad, op, reply(0x01))
            self.start_run(port, ad)
        elif op == 0x02:
            ad.running = False
            self.send(port, ad, op, reply(0x02))
        elif op == 0x03:
            self.send(port, ad, op, reply(0x03, bytes(29)) + reply(0x09, ad.data_body(0, 1)))
        elif op == 0x0A:
            self.send(port, ad, op, reply(0x0A))
        elif op == 0x0C:
            self.send(port, ad, op, reply(0x0C))
        elif op in (0x0F, 0x10):
            ad.relay.append({"t": monotonic_ms(), "on": op == 0x0F, "mask": frame[3]})
        # 0B goodbye and F0 are taken without an answer.

    def start_run(self, port, ad):
        if ad.running:
            return
        ad.running = True
        s1 = ad.setup1
        sets = max(1, s1[24]) if s1 else 1
        samples = (s1[25] << 8 | s1[26]) if s1 else ad.cfg["samples"]
        packets = -(-samples // sets) if samples else None
        gap = max(32 / BYTES_PER_SECOND, ad.cfg["packet_ms"] / 1000.0)
        ad.packets = 0

        def run():
            index = 0
            while ad.running and port.master >= 0 and (packets is None or index < packets):
                self.send(port, ad, 0x09, reply(0x09, ad.data_body(index, sets)))
                index += 1
                ad.packets = index
                time.sleep(gap)
        threading.Thread(target=run, daemon=True).start()

    def handle(self, req):
        cmd = req.get("cmd")
        if cmd == "unplug" and req.get("name") in self.adapters:
            ad = self.adapters[req["name"]]
            with ad.lock:
                ad.running = False
                ad.buf = b""
                ad.setup1 = ad.setup2 = None
        if cmd == "adapter_config":
            ad = self.adapter(self.port(req))
            with ad.lock:
                for key, value in req.items():
                    if key in Adapter.DEFAULTS:
                        ad.cfg[key] = value
            return {}
        if cmd == "adapter_log":
            ad = self.adapter(self.port(req))
            with ad.lock:
                out = {"frames": list(ad.frames), "skipped": list(ad.skipped)}
                if req.get("clear", False):
                    ad.frames, ad.skipped = [], []
            return out
        if cmd == "adapter_state":
            ad = self.adapter(self.port(req))
            return {"running": ad.running, "packets": ad.packets,
                    "setup1": ad.setup1.hex() if ad.setup1 else "",
                    "setup2": ad.setup2.hex() if ad.setup2 else "", "relay": ad.relay}
        if cmd == "adapter_emit":
            port = self.port(req)
            ad = self.adapter(port)
            event = req.get("event")
            if event == "timing":
                body = b"".join(int(t).to_bytes(4, "big") for t in req.get("times", []))
                port.write(reply(0x11, body))
            elif event == "raw":
                port.write(bytes.fromhex(req.get("hex", "")))
            elif event == "data":
                ad.cfg["values"] = list(req.get("values", []))
                port.write(reply(0x09, ad.data_body(0, 1)))
            else:
                raise ValueError("unknown event %r" % event)
            return {}
        return super().handle(req)


if __name__ == "__main__":
    pty_link.main(AdapterSim)
