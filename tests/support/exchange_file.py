#!/usr/bin/python3
"""Encoder and decoder of mobile exchange ("qvd") and share ("qvs") files, format version 4,
and encoders of the old versions 2 and 1, written from the format's tables alone with struct.

  exchange_file.py encode IN.json OUT      IN: {"version": 4, "base": text, "notes": text,
      "runs": [{"name": text, "series": [SERIES, ...]}], "tail": [RECORD, ...],
      "records": [RECORD, ...] (instead of base/runs: the records after the version record)}
      SERIES: {"name", "unit", "share", "special", "prefix", "sensor_id", "measurement",
               "rate", "x": [...], "y": [...], "min", "max", "systolic", "diastolic",
               "mean", "pulse", "order": [tags in the order to write]}
      RECORD: {"tag": t, "text": s} | {"tag": t, "int": i} | {"tag": t, "float": f} |
              {"tag": t, "double": d} | {"tag": t, "short": i} | {"tag": t, "container": true}
              | {"tag": t, "array": [...]} | {"tag": t, "length": L, "hex": payload}
  exchange_file.py decode IN OUT.json     {"version", "records": [{"tag", "offset", ...}],
      "base", "runs": [{"name", "series": [{fields..., "tags": [...]}]}]}
  exchange_file.py hostile IN.json OUT    IN: {"kind": name, "file": encode-description};
      kinds: negative-length, huge-count, huge-string-at-end, records-before-run,
      negative-count, header-cut
  exchange_file.py legacy2 IN.json OUT    IN: {"runs": [...], "notes": text} (rate texts in
      "rate_text"), version 2 records from position 0
  exchange_file.py legacy1 IN.json OUT    the same in version 1; "no_marker": true leaves the
      array marker out of the first array
"""
import json
import struct
import sys

V4 = 4
NO_VALUE = -9999999.0
SERIES_ORDER = [1017, 1009, 804, 800, 802, 1011, 810, 812, 813, 806, 807, 808, 809,
                1013, 1014, 1015, 1016]


def rec(tag, payload=b'', length=None):
    return struct.pack('<Hi', tag, len(payload) if length is None else length) + payload


def text(tag, s):
    b = s.encode('utf-8')
    return rec(tag, struct.pack('<i', len(b)) + b)


def array(values):
    out = rec(1000, b'', 0) + struct.pack('<i', len(values))
    out += rec(1001, struct.pack('<%dd' % len(values), *values))
    return out


def record(r):
    tag = r['tag']
    if 'text' in r:
        return text(tag, r['text'])
    if 'int' in r:
        return rec(tag, struct.pack('<i', r['int']))
    if 'float' in r:
        return rec(tag, struct.pack('<f', r['float']))
    if 'double' in r:
        return rec(tag, struct.pack('<d', r['double']))
    if 'short' in r:
        return rec(tag, struct.pack('<h', r['short']))
    if 'array' in r:
        return rec(tag, b'', 0) + array(r['array'])
    if 'hex' in r:
        return rec(tag, bytes.fromhex(r['hex']), r.get('length'))
    return rec(tag, b'', 0)


def min_max(ys):
    real = [y for y in ys if y != NO_VALUE]
    return (min(real), max(real)) if real else (9999999.0, NO_VALUE)


def series(s):
    ys = s.get('y', [])
    lo, hi = min_max(ys)
    parts = {
        1017: text(1017, s['share']) if s.get('share') else b'',
        1009: rec(1009, struct.pack('<i', s.get('special', 0))),
        804: rec(804, struct.pack('<i', s.get('prefix', 0))),
        800: text(800, s.get('name', '')),
        802: rec(802, struct.pack('<i', s.get('sensor_id', 0))),
        1011: rec(1011, struct.pack('<i', s.get('measurement', 0))),
        810: text(810, s.get('unit', '')),
        812: rec(812, b'', 0) + b'\x01',
        813: rec(813, struct.pack('<i', s.get('rate', 7))),
        806: rec(806, b'', 0) + array(s.get('x', [])),
        807: rec(807, b'', 0) + array(ys),
        808: rec(808, struct.pack('<d', s.get('min', lo))),
        809: rec(809, struct.pack('<d', s.get('max', hi))),
    }
    if s.get('systolic', 0) > 0 or 'pulse' in s:
        parts[1013] = rec(1013, struct.pack('<f', s.get('systolic', 0)))
        parts[1014] = rec(1014, struct.pack('<f', s.get('diastolic', 0)))
        parts[1015] = rec(1015, struct.pack('<f', s.get('mean', 0)))
        parts[1016] = rec(1016, struct.pack('<h', s.get('pulse', 0)))
    out = rec(8, b'', 0)
    for tag in s.get('order', SERIES_ORDER):
        out += parts.get(tag, b'')
    return out


