#!/usr/bin/python3
"""The servers the program talks to, as stand-ins on 127.0.0.1, for the end-to-end tests.

Each one is a script of this folder in a process of its own that goes with the test:

  WorkbooksServer   fake_workbooks_server.py: the workbooks API over TLS (test CA) and plain
                    HTTP, replies scripted per path, every request logged, files served
  UpdateServer      update_server.py --plain-only: the files of its folder (the feed, installers)
  TerranodePlatform terranode_platform.py: the upload platform's XML-RPC methods, each call
                    it received kept in order, answers scripted through its control methods
  MailRelays        smtp_relay.py: an accepting relay and misbehaving ones over implicit TLS

A TrustStore is a certificate folder holding the test CAs: the program sees it in place of the
system's (/etc/ssl/certs) when it runs in a mount namespace of its own, as a machine whose
administrator installed those CAs would.
"""

import email
import email.policy
import json
import os
import shutil
import subprocess
import tempfile
import threading
import urllib.request
import xmlrpc.client

from desktop_session import _preexec

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"


class StandIn:
    """A stand-in script whose first line of output says it is ready; it ends with the test
    (or when its standard input closes)."""

    def __init__(self, script, *args, folder=None, keep_reading=False):
        # The folder the script works in (its certificates, files, logs), when it takes one.
        self.folder = folder
        args = ([folder] if folder else []) + [str(a) for a in args]
        self.process = subprocess.Popen([PYTHON, os.path.join(HERE, script)] + args,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, preexec_fn=_preexec)
        self.ready = self.process.stdout.readline().split()
        if not self.ready:
            raise RuntimeError("%s did not start" % script)
        self.lines = []
        self._lock = threading.Lock()
        if keep_reading:
            threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            with self._lock:
                self.lines.append(line.rstrip("\n"))

    def output(self):
        with self._lock:
            return list(self.lines)

    def close(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.close()
            except OSError:
                pass
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)


class WorkbooksServer(StandIn):
    USER = "testapi"
    PASSWORD = "Te5t-Secret!#%&x"
    DEVICE = "TESTDEV001"

    def __init__(self):
        super().__init__("fake_workbooks_server.py", self.USER, self.PASSWORD,
                         folder=tempfile.mkdtemp(prefix="quvarin-workbooks-"))
        self.tls_port, self.plain_port = int(self.ready[1]), int(self.ready[2])
        self.tls_prefix = "https://127.0.0.1:%d" % self.tls_port
        self.plain_prefix = "http://127.0.0.1:%d" % self.plain_port
        self.ca_file = os.path.join(self.folder, "ca.pem")

    def settings(self):
        """The program's settings group for this server, its CA trusted."""
        return ("[WorkbooksService]\nProductionPrefix=%s\nDevelopmentPrefix=%s\nApiUser=%s\nApiPassword=%s\n"
                "DeviceId=%s\nCaFile=%s\n" % (self.tls_prefix, self.tls_prefix, self.USER, self.PASSWORD,
                                              self.DEVICE, self.ca_file))

    def _control(self, path, body=None):
        request = urllib.request.Request(self.plain_prefix + path, data=body,
                                         method="POST" if body is not None else "GET")
        with urllib.request.urlopen(request, timeout=60) as reply:
            return reply.read()

    def script(self, path, *replies):
        """Queues replies for an API path: dicts as the server takes them, or JSON-able bodies."""
        shaped = [r if isinstance(r, dict) and "body" in r else {"status": 200, "body": json.dumps(r)}
                  for r in replies]
        self._control("/_control/script", json.dumps({path: shaped}).encode())

    def serve(self, name, content):
        """Served as /files/<name> over both servers; returns its address on the TLS one."""
        self._control("/_control/file?name=" + urllib.request.quote(name), content)
        return "%s/files/%s" % (self.tls_prefix, name)

    def log(self):
        return json.loads(self._control("/_control/log"))

    def requests(self, path):
        """The logged requests to one path, their JSON bodies read."""
        found = []
        for entry in self.log():
            if entry.get("path", "").split("?")[0] != path:
                continue
            try:
                entry["json"] = json.loads(entry.get("body") or "null")
            except ValueError:
                entry["json"] = None
            found.append(entry)
        return found


class UpdateServer(StandIn):
    def __init__(self):
        super().__init__("update_server.py", "--plain-only", folder=tempfile.mkdtemp(prefix="quvarin-update-"))
        self.root = "http://127.0.0.1:%s" % self.ready[2]

    def put(self, name, content):
        with open(os.path.join(self.folder, "files", name), "wb") as f:
            f.write(content)
        return "%s/%s" % (self.root, name)


