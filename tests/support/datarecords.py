#!/usr/bin/python3
"""Encoder and decoder of the run and series records of a workspace file, written from the
record tables alone (struct, big-endian), so the C++ reader and writer are checked against
an independent implementation.

  datarecords.py encode-series IN.json OUT.bin     series record, tag 800 .. end tag 13
  datarecords.py encode-run IN.json OUT.bin        run record, tag 700 .. end tag 11
  datarecords.py encode-container IN.json OUT.bin  {"runs": [...], "series": [...]} with tags 10/12
  datarecords.py decode-series IN.bin OUT.json
  datarecords.py decode-run IN.bin OUT.json
  datarecords.py decode-container IN.bin OUT.json
  datarecords.py variants IN.json OUT.json         damaged copies of an encoded series record
  datarecords.py encode-plot IN.json OUT.bin       graph plot record, tag 1400 .. end tag 1440
  datarecords.py encode-graph IN.json OUT.bin      graph window block after tag 1105, up to 1106
  datarecords.py encode-chart IN.json OUT.bin      chart window block after tag 1123, up to 1124
  datarecords.py decode-plot / decode-graph / decode-chart IN.bin OUT.json
  datarecords.py graph-variants IN.json OUT.json   cut and foreign-tag copies of an encoded graph block

Graph descriptions: a plot is {"name", "unit", "key", "auto", "min", "max", "color": [r, g, b],
"style", "annotations": [{"text", "sample", "angle", "distance", "color"}]}; a graph block is
{"title", "x", "y", "width", "height", "plots": [...], "xkey", "left", "right"}; a chart block
is {"title", "x", "y", "width", "height", "fft2", "fft1", "type"}.
"""
import json
import struct
import sys

NULL_STRING = 0xFFFFFFFF


class Truncated(Exception):
    pass


class Writer:
    def __init__(self):
        self.out = bytearray()

    def tag(self, t):
        self.out += struct.pack('>h', t)

    def i16(self, v):
        self.out += struct.pack('>h', v)

    def i32(self, v):
        self.out += struct.pack('>i', v)

    def f64(self, v):
        self.out += struct.pack('>d', v)

    def boolean(self, v):
        self.out += struct.pack('>B', 1 if v else 0)

    def string(self, s):
        if s is None:
            self.out += struct.pack('>I', NULL_STRING)
        else:
            data = s.encode('utf-16-be')
            self.out += struct.pack('>I', len(data)) + data

    def array(self, t, values, kind):
        self.tag(t)
        self.i16(1000)
        self.i32(len(values))
        self.i16(1001)
        for v in values:
            self.f64(v) if kind == 'd' else self.i32(v)


def encode_series(d):
    w = Writer()
    w.tag(800); w.string(d.get('name'))
    w.tag(801); w.f64(d.get('interval', 0.0))
    w.tag(802); w.i32(d.get('sensor_index', -1))
    w.tag(835); w.i32(d.get('measurement_index', -1))
    w.tag(804); w.string(d.get('unit'))
    w.tag(820); w.i16(d.get('unit_prefix', 0))
    w.array(806, d.get('x', []), 'd')
    w.array(807, d.get('y', []), 'd')
    w.array(825, d.get('stamps', []), 'i')
    w.tag(809); w.i32(d.get('key', 0))
    w.tag(815); w.i32(d.get('eb_owner', -1))
    for k in d.get('eb_keys', []):
        w.tag(816); w.i32(k)
    w.tag(817); w.i32(d.get('parent', -1))
    for k in d.get('child_keys', []):
        w.tag(818); w.i32(k)
    w.tag(819); w.string(d.get('function_name'))
    w.tag(821); w.f64(d.get('interval', 0.0))
    w.i32(834); w.i32(d.get('rate_code', 7))  # the 32-bit tag
    if d.get('sensor_index', -1) == 20484:
        w.array(822, d.get('manual_times', []), 'd')
    if d.get('mid_points'):
        w.array(823, d['mid_points'], 'i')
        w.tag(824); w.i32(d.get('mid_points_key', -1))
    if d.get('systolic', 0.0) > 0:
        w.tag(830); w.f64(d['systolic'])
        w.tag(831); w.f64(d.get('diastolic', 0.0))
        w.tag(832); w.f64(d.get('mean_arterial', 0.0))
        w.tag(833); w.i16(d.get('pulse', 0))
    if d.get('eb_upper'):
        w.array(836, d['eb_upper'], 'd')
        if d.get('eb_lower'):
            w.array(837, d['eb_lower'], 'd')
        if d.get('stdev_means'):
            w.array(841, d['stdev_means'], 'd')
        if d.get('stdev_values'):
            w.array(842, d['stdev_values'], 'd')
        w.tag(838); w.i32(d.get('eb_kind', 0))
        w.tag(839); w.f64(d.get('upper_percent', 0.0))
        w.tag(840); w.f64(d.get('lower_percent', 0.0))
    w.tag(13)
    return bytes(w.out)


