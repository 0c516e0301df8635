"""Listening helpers shared by the peer's modes: loopback sockets on ports
chosen at run time, TLS on an accepted socket, and the journal."""

import json
import socket
import ssl
import sys


def listen():
    """A listening socket on 127.0.0.1 with a port chosen by the system."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(8)
    return s


def announce(**ports):
    """Tells the test the ports on the first line of standard output."""
    print(" ".join("%s=%d" % kv for kv in sorted(ports.items())), flush=True)


def tls_context(cert, key):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    return ctx


def accept(listener, timeout=30):
    listener.settimeout(timeout)
    conn, _ = listener.accept()
    conn.settimeout(timeout)
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return conn


class Journal:
    """One JSON object per line: what the client sent and what the peer saw."""

    def __init__(self, path):
        self.file = open(path, "a", buffering=1) if path else None

    def write(self, event, **fields):
        fields["event"] = event
        line = json.dumps(fields, sort_keys=True)
        if self.file:
            self.file.write(line + "\n")
        else:
            print(line, file=sys.stderr, flush=True)
