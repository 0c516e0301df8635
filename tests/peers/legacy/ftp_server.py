"""A real FTP server for the older stack's tests: Debian's pyftpdlib.

Serves --root to one user on --host:21. --mode no-port refuses PORT (so a
client must use PASV) and names --masquerade in its PASV replies, to prove
that a client does not follow a data address other than its peer's.
--mode endless-line greets with "220 " and a mebibyte without a line feed;
--mode trickle-line greets with "220 " and then one byte every 0.1 s (300
bytes); --mode no-data logs in, takes PORT and answers STOR or RETR with
150, but never opens the data connection; all three then hold the
connection until the client goes (the standard library's sockets, no FTP
behind them).
--greeting-lines N greets with a multi-line 220 reply of N lines after its
first one; --banner-width N with "220-", N characters and "220 ".
Says "ready" on standard output once listening.
"""
import argparse
import socket
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class NoPortHandler(FTPHandler):
    def ftp_PORT(self, line):
        self.respond("500 Active mode refused.")


def unending_greeting(conn, mode):
    try:
        conn.sendall(b"220 ")
        if mode == "endless-line":
            for _ in range(16):
                conn.sendall(b"a" * 65536)
        else:
            for _ in range(300):
                time.sleep(0.1)
                conn.sendall(b"a")
        conn.recv(1)
    except OSError:
        pass
    finally:
        conn.close()


def no_data(conn):
    replies = {b"USER": b"331 pass\r\n", b"PASS": b"230 in\r\n", b"TYPE": b"200 ok\r\n",
               b"PORT": b"200 ok\r\n", b"STOR": b"150 go\r\n", b"RETR": b"150 go\r\n"}
    try:
        conn.sendall(b"220 hi\r\n")
        with conn.makefile("rb") as lines:
            for line in lines:
                reply = replies.get(line[:4])
                if reply:
                    conn.sendall(reply)
    except OSError:
        pass
    finally:
        conn.close()


def serve_unending(host, port, mode):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((host, port))
    s.listen(4)
    sys.stdout.write("ready\n")
    sys.stdout.flush()
    while True:
        conn, _ = s.accept()
        target = no_data if mode == "no-data" else unending_greeting
        threading.Thread(target=target, args=(conn,) if mode == "no-data" else (conn, mode), daemon=True).start()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=21)
    ap.add_argument("--root", required=True)
    ap.add_argument("--user", default="ftpuser")
    ap.add_argument("--password", default="ftppass")
    ap.add_argument("--mode", default="normal", choices=["normal", "no-port", "endless-line", "trickle-line", "no-data"])
    ap.add_argument("--masquerade", default="10.9.9.9")
    ap.add_argument("--greeting-lines", type=int, default=0)
    ap.add_argument("--banner-width", type=int, default=0)
    ap.add_argument("--journal")
    ap.add_argument("--ready-file")
    args = ap.parse_args()
    if args.mode in ("endless-line", "trickle-line", "no-data"):
        serve_unending(args.host, args.port, args.mode)
        return
    auth = DummyAuthorizer()
    auth.add_user(args.user, args.password, args.root, perm="elradfmw")
    handler = NoPortHandler if args.mode == "no-port" else FTPHandler
    handler.authorizer = auth
    # Over 75 characters: pyftpdlib greets with a multi-line 220 reply.
    handler.banner = "Test FTP server of the older controller stack, greeting every client on several lines"
    if args.greeting_lines:
        # "220-" and the first text, then the other texts and the closing "220 ".
        handler.banner = "\r\n".join("greeting line %d" % i for i in range(args.greeting_lines))
    if args.banner_width:
        handler.banner = "b" * args.banner_width
    if args.mode == "no-port":
        handler.masquerade_address = args.masquerade
    server = FTPServer((args.host, args.port), handler)
    sys.stdout.write("ready\n")
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