def encode_run(d):
    w = Writer()
    w.tag(700); w.string(d.get('name'))
    w.tag(701); w.i32(d.get('key', 0))
    for k in d.get('branch_keys', []):
        w.tag(702); w.i32(k)
    pairs = d.get('pairs', [])
    if pairs:
        w.tag(703)
        for position, sample in pairs:
            w.i32(704); w.i32(position); w.i32(sample)
        w.tag(705)
    w.tag(706); w.boolean(d.get('video_analysis', False))
    w.tag(707); w.string(d.get('video_path'))
    w.tag(11)
    return bytes(w.out)


def encode_container(d):
    out = bytearray()
    for run in d.get('runs', []):
        out += struct.pack('>h', 10) + encode_run(run)
    for series in d.get('series', []):
        out += struct.pack('>h', 12) + encode_series(series)
    return bytes(out)


class Reader:
    def __init__(self, data, pos=0):
        self.data = data
        self.pos = pos

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.pos + size > len(self.data):
            raise Truncated()
        v = struct.unpack_from(fmt, self.data, self.pos)[0]
        self.pos += size
        return v

    def tag(self):
        return self.take('>h')

    def string(self):
        n = self.take('>I')
        if n == NULL_STRING:
            return None
        if self.pos + n > len(self.data):
            raise Truncated()
        s = self.data[self.pos:self.pos + n].decode('utf-16-be')
        self.pos += n
        return s

    def array(self, kind):
        if self.tag() != 1000:
            raise ValueError('array start')
        count = self.take('>i')
        if self.tag() != 1001:
            raise ValueError('array count')
        return [self.take('>d' if kind == 'd' else '>i') for _ in range(max(count, 0))]


SERIES_ARRAYS = {806: ('x', 'd'), 807: ('y', 'd'), 825: ('stamps', 'i'), 822: ('manual_times', 'd'),
                 823: ('mid_points', 'i'), 836: ('eb_upper', 'd'), 837: ('eb_lower', 'd'),
                 841: ('stdev_means', 'd'), 842: ('stdev_values', 'd')}
SERIES_INTS = {802: 'sensor_index', 835: 'measurement_index', 809: 'key', 815: 'eb_owner', 817: 'parent',
               834: 'rate_code', 838: 'eb_kind', 824: 'mid_points_key'}
SERIES_DOUBLES = {801: 'interval', 821: 'interval', 830: 'systolic', 831: 'diastolic', 832: 'mean_arterial',
                  839: 'upper_percent', 840: 'lower_percent'}


def decode_series(r):
    d = {'tags': [], 'eb_keys': [], 'child_keys': []}
    while True:
        t = r.tag()
        d['tags'].append(t)
        if t == 13:
            return d
        if t in (800, 804, 819):
            d[{800: 'name', 804: 'unit', 819: 'function_name'}[t]] = r.string()
        elif t in SERIES_INTS:
            d[SERIES_INTS[t]] = r.take('>i')
        elif t in SERIES_DOUBLES:
            d[SERIES_DOUBLES[t]] = r.take('>d')
        elif t in (816, 818):
            d['eb_keys' if t == 816 else 'child_keys'].append(r.take('>i'))
        elif t in (820, 833):
            d['unit_prefix' if t == 820 else 'pulse'] = r.take('>h')
        elif t in SERIES_ARRAYS:
            name, kind = SERIES_ARRAYS[t]
            d[name] = r.array(kind)


def decode_run(r):
    d = {'tags': [], 'branch_keys': [], 'pairs': []}
    while True:
        t = r.tag()
        d['tags'].append(t)
        if t == 11:
            return d
        if t == 700:
            d['name'] = r.string()
        elif t == 701:
            d['key'] = r.take('>i')
        elif t == 702:
            d['branch_keys'].append(r.take('>i'))
        elif t == 703:
            while True:
                inner = r.tag()
                if inner == 705:
                    break
                if inner == 704:
                    d['pairs'].append([r.take('>i'), r.take('>i')])
        elif t == 706:
            d['video_analysis'] = r.take('>B') != 0
        elif t == 707:
            d['video_path'] = r.string()


def decode_container(data):
    r = Reader(data)
    out = {'blocks': [], 'runs': [], 'series': []}
    while r.pos < len(data):
        t = r.tag()
        out['blocks'].append(t)
        if t == 10:
            out['runs'].append(decode_run(r))
        elif t == 12:
            out['series'].append(decode_series(r))
        else:
            raise ValueError('unexpected block tag %d' % t)
    return out