def encode(d):
    out = rec(0, struct.pack('<H', d.get('version', V4)))
    if 'records' in d:
        return out + b''.join(record(r) for r in d['records'])
    out += text(1, d.get('base', ''))
    for run in d.get('runs', []):
        if run.get('name') is not None:
            out += text(11, run['name'])
        out += rec(10, b'', 0)
        for s in run.get('series', []):
            out += series(s)
    if d.get('notes'):
        out += text(1008, d['notes'])
    out += b''.join(record(r) for r in d.get('tail', []))
    return out


class Reader:
    def __init__(self, data):
        self.d = data

    def u16(self, p):
        return struct.unpack_from('<H', self.d, p)[0]

    def i16(self, p):
        return struct.unpack_from('<h', self.d, p)[0]

    def i32(self, p):
        return struct.unpack_from('<i', self.d, p)[0]

    def f32(self, p):
        return struct.unpack_from('<f', self.d, p)[0]

    def f64(self, p):
        return struct.unpack_from('<d', self.d, p)[0]

    def text(self, p, length):
        n = self.i32(p)
        assert n + 4 == length, 'string count %d against length %d' % (n, length)
        return self.d[p + 4:p + 4 + n].decode('utf-8')

    def array(self, p):
        assert self.u16(p) == 1000 and self.i32(p + 2) == 0
        count = self.i32(p + 6)
        assert self.u16(p + 10) == 1001 and self.i32(p + 12) == 8 * count
        values = list(struct.unpack_from('<%dd' % count, self.d, p + 16))
        return values, p + 16 + 8 * count


def decode(data):
    r = Reader(data)
    assert r.u16(0) == 0 and r.i32(2) == 2
    out = {'version': r.u16(6), 'records': [], 'runs': [], 'size': len(data)}
    p = 8
    run = None
    cur = None
    pending = None
    names = {800: 'name', 810: 'unit', 1017: 'share'}
    ints = {1009: 'special', 804: 'prefix', 802: 'sensor_id', 1011: 'measurement', 813: 'rate'}
    while p < len(data):
        tag, length = r.u16(p), r.i32(p + 2)
        item = {'tag': tag, 'offset': p, 'length': length}
        q = p + 6
        if tag in (1, 11, 800, 810, 1017, 1008):
            item['text'] = r.text(q, length)
            q += length
            if tag == 1:
                out['base'] = item['text']
            elif tag == 11:
                pending = item['text']
            elif tag == 1008:
                out['notes'] = item['text']
            else:
                cur[names[tag]] = item['text']
        elif tag == 10:
            assert length == 0
            run = {'name': pending, 'series': []}
            out['runs'].append(run)
        elif tag == 8:
            assert length == 0
            cur = {'tags': []}
            run['series'].append(cur)
        elif tag in ints:
            assert length == 4
            cur[ints[tag]] = r.i32(q)
            q += 4
        elif tag == 812:
            assert length == 0 and data[q] == 1
            q += 1
        elif tag in (806, 807):
            assert length == 0
            values, q = r.array(q)
            cur['x' if tag == 806 else 'y'] = values
        elif tag in (808, 809):
            assert length == 8
            cur['min' if tag == 808 else 'max'] = r.f64(q)
            q += 8
        elif tag in (1013, 1014, 1015):
            assert length == 4
            cur[{1013: 'systolic', 1014: 'diastolic', 1015: 'mean'}[tag]] = r.f32(q)
            q += 4
        elif tag == 1016:
            assert length == 2
            cur['pulse'] = r.i16(q)
            q += 2
        else:
            raise AssertionError('unknown tag %d at %d' % (tag, p))
        if cur is not None and tag not in (8, 10, 11, 1):
            cur['tags'].append(tag)
        out['records'].append(item)
        p = q
    assert p == len(data)
    return out


