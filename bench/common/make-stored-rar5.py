#!/usr/bin/env python3
"""Writes RAR5 archives whose files are stored (no compression, no encryption).

No program on Debian writes RAR, so the benchmarks and tests make their RAR archives with
this script, from the published RAR 5.0 archive format description: a signature, a main
archive header, one file header per entry followed by its data, an end-of-archive header.
Every header carries its CRC32; file data carries its CRC32 too.

Usage:
  make-stored-rar5.py OUT.rar --tree FOLDER
      every file, folder and symbolic link below FOLDER, names relative to it; hard links
      of a file already stored become RAR hard links
  make-stored-rar5.py OUT.rar --million COUNT
      COUNT small files in nested folders of 10 (dN/dN/dN/fN.txt), each holding its own name
  make-stored-rar5.py OUT.rar --large COUNT MEBIBYTES
      COUNT files of MEBIBYTES each, filled with a repeating pattern (written in pieces,
      so memory stays small whatever the size)
  make-stored-rar5.py OUT.rar --entry NAME=TEXT ...
      one file per NAME holding TEXT; NAME ending in "/" is a folder, NAME@TARGET a symbolic
      link, NAME#TARGET a hard link to TARGET
Options:
  --volume-size SIZE       split into volumes OUT.part1.rar, OUT.part2.rar, ... of SIZE bytes
                           ("64k", "10m" allowed; file data continues across volumes, as RAR
                           itself splits)
  --volume-flag            mark a single archive as a volume (its header says "volume")
  --sfx-prefix BYTES       put this many bytes of a stand-in program before the archive
  --mtime SECONDS          modification time of generated entries (default 1700000000)
"""

import argparse
import os
import stat
import struct
import sys
import zlib

SIGNATURE = b"Rar!\x1a\x07\x01\x00"
HEAD_MAIN, HEAD_FILE, HEAD_END = 1, 2, 5
HFL_EXTRA, HFL_DATA, HFL_SPLIT_BEFORE, HFL_SPLIT_AFTER = 0x1, 0x2, 0x8, 0x10
MHFL_VOLUME, MHFL_VOLNUMBER = 0x1, 0x2
FHFL_DIRECTORY, FHFL_UTIME, FHFL_CRC32 = 0x1, 0x2, 0x4
HOST_UNIX = 1
EXTRA_REDIRECTION = 5
REDIR_UNIX_SYMLINK, REDIR_HARD_LINK = 1, 4


def vint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def block(header_type, flags, fields, extra=b"", data_size=None):
    """A header: CRC32, size, then type, flags, extra size, data size, fields, extra."""
    if extra:
        flags |= HFL_EXTRA
    if data_size is not None:
        flags |= HFL_DATA
    body = vint(header_type) + vint(flags)
    if extra:
        body += vint(len(extra))
    if data_size is not None:
        body += vint(data_size)
    body += fields + extra
    sized = vint(len(body)) + body
    return struct.pack("<I", zlib.crc32(sized) & 0xFFFFFFFF) + sized


def main_header(volume, number):
    flags = 0
    fields = b""
    if volume:
        flags |= MHFL_VOLUME
        if number > 0:
            flags |= MHFL_VOLNUMBER
    fields = vint(flags) + (vint(number) if number > 0 else b"")
    return block(HEAD_MAIN, 0, fields)


def end_header(more_volumes):
    return block(HEAD_END, 0, vint(1 if more_volumes else 0))


def file_header(name, size, crc, mtime, mode, is_dir, packed, split_before, split_after,
                redirection=None):
    file_flags = FHFL_UTIME
    if is_dir:
        file_flags |= FHFL_DIRECTORY
    else:
        file_flags |= FHFL_CRC32
    encoded = name.encode("utf-8", "surrogateescape")
    fields = vint(file_flags) + vint(size) + vint(mode) + struct.pack("<I", mtime)
    if not is_dir:
        fields += struct.pack("<I", crc)
    # Version 0, method 0 (store); the host is Unix so the attributes are a mode.
    fields += vint(0) + vint(HOST_UNIX) + vint(len(encoded)) + encoded
    extra = b""
    if redirection is not None:
        kind, target = redirection
        target_bytes = target.encode("utf-8", "surrogateescape")
        record = vint(EXTRA_REDIRECTION) + vint(kind) + vint(0) + vint(len(target_bytes)) + target_bytes
        extra = vint(len(record)) + record
    flags = 0
    if split_before:
        flags |= HFL_SPLIT_BEFORE
    if split_after:
        flags |= HFL_SPLIT_AFTER
    return block(HEAD_FILE, flags, fields, extra, data_size=packed)


