#!/usr/bin/env python3
"""A simulated controller of the current generation: the command interface
under /cgi-bin/ over HTTPS, answering from a JSON script and writing a
journal of every request (JSON lines: method, path, headers in order, body).

Usage: newer_controller.py --cert C --key K --script S --journal J --port-file P
       [--mode MODE]

Modes: normal; silent (accept TCP and never speak); no-content-length (every
answer lacks Content-Length); one-record (each answer's head and body in
one write, so one TLS record); stall-body (headers, then nothing); close-body
(headers, half the body, then close); trickle-headers (one header byte
every 0.2 s, never ending the block).

Script keys beyond the fixed answers:
  exec: {command: {rc, cmdrc, output, fault}}; fault "short" claims more
        bytes than it sends and closes, "reset" sends half and resets.
  files: {command: path}: the answer's output is that file's text.
  config: {"version": "1.50", "groups": [[group, [[object, value], ...]], ...],
           "refuse": {"verify": [group, ...], "apply": [group, ...]}}:
        answers getconfig -h, getconfig -f config -g G and config -f [-c]
        -g G sections, which are applied to the kept groups; an object
        named "# name" is read-only and shown commented.
  logs: {subcommand: {"records": N, "format": "... %d ...", "empty_from": E}}:
        answers the count query "-i" and ranged reads "-c N -s S"; a read
        from record E on answers no records (an empty output).
  putfile_verdict, putfile_fault: {"after": N, "kind": "reset"|"short"}
        on the N-th putfile.
With --upload-dir, each slot's reassembled upload is saved there by its slot name.
With --timing FILE, each connection's accept and handshake and each request's
start and answer are written there as "<monotonic seconds> <event> <detail>"
lines (events: accept, tls, tls-failed, request, answered), for benchmarks.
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
        self.upload_dir = None
        self.putfiles = 0
        self.timing = None
        config = script.get("config", {})
        self.groups = [[g, [list(o) for o in objs]] for g, objs in config.get("groups", [])]
        self.refuse = config.get("refuse", {})

    def record(self, entry):
        with self.lock:
            self.journal.write(json.dumps(entry) + "\n")

    def mark(self, event, detail=""):
        if self.timing is None:
            return
        now = time.monotonic()
        with self.lock:
            self.timing.write("%.6f %s %s\n" % (now, event, detail))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=(), length=None, fault=None):
        st = self.server.state
        if isinstance(body, str):
            body = body.encode()
        if fault in ("short", "reset"):
            self.fault_answer(body, fault)
            return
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
        if st.mode == "one-record":
            # Head and body in one write: one TLS record holds both.
            self._headers_buffer.append(b"\r\n")
            self.wfile.write(b"".join(self._headers_buffer) + body)
            self._headers_buffer = []
            self.wfile.flush()
            st.mark("answered", self.path)
            return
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
        st.mark("answered", self.path)

    def fault_answer(self, body, kind):
        """A 200 answer that breaks off: "short" claims more than it sends and
        closes; "reset" sends half the body and resets the connection."""
        self.send_response_only(200)
        self.send_header("Content-Length", str(len(body) + (64 if kind == "short" else 0)))
        self.end_headers()
        self.wfile.write(body if kind == "short" else body[: len(body) // 2])
        self.wfile.flush()
        self.close_connection = True
        if kind == "reset":
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            socket.socket.close(self.connection)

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
        self.server.state.mark("request", self.path)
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
            entry = table.get(command)
            if entry is None:
                entry = self.dynamic_exec(command)
            if entry is None:
                entry = table.get("*")
            if entry is None:
                entry = {"rc": "0x0", "cmdrc": "0x2", "output": "unknown command: " + command}
            parts = []
            if "rc" in entry:
                parts.append("<RC>%s</RC>" % entry["rc"])
            if "cmdrc" in entry:
                parts.append("<CMDRC>%s</CMDRC>" % entry["cmdrc"])
            if "output" in entry:
                parts.append("<CMDOUTPUT>%s</CMDOUTPUT>" % escape(entry["output"]))
            self.answer(200, "".join(parts), fault=entry.get("fault"))
        elif self.path == "/cgi-bin/putfile":
            self.putfile(body)
        elif self.path == "/cgi-bin/logout":
            self.answer(200, "<RC>0x0</RC>")
            self.close_connection = True
        else:
            self.answer(404, "")


    def putfile(self, body):
        st = self.server.state
        script = st.script
        with st.lock:
            st.putfiles += 1
            count = st.putfiles
        fault = script.get("putfile_fault", {})
        if fault.get("after") == count:
            self.answer(200, struct.pack("<I", 0), fault=fault.get("kind", "reset"))
            return
        verdict = script.get("putfile_verdict", 0)
        if len(body) < 40:
            self.answer(200, struct.pack("<I", 5))
            return
        slot = body[:32].split(b"\0")[0].decode("latin-1")
        length, mark = struct.unpack_from("<IB", body, 32)
        data = body[40:]
        pieces = st.uploads.setdefault(slot, [])
        # Marks: 0 a whole file; 1 first, 2 middle, 3 last of several.
        expected_first = not pieces or pieces[-1][0] in (0, 3)
        good = (length == len(data) and body[37:40] == b"\0\0\0" and
                ((mark in (0, 1)) == expected_first) and mark <= 3)
        if not good:
            verdict = 5
        if verdict == 0:
            if mark in (0, 1):
                pieces.clear()
            pieces.append((mark, data))
            if mark in (0, 3) and st.upload_dir:
                path = os.path.join(st.upload_dir, slot)
                with open(path + ".part", "wb") as f:
                    f.write(b"".join(d for _, d in pieces))
                os.replace(path + ".part", path)
        self.answer(200, struct.pack("<I", verdict))

    def dynamic_exec(self, command):
        st = self.server.state
        script = st.script
        if command in script.get("files", {}):
            with open(script["files"][command], "rb") as f:
                return {"rc": "0x0", "cmdrc": "0x0", "output": f.read().decode("latin-1")}
        words = command.split("\n", 1)[0].split()
        if len(words) >= 2 and words[1] in script.get("logs", {}):
            return self.log_exec(script["logs"][words[1]], words[2:])
        if "config" in script:
            return self.config_exec(command, words)
        return None

    @staticmethod
    def log_exec(log, args):
        records = log["records"]
        if args[:1] == ["-i"]:
            return {"rc": "0x0", "cmdrc": "0x0", "output": "Total Records: %d\r\n" % records}
        opts = dict(zip(args[::2], args[1::2]))
        try:
            count, start = int(opts["-c"]), int(opts["-s"])
        except (KeyError, ValueError):
            return {"rc": "0x0", "cmdrc": "0x2", "output": "ERROR: bad range"}
        last = min(records, start + count - 1, log.get("empty_from", records + 1) - 1)
        lines = "".join((log["format"] % n) + "\n" for n in range(start, last + 1))
        return {"rc": "0x0", "cmdrc": "0x0", "output": lines}

    def config_exec(self, command, words):
        st = self.server.state
        ok = {"rc": "0x0", "cmdrc": "0x0", "output": ""}
        if words == ["kovadi", "getconfig", "-g", "idqelinfo"]:
            version = st.script["config"].get("version", "1.50")
            return dict(ok, output="# idQelProductInfo=QEL\r\nidQelVersionInfo=%s\r\n" % version)
        if words == ["kovadi", "getconfig", "-h"]:
            names = "".join(g + "\r\n" for g, _ in st.groups)
            return dict(ok, output="Available Configuration Groups:\r\n" + names)
        if words[:5] == ["kovadi", "getconfig", "-f", "config", "-g"] and len(words) == 6:
            for g, objs in st.groups:
                if g == words[5]:
                    text = "[%s]\n" % g + "".join(
                        ("# %s=%s\n" % (o[2:], v)) if o.startswith("# ") else "%s=%s\n" % (o, v)
                        for o, v in objs)
                    return dict(ok, output=text)
            return dict(ok, output="ERROR: no group %s" % words[5])
        if words[:3] == ["kovadi", "config", "-f"]:
            verify = "-c" in words
            group = words[-1]
            lines = command.split("\n")[1:]
            if group in st.refuse.get("verify" if verify else "apply", []):
                return {"rc": "0x0", "cmdrc": "0x5", "output": "ERROR: group %s refused" % group}
            if not verify:
                objs = [line.split("=", 1) for line in lines if "=" in line]
                with st.lock:
                    for entry in st.groups:
                        if entry[0] == group:
                            names = {o[0] for o in entry[1]}
                            given = {n: v for n, v in objs if "# " + n not in names}
                            entry[1] = [[o, given.pop(o, v)] for o, v in entry[1]]
                            entry[1] += [[n, v] for n, v in given.items()]
                            break
                    else:
                        st.groups.append([group, objs])
            return ok
        return None


class TlsServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, addr, state, context):
        self.state = state
        self.context = context
        super().__init__(addr, Handler)

    def get_request(self):
        sock, addr = self.socket.accept()
        self.state.mark("accept")
        sock.settimeout(30)
        names = {}

        def remember(conn, name, ctx):
            names["sni"] = name
        self.context.sni_callback = remember
        try:
            tls = self.context.wrap_socket(sock, server_side=True)
        except (ssl.SSLError, OSError):
            self.state.mark("tls-failed")
            sock.close()
            raise
        self.state.mark("tls")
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
    ap.add_argument("--upload-dir")
    ap.add_argument("--timing")
    a = ap.parse_args()
    if a.mode == "silent":
        serve_silent(a.port_file)
        return
    script = json.load(open(a.script)) if a.script else {}
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(a.cert, a.key)
    state = State(script, a.journal, a.mode)
    state.upload_dir = a.upload_dir
    if a.timing:
        state.timing = open(a.timing, "a", buffering=1)
    server = TlsServer((a.host, a.port), state, ctx)
    write_port(a.port_file, server.server_address[1])
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