def hostile(d):
    kind = d['kind']
    base = d.get('file', {'base': 'h', 'runs': [{'name': 'R', 'series': [
        {'name': 'S', 'share': 'G', 'x': [0.0, 1.0], 'y': [2.0, 3.0]}]}]})
    good = encode(base)
    if kind == 'negative-length':
        return good + rec(4242, b'', -6)
    if kind == 'huge-count':
        return good + rec(8, b'', 0) + rec(807, b'', 0) + rec(1000, b'', 0) + struct.pack('<i', 0x7fffffff) \
            + rec(1001, b'', 0) + struct.pack('<d', 5.5)
    if kind == 'negative-count':
        return good + rec(806, b'', 0) + rec(1000, b'', 0) + struct.pack('<i', -3) + rec(1001, b'', 0)
    if kind == 'huge-string-at-end':
        return good + struct.pack('<Hi', 800, 0x7ffffff0) + struct.pack('<i', 0x7fffffec) + b'tail'
    if kind == 'records-before-run':
        return encode({'records': [
            {'tag': 800, 'text': 'orphan'}, {'tag': 802, 'int': 5}, {'tag': 806, 'container': True},
            {'tag': 8, 'container': True}, {'tag': 1017, 'text': 'G'}, {'tag': 1016, 'short': 72},
            {'tag': 11, 'text': 'Late'}, {'tag': 10, 'container': True}, {'tag': 8, 'container': True},
            {'tag': 800, 'text': 'kept'}]})
    if kind == 'header-cut':
        return good + b'\x08\x00\x00'
    raise SystemExit('unknown hostile kind ' + kind)


def be_text(s):
    b = s.encode('utf-8')
    return b'\x74' + struct.pack('>H', len(b)) + b + b'\x00\x00'


def legacy2(d):
    out = b''
    for run in d.get('runs', []):
        out += struct.pack('<H', 10)
        for s in run.get('series', []):
            out += struct.pack('<H', 8)
            for tag, key in ((800, 'name'), (810, 'unit'), (801, 'rate_text')):
                if key in s:
                    b = s[key].encode('utf-8')
                    out += struct.pack('<Hi', tag, len(b)) + b
            if 'prefix' in s:
                out += struct.pack('<H', 804) + struct.pack('>i', s['prefix'])
            if 'rate' in s:
                out += struct.pack('<Hi', 813, s['rate'])
            out += struct.pack('<H', 812) + b'\x01'
            out += struct.pack('<H', 808) + struct.pack('<d', 0) + struct.pack('<H', 811) + b'\0\0\0\0'
            out += struct.pack('<H', 806) + array(s.get('x', []))
            out += struct.pack('<H', 807) + array(s.get('y', []))
            out += struct.pack('<H', 1009) + b'\0\0\0\0'
    if d.get('notes'):
        # The count is part of the notes text's own bytes.
        b = d['notes'].encode('utf-8')
        out += struct.pack('<H', 1008) + struct.pack('<i', len(b) + 4) + b
    return out


def be_array(values, first):
    if first:
        name = b'[F'
        head = b'\x75\x72' + struct.pack('>H', len(name)) + name + b'\0' * 8 + b'\x02' + b'\0\0' + b'\x78\x70'
    else:
        head = b'\x75\x71' + b'\x00\x7e\x00\x02'
    return head + struct.pack('>i', len(values)) + struct.pack('>%df' % len(values), *values) \
        + (b'\0' * 6 if values else b'')


def legacy1(d):
    out = b''
    first = True
    for run in d.get('runs', []):
        out += struct.pack('>H', 10)
        for s in run.get('series', []):
            out += struct.pack('>H', 8)
            for tag, key in ((800, 'name'), (810, 'unit'), (801, 'rate_text')):
                if key in s:
                    out += struct.pack('>H', tag) + be_text(s[key])
            out += struct.pack('>H', 801) + b'\x71\x00\x7e\x00\x05\x00\x00' if s.get('back_reference') else b''
            if 'prefix' in s:
                out += struct.pack('>H', 804) + struct.pack('>i', s['prefix'])
            out += struct.pack('>H', 812) + b'\x01' + struct.pack('>H', 808) + b'\0' * 4
            for tag, key in ((806, 'x'), (807, 'y')):
                if d.get('no_marker') and first:
                    out += struct.pack('>H', tag) + b'\x70'
                    return out
                out += struct.pack('>H', tag) + be_array(s.get(key, []), first)
                first = False
    if d.get('notes'):
        out += struct.pack('>H', 1008) + be_text(d['notes'])
    return out


def main():
    command, src, dst = sys.argv[1:4]
    with open(src, 'rb') as f:
        data = f.read()
    if command == 'decode':
        result = json.dumps(decode(data)).encode('utf-8')
    else:
        d = json.loads(data)
        result = {'encode': encode, 'hostile': hostile, 'legacy2': legacy2, 'legacy1': legacy1}[command](d)
    with open(dst, 'wb') as f:
        f.write(result)


if __name__ == '__main__':
    main()
