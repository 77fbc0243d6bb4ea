#!/usr/bin/python3
"""Fake workbooks API server for the client's tests, on 127.0.0.1 only.

Server 0 speaks TLS with a certificate of a test CA made here by the openssl command; server 1
speaks plain HTTP. Every request is recorded with the result of checking its X-WSSE header
against the test account. Replies are scripted per path through the plain server:

  POST /_control/script  {"<path>": [{"status": 200, "body": "...", "delay": 0.0}, ...]}
      queues replies; an empty queue answers {"data": {}}. A reply may also say "pad": N (the
      body followed by N blanks), "unsized": true (no Content-Length, the connection closes
      after the body), "trickle": T (the body one byte every T seconds), "gzip": true (the
      body gzip-compressed, with Content-Encoding: gzip), "location": L (a Location header)
      and "hold": H (the request is logged at once, the reply waits for a release of H)
  POST /_control/release?name=<H>   the replies held under H go out
  GET  /_control/log      the recorded requests as a JSON list
  POST /_control/reset    empties the queues and the log
  POST /_control/file?name=<name>   the body is served as /files/<name> from then on
  GET  /files/<name>?size=N&status=S&delay=D&pause=P&unsized=1&trickle=T&gzip=1&cut=C
      a download: N bytes of "<name>\n" repeated (default 100), status S (default 200, a 3xx
      names /files/moved as its Location), after D seconds, written in 64 KiB chunks with P
      seconds between them (or one byte every T seconds), without Content-Length when
      unsized, gzip-compressed with Content-Encoding: gzip, or only its first C bytes before
      the connection closes; logged with the number of downloads running when it arrived
      ("active")

A multipart/form-data POST is logged with its parts as python's email parser reads them.

Usage: fake_workbooks_server.py DIR API_USER API_PASSWORD
Writes DIR/ca.pem (the CA to trust) and prints "READY <tls port> <http port>".
"""

import base64
import datetime
import email.parser
import email.policy
import gzip
import hashlib
import http.server
import json
import re
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

DIR, API_USER, API_PASSWORD = sys.argv[1], sys.argv[2], sys.argv[3]
LOCK = threading.Lock()
SCRIPTS = {}
LOG = []
ACTIVE = [0]
FILES = {}
HELD = {}
# A held reply that nobody releases still ends, so that a failed test leaves no request open.
HOLD_LIMIT = 120.0


def held(name):
    with LOCK:
        return HELD.setdefault(name, threading.Event())

WSSE = re.compile(
    r'UsernameToken Username="([^"]*)", PasswordDigest="([^"]*)", Nonce="([^"]*)", Created="([^"]*)"\Z')