def variants(d):
    """Damaged copies of the series record of d: every truncation, and garbled framing and
    counts, each with the result codes a reader may give for it."""
    good = encode_series(d)
    out = []
    for cut in range(len(good)):
        out.append({'name': 'cut at %d' % cut, 'hex': good[:cut].hex(), 'expect': [-4]})
    # Offsets of the framing words of the first array (806).
    x_tag = good.index(struct.pack('>hh', 806, 1000))
    start, count, second = x_tag + 2, x_tag + 4, x_tag + 8

    def patched(offset, fmt, value):
        b = bytearray(good)
        struct.pack_into(fmt, b, offset, value)
        return bytes(b)

    out.append({'name': 'start word 999', 'hex': patched(start, '>h', 999).hex(), 'expect': [-5]})
    out.append({'name': 'count word 1000', 'hex': patched(second, '>h', 1000).hex(), 'expect': [-6]})
    # A count far beyond the data: the values run into the rest of the record and the end.
    out.append({'name': 'huge count', 'hex': patched(count, '>i', 0x7FFFFFFF).hex(), 'expect': [-4]})
    out.append({'name': 'negative count', 'hex': patched(count, '>i', -5).hex(), 'expect': [-4, -5, -6, 0]})
    out.append({'name': 'count one too many', 'hex': patched(count, '>i', len(d.get('x', [])) + 1).hex(),
                'expect': [-4, -5, -6, 0]})
    # A string length far beyond the data.
    name_len = 2
    out.append({'name': 'huge string', 'hex': patched(name_len, '>I', 0x7FFFFFF0).hex(), 'expect': [-4]})
    return out


# --- graph and chart blocks ---------------------------------------------------------------

def encode_window_base(w, d):
    w.tag(1113)
    w.tag(1100)
    w.string(d.get('title', ''))
    for t, k in ((1101, 'x'), (1102, 'y'), (1103, 'width'), (1104, 'height')):
        w.tag(t)
        w.i32(d.get(k, 0))
    w.tag(1114)


def encode_annotation(w, a):
    # The announcing tag and most of the record's tags are 32-bit integers; 1425 is 16-bit.
    w.i32(1420)
    w.i32(1421)
    w.string(a.get('text', ''))
    w.i32(1422)
    w.i32(a.get('sample', 0))
    w.i32(1423)
    w.f64(a.get('angle', 0.0))
    w.i32(1424)
    w.f64(a.get('distance', 0.0))
    w.tag(1425)
    for c in a.get('color', [255, 255, 0]):
        w.i32(c)
    w.i32(1429)


def encode_plot_into(w, d):
    w.tag(1400)
    w.tag(1401)
    w.string(d.get('name', ''))
    w.tag(1402)
    w.string(d.get('unit', ''))
    w.tag(1403)
    w.i32(d.get('key', -1))
    w.tag(1405)
    w.boolean(d.get('auto', True))
    w.tag(1406)
    w.f64(d.get('min', 0.0))
    w.tag(1407)
    w.f64(d.get('max', 10.0))
    w.tag(1404)
    for c in d.get('color', [128, 128, 128]):
        w.i32(c)
    w.tag(1412)
    w.i32(d.get('style', 0))
    if 'prefix' in d:
        # The prefix the plot is shown in, written only when it is not the series' own.
        w.tag(1408)
        w.i32(d['prefix'])
    for a in d.get('annotations', []):
        encode_annotation(w, a)
    w.tag(1440)


def encode_plot(d):
    w = Writer()
    encode_plot_into(w, d)
    return bytes(w.out)


def encode_graph(d):
    w = Writer()
    encode_window_base(w, d)
    for p in d.get('plots', []):
        encode_plot_into(w, p)
    w.tag(1450)
    w.i32(d.get('xkey', -1))
    w.tag(1451)
    w.i32(d.get('left', 0))
    w.tag(1452)
    w.i32(d.get('right', 1))
    w.tag(1106)
    return bytes(w.out)


def encode_chart(d):
    w = Writer()
    encode_window_base(w, d)
    for t, k in ((1900, 'fft2'), (1901, 'fft1'), (1902, 'type')):
        w.tag(t)
        w.i32(d.get(k, 0))
    w.tag(1124)
    return bytes(w.out)


def decode_window_base(r, d):
    """After tag 1113: the title and geometry up to 1114."""
    names = {1101: 'x', 1102: 'y', 1103: 'width', 1104: 'height'}
    while True:
        t = r.tag()
        if t == 1114:
            return
        if t == 1100:
            d['title'] = r.string()
        elif t in names:
            d[names[t]] = r.take('>i')


