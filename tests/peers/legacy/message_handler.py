"""Simulated host message-handler service for the older controller.

Listens on a Unix-domain stream socket (by default
/var/run/qelsvc/.QelMessageHandlerService). Every message starts with a
12-byte envelope of three 32-bit words in host byte order: signature
0x990815A6, kind (0 close, 1 status, 2 data) and payload length. A data
envelope carrying an SPCMP frame is answered with a data envelope carrying
the reply frame; frames of type 7 carry TFTP packets (tftp_wire); --fault
picks a failure mode.
"""
import argparse
import json
import os
import socket
import struct
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import spcmp_wire  # noqa: E402
import tftp_wire  # noqa: E402
from spcmp_wire import read_exact  # noqa: E402

SIGNATURE = 0x990815A6
ENVELOPE = struct.Struct("=III")
KIND_CLOSE, KIND_STATUS, KIND_DATA = 0, 1, 2


def envelope(kind, payload=b"", length=None):
    return ENVELOPE.pack(SIGNATURE, kind, len(payload) if length is None else length) + payload


class Service:
    def __init__(self, args):
        self.args = args
        objects = json.load(open(args.objects)) if args.objects else None
        self.controller = spcmp_wire.Controller(objects, args.journal)
        self.files = args.files or os.path.dirname(args.path)

    def serve(self, conn):
        self.transfer = tftp_wire.Transfer(self.files, self.controller.log, self.args.fault)
        try:
            while self.exchange(conn):
                pass
        except OSError as e:
            self.controller.log(event="error", what=str(e))
        finally:
            conn.close()

    def exchange(self, conn):
        head = read_exact(conn, ENVELOPE.size)
        if head is None:
            return False
        signature, kind, length = ENVELOPE.unpack(head)
        if signature != SIGNATURE:
            self.controller.log(event="bad-signature")
            return False
        if kind == KIND_CLOSE:
            self.controller.log(event="close")
            return False
        payload = read_exact(conn, length) if length else b""
        if kind != KIND_DATA or payload is None:
            self.controller.log(event="unexpected", kind=kind)
            return False
        info = spcmp_wire.parse_request(payload)
        info.update(event="frame")
        self.controller.log(**info)
        if info.get("type") == spcmp_wire.TYPE_FILE:
            reply = self.transfer.answer(payload[4:-1])
            if reply is None:
                return True
            conn.sendall(envelope(KIND_DATA, spcmp_wire.build_file_reply(payload[3], reply)))
            return True
        self.reply(conn, payload)
        return True

    def reply(self, conn, frame):
        fault = self.args.fault
        rtype, status, text = self.controller.answer(frame)
        seq = frame[3]
        good = spcmp_wire.build_reply(rtype, seq, status, text)
        if fault == "silent":
            conn.recv(1)
            return
        if fault == "status-resetting":
            conn.sendall(envelope(KIND_STATUS, struct.pack("=i", -10)))
            return
        if fault == "status-other":
            conn.sendall(envelope(KIND_STATUS, struct.pack("=i", 3)))
            return
        if fault == "bad-signature":
            conn.sendall(struct.pack("=III", 0, KIND_DATA, len(good)) + good)
            return
        if fault == "oversized":
            conn.sendall(envelope(KIND_DATA, b"", length=2048))
            return
        if fault == "reset-mid-frame":
            conn.sendall(envelope(KIND_DATA, good[:5], length=len(good)))
            conn.shutdown(socket.SHUT_RDWR)
            return
        if fault == "nine-byte-reply":
            conn.sendall(envelope(KIND_DATA, spcmp_wire.build_reply(rtype, seq, status, b"")))
            return
        reply = spcmp_wire.faulty_reply(fault, rtype, seq, status, text)
        conn.sendall(envelope(KIND_DATA, reply if reply is not None else good))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--path", default="/var/run/qelsvc/.QelMessageHandlerService")
    ap.add_argument("--fault", default="none")
    ap.add_argument("--objects")
    ap.add_argument("--files", help="folder of the files moved by TFTP")
    ap.add_argument("--journal")
    ap.add_argument("--ready-file")
    args = ap.parse_args()
    os.makedirs(os.path.dirname(args.path), exist_ok=True)
    if os.path.exists(args.path):
        os.unlink(args.path)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(args.path)
    server.listen(16)
    service = Service(args)
    spcmp_wire.announce_ready(args.ready_file)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=service.serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
