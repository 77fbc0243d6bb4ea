#!/usr/bin/python3
"""Parses a stored message with Python's email package and prints what the tests check, as JSON.

Usage: mail_parse.py FILE.eml
"""

import base64
import email
import json
import sys
from email import policy


def main():
    with open(sys.argv[1], "rb") as f:
        raw = f.read()
    message = email.message_from_bytes(raw, policy=policy.default)
    head = raw.split(b"\r\n\r\n", 1)[0].decode("ascii", "replace")
    defects = [type(d).__name__ for d in message.defects]
    headers = []
    for name, value in message.items():
        defects += [type(d).__name__ for d in getattr(value, "defects", ())]
        headers.append([name, str(value)])
    parts = []
    for part in message.iter_parts() if message.is_multipart() else []:
        defects += [type(d).__name__ for d in part.defects]
        payload = part.get_payload(decode=True) or b""
        parts.append({
            "content_type": part.get_content_type(),
            "content_id": part.get("Content-ID", ""),
            "disposition": part.get_content_disposition() or "",
            "filename": part.get_filename() or "",
            "payload": base64.b64encode(payload).decode(),
            "text": payload.decode("utf-8", "replace") if part.get_content_maintype() == "text" else "",
        })
    sender = message["From"].addresses[0] if message["From"] else None
    to = message["To"].addresses[0] if message["To"] else None
    print(json.dumps({
        "content_type": message.get_content_type(),
        "defects": defects,
        "headers": headers,
        # Physical header lines: a new line either opens a header or continues one.
        "stray_lines": [line for line in head.split("\r\n")
                        if line and line[0] not in " \t" and ":" not in line],
        "bare_line_feeds": raw.replace(b"\r\n", b"").count(b"\n"),
        "from_name": sender.display_name if sender else "",
        "from_address": sender.addr_spec if sender else "",
        "to_name": to.display_name if to else "",
        "to_address": to.addr_spec if to else "",
        "parts": parts,
    }))


if __name__ == "__main__":
    main()
