#!/usr/bin/python3
"""Encoder and decoder of whole workspace files (header, run and series records, window
blocks), written from the file's tables alone with struct, big-endian. The run and series
records come from datarecords.py.

  workspace_file.py encode IN.json OUT.swk   IN: {"items": [...]} in file order, each one of
      {"kind": "header", "date": [d, m, y], "time": [h, m, s], "weather": 0, "format": text,
       "skip": [tags left out]}
      {"kind": "run", ...run}  {"kind": "series", ...series, "damage": "array-start"}
      {"kind": "window", "tag": 1105, "title": t, "x": .., "y": .., "width": .., "height": ..,
       "path": document path (1121), "extra_tags": [tags passed over inside the block]}
      A decoded video window (1111) also has "video", "origin": [x, y], "angle", "trail":
      [[x, y], ...], "trail_count" and "run".
      {"kind": "bare", "tag": 1117}          a begin tag with nothing after it
      {"kind": "unknown", "tag": 4, "byte": 0}
  workspace_file.py decode IN.swk OUT.json   {"items": [...], "boundaries": [offsets between
      top-level records], "header_size": bytes before the first data record or block}
"""
import json
import struct
import sys

import datarecords

MARKER = "тестирование גדשג"
FORMAT = "SORVANTA4 FILE"
COMMENT = "this is a comment"
BLOCK_END = {1105: 1106, 1107: 1108, 1109: 1110, 1111: 1112, 1121: 1122, 1123: 1124}
BARE = (1115, 1117, 1119)
HEADER_TAGS = (0, 1, 2, 3, 5, 6, 7, 18)


def encode_header(d):
    w = datarecords.Writer()
    skip = set(d.get('skip', []))
    date = d.get('date', [5, 3, 2026])
    time = d.get('time', [14, 7, 9])
    if 0 not in skip:
        w.tag(0); w.string(MARKER)
    if 1 not in skip:
        w.tag(1); w.string(d.get('format', FORMAT))
    if 2 not in skip:
        w.tag(2); w.i32(0); w.i32(0)
    if 3 not in skip:
        w.tag(3); w.i32(0); w.i32(0)
    if 5 not in skip:
        w.tag(5); [w.i32(v) for v in date]
    if 6 not in skip:
        w.tag(6); [w.i32(v) for v in time]
    if 7 not in skip:
        w.tag(7); w.string(COMMENT)
    if 18 not in skip:
        w.tag(18); w.i32(d.get('weather', 0))
    return bytes(w.out)


def encode_window(d):
    w = datarecords.Writer()
    tag = d['tag']
    w.tag(tag)
    w.tag(1113)
    w.tag(1100); w.string(d.get('title', ''))
    w.tag(1101); w.i32(d.get('x', 0))
    w.tag(1102); w.i32(d.get('y', 0))
    w.tag(1103); w.i32(d.get('width', 100))
    w.tag(1104); w.i32(d.get('height', 100))
    w.tag(1114)
    for extra in d.get('extra_tags', []):
        w.tag(extra)
    if tag == 1121:
        w.tag(1800); w.string(d.get('path', ''))
    w.tag(BLOCK_END[tag])
    return bytes(w.out)


def encode(desc):
    out = bytearray()
    for item in desc['items']:
        kind = item['kind']
        if kind == 'header':
            out += encode_header(item)
        elif kind == 'run':
            out += struct.pack('>h', 10) + datarecords.encode_run(item)
        elif kind == 'series':
            record = bytearray(datarecords.encode_series(item))
            if item.get('damage') == 'array-start':
                at = record.index(struct.pack('>hh', 806, 1000))
                struct.pack_into('>h', record, at + 2, 999)
            out += struct.pack('>h', 12) + record
        elif kind == 'window':
            out += encode_window(item)
        elif kind == 'bare':
            out += struct.pack('>h', item['tag'])
        elif kind == 'unknown':
            out += struct.pack('>hB', item['tag'], item.get('byte', 0))
        else:
            raise ValueError('unknown item kind %s' % kind)
    return bytes(out)


