"""Simulated older controller: SPCMP frames over TCP with the CHAP login.

Listens on --host at the SPCMP ports 5869 and 5860 (or the ports given).
One TCP connection per request: CHAP offer, Challenge, Response (checked
with hashlib), Success or Failure, one frame and its reply, close.
--kind pumo4 answers every connection with a banner ending in "Pumo4_01",
--kind banner with those 8 bytes alone, --kind tiny with 4 bytes and
--kind five with 5.
--fwupdate-walk and --ftp-root set the firmware update (spcmp_fwupdate);
--fault picks a failure mode (close-after-offer and close-before-success end
the connection inside the CHAP exchange; success-message-N: a Success packet with an
N-byte message; success-length-N: one whose length field is N < 4); every
event goes to the --journal as JSON lines.
"""
import argparse
import hashlib
import json
import os
import socket
import struct
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import spcmp_wire  # noqa: E402
from spcmp_wire import read_exact  # noqa: E402

OFFER = bytes([0x03, 0x05, 0xC2, 0x23, 0x05])


class Peer:
    def __init__(self, args):
        self.args = args
        objects = json.load(open(args.objects)) if args.objects else None
        self.controller = spcmp_wire.Controller(objects, args.journal, args.fwupdate_walk, args.ftp_root)
        self.counter = 0
        self.lock = threading.Lock()

    def serve(self, conn, port):
        try:
            self.session(conn, port)
        except (OSError, ValueError) as e:
            self.controller.log(event="error", port=port, what=str(e))
        finally:
            conn.close()

    def reset(self, conn):
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))

    def session(self, conn, port):
        fault = self.args.fault
        conn.settimeout(30)
        offer = read_exact(conn, 5)
        self.controller.log(event="offer", port=port, ok=offer == OFFER)
        if offer != OFFER or fault == "silent":
            if fault == "silent":
                conn.recv(1)
            return
        if self.args.kind == "pumo4":
            conn.sendall(b"\x01\x00\x00\x10Pumo4_01")
            return
        if self.args.kind == "banner":
            conn.sendall(b"Pumo4_01")
            return
        if self.args.kind in ("tiny", "five"):
            conn.sendall(b"\x01\x00\x00\x04\x00"[:4 if self.args.kind == "tiny" else 5])
            return
        if fault == "close-after-offer":
            return
        with self.lock:
            self.counter += 1
            ident = self.counter & 0xFF
        challenge = os.urandom(16)
        vsize = len(challenge)
        if fault == "challenge-size-64":
            vsize, challenge = 64, os.urandom(64)
        # The challenge may fill the packet, or claim one byte more than it holds.
        trailer = b"" if fault in ("challenge-fills-packet", "challenge-past-packet") else b"QEL"
        if fault == "challenge-past-packet":
            vsize += 1
        packet = bytes([vsize]) + challenge + trailer
        length = 4 + len(packet)
        if fault == "challenge-length-1029":
            length = 1029
        elif fault == "challenge-length-1028":
            # A packet that fills the exchange buffer.
            packet += b"Q" * (1028 - length)
            length = 1028
        conn.sendall(bytes([1, ident]) + struct.pack(">H", length) + packet)
        head = read_exact(conn, 4)
        if head is None:
            self.controller.log(event="probe", port=port)
            return
        code, rid, rlen = head[0], head[1], struct.unpack(">H", head[2:4])[0]
        rest = read_exact(conn, rlen - 4) if rlen > 4 else b""
        if rest is None or code != 2 or rid != ident or rest[0] != 16:
            self.controller.log(event="login", port=port, ok=False, why="malformed response")
            return
        digest, user = rest[1:17], rest[17:].decode("latin-1")
        secret = hashlib.md5(self.args.password.encode()).digest()
        expected = hashlib.md5(bytes([ident]) + secret + challenge).digest()
        ok = (user == self.args.user and digest == expected and rlen == 21 + len(user)
              and fault != "refuse-login")
        self.controller.log(event="login", port=port, ok=ok, user=user, length=rlen)
        if not ok:
            conn.sendall(bytes([4, ident, 0, 4]))
            return
        if fault == "close-before-success":
            return
        if fault == "wrong-success-id":
            conn.sendall(bytes([3, (ident + 1) & 0xFF, 0, 4]))
            return
        if fault == "success-message":
            conn.sendall(bytes([3, ident, 0, 9]) + b"Hello")
        elif fault.startswith("success-message-"):
            # A message of that many bytes after the Success packet's head.
            n = int(fault.rsplit("-", 1)[1])
            conn.sendall(bytes([3, ident]) + struct.pack(">H", 4 + n) + b"M" * n)
        elif fault.startswith("success-length-"):
            # A head whose length field says less than its own 4 bytes.
            conn.sendall(bytes([3, ident, 0, int(fault.rsplit("-", 1)[1])]))
        else:
            conn.sendall(bytes([3, ident, 0, 4]))
        self.frame(conn, port, fault)

    def frame(self, conn, port, fault):
        head = read_exact(conn, 4)
        if head is None:
            return
        total = head[1] | (head[2] << 8)
        rest = read_exact(conn, total - 4) if total > 4 else b""
        if rest is None:
            return
        frame = head + rest
        info = spcmp_wire.parse_request(frame)
        info.update(event="frame", port=port)
        self.controller.log(**info)
        if fault == "silent-reply":
            conn.recv(1)
            return
        rtype, status, text = self.controller.answer(frame)
        if text is None:
            return
        seq = frame[3]
        if fault == "reset-mid-frame":
            conn.sendall(spcmp_wire.build_reply(rtype, seq, status, text)[:6])
            self.reset(conn)
            return
        if fault == "oversized":
            conn.sendall(spcmp_wire.build_reply(rtype, seq, status, text, length=0xFFFF)[:16])
            return
        if fault == "tiny-reply":
            conn.sendall(bytes([rtype << 4, 4, 0, seq]))
            return
        reply = spcmp_wire.faulty_reply(fault, rtype, seq, status, text)
        if reply is None:
            reply = spcmp_wire.build_reply(rtype, seq, status, text)
        if fault == "split-reply":
            conn.sendall(reply[:7])
            conn.sendall(reply[7:])
            return
        conn.sendall(reply)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--ports", default="5869,5860")
    ap.add_argument("--user", default="root")
    ap.add_argument("--password", default="calvin")
    ap.add_argument("--kind", default="pumo3", choices=["pumo3", "pumo4", "banner", "tiny", "five"])
    ap.add_argument("--fault", default="none")
    ap.add_argument("--objects")
    ap.add_argument("--fwupdate-walk", help="update states answered in turn (see spcmp_fwupdate)")
    ap.add_argument("--ftp-root", help="the FTP server's folder, where uploaded images arrive")
    ap.add_argument("--journal")
    ap.add_argument("--ready-file")
    args = ap.parse_args()
    peer = Peer(args)
    listeners = []
    for p in args.ports.split(","):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind((args.host, int(p)))
        s.listen(16)
        listeners.append(s)

    def accept_loop(s):
        port = s.getsockname()[1]
        while True:
            conn, _ = s.accept()
            threading.Thread(target=peer.serve, args=(conn, port), daemon=True).start()

    for s in listeners[1:]:
        threading.Thread(target=accept_loop, args=(s,), daemon=True).start()
    spcmp_wire.announce_ready(args.ready_file)
    accept_loop(listeners[0])


if __name__ == "__main__":
    main()
