#!/usr/bin/python3
"""Fake workbooks API server for the client's tests, on 127.0.0.1 only.

Server 0 speaks TLS with a certificate of a test CA made here by the openssl command; server 1
speaks plain HTTP. Every request is recorded with the result of checking its X-WSSE header
against the test account. Replies are scripted per path through the plain server:

  POST /_control/script  {"<path>": [{"status": 200, "body": "...", "delay": 0.0}, ...]}
      queues replies; an empty queue answers {"data": {}}
  GET  /_control/log      the recorded requests as a JSON list
  POST /_control/reset    empties the queues and the log

Usage: fake_workbooks_server.py DIR API_USER API_PASSWORD
Writes DIR/ca.pem (the CA to trust) and prints "READY <tls port> <http port>".
"""

import base64
import datetime
import hashlib
import http.server
import json
import re
import ssl
import subprocess
import sys
import threading
import time

DIR, API_USER, API_PASSWORD = sys.argv[1], sys.argv[2], sys.argv[3]
LOCK = threading.Lock()
SCRIPTS = {}
LOG = []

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


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body):
        data = body if isinstance(body, bytes) else body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.path == "/_control/log":
            with LOCK:
                self.reply(200, json.dumps(LOG))
        else:
            self.reply(404, "")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if self.path == "/_control/script":
            with LOCK:
                for path, replies in json.loads(body).items():
                    SCRIPTS.setdefault(path, []).extend(replies)
            self.reply(200, "{}")
            return
        if self.path == "/_control/reset":
            with LOCK:
                SCRIPTS.clear()
                LOG.clear()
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
        with LOCK:
            LOG.append(entry)
            queue = SCRIPTS.get(self.path, [])
            scripted = queue.pop(0) if queue else {}
        if scripted.get("delay"):
            time.sleep(float(scripted["delay"]))
        self.reply(int(scripted.get("status", 200)), scripted.get("body", '{"data":{}}'))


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
