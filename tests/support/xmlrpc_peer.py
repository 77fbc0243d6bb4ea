#!/usr/bin/python3
"""XML-RPC test peers on 127.0.0.1. Prints "port N" once it listens, then one JSON line per
request it records.

  xmlrpc_peer.py xmlrpc   SimpleXMLRPCServer (threaded) with record, sample, fail, wait, release
  xmlrpc_peer.py raw MODE records each POST and answers MODE: "notxml" (a body that is not XML),
                          "notrpc" (well-formed XML that is not XML-RPC), "silent" (never),
                          "trickle" (an answer one byte every 200 ms), "huge" (8 MiB, announced),
                          "hugeunsized" (8 MiB without a Content-Length), "endless" (zeros
                          without a Content-Length, as fast as they go, until the client leaves),
                          "html" (a web page), "redirect" (a 302 to a login page), "junk"
                          (binary bytes), "gzipbomb" (1 GiB of zeros gzip-compressed, sent as
                          Content-Encoding gzip whatever was asked for) or "gzip" (a login's
                          answer, gzip-compressed and sent as such whatever was asked for)
  xmlrpc_peer.py plain    http.server's file handler, which has no POST
"""
import datetime
import http.server
import json
import socketserver
import sys
import tempfile
import threading
import time
import zlib
import xmlrpc.client
import xmlrpc.server


def emit(record):
    sys.stdout.write(json.dumps(record) + "\n")
    sys.stdout.flush()


def describe(value):
    if isinstance(value, list):
        return ["list", [describe(v) for v in value]]
    if isinstance(value, dict):
        return ["dict", {k: describe(v) for k, v in value.items()}]
    if isinstance(value, xmlrpc.client.Binary):
        return ["Binary", list(value.data)]
    if isinstance(value, xmlrpc.client.DateTime):
        return ["DateTime", value.value]
    return [type(value).__name__, value]


class ThreadedXMLRPCServer(socketserver.ThreadingMixIn, xmlrpc.server.SimpleXMLRPCServer):
    daemon_threads = True


def serve_xmlrpc():
    server = ThreadedXMLRPCServer(("127.0.0.1", 0), logRequests=False)
    events = {}
    lock = threading.Lock()

    def event(tag):
        with lock:
            return events.setdefault(tag, threading.Event())

    def record(*args):
        emit({"call": "record", "args": [describe(a) for a in args]})
        return len(args)

    def sample():
        return {"ok": True, "n": -3, "x": 2.5, "when": datetime.datetime(2024, 3, 5, 14, 7, 9),
                "items": [1, "two"], "raw": xmlrpc.client.Binary(b"hi\x00")}

    def fail(code, text):
        raise xmlrpc.client.Fault(code, text)

    def wait(tag, answer):
        event(tag).wait(120)
        return answer

    def release(tag, answer):
        event(tag).set()
        return answer

    for function in (record, sample, fail, wait, release):
        server.register_function(function)
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()


BOMB = []


def serve_raw(mode):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            emit({"method": self.command, "path": self.path,
                  "userAgent": self.headers.get("User-Agent"),
                  "contentType": self.headers.get("Content-Type"),
                  "acceptEncoding": self.headers.get("Accept-Encoding"),
                  "body": body.decode("utf-8")})
            if mode == "silent":
                time.sleep(600)
                return
            try:
                self.answer(mode)
            except (BrokenPipeError, ConnectionResetError):
                self.close_connection = True

        def answer(self, mode):
            if mode == "redirect":
                page = b"<html><body>Moved to the login page</body></html>"
                self.send_response(302)
                self.send_header("Location", "http://127.0.0.1:%d/login" % self.server.server_address[1])
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)
                return
            if mode == "endless":
                self.send_response(200)
                self.send_header("Content-Type", "text/xml")
                self.send_header("Connection", "close")
                self.close_connection = True
                self.end_headers()
                block = bytes(1 << 20)
                for _ in range(4096):  # 4 GiB at most: the client leaves long before
                    self.wfile.write(block)
                return
            if mode in ("gzipbomb", "gzip"):
                if mode == "gzipbomb":
                    body = BOMB[0]
                else:
                    answer = xmlrpc.client.dumps(({"name": "Name of ann", "avatar": ""},), methodresponse=True)
                    packer = zlib.compressobj(9, zlib.DEFLATED, 31)
                    body = packer.compress(answer.encode()) + packer.flush()
                self.send_response(200)
                self.send_header("Content-Type", "text/xml")
                self.send_header("Content-Encoding", "gzip")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return
            if mode in ("huge", "hugeunsized"):
                value = b"<?xml version=\"1.0\"?><methodResponse><params><param><value><string>"
                answer = value + b"x" * (8 << 20) + b"</string></value></param></params></methodResponse>"
            elif mode == "trickle":
                answer = (b"<?xml version=\"1.0\"?><methodResponse><params><param><value><int>0</int>"
                          b"</value></param></params></methodResponse>")
            elif mode == "html":
                answer = (b"<!DOCTYPE html>\n<html><head><title>Terranode</title></head>"
                          b"<body><p>Welcome<br><p>Please log in</body></html>")
            elif mode == "junk":
                answer = bytes((i * 37 + 11) % 256 for i in range(2048))
            else:
                answer = b"this is not xml" if mode == "notxml" else b"<html><body/></html>"
            self.send_response(200)
            self.send_header("Content-Type", "text/xml")
            if mode == "hugeunsized":
                self.send_header("Connection", "close")
                self.close_connection = True
            else:
                self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            if mode == "trickle":
                for i in range(len(answer)):
                    self.wfile.write(answer[i:i + 1])
                    self.wfile.flush()
                    time.sleep(0.2)
            else:
                self.wfile.write(answer)

        def log_message(self, format, *args):
            pass

    if mode == "gzipbomb":
        # Made before the port is told: the answer must not wait on it.
        packer = zlib.compressobj(9, zlib.DEFLATED, 31)
        block = bytes(1 << 20)
        BOMB.append(b"".join(packer.compress(block) for _ in range(1024)) + packer.flush())
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()


def serve_plain():
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, format, *args):
            pass

    folder = tempfile.mkdtemp()
    handler = lambda *a, **k: Quiet(*a, directory=folder, **k)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()


def main():
    mode = sys.argv[1]
    if mode == "xmlrpc":
        serve_xmlrpc()
    elif mode == "raw":
        serve_raw(sys.argv[2])
    else:
        serve_plain()


if __name__ == "__main__":
    main()
