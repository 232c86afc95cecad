#!/usr/bin/env python3
"""A WebDAV-ish server that gets things wrong on purpose, one behaviour per
first path segment. Binds 127.0.0.1 on a free port and prints the port.

    misbehaving_dav.py [--upstream http://127.0.0.1:PORT] [--race-body FILE]

  /no-etag/...    stores PUT bodies and serves them, never with an ETag
  /bad-etag/...   the same with an ETag holding the byte 0xE9
  /weak-only/...  the same with weak tags only (W/"n")
  /probe-etag/... the same, a strong tag on GET but none on the PUT reply
  /forgets/...    answers PUT 201 and keeps nothing
  /stall/...      GET sends a few body bytes of many promised, then stalls
  /huge/...       GET streams an endless body under a 200
  /html/...       GET answers 200 with an HTML page
  /no-challenge/... GET answers 200, the body the Authorization header it was
                  sent ("none" without one); it never asks for a login
  /race/...       relays to the upstream's /sync/...; after a PUT succeeds
                  there, PUTs the race body over it (another device landing
                  right after us) before answering the first PUT
  /sneak/...      the same, but PUTs the race body before relaying a PUT
                  (another device landing between our read and our write)

Except under /race/ and /sneak/, PUT honours If-None-Match "*" and If-Match, compared
strongly as HTTP has it: a weak tag never matches.
"""
import argparse
import http.client
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

STORE = {}
STORE_LOCK = threading.Lock()
VERSION = [0]
ARGS = None


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def mode(self):
        return self.path.strip("/").split("/", 1)[0]

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def reply(self, status, body=b"", etag=None, content_type="application/octet-stream", challenge=None):
        self.send_response(status)
        if challenge is not None:
            self.send_header("WWW-Authenticate", challenge)
        if etag is not None:
            self.send_header_bytes(b"ETag", etag)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def send_header_bytes(self, name, value):
        # send_header would encode as Latin-1 text; the raw byte is the point.
        self._headers_buffer.append(name + b": " + value + b"\r\n")

    def etag_for(self, version, replying_to_put=False):
        mode = self.mode()
        if mode == "no-etag":
            return None
        if mode == "bad-etag":
            return b'"v%d\xe9"' % version
        if mode == "weak-only":
            return b'W/"v%d"' % version
        if mode == "probe-etag" and replying_to_put:
            return None
        return b'"v%d"' % version

    def do_PROPFIND(self):
        self.reply(207, b"<?xml version='1.0'?><multistatus xmlns='DAV:'/>", content_type="application/xml")

    def precondition_fails(self, stored):
        if self.headers.get("If-None-Match") == "*" and stored is not None:
            return True
        wanted = self.headers.get("If-Match")
        if wanted is None:
            return False
        current = self.etag_for(stored[1]) if stored is not None else None
        return current is None or current.startswith(b"W/") or wanted.encode() != current

    def do_PUT(self):
        if self.mode() in ("race", "sneak"):
            return self.relay()
        data = self.body()
        if self.mode() == "forgets":
            return self.reply(201)
        with STORE_LOCK:
            refused = self.precondition_fails(STORE.get(self.path))
            if not refused:
                VERSION[0] += 1
                STORE[self.path] = (data, VERSION[0])
                version = VERSION[0]
        if refused:
            return self.reply(412)
        self.reply(201, etag=self.etag_for(version, replying_to_put=True))

    def do_GET(self):
        mode = self.mode()
        if mode in ("race", "sneak"):
            return self.relay()
        if mode == "stall":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"age-encryption.org/v1\n")
            self.wfile.flush()
            for _ in range(600):
                time.sleep(0.1)
            return
        if mode == "huge":
            self.send_response(200)
            self.send_header("Content-Length", str(1 << 40))
            self.end_headers()
            block = b"age-encryption.org/v1\n" + b"x" * 65514
            try:
                while True:
                    self.wfile.write(block)
            except OSError:
                return
        if mode == "no-challenge":
            return self.reply(200, (self.headers.get("Authorization") or "none").encode())
        if mode == "html":
            return self.reply(200, b"<!DOCTYPE html><html><body><h1>Welcome</h1></body></html>",
                              etag=b'"page"', content_type="text/html")
        with STORE_LOCK:
            stored = STORE.get(self.path)
        if stored is None:
            return self.reply(404)
        self.reply(200, stored[0], etag=self.etag_for(stored[1]))

    def do_HEAD(self):
        self.do_GET()

    def relay(self):
        upstream = urllib.parse.urlsplit(ARGS.upstream)
        path = "/sync/" + self.path.strip("/").split("/", 1)[1]
        headers = {k: v for k, v in self.headers.items()
                   if k.lower() in ("authorization", "if-match", "if-none-match", "content-type", "depth")}
        body = self.body()
        putting = self.command == "PUT"
        if putting and self.mode() == "sneak":
            self.put_race_body(upstream, path, headers)
        connection = http.client.HTTPConnection(upstream.hostname, upstream.port, timeout=10)
        connection.request(self.command, path, body=body if putting else None, headers=headers)
        response = connection.getresponse()
        data = response.read()
        if putting and self.mode() == "race" and 200 <= response.status < 300:
            self.put_race_body(upstream, path, headers)
        etag = response.getheader("ETag")
        # The client answers the upstream's own challenge.
        self.reply(response.status, data, etag=etag.encode() if etag else None,
                   challenge=response.getheader("WWW-Authenticate"))

    @staticmethod
    def put_race_body(upstream, path, headers):
        with open(ARGS.race_body, "rb") as f:
            other = f.read()
        connection = http.client.HTTPConnection(upstream.hostname, upstream.port, timeout=10)
        auth = {"Authorization": headers["Authorization"]} if "Authorization" in headers else {}
        connection.request("PUT", path, body=other, headers=auth)
        connection.getresponse().read()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--upstream")
    parser.add_argument("--race-body")
    ARGS = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
