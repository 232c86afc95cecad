#!/usr/bin/env python3
"""An SFTP version 3 server that misbehaves on purpose, for testing clients.

It speaks SFTP on standard input and output, so it runs over a child's pipes
or under sshd as `Subsystem sftp python3 /path/hostile_server.py --mode M`.
Apart from the fault its mode names, it serves the real file system.

Modes:
  normal             behave
  oversized_version  announce a VERSION packet of 300 KiB
  version2           answer INIT with version 2
  silent_init        never answer INIT
  silent_requests    answer INIT, then nothing
  name_count_huge    REALPATH answers NAME with a count of 2^32-1
  string_past_end    REALPATH answers NAME with a filename running past the packet
  big_handle         OPEN and OPENDIR answer with a 10 KiB handle
  long_data          READ answers one byte more than asked
  reversed_reads     READs that arrive together are answered last first
  one_byte_data      READ answers one byte at a time
  empty_data         every other READ answers an empty DATA
  always_empty_data  every READ answers an empty DATA
  trickle_data       DATA replies go out one byte every 50 ms
  unknown_ids        every reply carries the request id plus 1000
  repeated_ids       every reply is sent twice
  endless_readdir    READDIR never reaches the end
  huge_names         READDIR lists 3000 names of 80 KB, three to a batch
  deep_tree          every path with a "deep" component below the folder
                     is a directory holding one directory named 1000 "d"s,
                     1000 levels deep
  evil_names         READDIR adds "../../escape.txt", "a/b", "..\\0x", "", "." and ".."
  fail_third_write   the third WRITE fails
  fail_close         CLOSE of a file opened for writing fails
  exit_after_reads   the server program ends after answering 8 READs
  refuse_final_rename  RENAME of a file written in this session fails
  reads_wait_for_listing  READs go unanswered until an OPENDIR comes; the bytes
                     they asked for are counted in "reads-held" beside the last
                     file opened, and the count stays as the OPENDIR found it

RENAME never replaces an existing target, as version 3 has it; the server
announces no extension (no posix-rename@openssh.com).
"""

import argparse
import os
import select
import stat
import struct
import sys
import time

FXP_INIT, FXP_VERSION, FXP_OPEN, FXP_CLOSE, FXP_READ, FXP_WRITE = 1, 2, 3, 4, 5, 6
FXP_LSTAT, FXP_FSTAT, FXP_OPENDIR, FXP_READDIR, FXP_REMOVE, FXP_MKDIR = 7, 8, 11, 12, 13, 14
FXP_RMDIR, FXP_REALPATH, FXP_STAT, FXP_RENAME = 15, 16, 17, 18
FXP_STATUS, FXP_HANDLE, FXP_DATA, FXP_NAME, FXP_ATTRS = 101, 102, 103, 104, 105

OK, EOF, NO_SUCH_FILE, PERMISSION_DENIED, FAILURE, OP_UNSUPPORTED = 0, 1, 2, 3, 4, 8

ATTR_SIZE, ATTR_UIDGID, ATTR_PERMISSIONS, ATTR_ACMODTIME = 1, 2, 4, 8

MAX_PACKET = 256 * 1024


def u32(n):
    return struct.pack(">I", n)


def u64(n):
    return struct.pack(">Q", n)


def string(b):
    if isinstance(b, str):
        b = b.encode()
    return u32(len(b)) + b


DIR_ATTRS = struct.pack(">II", ATTR_PERMISSIONS, 0o40755)


def attrs_of(st):
    return (u32(ATTR_SIZE | ATTR_UIDGID | ATTR_PERMISSIONS | ATTR_ACMODTIME) + u64(st.st_size)
            + u32(st.st_uid) + u32(st.st_gid) + u32(st.st_mode)
            + u32(int(st.st_atime)) + u32(int(st.st_mtime)))


def status_of(err):
    if isinstance(err, FileNotFoundError):
        return NO_SUCH_FILE, "No such file"
    if isinstance(err, PermissionError):
        return PERMISSION_DENIED, "Permission denied"
    return FAILURE, "Failure"


