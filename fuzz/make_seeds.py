#!/usr/bin/env python3
"""Writes the seed files of the fuzz targets other than age_fuzz (see
make_age_seeds.sh) into seeds/<target>/ beside each target. The asan tree
replays them as unit tests; libFuzzer starts from them.

    python3 fuzz/make_seeds.py
"""
import base64
import io
import os
import struct
import zipfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def write(folder, target, seeds):
    out = os.path.join(ROOT, folder, "seeds", target)
    os.makedirs(out, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


def socks5():
    # The first byte picks the piece size; then a greeting offering "no
    # authentication" and a request.
    greeting = bytes([0x05, 0x01, 0x00])
    def request(atyp, address, port=443):
        return bytes([0x05, 0x01, 0x00, atyp]) + address + struct.pack(">H", port)
    return {
        "ipv4": b"\x03" + greeting + request(1, bytes([127, 0, 0, 1])),
        "domain": b"\x01" + greeting + request(3, b"\x0bexample.org"),
        "ipv6": b"\x07" + greeting + request(4, bytes(15) + b"\x01"),
        "bind": b"\x00" + greeting + bytes([0x05, 0x02, 0x00, 0x01, 10, 0, 0, 1, 0, 80]),
        "socks4": b"\x02" + bytes([0x04, 0x01, 0x00, 0x50, 127, 0, 0, 1, 0]),
    }


def sftp_packet(kind, request_id, body=b""):
    payload = bytes([kind]) + struct.pack(">I", request_id) + body
    return struct.pack(">I", len(payload)) + payload


def sftp_string(text):
    return struct.pack(">I", len(text)) + text


def sftp_client():
    # The target sends a VERSION itself, then stat (id 1), open (2), read (3),
    # realpath (4), write (5) and opendir (6); the rest of the input is the
    # server's stream, cut where the first byte says.
    attrs = struct.pack(">IQIIIII", 0x0F, 1234, 1000, 1000, 0o100644, 1, 2)
    status = lambda i, code, text: sftp_packet(101, i, struct.pack(">I", code) + sftp_string(text) + sftp_string(b""))
    name = lambda i, names: sftp_packet(104, i, struct.pack(">I", len(names)) + b"".join(
        sftp_string(n) + sftp_string(b"-rw-r--r-- " + n) + attrs for n in names))
    replies = (sftp_packet(105, 1, attrs) + sftp_packet(102, 2, sftp_string(b"h1")) +
               sftp_packet(103, 3, sftp_string(b"hello")) + name(4, [b"/home/user"]) + status(5, 0, b"ok") +
               sftp_packet(102, 6, sftp_string(b"d1")) + name(7, [b".", b"..", b"notes.txt"]) +
               status(8, 1, b"end of directory"))
    return {
        "every_reply": b"\x10" + replies,
        "every_reply_bytewise": b"\x00" + replies,
        "failures": b"\x05" + b"".join(status(i, 2 + i % 3, b"no such file") for i in range(1, 7)),
        "unknown_id": b"\x08" + status(99, 0, b"ok") + sftp_packet(105, 1, attrs[:9]),
        "one_packet": sftp_packet(103, 3, sftp_string(b"data")),
    }


def zip_of(entries, method=zipfile.ZIP_STORED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", method) as archive:
        for name, data in entries:
            archive.writestr(zipfile.ZipInfo(name, (2026, 1, 1, 0, 0, 0)), data, method)
    return buffer.getvalue()


def archive_reader():
    manifest = (b'{\n  "format": 1,\n  "app_version": "0.7.5",\n  "has_secrets": true,\n'
                b'  "files": [\n    "config.toml",\n    "boot-key.hex"\n  ]\n}')
    full = [("manifest.json", manifest), ("config.toml", b"font_size = 13\n"), ("boot-key.hex", b"ab" * 32)]
    return {
        "export": zip_of(full),
        "deflated": zip_of(full, zipfile.ZIP_DEFLATED),
        "hostile_names": zip_of([("manifest.json", manifest), ("../config.toml", b"x"), ("a/tolmo.db", b"x"),
                                 ("CONFIG.TOML", b"x"), ("/tolmo.vault", b"x")]),
        "expanding": zip_of([("manifest.json", manifest), ("config.toml", bytes(1 << 20))], zipfile.ZIP_DEFLATED),
        "manifest_array": b'[1, "0.7.5", false, []]',
        "manifest_format_2": manifest.replace(b'"format": 1', b'"format": 2'),
        "cut_archive": zip_of(full)[:-30],
    }


def config_reader():
    full = (b'font_family = "\\"Noto Nerd Font Mono\\""\nfont_size = 13.0\nline_height = 1.2\nshell = "/bin/zsh"\n'
            b'login_shell = true\nscrollback_lines = 10000\n\n[theme]\nbackground = "#1e1e2e"\n'
            b'foreground = "#cdd6f4"\ncursor = "#f5e0dc"\npalette = [' +
            b", ".join(b'"#%06x"' % (i * 0x101010) for i in range(16)) + b']\n\n[ui]\n'
            b'toast_notifications = false\nstartup_view = "home"\n\n[keybindings]\n"tab.new" = "Ctrl+T"\n')
    return {
        "full": full,
        "empty": b"",
        "integers_for_floats": b"font_size = 14\nline_height = 2\n",
        "not_numbers": b"font_size = nan\nline_height = inf\n",
        "out_of_range": b"font_size = 1e300\nline_height = -0.0\n",
        "bad_colours": b'[theme]\nbackground = "#12"\ncursor = "##fff"\npalette = ["x"]\n',
        "wrong_types": b'scrollback_lines = -1\nshell = 1\n[ui]\nstartup_view = "settings"\n',
        "syntax_error": b"[ui\nfont_size = = 2\n",
        "nested_tables": b"a = " + b"[" * 200 + b"]" * 200 + b"\n[x.y.z]\nw = { a = { b = 1 } }\n",
        "long_palette": b"[theme]\npalette = [" + b", ".join([b'"#000"'] * 40) + b"]\n",
    }


def engine():
    vt = (b"plain text \x1b[1;31mbold red\x1b[0m \x1b[38;2;10;20;30mtruecolour\x1b[m\r\n"
          b"\x1b]8;;https://example.org\x1b\\link\x1b]8;;\x1b\\ \x1b]0;title\x07"
          b"\x1b[2J\x1b[H\x1b[5;10r\x1b[?1049h\x1b[?2004h\x1bP1$r0m\x1b\\\x1b[10;20H\x1b[3S\x1b[2T" +
          "wide \u4e2d\u6587 emoji \U0001F600 combining e\u0301\r\n".encode() +
          b"\x1b_Ga=T,f=24,s=1,v=1;AAAA\x1b\\\x1b[?1049l\x1b[c\x1b[6n")
    rgb = base64.b64encode(bytes(range(12)))
    packed = base64.b64encode(zlib.compress(bytes(range(16))))
    return {
        "stream_fuzz": {"vt": vt, "split": b"\x07" + vt},
        "terminal_fuzz": {"vt": vt, "bytes": bytes(range(256))},
        "resize_fuzz": {"vt": vt, "steps": bytes([0, 65, 66, 3, 10, 4, 1, 67, 3, 40, 2, 7, 2, 5, 0, 3, 5, 6] * 4)},
        "osc_fuzz": {"commands": b"0;title\x00\x078;;https://example.org\x00\x1b52;c;aGVsbG8=\x00\x07"
                                 b"4;1;rgb:ff/00/00\x00\x0710;?\x00\x07133;A\x00\x07"},
        "apc_fuzz": {"rgb": b"Ga=T,f=24,s=2,v=2;" + rgb, "compressed": b"Ga=T,f=32,s=2,v=2,o=z;" + packed,
                     "query": b"Ga=q,i=31,s=1,v=1,f=24;AAAA", "delete": b"Ga=d,d=A"},
        "utf8_fuzz": {"mixed": "ascii \u00e9 \u4e2d \U0001F600".encode() + b" \xc3\x28 \xed\xa0\x80 \xf4\x90\x80\x80"},
    }


def main():
    write("src/ssh/tests/fuzz", "socks5_handshake_fuzz", socks5())
    write("src/sftp/tests/fuzz", "sftp_client_fuzz", sftp_client())
    write("src/backup/tests/fuzz", "archive_reader_fuzz", archive_reader())
    write("src/config/tests/fuzz", "config_reader_fuzz", config_reader())
    for target, seeds in engine().items():
        write("engine/fuzz", target, seeds)


if __name__ == "__main__":
    main()
