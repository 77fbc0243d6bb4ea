#!/usr/bin/python3
"""Mail relays for the e-mail tests and benchmark, on 127.0.0.1 only, all over implicit TLS.

Certificates come from test CAs made here by the openssl command: DIR/ca.pem is the CA the
client is to trust; the "otherca" relay shows a certificate of a second CA it does not know.

  accept   aiosmtpd with AUTH LOGIN; accepts USER/KEY only. Each message is stored as
           DIR/messages/<n>.eml with DIR/messages/<n>.json (envelope); each AUTH attempt is a
           line of DIR/auth.jsonl.
  noauth   greets, answers EHLO, refuses AUTH
  nodata   greets, takes AUTH, MAIL and RCPT, refuses DATA
  dropdata as nodata, but takes the message and then closes the connection without a reply
  latefail as nodata, but takes the message and then refuses it with a 451
  nosender greets, takes AUTH, refuses MAIL FROM with a 553
  norecipient as nosender, but takes MAIL FROM and refuses RCPT TO with a 550
  cutbody  as dropdata, but closes the connection after a few lines of the message
  silent   completes the TLS handshake and then says nothing
  otherca  a full relay, but with the certificate of the other CA
  closed   a port nothing listens on

Every relay but "closed" appends its events to DIR/<name>.log: "connect" (misbehaving relays,
before the handshake), "open" (after it), each command verb it reads ("AUTH", "DATA", ...) and
"close"; the relays that take a message log "BODY" once its final "." came ("CUT" where
cutbody closed the connection in the middle of it).

Usage: smtp_relay.py DIR USER KEY
Prints "READY name=port ..." and ends when stdin closes.
"""

import json
import os
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

DIR, USER, KEY = sys.argv[1], sys.argv[2], sys.argv[3]
MESSAGES = os.path.join(DIR, "messages")
LOCK = threading.Lock()


def log(name, event):
    with LOCK, open(os.path.join(DIR, name + ".log"), "a") as f:
        f.write(event + "\n")


def make_certificates():
    def run(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True, cwd=DIR)

    with open(os.path.join(DIR, "server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n")
    for prefix, name in (("", "Quvarin Mail Test CA"), ("other-", "Another Test CA")):
        run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", prefix + "ca.key",
            "-out", prefix + "ca.pem", "-days", "2", "-subj", "/CN=" + name)
        run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", prefix + "server.key",
            "-out", prefix + "server.csr", "-subj", "/CN=127.0.0.1")
        run("x509", "-req", "-in", prefix + "server.csr", "-CA", prefix + "ca.pem", "-CAkey",
            prefix + "ca.key", "-CAcreateserial", "-out", prefix + "server.pem", "-days", "2",
            "-extfile", "server.ext")


def server_context(prefix=""):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(DIR, prefix + "server.pem"),
                            os.path.join(DIR, prefix + "server.key"))
    return context


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# --- the accepting relay ----------------------------------------------------------------------

class Store:
    async def handle_DATA(self, server, session, envelope):
        # Numbered from 1 again after the test cleared the folder.
        with LOCK:
            n = len([name for name in os.listdir(MESSAGES) if name.endswith(".eml")]) + 1
        base = os.path.join(MESSAGES, str(n))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json", "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos}, f)
        return "250 OK"


def authenticate(server, session, envelope, mechanism, auth_data):
    entry = {"mechanism": mechanism}
    if isinstance(auth_data, LoginPassword):
        entry["login"] = auth_data.login.decode("utf-8", "replace")
        entry["password"] = auth_data.password.decode("utf-8", "replace")
    with LOCK, open(os.path.join(DIR, "auth.jsonl"), "a") as f:
        f.write(json.dumps(entry) + "\n")
    ok = mechanism == "LOGIN" and entry.get("login") == USER and entry.get("password") == KEY
    # Not handled here: aiosmtpd then answers a refusal with its 535, as a real relay does.
    return AuthResult(success=ok, handled=False)


class LoggingSMTP(SMTP):
    def connection_made(self, transport):
        log("accept", "open")
        super().connection_made(transport)

    def connection_lost(self, error):
        log("accept", "close")
        super().connection_lost(error)

    async def smtp_AUTH(self, arg):
        log("accept", "AUTH")
        return await super().smtp_AUTH(arg)


class AcceptController(Controller):
    def factory(self):
        return LoggingSMTP(self.handler, **self.SMTP_kwargs)


