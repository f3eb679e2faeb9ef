#!/usr/bin/env python3
"""Writes and checks sample vector files (.vec) from the file format alone, with nothing
but the struct module, so that tests compare our reader and writers with an independent
account of the bytes.

File: header '<iihh' (count, vecsize, min, max), then records of one separator byte and
vecsize little-endian signed 16-bit values. A reader shows a record as a side x side grey
image, side = int(sqrt(vecsize)), pixel (r, c) = value[r * side + c] & 0xFF.

Commands (each exits 0 on success and prints one line "ok ..."; a failed check prints
"FAIL ..." and exits 1):

  fixtures DIR
      Writes the reader fixtures into DIR: for each NAME.vec a NAME.expect holding the
      images a reader must show ("<n> <side>" then one line of side*side pixels each).
  write OUT --vecsize V --records N [--count C] [--pattern smooth|ramp] [--seed S]
        [--separator B] [--cut K]
      One file of N records (header count C, default N); --cut drops K bytes at the end.
      Writes OUT.expect as above.
  merge OUT IN...
      The merged file of the inputs: header {sum of counts, vecsize, 0, 0} and each
      input's first `count` records, in order.
  check VEC --vecsize V [--count N] [--formula REC:X:Y:W:H ...] [--dump OUT]
      Checks size = 12 + count * (1 + 2 * vecsize), the header {count, vecsize, 0, 0},
      every separator 0 and every value 0..255. --formula: record REC holds the W x H
      region at (X, Y) of the test image whose pixel (x, y) is (3 * x + 7 * y) & 0xFF.
      --dump writes the records' values, one record a line.
"""
import math
import os
import struct
import sys

HEADER = struct.Struct('<iihh')


def header_bytes(count, vecsize):
    return HEADER.pack(count, vecsize, 0, 0)


def record_bytes(values, separator=0):
    return bytes([separator & 0xFF]) + struct.pack('<%dh' % len(values), *values)


def formula(x, y):
    return (3 * x + 7 * y) & 0xFF


def pattern_values(pattern, index, vecsize, seed):
    if pattern == 'smooth':
        side = max(1, int(math.sqrt(vecsize)))
        out = []
        for k in range(vecsize):
            r, c = divmod(k, side)
            out.append((40 + 4 * r + 3 * c + 11 * index + seed) % 200 + 20)
        return out
    # ramp: values run over the 16-bit range, so only the low byte shows
    return [((index * 1009 + k * 37 + seed) % 65536) - 32768 for k in range(vecsize)]


def expected_images(records, vecsize):
    side = int(math.sqrt(vecsize)) if vecsize >= 1 else 0
    images = []
    for values in records:
        images.append([v & 0xFF for v in values[:side * side]])
    return side, images


def write_expect(path, side, images):
    with open(path, 'w') as f:
        f.write('%d %d\n' % (len(images), side))
        for pixels in images:
            f.write(' '.join(str(p) for p in pixels) + '\n')


def write_file(path, count, vecsize, records, separators=None, cut=0, raw_tail=b''):
    data = header_bytes(count, vecsize)
    for i, values in enumerate(records):
        data += record_bytes(values, separators[i] if separators else 0)
    data += raw_tail
    if cut:
        data = data[:-cut]
    with open(path, 'wb') as f:
        f.write(data)


def fixtures(folder):
    os.makedirs(folder, exist_ok=True)

    def emit(name, count, vecsize, records, shown, separators=None, cut=0, raw=None):
        path = os.path.join(folder, name + '.vec')
        if raw is not None:
            with open(path, 'wb') as f:
                f.write(raw)
        else:
            write_file(path, count, vecsize, records, separators, cut)
        side, images = expected_images(shown, vecsize)
        write_expect(os.path.join(folder, name + '.expect'), side, images)

    three = [pattern_values('ramp', i, 576, 5) for i in range(3)]
    emit('header_only_count0', 0, 576, [], [])
    emit('header_only_count9', 9, 576, [], [])
    emit('three_576', 3, 576, three, three, separators=[0, 7, 255])
    emit('count_smaller', 1, 576, three, three)
    emit('count_larger', 40, 576, three, three)
    emit('count_negative', -5, 576, three, three)
    r800 = [pattern_values('ramp', i, 800, 1) for i in range(2)]
    emit('vecsize_800', 2, 800, r800, r800)
    emit('vecsize_1', 2, 1, [[300], [-1]], [[300], [-1]])
    emit('low_bytes', 1, 9, [[255, 511, 256, -1, 300, 0, 1, -256, 32767]],
         [[255, 511, 256, -1, 300, 0, 1, -256, 32767]])
    emit('last_cut_short', 3, 576, three, three[:2], cut=1)
    emit('empty', 0, 0, [], [], raw=b'')
    emit('eleven_bytes', 0, 0, [], [], raw=header_bytes(1, 576)[:11])
    emit('vecsize_0', 2, 0, [], [], raw=header_bytes(2, 0) + b'\0' * 40)
    emit('vecsize_negative', 2, -4, [], [], raw=header_bytes(2, -4) + b'\0' * 40)
    emit('vecsize_huge', 1, 2**31 - 1, [], [], raw=header_bytes(1, 2**31 - 1) + b'\0' * 8)
    # One record of 576 needs 1153 bytes; one byte less holds none.
    emit('record_too_big', 1, 576, [], [], raw=header_bytes(1, 576) + b'\0' * 1152)
    print('ok fixtures', folder)


