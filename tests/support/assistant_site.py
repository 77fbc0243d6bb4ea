#!/usr/bin/python3
"""Serves the assistant test pages of the folder "assistant_site" on 127.0.0.1 without caching
(every page load is a request the test can count). Prints "port N" once it listens."""
import functools
import http.server
import os
import sys


class NoStoreHandler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        sys.stdout.write("%s\n" % (format % args))
        sys.stdout.flush()


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "assistant_site")
    handler = functools.partial(NoStoreHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