def color(r):
    return [r.take('>i'), r.take('>i'), r.take('>i')]


def decode_annotation(r):
    """After tag 1420; tags read 16 bits at a time, unknown ones (the zero halves) passed over."""
    a = {'tags': []}
    while True:
        t = r.tag()
        a['tags'].append(t)
        if t == 1421:
            a['text'] = r.string()
        elif t == 1422:
            a['sample'] = r.take('>i')
        elif t == 1423:
            a['angle'] = r.take('>d')
        elif t == 1424:
            a['distance'] = r.take('>d')
        elif t == 1425:
            a['color'] = color(r)
        elif t == 1429:
            return a


def decode_plot_body(r):
    # 1408 (the shown prefix) is left to the pass-over of unknown tags, as older readers do.
    d = {'tags': [], 'annotations': []}
    while True:
        t = r.tag()
        d['tags'].append(t)
        if t == 1401:
            d['name'] = r.string()
        elif t == 1402:
            d['unit'] = r.string()
        elif t == 1403:
            d['key'] = r.take('>i')
        elif t == 1404:
            d['color'] = color(r)
        elif t == 1405:
            d['auto'] = r.take('>B') != 0
        elif t == 1406:
            d['min'] = r.take('>d')
        elif t == 1407:
            d['max'] = r.take('>d')
        elif t == 1412:
            d['style'] = r.take('>i')
        elif t == 1420:
            d['annotations'].append(decode_annotation(r))
        elif t == 1440:
            return d


def decode_plot(r):
    if r.tag() != 1400:
        raise ValueError('plot record must open with 1400')
    return decode_plot_body(r)


def decode_graph(r):
    d = {'tags': [], 'plots': []}
    while True:
        t = r.tag()
        d['tags'].append(t)
        if t == 1106:
            return d
        if t == 1113:
            decode_window_base(r, d)
        elif t == 1400:
            d['plots'].append(decode_plot_body(r))
        elif t == 1450:
            d['xkey'] = r.take('>i')
        elif t == 1451:
            d['left'] = r.take('>i')
        elif t == 1452:
            d['right'] = r.take('>i')


def decode_chart(r):
    d = {'tags': []}
    names = {1900: 'fft2', 1901: 'fft1', 1902: 'type'}
    while True:
        t = r.tag()
        d['tags'].append(t)
        if t == 1124:
            return d
        if t == 1113:
            decode_window_base(r, d)
        elif t in names:
            d[names[t]] = r.take('>i')


def graph_variants(d):
    """Copies of the encoded graph block of d: every cut (-4), and a foreign 16-bit tag in front
    of each plot record and before the end, which the reader passes over (0)."""
    good = encode_graph(d)
    out = [{'name': 'cut at %d' % cut, 'hex': good[:cut].hex(), 'expect': -4} for cut in range(len(good))]
    foreign = struct.pack('>h', 1999)
    marks = [i for i in range(len(good) - 1) if good[i:i + 2] == struct.pack('>h', 1400)]
    end = len(good) - 2
    for m in marks + [end]:
        out.append({'name': 'foreign tag at %d' % m, 'hex': (good[:m] + foreign + good[m:]).hex(), 'expect': 0})
    return out


def main(argv):
    cmd, src, dst = argv[1], argv[2], argv[3]
    if cmd.startswith('encode-') or cmd in ('variants', 'graph-variants'):
        with open(src, encoding='utf-8') as f:
            d = json.load(f)
        if cmd in ('variants', 'graph-variants'):
            with open(dst, 'w', encoding='utf-8') as f:
                json.dump(variants(d) if cmd == 'variants' else graph_variants(d), f)
            return 0
        data = {'encode-series': encode_series, 'encode-run': encode_run,
                'encode-container': encode_container, 'encode-plot': encode_plot,
                'encode-graph': encode_graph, 'encode-chart': encode_chart}[cmd](d)
        with open(dst, 'wb') as f:
            f.write(data)
        return 0
    with open(src, 'rb') as f:
        data = f.read()
    graph_decoders = {'decode-plot': decode_plot, 'decode-graph': decode_graph, 'decode-chart': decode_chart}
    if cmd == 'decode-container':
        result = decode_container(data)
    elif cmd in graph_decoders:
        r = Reader(data)
        result = graph_decoders[cmd](r)
        if r.pos != len(data):
            raise ValueError('%d bytes after the block' % (len(data) - r.pos))
    else:
        r = Reader(data)
        result = decode_series(r) if cmd == 'decode-series' else decode_run(r)
        if r.pos != len(data):
            raise ValueError('%d bytes after the record' % (len(data) - r.pos))
    with open(dst, 'w', encoding='utf-8') as f:
        json.dump(result, f)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