def decode_window(r, tag):
    d = {'kind': 'window', 'tag': tag, 'tags': []}
    end = BLOCK_END[tag]
    names = {1101: 'x', 1102: 'y', 1103: 'width', 1104: 'height'}
    while True:
        t = r.tag()
        d['tags'].append(t)
        if t == end:
            return d
        if t == 1100:
            d['title'] = r.string()
        elif t in names:
            d[names[t]] = r.take('>i')
        elif t == 1800:
            d['path'] = r.string()
        elif tag == 1109 and t in (1300, 1301, 1302):
            d['note_%d' % t] = r.string()
        elif tag == 1109 and t in (1303, 1304, 1305):
            d['note_%d' % t] = r.take('>?')
        elif tag == 1109 and t in (1306, 1307):
            d['note_%d' % t] = [r.take('>i') for _ in range(3)]
        elif tag == 1109 and t == 1308:
            d['note_%d' % t] = r.take('>i')
        elif tag == 1111 and t == 1701:
            d['video'] = r.string()
        elif tag == 1111 and t == 1706:
            d['origin'] = [r.take('>h'), r.take('>h')]
        elif tag == 1111 and t == 1707:
            d['angle'] = r.take('>d')
        elif tag == 1111 and t == 1703:
            d['trail_count'] = r.take('>h')
        elif tag == 1111 and t == 1704:
            d.setdefault('trail', []).append([r.take('>h'), r.take('>h')])
        elif tag == 1111 and t == 1702:
            d['trail'] = []
        elif tag == 1111 and t == 1708:
            d['run'] = r.take('>i')


def decode(data, runs_only=False):
    """The file's items. runs_only: up to the first window, for a reader that wants the runs
    and their series, which come before the windows, whatever the windows hold."""
    r = datarecords.Reader(data)
    out = {'items': [], 'boundaries': [0], 'header_size': None}
    while r.pos < len(data):
        start = r.pos
        tag = r.tag() & 0xFFFF
        if runs_only and tag in BLOCK_END:
            r.pos = start
            break
        if tag in (0, 7):
            item = {'kind': 'header', 'tag': tag, 'text': r.string()}
        elif tag == 1:
            item = {'kind': 'header', 'tag': tag, 'text': r.string()}
        elif tag in (2, 3):
            item = {'kind': 'header', 'tag': tag, 'values': [r.take('>i'), r.take('>i')]}
        elif tag in (5, 6):
            item = {'kind': 'header', 'tag': tag, 'values': [r.take('>i') for _ in range(3)]}
        elif tag == 18:
            item = {'kind': 'header', 'tag': tag, 'values': [r.take('>i')]}
        elif tag == 10:
            item = dict(datarecords.decode_run(r), kind='run')
        elif tag == 12:
            item = dict(datarecords.decode_series(r), kind='series')
        elif tag in BLOCK_END:
            item = decode_window(r, tag)
        elif tag in BARE:
            item = {'kind': 'bare', 'tag': tag}
        else:
            item = {'kind': 'unknown', 'tag': tag, 'byte': r.take('>B')}
        if item['kind'] != 'header' and out['header_size'] is None:
            out['header_size'] = out['boundaries'][-1]
        out['items'].append(item)
        out['boundaries'].append(r.pos)
    if out['header_size'] is None:
        out['header_size'] = len(data)
    return out


def main(argv):
    cmd, src, dst = argv[1], argv[2], argv[3]
    if cmd == 'encode':
        with open(src, encoding='utf-8') as f:
            desc = json.load(f)
        with open(dst, 'wb') as f:
            f.write(encode(desc))
        return 0
    if cmd == 'decode':
        with open(src, 'rb') as f:
            data = f.read()
        with open(dst, 'w', encoding='utf-8') as f:
            json.dump(decode(data), f)
        return 0
    raise SystemExit('unknown command %s' % cmd)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