def make_certificates():
    def run(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True, cwd=DIR)

    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
        "-days", "2", "-subj", "/CN=Quvarin Test CA")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
        "-subj", "/CN=127.0.0.1")
    with open(DIR + "/server.ext", "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
        "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


def check_wsse(value):
    """Empty text when the header is right, else what is wrong with it."""
    match = WSSE.match(value or "")
    if not match:
        return "shape"
    user, digest, nonce, created = match.groups()
    if user != API_USER:
        return "user"
    try:
        nonce_text = base64.b64decode(nonce, validate=True).decode("ascii")
    except Exception:
        return "nonce base64"
    if len(nonce) != 44 or not re.fullmatch(r"[0-9a-f]{32}", nonce_text):
        return "nonce"
    if not re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", created):
        return "created format"
    # Local wall-clock time labelled as UTC.
    stamp = datetime.datetime.strptime(created, "%Y-%m-%dT%H:%M:%SZ")
    if abs((datetime.datetime.now() - stamp).total_seconds()) > 300:
        return "created time"
    password_hash = hashlib.md5(API_PASSWORD.encode()).hexdigest()
    expected = hashlib.sha1(nonce_text.encode() + created.encode() + password_hash.encode()).hexdigest()
    if digest != base64.b64encode(expected.encode()).decode():
        return "digest"
    return ""


def form_parts(content_type, body):
    """The parts of a multipart body in order: name, file name, content type, header names, body."""
    message = email.parser.BytesParser(policy=email.policy.compat32).parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
    parts = []
    for part in message.get_payload():
        disposition = part.get("Content-Disposition", "")
        parts.append({
            "disposition": disposition,
            "name": part.get_param("name", header="content-disposition") or "",
            "filename": part.get_filename() or "",
            "content_type": part.get("Content-Type", "") and part.get_content_type(),
            "headers": list(part.keys()),
            "body": part.get_payload(decode=True).decode("utf-8", "replace"),
        })
    return {"defects": len(message.defects), "boundary": message.get_boundary(), "parts": parts}


def wire_bytes(body, pad, compressed):
    """A reply's body as it is sent: followed by pad blanks, gzip-compressed when asked."""
    data = (body if isinstance(body, bytes) else body.encode("utf-8")) + b" " * pad
    return gzip.compress(data) if compressed else data


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body, pad=0, unsized=False, trickle=0.0, compressed=False, location=None, wire=None):
        data = wire if wire is not None else wire_bytes(body, pad, compressed)
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        if compressed:
            self.send_header("Content-Encoding", "gzip")
        if location is not None:
            self.send_header("Location", location)
        if unsized:
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            if trickle:
                for i in range(len(data)):
                    self.wfile.write(data[i:i + 1])
                    self.wfile.flush()
                    time.sleep(trickle)
            else:
                self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def do_GET(self):
        if self.path == "/_control/log":
            with LOCK:
                self.reply(200, json.dumps(LOG))
        elif self.path.startswith("/files/"):
            self.serve_file()
        else:
            self.reply(404, "")

    def serve_file(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        name = url.path[len("/files/"):]
        with LOCK:
            stored = FILES.get(name)
        size = len(stored) if stored is not None else int(query.get("size", "100"))
        status = int(query.get("status", "200"))
        with LOCK:
            ACTIVE[0] += 1
            LOG.append({"server": self.server.index, "method": "GET", "path": url.path,
                        "headers": {k: v for k, v in self.headers.items()}, "active": ACTIVE[0]})
        try:
            time.sleep(float(query.get("delay", "0")))
            compressed = None
            if query.get("gzip"):
                unit = (name + "\n").encode()
                compressed = gzip.compress(stored if stored is not None else (unit * (size // len(unit) + 1))[:size])
                size = len(compressed)
            cut = int(query.get("cut", size))
            self.send_response(status)
            self.send_header("Content-Type", "application/octet-stream")
            if compressed is not None:
                self.send_header("Content-Encoding", "gzip")
            if 300 <= status < 400:
                self.send_header("Location", "/files/moved")
            if query.get("unsized") or cut < size:
                self.send_header("Connection", "close")
                self.close_connection = True
            if not query.get("unsized"):
                self.send_header("Content-Length", str(size))
            self.end_headers()
            unit = (name + "\n").encode()
            chunk = unit * (65536 // len(unit) + 1)
            trickle = float(query.get("trickle", "0"))
            step = 1 if trickle else 65536
            left = min(size, cut)
            offset = 0
            while left > 0:
                if compressed is not None:
                    piece = compressed[offset:offset + min(step, left)]
                elif stored is not None:
                    piece = stored[offset:offset + min(step, left)]
                else:
                    piece = (chunk[offset % len(unit):] + chunk)[:min(left, step)]
                self.wfile.write(piece)
                self.wfile.flush()
                offset += len(piece)
                left -= len(piece)
                if left > 0 and trickle:
                    time.sleep(trickle)
                elif left > 0 and query.get("pause"):
                    time.sleep(float(query["pause"]))
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass
        finally:
            with LOCK:
                ACTIVE[0] -= 1

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if self.path == "/_control/script":
            with LOCK:
                for path, replies in json.loads(body).items():
                    for scripted in replies:
                        # Made now, before the answer to this call: compressing a large body
                        # takes long, and a client's deadline must not run while it does.
                        if scripted.get("gzip"):
                            scripted["wire"] = wire_bytes(scripted.get("body", '{"data":{}}'),
                                                          int(scripted.get("pad", 0)), True)
                    SCRIPTS.setdefault(path, []).extend(replies)
            self.reply(200, "{}")
            return
        if self.path.startswith("/_control/file?"):
            name = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(self.path).query))["name"]
            with LOCK:
                FILES[name] = body
            self.reply(200, "{}")
            return
        if self.path.startswith("/_control/release?"):
            name = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(self.path).query))["name"]
            held(name).set()
            self.reply(200, "{}")
            return
        if self.path == "/_control/reset":
            with LOCK:
                SCRIPTS.clear()
                LOG.clear()
                FILES.clear()
                for event in HELD.values():
                    event.set()
                HELD.clear()
            self.reply(200, "{}")
            return
        entry = {
            "server": self.server.index,
            "method": self.command,
            "path": self.path,
            "headers": {k: v for k, v in self.headers.items()},
            "body": body.decode("utf-8", "replace"),
            "wsse": check_wsse(self.headers.get("X-WSSE")),
        }
        if self.headers.get("Content-Type", "").startswith("multipart/form-data"):
            entry["parts"] = form_parts(self.headers.get("Content-Type"), body)
        with LOCK:
            LOG.append(entry)
            queue = SCRIPTS.get(self.path, [])
            scripted = queue.pop(0) if queue else {}
        if scripted.get("hold"):
            held(scripted["hold"]).wait(HOLD_LIMIT)
        if scripted.get("delay"):
            time.sleep(float(scripted["delay"]))
        self.reply(int(scripted.get("status", 200)), scripted.get("body", '{"data":{}}'),
                   int(scripted.get("pad", 0)), bool(scripted.get("unsized")), float(scripted.get("trickle", 0)),
                   bool(scripted.get("gzip")), scripted.get("location"), scripted.get("wire"))


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # Clients that abort or refuse the certificate are part of the tests.
        pass


def serve(server):
    server.serve_forever()


def main():
    make_certificates()
    tls = Server(("127.0.0.1", 0), Handler)
    tls.index = 0
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(DIR + "/server.pem", DIR + "/server.key")
    tls.socket = context.wrap_socket(tls.socket, server_side=True)
    plain = Server(("127.0.0.1", 0), Handler)
    plain.index = 1
    for server in (tls, plain):
        server.daemon_threads = True
        threading.Thread(target=serve, args=(server,), daemon=True).start()
    print("READY %d %d" % (tls.server_address[1], plain.server_address[1]), flush=True)
    # Ends when the test closes our standard input.
    sys.stdin.read()


if __name__ == "__main__":
    main()