def start_accepting():
    port = free_port()
    controller = AcceptController(
        Store(), hostname="127.0.0.1", port=port, ssl_context=server_context(),
        authenticator=authenticate, auth_require_tls=False,
        data_size_limit=64 * 1024 * 1024)
    controller.start()
    # The controller's own start-up probe is not a client of the tests.
    deadline = time.monotonic() + 5
    path = os.path.join(DIR, "accept.log")
    while time.monotonic() < deadline:
        if os.path.exists(path) and "close" in open(path).read():
            break
        time.sleep(0.02)
    open(path, "w").close()
    return controller, port


# --- the misbehaving relays -------------------------------------------------------------------

class Misbehaving(socketserver.StreamRequestHandler):
    mode = ""

    def reply(self, line):
        self.wfile.write(line.encode() + b"\r\n")
        self.wfile.flush()

    def handle(self):
        log(self.mode, "open")
        try:
            if self.mode == "silent":
                # Keep the connection open and quiet until the client gives up.
                while self.rfile.read(1):
                    pass
                return
            self.reply("220 relay.test ESMTP")
            while True:
                line = self.rfile.readline(4096)
                if not line:
                    return
                verb = line.split(b" ")[0].strip().upper().decode("ascii", "replace")
                log(self.mode, verb)
                if verb == "EHLO":
                    self.reply("250-relay.test")
                    self.reply("250 AUTH LOGIN")
                elif verb == "AUTH":
                    if self.mode == "noauth":
                        self.reply("535 5.7.8 Authentication credentials invalid")
                        continue
                    self.reply("334 VXNlcm5hbWU6")
                    self.rfile.readline(4096)
                    self.reply("334 UGFzc3dvcmQ6")
                    self.rfile.readline(4096)
                    self.reply("235 2.7.0 Authentication successful")
                elif verb == "MAIL" and self.mode == "nosender":
                    self.reply("553 5.7.1 Sender address rejected: not owned by user")
                elif verb == "RCPT" and self.mode == "norecipient":
                    self.reply("550 5.1.1 Recipient address rejected: mailbox unavailable")
                elif verb in ("MAIL", "RCPT"):
                    self.reply("250 OK")
                elif verb == "DATA" and self.mode == "cutbody":
                    self.reply("354 End data with <CR><LF>.<CR><LF>")
                    for _ in range(20):
                        self.rfile.readline(65536)
                    log(self.mode, "CUT")
                    return
                elif verb == "DATA" and self.mode in ("dropdata", "latefail"):
                    self.reply("354 End data with <CR><LF>.<CR><LF>")
                    while True:
                        body = self.rfile.readline(65536)
                        if not body or body == b".\r\n":
                            break
                    log(self.mode, "BODY")
                    if self.mode == "dropdata":
                        return
                    self.reply("451 4.3.0 Try again later")
                elif verb == "DATA":
                    self.reply("554 5.7.1 Message refused")
                elif verb == "QUIT":
                    self.reply("221 Bye")
                    return
                else:
                    self.reply("502 Command not implemented")
        except (OSError, ssl.SSLError):
            pass
        finally:
            log(self.mode, "close")


class TlsServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, mode, context):
        handler = type("Handler_" + mode, (Misbehaving,), {"mode": mode})
        super().__init__(("127.0.0.1", 0), handler)
        self.context = context

    def get_request(self):
        sock, address = self.socket.accept()
        sock.settimeout(120)
        return sock, address

    def finish_request(self, request, client_address):
        log(self.RequestHandlerClass.mode, "connect")
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (OSError, ssl.SSLError):
            return
        self.RequestHandlerClass(tls, client_address, self)

    def handle_error(self, request, client_address):
        pass


def main():
    os.makedirs(MESSAGES, exist_ok=True)
    make_certificates()
    controller, accept_port = start_accepting()
    ports = {"accept": accept_port}
    servers = []
    for mode, prefix in (("noauth", ""), ("nodata", ""), ("dropdata", ""), ("latefail", ""), ("silent", ""),
                         ("otherca", "other-"), ("nosender", ""), ("norecipient", ""), ("cutbody", "")):
        server = TlsServer(mode, server_context(prefix))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        servers.append(server)
        ports[mode] = server.server_address[1]
    ports["closed"] = free_port()
    print("READY " + " ".join("%s=%d" % item for item in ports.items()), flush=True)
    sys.stdin.read()
    for server in servers:
        server.shutdown()
    controller.stop()


if __name__ == "__main__":
    main()
