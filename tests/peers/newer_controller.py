#!/usr/bin/env python3
"""A simulated controller of the current generation: the command interface
under /cgi-bin/ over HTTPS, answering from a JSON script and writing a
journal of every request (JSON lines: method, path, headers in order, body).

Usage: newer_controller.py --cert C --key K --script S --journal J --port-file P
       [--mode MODE]

Modes: normal; silent (accept TCP and never speak); no-content-length (every
answer lacks Content-Length); stall-body (headers, then nothing); close-body
(headers, half the body, then close); trickle-headers (one header byte
every 0.2 s, never ending the block).
"""
import argparse
import http.server
import json
import os
import socket
import socketserver
import ssl
import struct
import sys
import threading
import time

ENTITIES = [("&lt;", "<"), ("&gt;", ">"), ("&quot;", '"'), ("&apos;", "'"), ("&amp;", "&")]


def unescape(text):
    out, i = [], 0
    while i < len(text):
        for ent, ch in ENTITIES:
            if text.startswith(ent, i):
                out.append(ch)
                i += len(ent)
                break
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("'", "&apos;"))


def element(body, name):
    start = body.find("<%s>" % name)
    if start < 0:
        return None
    start += len(name) + 2
    end = body.find("</%s>" % name, start)
    return None if end < 0 else body[start:end]


class State:
    def __init__(self, script, journal_path, mode):
        self.script = script
        self.journal = open(journal_path, "a", buffering=1)
        self.mode = mode
        self.lock = threading.Lock()
        self.login_answers = list(script.get("login", []))
        self.state_answers = list(script.get("ssn_stat", []))
        self.uploads = {}

    def record(self, entry):
        with self.lock:
            self.journal.write(json.dumps(entry) + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=(), length=None):
        st = self.server.state
        if isinstance(body, str):
            body = body.encode()
        if st.mode == "trickle-headers":
            self.wfile.write(b"HTTP/1.1 200 OK\r\nX-Pad: ")
            self.wfile.flush()
            for _ in range(100000):
                time.sleep(0.2)
                self.wfile.write(b"a")
                self.wfile.flush()
            return
        self.send_response_only(status)
        for k, v in headers:
            self.send_header(k, v)
        if st.mode != "no-content-length":
            self.send_header("Content-Length", str(len(body)) if length is None else length)
        self.end_headers()
        self.wfile.flush()
        if st.mode == "stall-body":
            time.sleep(60)
            return
        if st.mode == "close-body":
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.wfile.write(body)
        self.wfile.flush()

    def read_body(self):
        n = int(self.headers.get("Content-Length", "0"))
        return self.rfile.read(n) if n else b""

    def journal(self, body):
        self.server.state.record({
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.hex(),
            "sni": getattr(self.connection, "sni", None),
        })

    def do_GET(self):
        self.dispatch(b"")

    def do_POST(self):
        self.dispatch(self.read_body())

    def dispatch(self, body):
        self.journal(body)
        st = self.server.state
        script = st.script
        fault = script.get("status", {}).get(self.path)
        if fault:
            hdrs = [("Location", fault["location"])] if "location" in fault else []
            self.answer(fault["code"], fault.get("body", ""), hdrs, fault.get("content_length"))
            return
        if self.path == "/cgi-bin/discover":
            self.answer(200, script.get("discover",
                        "<RC>0x0</RC><ENDPOINTTYPE>Tovik</ENDPOINTTYPE><ENDPOINTVER>1.5</ENDPOINTVER>"
                        "<PROTOCOLTYPE>XML</PROTOCOLTYPE><PROTOCOLVER>2.0</PROTOCOLVER>"))
        elif self.path == "/cgi-bin/login":
            ans = st.login_answers.pop(0) if st.login_answers else \
                "<RC>0x0</RC><SID>s1</SID><STATE>0x0</STATE>"
            self.answer(200, ans)
        elif self.path == "/cgi-bin/ssn_stat":
            ans = st.state_answers.pop(0) if st.state_answers else "<STATE>0x1</STATE>"
            self.answer(200, ans)
        elif self.path == "/cgi-bin/exec":
            text = body.rstrip(b"\0").decode("latin-1")
            command = unescape(element(text, "CMDINPUT") or "")
            table = script.get("exec", {})
            entry = table.get(command, table.get("*"))
            if entry is None:
                entry = {"rc": "0x0", "cmdrc": "0x2", "output": "unknown command: " + command}
            parts = []
            if "rc" in entry:
                parts.append("<RC>%s</RC>" % entry["rc"])
            if "cmdrc" in entry:
                parts.append("<CMDRC>%s</CMDRC>" % entry["cmdrc"])
            if "output" in entry:
                parts.append("<CMDOUTPUT>%s</CMDOUTPUT>" % escape(entry["output"]))
            self.answer(200, "".join(parts))
        elif self.path == "/cgi-bin/putfile":
            slot = body[:32].split(b"\0")[0].decode()
            length, mark = struct.unpack_from("<IB", body, 32)
            st.uploads.setdefault(slot, []).append((mark, body[40:40 + length]))
            self.answer(200, struct.pack("<I", script.get("putfile_verdict", 0)))
        elif self.path == "/cgi-bin/logout":
            self.answer(200, "<RC>0x0</RC>")
            self.close_connection = True
        else:
            self.answer(404, "")


class TlsServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, addr, state, context):
        self.state = state
        self.context = context
        super().__init__(addr, Handler)

    def get_request(self):
        sock, addr = self.socket.accept()
        sock.settimeout(30)
        names = {}

        def remember(conn, name, ctx):
            names["sni"] = name
        self.context.sni_callback = remember
        try:
            tls = self.context.wrap_socket(sock, server_side=True)
        except (ssl.SSLError, OSError):
            sock.close()
            raise
        tls.sni = names.get("sni")
        return tls, addr

    def handle_error(self, request, client_address):
        pass


def write_port(path, port):
    with open(path + ".tmp", "w") as f:
        f.write(str(port))
    os.replace(path + ".tmp", path)


def serve_silent(port_file):
    lsock = socket.socket()
    lsock.bind(("127.0.0.1", 0))  # loopback only
    lsock.listen(8)
    write_port(port_file, lsock.getsockname()[1])
    held = []
    while True:
        conn, _ = lsock.accept()
        held.append(conn)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--script")
    ap.add_argument("--journal")
    ap.add_argument("--port-file", required=True)
    ap.add_argument("--mode", default="normal")
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=0)
    a = ap.parse_args()
    if a.mode == "silent":
        serve_silent(a.port_file)
        return
    script = json.load(open(a.script)) if a.script else {}
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(a.cert, a.key)
    server = TlsServer((a.host, a.port), State(script, a.journal, a.mode), ctx)
    write_port(a.port_file, server.server_address[1])
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
