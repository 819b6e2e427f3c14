#!/usr/bin/env python3
"""Rewrites a Unicode mailbox file in the layout with 4 KiB pages, as a seed of the node
database fuzz target: one leaf page per B-tree, blocks at 512-byte steps with 24-byte
trailers, every other data block deflated. Usage: make_large_page_seed.py IN.pst OUT.ost"""
import struct, sys, zlib

src = open(sys.argv[1], 'rb').read()
def le(off, n): return int.from_bytes(src[off:off+n], 'little')

def walk(offset, out, leaf_size):
    page = src[offset:offset+512]
    count, size, level = page[488], page[490], page[491]
    for i in range(count):
        e = page[i*size:(i+1)*size]
        if level:
            walk(int.from_bytes(e[16:24], 'little'), out, leaf_size)
        else:
            out.append(e)

nodes, blocks = [], []
walk(le(224, 8), nodes, 32)
walk(le(240, 8), blocks, 24)
out = bytearray(src[:0x4400])
out[10:12] = struct.pack('<H', 36)
def align(n): return (n + 511) // 512 * 512
entries = []
for i, e in enumerate(blocks):
    bid, offset, cb = struct.unpack('<QQH', e[:18])
    data = src[offset:offset+cb]
    stored = data
    if not (bid & 2) and i % 2 == 0:
        packed = zlib.compress(data)
        if len(packed) < len(data): stored = packed
    at = len(out)
    trailer = struct.pack('<HHIQHHI', len(stored), 0, 0, bid, 0, cb, 0)
    out += stored + bytes(align(len(stored) + 24) - len(stored) - 24) + trailer
    entries.append(struct.pack('<QQHHI', bid, at, len(stored), cb, 1))
def page(records, size, ptype, bid):
    p = bytearray(4096)
    for i, r in enumerate(records): p[i*size:i*size+len(r)] = r
    p[4056:4062] = struct.pack('<HHBB', len(records), 4056 // size, size, 0)
    p[4072:4074] = bytes([ptype, ptype])
    p[4080:4088] = struct.pack('<Q', bid)
    return p
assert len(nodes) <= 126 and len(entries) <= 169
while len(out) % 4096: out.append(0)
node_at = len(out); out += page(nodes, 32, 0x81, 0x10000)
block_at = len(out); out += page(entries, 24, 0x80, 0x10004)
out[184:192] = struct.pack('<Q', len(out))
out[216:232] = struct.pack('<QQ', 0x10000, node_at)
out[232:248] = struct.pack('<QQ', 0x10004, block_at)
open(sys.argv[2], 'wb').write(out)