class Reader:
    """Reads whole packets from a descriptor; refuses lengths a sane client never sends."""

    def __init__(self, fd):
        self.fd, self.buffer = fd, b""

    def complete(self):
        if len(self.buffer) < 4:
            return False
        (length,) = struct.unpack_from(">I", self.buffer)
        return len(self.buffer) >= 4 + length

    def more_waiting(self):
        """Whether another whole packet can be read without waiting."""
        while not self.complete() and select.select([self.fd], [], [], 0)[0]:
            chunk = os.read(self.fd, 1 << 16)
            if not chunk:
                return False
            self.buffer += chunk
        return self.complete()

    def packet(self):
        while len(self.buffer) < 4 or not self.complete():
            if len(self.buffer) >= 4:
                (length,) = struct.unpack_from(">I", self.buffer)
                if length == 0 or length > MAX_PACKET:
                    return None
            chunk = os.read(self.fd, 1 << 16)
            if not chunk:
                return None
            self.buffer += chunk
        (length,) = struct.unpack_from(">I", self.buffer)
        body, self.buffer = self.buffer[4:4 + length], self.buffer[4 + length:]
        return body


class Fields:
    def __init__(self, body):
        self.body, self.pos = body, 0

    def u32(self):
        (v,) = struct.unpack_from(">I", self.body, self.pos)
        self.pos += 4
        return v

    def u64(self):
        (v,) = struct.unpack_from(">Q", self.body, self.pos)
        self.pos += 8
        return v

    def string(self):
        n = self.u32()
        v = self.body[self.pos:self.pos + n]
        self.pos += n
        return v