class TerranodePlatform(StandIn):
    def __init__(self):
        super().__init__("terranode_platform.py", keep_reading=True)
        self.port = int(self.ready[1])
        self.proxy = xmlrpc.client.ServerProxy("http://127.0.0.1:%d" % self.port, allow_none=True)

    def settings(self, timeout_ms=10000):
        return "[Terranode]\nScheme=http\nHost=127.0.0.1\nPort=%d\nCallTimeout=%d\n" % (self.port, timeout_ms)

    def calls(self):
        """Every call the platform received, in order: {"method", "args"}."""
        return [json.loads(line) for line in self.output() if line.startswith("{")]

    def script(self, method, action, value):
        self.proxy.Script(method, action, value)

    def close(self):
        # It serves until it is ended.
        if self.process.poll() is None:
            self.process.terminate()
        super().close()


class MailRelays(StandIn):
    USER = "relay-user"
    KEY = "relay-key-5"

    def __init__(self):
        super().__init__("smtp_relay.py", self.USER, self.KEY, folder=tempfile.mkdtemp(prefix="quvarin-mail-"))
        self.ports = dict((w.split("=")[0], int(w.split("=")[1])) for w in self.ready[1:])
        self.ca_file = os.path.join(self.folder, "ca.pem")

    def settings(self, relay, sender="lab@quvarin.test"):
        return ("[MailRelay]\nHost=127.0.0.1\nPort=%d\nUser=%s\nKey=%s\nSendingAddress=%s\nNoReplyAddress=%s\n"
                % (self.ports[relay], self.USER, self.KEY, sender, sender))

    def events(self, relay):
        path = os.path.join(self.folder, relay + ".log")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return [line.strip() for line in f if line.strip()]

    def messages(self):
        """The messages the accepting relay stored, in order: (envelope, parsed message)."""
        folder = os.path.join(self.folder, "messages")
        found = []
        for n in range(1, 1000):
            path = os.path.join(folder, "%d.eml" % n)
            if not os.path.exists(path):
                break
            with open(path, "rb") as f:
                message = email.message_from_bytes(f.read(), policy=email.policy.default)
            with open(os.path.join(folder, "%d.json" % n)) as f:
                found.append((json.load(f), message))
        return found


class TrustStore:
    """A certificate folder with the given CAs under their hash names, as /etc/ssl/certs is."""

    def __init__(self, *ca_files):
        self.folder = tempfile.mkdtemp(prefix="quvarin-certs-")
        for n, ca in enumerate(ca_files):
            name = "quvarin-test-%d.pem" % n
            shutil.copy(ca, os.path.join(self.folder, name))
            digest = subprocess.run(["openssl", "x509", "-hash", "-noout", "-in", ca], check=True,
                                    capture_output=True, text=True).stdout.strip()
            os.symlink(name, os.path.join(self.folder, "%s.%d" % (digest, 0)))
        self.first_hash = digest if ca_files else ""
        self.refusal = ""

    def wrapper(self):
        """The command that runs a program with this folder as the system's certificates, in a
        mount namespace of its own; None when this machine allows none (`refusal` says why)."""
        refusals = []
        shell = ["/bin/sh", "-c", 'mount --bind "$0" /etc/ssl/certs && exec "$@"', self.folder]
        ways = [["unshare", "--user", "--map-current-user", "--mount"]]
        # Root may have a mount namespace where user namespaces are not allowed (a container).
        if os.geteuid() == 0:
            ways.append(["unshare", "--mount"])
        for way in ways:
            try:
                probe = subprocess.run(way + shell + ["/bin/sh", "-c", "test -e /etc/ssl/certs/%s.0" % self.first_hash],
                                       capture_output=True, text=True, timeout=30)
            except (OSError, subprocess.TimeoutExpired) as e:
                refusals.append("%s: %s" % (" ".join(way), e))
                continue
            if probe.returncode == 0:
                return way + shell
            refusals.append("%s: %s" % (" ".join(way), probe.stderr.strip() or "exit code %d" % probe.returncode))
        self.refusal = "; ".join(refusals)
        return None

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)


class FileManager:
    """An xdg-open first on the program's PATH, as the desktop's way to open a folder or a page:
    it notes each address it is given and succeeds, or fails as on a machine with no program
    that can open it (exit code 3, as xdg-open's own)."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="quvarin-opener-")
        self.log = os.path.join(self.folder, "opened.txt")
        self.answer = os.path.join(self.folder, "answer")
        self.set_working(True)
        script = os.path.join(self.folder, "xdg-open")
        with open(script, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\nexit "$(cat "%s")"\n' % (self.log, self.answer))
        os.chmod(script, 0o755)

    def set_working(self, working):
        with open(self.answer, "w") as f:
            f.write("0" if working else "3")

    def path(self, rest):
        return self.folder + os.pathsep + rest

    def opened(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [line.strip() for line in f if line.strip()]

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)