def parse_options(args, spec):
    opts = {}
    rest = []
    i = 0
    while i < len(args):
        a = args[i]
        if a.startswith('--') and a[2:] in spec:
            key = a[2:]
            if spec[key] == 'list':
                opts.setdefault(key, []).append(args[i + 1])
            else:
                opts[key] = args[i + 1]
            i += 2
        else:
            rest.append(a)
            i += 1
    return opts, rest


def cmd_write(args):
    opts, rest = parse_options(args, {'vecsize': 1, 'records': 1, 'count': 1, 'pattern': 1,
                                      'seed': 1, 'separator': 1, 'cut': 1})
    out = rest[0]
    vecsize = int(opts['vecsize'])
    n = int(opts['records'])
    count = int(opts.get('count', n))
    seed = int(opts.get('seed', 0))
    sep = int(opts.get('separator', 0))
    cut = int(opts.get('cut', 0))
    records = [pattern_values(opts.get('pattern', 'smooth'), i, vecsize, seed) for i in range(n)]
    write_file(out, count, vecsize, records, [sep] * n, cut)
    whole = n
    if cut:
        whole = max(0, (os.path.getsize(out) - 12) // (1 + 2 * vecsize)) if vecsize >= 1 else 0
    side, images = expected_images(records[:whole], vecsize)
    write_expect(out + '.expect', side, images)
    print('ok write', out)


def cmd_merge(args):
    out = args[0]
    total = 0
    vecsize = None
    body = b''
    for path in args[1:]:
        with open(path, 'rb') as f:
            data = f.read()
        count, size, _, _ = HEADER.unpack(data[:12])
        if vecsize is None:
            vecsize = size
        total += count
        body += data[12:12 + max(count, 0) * (1 + 2 * size)]
    with open(out, 'wb') as f:
        f.write(header_bytes(total, vecsize or 0) + body)
    print('ok merge', out, total)


def fail(text):
    print('FAIL ' + text)
    sys.exit(1)


def cmd_check(args):
    opts, rest = parse_options(args, {'vecsize': 1, 'count': 1, 'formula': 'list', 'dump': 1})
    path = rest[0]
    vecsize = int(opts['vecsize'])
    with open(path, 'rb') as f:
        data = f.read()
    if len(data) < 12:
        fail('shorter than the header: %d bytes' % len(data))
    count, size, mn, mx = HEADER.unpack(data[:12])
    if size != vecsize:
        fail('vecsize %d, expected %d' % (size, vecsize))
    if (mn, mx) != (0, 0):
        fail('min/max %d/%d, expected 0/0' % (mn, mx))
    if 'count' in opts and count != int(opts['count']):
        fail('count %d, expected %s' % (count, opts['count']))
    rec = 1 + 2 * vecsize
    if len(data) != 12 + count * rec:
        fail('size %d, expected 12 + %d * %d = %d' % (len(data), count, rec, 12 + count * rec))
    records = []
    for i in range(count):
        start = 12 + i * rec
        if data[start] != 0:
            fail('separator of record %d is %d' % (i, data[start]))
        values = struct.unpack('<%dh' % vecsize, data[start + 1:start + rec])
        for v in values:
            if not 0 <= v <= 255:
                fail('record %d holds the value %d' % (i, v))
        records.append(values)
    for item in opts.get('formula', []):
        index, x, y, w, h = (int(t) for t in item.split(':'))
        if w * h != vecsize:
            fail('formula region %s does not match vecsize' % item)
        if index >= count:
            fail('record %d is missing' % index)
        want = [formula(x + c, y + r) for r in range(h) for c in range(w)]
        if list(records[index]) != want:
            fail('record %d differs from the region at %d,%d' % (index, x, y))
    if 'dump' in opts:
        with open(opts['dump'], 'w') as f:
            for values in records:
                f.write(' '.join(str(v) for v in values) + '\n')
    print('ok check %s %d records' % (path, count))


def main(argv):
    if len(argv) < 2:
        print(__doc__)
        return 2
    command, args = argv[1], argv[2:]
    if command == 'fixtures':
        fixtures(args[0])
    elif command == 'write':
        cmd_write(args)
    elif command == 'merge':
        cmd_merge(args)
    elif command == 'check':
        cmd_check(args)
    else:
        print('unknown command ' + command)
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