class Entry:
    """One item: a name, its kind, and a way to produce its bytes in pieces."""

    def __init__(self, name, kind="file", mtime=1700000000, mode=0o644, size=0, pieces=None,
                 target=None):
        self.name = name
        self.kind = kind  # file, dir, symlink, hardlink
        self.mtime = mtime
        self.mode = mode
        self.size = size
        self.pieces = pieces or (lambda: iter(()))
        self.target = target

    def checksum(self):
        crc = 0
        for piece in self.pieces():
            crc = zlib.crc32(piece, crc)
        return crc & 0xFFFFFFFF


class VolumeWriter:
    """Writes the archive, starting a new volume whenever the current one is full."""

    def __init__(self, out_path, volume_size, volume_flag, sfx_prefix):
        self.out_path = out_path
        self.volume_size = volume_size
        self.volume_flag = volume_flag or volume_size is not None
        self.sfx_prefix = sfx_prefix
        self.number = 0
        self.paths = []
        self.handle = None
        self.open_next()

    def volume_path(self, number):
        if self.volume_size is None:
            return self.out_path
        base = self.out_path[:-4] if self.out_path.lower().endswith(".rar") else self.out_path
        return "%s.part%d.rar" % (base, number + 1)

    def open_next(self):
        if self.handle:
            self.handle.write(end_header(True))
            self.handle.close()
            self.number += 1
        path = self.volume_path(self.number)
        self.paths.append(path)
        self.handle = open(path, "wb")
        if self.sfx_prefix and self.number == 0:
            stub = (b"MZ" + b"stand-in self-extracting program " * (self.sfx_prefix // 32 + 1))
            self.handle.write(stub[: self.sfx_prefix])
        self.handle.write(SIGNATURE)
        self.handle.write(main_header(self.volume_flag, self.number))

    def room(self):
        if self.volume_size is None:
            return None
        return self.volume_size - self.handle.tell() - 64

    def write_entry(self, entry):
        is_dir = entry.kind == "dir"
        redirection = None
        mode = entry.mode
        if entry.kind == "symlink":
            redirection = (REDIR_UNIX_SYMLINK, entry.target)
            mode = 0o120777
        elif entry.kind == "hardlink":
            redirection = (REDIR_HARD_LINK, entry.target)
        elif is_dir:
            mode = 0o40755
        else:
            mode = 0o100000 | (entry.mode & 0o7777)
        size = entry.size if entry.kind == "file" else 0
        crc = entry.checksum() if entry.kind == "file" else 0
        if size == 0 or self.volume_size is None:
            self.handle.write(file_header(entry.name, size, crc, entry.mtime, mode, is_dir,
                                          size, False, False, redirection))
            for piece in entry.pieces() if size else ():
                self.handle.write(piece)
            return
        # Split the data over as many volumes as it needs. Every part but the last carries
        # the CRC32 of its own bytes; the last one that of the whole file.
        offset = 0
        first = True
        while offset < size:
            room = self.room()
            if room is not None and room < 256:
                self.open_next()
                room = self.room()
            part = size - offset if room is None else min(size - offset, room)
            last = offset + part == size
            part_crc = crc if last else checksum_of(byte_range(entry.pieces, offset, part))
            self.handle.write(file_header(entry.name, size, part_crc, entry.mtime, mode, is_dir,
                                          part, not first, not last, redirection))
            for piece in byte_range(entry.pieces, offset, part):
                self.handle.write(piece)
            offset += part
            first = False
            if not last:
                self.open_next()

    def close(self):
        self.handle.write(end_header(False))
        self.handle.close()


def byte_range(pieces, start, length):
    """The bytes [start, start + length) of what `pieces` yields, in pieces."""
    position = 0
    for piece in pieces():
        end = position + len(piece)
        if end > start and position < start + length:
            yield piece[max(0, start - position): min(len(piece), start + length - position)]
        position = end
        if position >= start + length:
            return


def checksum_of(pieces):
    crc = 0
    for piece in pieces:
        crc = zlib.crc32(piece, crc)
    return crc & 0xFFFFFFFF


def text_pieces(text):
    data = text if isinstance(text, bytes) else text.encode("utf-8")
    return lambda: iter([data]) if data else iter(())


def pattern_pieces(size, piece=1 << 20):
    def generate():
        unit = bytes(range(256)) * (piece // 256)
        left = size
        while left > 0:
            take = min(left, piece)
            yield unit[:take]
            left -= take
    return generate


def file_pieces(path, piece=1 << 20):
    def generate():
        with open(path, "rb") as handle:
            while True:
                chunk = handle.read(piece)
                if not chunk:
                    return
                yield chunk
    return generate


def tree_entries(folder):
    seen_inodes = {}
    entries = []
    for current, dirs, files in os.walk(folder):
        dirs.sort()
        files.sort()
        relative_dir = os.path.relpath(current, folder)
        for name in dirs + files:
            path = os.path.join(current, name)
            relative = name if relative_dir == "." else relative_dir + "/" + name
            info = os.lstat(path)
            mtime = int(info.st_mtime)
            if stat.S_ISLNK(info.st_mode):
                entries.append(Entry(relative, "symlink", mtime, target=os.readlink(path)))
            elif stat.S_ISDIR(info.st_mode):
                entries.append(Entry(relative, "dir", mtime))
            elif stat.S_ISREG(info.st_mode):
                key = (info.st_dev, info.st_ino)
                if info.st_nlink > 1 and key in seen_inodes:
                    entries.append(Entry(relative, "hardlink", mtime, target=seen_inodes[key]))
                    continue
                seen_inodes[key] = relative
                entries.append(Entry(relative, "file", mtime, info.st_mode & 0o7777,
                                     info.st_size, file_pieces(path)))
    return entries


def million_entries(count, mtime):
    for number in range(count):
        folder = number // 10
        name = "d%d/d%d/d%d/f%d.txt" % (folder // 1000, (folder // 10) % 100, folder % 10, number)
        yield Entry(name, "file", mtime, 0o644, len(name), text_pieces(name))


def listed_entries(specs, mtime):
    for spec in specs:
        if "=" in spec:
            name, text = spec.split("=", 1)
            yield Entry(name, "file", mtime, 0o644, len(text.encode()), text_pieces(text))
        elif "@" in spec:
            name, target = spec.split("@", 1)
            yield Entry(name, "symlink", mtime, target=target)
        elif "#" in spec:
            name, target = spec.split("#", 1)
            yield Entry(name, "hardlink", mtime, target=target)
        elif spec.endswith("/"):
            yield Entry(spec.rstrip("/"), "dir", mtime)
        else:
            yield Entry(spec, "file", mtime)


def byte_count(text):
    units = {"k": 1 << 10, "m": 1 << 20, "g": 1 << 30}
    if text[-1:].lower() in units:
        return int(text[:-1]) * units[text[-1].lower()]
    return int(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("out")
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--tree")
    source.add_argument("--million", type=int)
    source.add_argument("--large", nargs=2, type=int, metavar=("COUNT", "MEBIBYTES"))
    source.add_argument("--entry", nargs="+")
    parser.add_argument("--volume-size", type=byte_count)
    parser.add_argument("--volume-flag", action="store_true")
    parser.add_argument("--sfx-prefix", type=int, default=0)
    parser.add_argument("--mtime", type=int, default=1700000000)
    options = parser.parse_args()

    if options.tree:
        entries = tree_entries(options.tree)
    elif options.million is not None:
        entries = million_entries(options.million, options.mtime)
    elif options.large:
        count, mebibytes = options.large
        size = mebibytes << 20
        entries = (Entry("large%d.bin" % number, "file", options.mtime, 0o644, size,
                         pattern_pieces(size)) for number in range(count))
    else:
        entries = listed_entries(options.entry, options.mtime)

    volume_size = options.volume_size
    writer = VolumeWriter(options.out, volume_size, options.volume_flag, options.sfx_prefix)
    for entry in entries:
        writer.write_entry(entry)
    writer.close()
    for path in writer.paths:
        print(path)


if __name__ == "__main__":
    sys.exit(main())
