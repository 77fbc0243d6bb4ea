#!/usr/bin/python3
"""A fake Terranode platform on 127.0.0.1: the four upload methods over XML-RPC.

Prints "port N" once it listens, then one JSON line per call it receives:
{"method": name, "args": [...]}, DateTime arguments as text.

Control methods (not recorded):
  Script(method, action, value)  queues one scripted answer for the method's next call:
      "fault" (value: the fault code, or [code, text]), "result" (value: the answer as it is),
      "hold" (value: a tag; the answer waits until Release(tag)),
      "exit" (value unused; the platform records the call and ends at once, unanswered),
      "raw" (value: the whole answer document, sent as it is, to answer with what no server
      library would write)
  Release(tag)                   lets a held answer go
Unscripted answers: ValidateUser gives a struct {"name", "avatar"} unless the password is
"wrong" (fault 2); StartExperiment gives "exp-N"; SendReading and StopExperiment give 0.

With --tls it answers over TLS with a self-signed certificate made here, which no client trusts.
"""
import json
import os
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import xmlrpc.client
import xmlrpc.server


def untrusted_context():
    folder = tempfile.mkdtemp()
    key, certificate = os.path.join(folder, "key.pem"), os.path.join(folder, "certificate.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                    certificate, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, capture_output=True)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    return context


class Server(socketserver.ThreadingMixIn, xmlrpc.server.SimpleXMLRPCServer):
    daemon_threads = True
    # A "raw" answer of the call this thread handles, in place of the marshalled one.
    raw = threading.local()

    def _marshaled_dispatch(self, data, dispatch_method=None, path=None):
        Server.raw.body = None
        response = super()._marshaled_dispatch(data, dispatch_method, path)
        body, Server.raw.body = Server.raw.body, None
        return response if body is None else body.encode("utf-8")


def main():
    server = Server(("127.0.0.1", 0), logRequests=False, allow_none=True)
    lock = threading.Lock()
    scripts = {}
    events = {}
    counter = [0]

    def event(tag):
        with lock:
            return events.setdefault(tag, threading.Event())

    def plain(value):
        if isinstance(value, list):
            return [plain(v) for v in value]
        if isinstance(value, xmlrpc.client.DateTime):
            return "DateTime:" + value.value
        return value

    def answer(method, args, default):
        with lock:
            sys.stdout.write(json.dumps({"method": method, "args": plain(list(args))}) + "\n")
            sys.stdout.flush()
            script = scripts.get(method, [])
            step = script.pop(0) if script else None
        if step is None:
            return default()
        action, value = step
        if action == "fault":
            code, text = value if isinstance(value, list) else (value, "scripted fault")
            raise xmlrpc.client.Fault(code, text)
        if action == "hold":
            event(value).wait(120)
            return default()
        if action == "exit":
            # The listener goes first: a client that reconnects when its connection drops is
            # refused, whichever socket the process's end closes first.
            server.socket.close()
            os._exit(0)
        if action == "raw":
            Server.raw.body = value
            return 0
        return value

    def ValidateUser(login, password):
        def default():
            if password == "wrong":
                raise xmlrpc.client.Fault(2, "authentication failed")
            return {"name": "Name of " + login, "avatar": "http://127.0.0.1/avatar.png"}
        return answer("ValidateUser", (login, password), default)

    def StartExperiment(login, password, rate, codes, start):
        def default():
            with lock:
                counter[0] += 1
                return "exp-%d" % counter[0]
        return answer("StartExperiment", (login, password, rate, codes, start), default)

    def SendReading(experiment, samples, sets):
        return answer("SendReading", (experiment, samples, sets), lambda: 0)

    def StopExperiment(experiment):
        return answer("StopExperiment", (experiment,), lambda: 0)

    def Script(method, action, value):
        with lock:
            scripts.setdefault(method, []).append((action, value))
        return True

    def Release(tag):
        event(tag).set()
        return True

    for function in (ValidateUser, StartExperiment, SendReading, StopExperiment, Script, Release):
        server.register_function(function)
    if "--tls" in sys.argv[1:]:
        server.socket = untrusted_context().wrap_socket(server.socket, server_side=True)
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
