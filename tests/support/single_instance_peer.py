#!/usr/bin/python3
"""An independent peer of the single-instance guard's local socket protocol.

usage: single_instance_peer.py SOCKET MODE [UID]
  MODE good     init message, then two application messages on the same connection
       badname  init message naming another block
       badsum   init message with a wrong checksum
       otheruid like good, but connecting as user id UID (needs root)
Prints one JSON object: the acknowledgement byte (or null) of every frame sent, and
whether the primary closed the connection.
"""
import ctypes
import json
import os
import socket
import struct
import sys

BLOCK_NAME = b"Quvarin_APP_Share"


def crc16_x25(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return crc ^ 0xFFFF


def init_body(name=BLOCK_NAME, conn_type=3, instance=7, corrupt=False):
    body = struct.pack(">I", len(name)) + name + struct.pack(">BI", conn_type, instance)
    checksum = crc16_x25(body) ^ (1 if corrupt else 0)
    return body + struct.pack(">H", checksum)


def main():
    path, mode = sys.argv[1], sys.argv[2]
    if mode == "otheruid":
        uid = int(sys.argv[3])
        # Another effective user id (what the primary sees), but root's file system id,
        # so the socket file's permissions do not stop the attempt before the primary does.
        os.setresuid(0, uid, 0)
        ctypes.CDLL(None, use_errno=True).setfsuid(0)

    result = {"acks": [], "closed": False}
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.settimeout(3.0)

    def frame(data):
        try:
            sock.sendall(data)
            ack = sock.recv(1)
        except socket.timeout:
            result["acks"].append(None)
            return False
        except OSError:
            result["acks"].append(None)
            result["closed"] = True
            return False
        if not ack:
            result["acks"].append(None)
            result["closed"] = True
            return False
        result["acks"].append(ack[0])
        return True

    def message(body):
        return frame(struct.pack(">q", len(body))) and frame(body)

    try:
        sock.connect(path)
        if mode == "badname":
            body = init_body(name=b"Quvarin_APP_Shard")
        else:
            body = init_body(corrupt=(mode == "badsum"))
        if message(body) and mode in ("good", "otheruid"):
            message("/tmp/first file.swk".encode())
            message("second message, no new init".encode())
        if not result["closed"]:
            sock.settimeout(0.5)
            try:
                result["closed"] = sock.recv(1) == b""
            except socket.timeout:
                pass
    except OSError:
        result["closed"] = True
    print(json.dumps(result))


if __name__ == "__main__":
    main()