class Server:
    def __init__(self, mode, out):
        self.mode, self.out = mode, out
        self.handles, self.next_handle = {}, 0
        self.writes = 0
        self.written = set()
        self.reads = 0
        self.held = None
        # reads_wait_for_listing: the READs waiting (none once a listing came)
        # and where their count goes.
        self.waiting_reads = [] if mode == "reads_wait_for_listing" else None
        self.waiting_bytes = 0
        self.count_file = None

    def send(self, ptype, payload):
        body = bytes([ptype]) + payload
        if self.held is not None:
            self.held.append(u32(len(body)) + body)
            return
        if self.mode == "trickle_data" and ptype == FXP_DATA:
            return self.trickle(u32(len(body)) + body)
        self.out.write(u32(len(body)) + body)
        self.out.flush()

    def trickle(self, packet):
        for i in range(len(packet)):
            self.out.write(packet[i:i + 1])
            self.out.flush()
            time.sleep(0.05)

    def answer_reversed(self, requests):
        """Answers a batch of requests, the replies sent last first."""
        self.held = []
        for ptype, fields in requests:
            self.handle(ptype, fields)
        held, self.held = self.held, None
        self.out.write(b"".join(reversed(held)))
        self.out.flush()

    def reply(self, ptype, rid, payload=b""):
        if self.mode == "silent_requests":
            return
        if self.mode == "unknown_ids":
            rid += 1000
        self.send(ptype, u32(rid) + payload)
        if self.mode == "repeated_ids":
            self.send(ptype, u32(rid) + payload)

    def status(self, rid, code, message=""):
        self.reply(FXP_STATUS, rid, u32(code) + string(message) + string("en"))

    def new_handle(self, value):
        self.next_handle += 1
        name = b"h%d" % self.next_handle
        if self.mode == "big_handle":
            name = name.ljust(10 * 1024, b"h")
        self.handles[name] = value
        return name

    def init(self, body):
        if self.mode == "silent_init":
            return
        if self.mode == "oversized_version":
            self.out.write(u32(300 * 1024) + bytes([FXP_VERSION]) + u32(3) + b"x" * 1000)
            self.out.flush()
            return
        version = 2 if self.mode == "version2" else 3
        self.send(FXP_VERSION, u32(version))

    def handle(self, ptype, f):
        rid = f.u32()
        try:
            self.dispatch(ptype, rid, f)
        except OSError as err:
            self.status(rid, *status_of(err))

    def dispatch(self, ptype, rid, f):
        if ptype == FXP_OPEN:
            path, pflags = f.string(), f.u32()
            f.u32()  # attribute flags; the mode, if any, is not needed here
            flags = {1: os.O_RDONLY, 2: os.O_WRONLY, 3: os.O_RDWR}[pflags & 3]
            if pflags & 0x08:
                flags |= os.O_CREAT
            if pflags & 0x10:
                flags |= os.O_TRUNC
            fd = os.open(path, flags, 0o644)
            self.count_file = os.path.join(os.path.dirname(path), b"reads-held")
            if pflags & 2:
                self.written.add(path)
            self.reply(FXP_HANDLE, rid, string(self.new_handle(("file", fd, bool(pflags & 2)))))
        elif ptype == FXP_CLOSE:
            kind, value, writing = self.handles.pop(f.string())
            if kind == "file":
                os.close(value)
            if self.mode == "fail_close" and writing:
                return self.status(rid, FAILURE, "close failed")
            self.status(rid, OK)
        elif ptype == FXP_READ:
            (_, fd, _), offset, length = self.handles[f.string()], f.u64(), f.u32()
            if self.waiting_reads is not None:
                return self.wait_for_listing(rid, fd, offset, length)
            self.read(rid, fd, offset, length)
        elif ptype == FXP_OPENDIR and self.waiting_reads is not None:
            self.dispatch_listing(ptype, rid, f)
        else:
            self.dispatch_other(ptype, rid, f)

    def wait_for_listing(self, rid, fd, offset, length):
        self.waiting_reads.append((rid, fd, offset, length))
        self.waiting_bytes += length
        with open(self.count_file, "w") as count:
            count.write(str(self.waiting_bytes))

    def dispatch_listing(self, ptype, rid, f):
        """The first OPENDIR of reads_wait_for_listing: answered, then every waiting READ."""
        waiting, self.waiting_reads = self.waiting_reads, None
        self.dispatch_other(ptype, rid, f)
        for read in waiting:
            self.read(*read)

    def read(self, rid, fd, offset, length):
        self.reads += 1
        if self.mode == "always_empty_data" or (self.mode == "empty_data" and self.reads % 2 == 1):
            return self.reply(FXP_DATA, rid, string(b""))
        if self.mode == "one_byte_data":
            length = 1
        data = os.pread(fd, length, offset)
        if not data:
            return self.status(rid, EOF, "End of file")
        if self.mode == "long_data":
            data += b"+"
        self.reply(FXP_DATA, rid, string(data))
        if self.mode == "exit_after_reads" and self.reads == 8:
            sys.exit(0)

    def dispatch_other(self, ptype, rid, f):
        if ptype == FXP_WRITE:
            (_, fd, _), offset, data = self.handles[f.string()], f.u64(), f.string()
            self.writes += 1
            if self.mode == "fail_third_write" and self.writes == 3:
                return self.status(rid, FAILURE, "disk full")
            os.pwrite(fd, data, offset)
            self.status(rid, OK)
        elif ptype == FXP_OPENDIR:
            path = f.string()
            names = self.fake_names(path)
            if names is None:
                names = os.listdir(path)
            self.reply(FXP_HANDLE, rid, string(self.new_handle(("dir", [path, [b".", b".."] + names], False))))
        elif ptype == FXP_READDIR:
            self.readdir(rid, self.handles[f.string()][1])
        elif ptype in (FXP_STAT, FXP_LSTAT):
            path = f.string()
            if self.in_deep_tree(path):
                return self.reply(FXP_ATTRS, rid, DIR_ATTRS)
            st = os.stat(path) if ptype == FXP_STAT else os.lstat(path)
            self.reply(FXP_ATTRS, rid, attrs_of(st))
        elif ptype == FXP_REALPATH:
            self.realpath(rid, f.string())
        elif ptype == FXP_MKDIR:
            os.mkdir(f.string())
            self.status(rid, OK)
        elif ptype == FXP_RMDIR:
            os.rmdir(f.string())
            self.status(rid, OK)
        elif ptype == FXP_REMOVE:
            os.remove(f.string())
            self.status(rid, OK)
        elif ptype == FXP_RENAME:
            source, target = f.string(), f.string()
            if os.path.lexists(target):
                return self.status(rid, FAILURE, "Failure")
            if self.mode == "refuse_final_rename" and source in self.written:
                return self.status(rid, PERMISSION_DENIED, "Permission denied")
            os.rename(source, target)
            self.status(rid, OK)
        else:
            self.status(rid, OP_UNSUPPORTED, "Operation unsupported")

    def in_deep_tree(self, path):
        return self.mode == "deep_tree" and b"/deep" in path

    def is_fake(self, path):
        return self.mode == "huge_names" or self.in_deep_tree(path)

    def fake_names(self, path):
        """The names of a made-up directory, or None for a real one."""
        if self.in_deep_tree(path):
            return [b"d" * 1000] if path.count(b"/" + b"d" * 1000) < 1000 else []
        if self.mode == "huge_names":
            # Each name grows to 80 KB only as it is sent.
            return [b"%04d" % i for i in range(3000)]
        return None

    def fake_batch(self, rid, listing):
        path, names = listing
        if not names:
            return self.status(rid, EOF, "End of file")
        batch, listing[1] = names[:3], names[3:]
        if self.mode == "huge_names":
            batch = [n if n in (b".", b"..") else n + b"n" * 80000 for n in batch]
        attrs = DIR_ATTRS if self.mode == "deep_tree" else u32(ATTR_PERMISSIONS) + u32(0o100644)
        self.reply(FXP_NAME, rid, u32(len(batch)) + b"".join(string(n) + string(b"") + attrs for n in batch))

    def readdir(self, rid, listing):
        path, names = listing
        if self.is_fake(path):
            return self.fake_batch(rid, listing)
        if self.mode == "endless_readdir":
            if not hasattr(self, "endless_batch"):
                entry = string(b"x") + string(b"") + u32(0)
                self.endless_batch = u32(1000) + entry * 1000
            return self.reply(FXP_NAME, rid, self.endless_batch)
        if self.mode == "evil_names" and names and names[0] == b".":
            names += [b"../../escape.txt", b"a/b", b"..\0x", b""]
        if not names:
            return self.status(rid, EOF, "End of file")
        batch, listing[1] = names[:100], names[100:]
        payload = u32(len(batch))
        for name in batch:
            try:
                st = os.lstat(os.path.join(path, name)) if b"/" not in name and b"\0" not in name else None
            except OSError:
                st = None
            attrs = attrs_of(st) if st else u32(ATTR_PERMISSIONS) + u32(0o100644)
            payload += string(name) + string(name) + attrs
        self.reply(FXP_NAME, rid, payload)

    def realpath(self, rid, path):
        if self.mode == "name_count_huge":
            return self.reply(FXP_NAME, rid, u32(0xFFFFFFFF) + string(b"/") + string(b"") + u32(0))
        if self.mode == "string_past_end":
            return self.reply(FXP_NAME, rid, u32(1) + u32(1000) + b"/tmp" + u32(0) + u32(0))
        resolved = os.path.realpath(path or b".")
        self.reply(FXP_NAME, rid, u32(1) + string(resolved) + string(resolved) + u32(0))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", default="normal")
    args = parser.parse_args()
    reader = Reader(sys.stdin.fileno())
    server = Server(args.mode, sys.stdout.buffer)
    while True:
        body = reader.packet()
        if body is None:
            return
        ptype, fields = body[0], Fields(body[1:])
        if ptype == FXP_INIT:
            server.init(fields)
        elif args.mode == "reversed_reads":
            batch = [(ptype, fields)]
            while reader.more_waiting():
                body = reader.packet()
                batch.append((body[0], Fields(body[1:])))
            server.answer_reversed(batch)
        else:
            server.handle(ptype, fields)


if __name__ == "__main__":
    main()
