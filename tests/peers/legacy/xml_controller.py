"""Simulated older XML controller: HTTPS under /cgi/ and the SPCMP banner.

  POST /cgi/login_rkovadi   form "user=U&passwd=P" (NUL-ended, '%' doubled)
  GET  /cgi/postlogin_rr    login state while the session is not yet valid
  POST /cgi/bin             a command in the Hvr XML envelope
  POST /cgi/tftp_process    one TFTP packet and its checksum byte (tftp_wire)
  GET  /cgi/logout_rkovadi

Port 5869 of --host answers the CHAP offer with a banner ending "Pumo4_01".
Object commands (getoid, setoid) are answered by text_objects over the object
store of spcmp_wire.Controller, other commands by the Controller itself.
Every request goes to the --journal (JSON lines).
--fault trickle-headers answers every request with a header block that
never ends: one byte every 0.1 s (300 bytes), then silence.
--fault body-N pads each command's output with blanks so that its answer
body is N bytes long.
--fault status-N answers every request with HTTP status N and no body.
"""
import argparse
import http.server
import json
import os
import re
import socket
import socketserver
import ssl
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(1, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import spcmp_wire  # noqa: E402
from newer_controller import escape, unescape  # noqa: E402
import text_objects  # noqa: E402
import tftp_wire  # noqa: E402

ENVELOPE = re.compile(
    r"<\?xml version='1.0'\?><\?HvrXML version='1.0'\?><HvrSEQ><REQ CMD=\"xml2cli2\"><CMDINPUT>(.*)"
    r"</CMDINPUT><MAXOUTPUTLEN>0x0fff</MAXOUTPUTLEN><PREPEND_RC>N</PREPEND_RC></REQ></HvrSEQ>\0", re.S)
SID = "c0ffee42"


class State:
    def __init__(self, args):
        self.args = args
        objects = json.load(open(args.objects)) if args.objects else {}
        objects.setdefault("1.2.0", "5")
        self.controller = spcmp_wire.Controller(objects, args.journal, image_folder=args.files)
        self.objects = text_objects.TextObjects(self.controller)
        self.transfer = tftp_wire.Transfer(args.files, self.controller.log, args.fault)
        self.lock = threading.Lock()
        self.polls = 0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, body, status=200):
        if isinstance(body, str):
            body = body.encode("latin-1")
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def journal(self, body):
        st = self.server.state
        st.controller.log(event="http", method=self.command, path=self.path,
                          headers=[[k, v] for k, v in self.headers.items()],
                          body=body.decode("latin-1") if "tftp" not in self.path else body.hex())

    def read_body(self):
        n = int(self.headers.get("Content-Length", "0"))
        return self.rfile.read(n) if n else b""

    def do_GET(self):
        self.journal(b"")
        self.dispatch(b"")

    def do_POST(self):
        body = self.read_body()
        self.journal(body)
        self.dispatch(body)

    def authorised(self):
        return ("sid=%s" % SID) in (self.headers.get("Cookie") or "")

    def dispatch(self, body):
        st = self.server.state
        fault = st.args.fault
        path = self.path
        if fault == "forbidden":
            return self.answer("", 403)
        if fault.startswith("status-"):
            return self.answer("", int(fault[len("status-"):]))
        if fault == "stall-body":
            # A head that announces a body which never comes.
            self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n")
            self.wfile.flush()
            self.rfile.read(1)
            return
        if fault == "trickle-headers":
            self.wfile.write(b"HTTP/1.1 200 OK\r\nX-Pad: ")
            for _ in range(300):
                self.wfile.flush()
                time.sleep(0.1)
                self.wfile.write(b"a")
            self.wfile.flush()
            self.close_connection = True
            self.rfile.read(1)
            return
        if path == "/cgi/login_rkovadi":
            form = body.rstrip(b"\0").decode("latin-1").replace("%%", "%")
            m = re.fullmatch(r"user=(.*)&passwd=(.*)", form, re.S)
            if not m or m.group(1) != st.args.user or m.group(2) != st.args.password:
                return self.answer("<RC>0x140005</RC>")
            state = "0x140008" if fault == "login-wait" else "0"
            return self.answer("<RC>0x0</RC><SID>%s</SID><STATE>%s</STATE>" % (SID, state))
        if path == "/cgi/postlogin_rr":
            st.polls += 1
            return self.answer("<STATE>0</STATE>")
        if not self.authorised():
            return self.answer("<RC>0x14000C</RC>")
        if path == "/cgi/logout_rkovadi":
            self.close_connection = True
            return self.answer("<RC>0x0</RC>")
        if path == "/cgi/bin":
            m = ENVELOPE.fullmatch(body.decode("latin-1"))
            if not m:
                return self.answer("<RC>0x1</RC>")
            line = unescape(m.group(1))
            status, text = self.run_command(line)
            out = text.rstrip(b"\0").decode("latin-1")
            body = "<RC>0x%x</RC><CMDOUTPUT>%s</CMDOUTPUT>" % (status, escape(out))
            if fault.startswith("body-"):
                pad = int(fault[len("body-"):]) - len(body)
                body = body.replace("</CMDOUTPUT>", " " * pad + "</CMDOUTPUT>")
            return self.answer(body)
        if path == "/cgi/tftp_process":
            if len(body) < 5 or sum(body) & 0xFF:
                return self.answer(tftp_wire.error(4, "bad checksum") + b"\0")
            with st.lock:
                reply = st.transfer.answer(body[:-1])
            cs = spcmp_wire.checksum(reply)
            if fault == "bad-checksum":
                cs = (cs + 1) & 0xFF
            return self.answer(reply + bytes([cs]))
        return self.answer("", 404)

    def run_command(self, line):
        st = self.server.state
        with st.lock:
            answer = st.objects.answer(line)
        return answer if answer is not None else st.controller.command(line)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def __init__(self, addr, state, context):
        super().__init__(addr, Handler)
        self.state = state
        self.context = context

    def get_request(self):
        conn, addr = self.socket.accept()
        conn.settimeout(30)
        # Headers and body go out in two writes: no wait for an acknowledgement between them.
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            return self.context.wrap_socket(conn, server_side=True), addr
        except (ssl.SSLError, OSError):
            conn.close()
            raise

    def handle_error(self, request, client_address):
        import traceback
        self.state.controller.log(event="peer-error", what=traceback.format_exc())


def banner(host, journal):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((host, 5869))
    s.listen(16)

    def loop():
        while True:
            conn, _ = s.accept()
            conn.settimeout(5)
            try:
                spcmp_wire.read_exact(conn, 5)
                conn.sendall(b"\x01\x00\x00\x10Pumo4_01")
                journal(event="banner")
            except OSError:
                pass
            finally:
                conn.close()

    threading.Thread(target=loop, daemon=True).start()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=443)
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--user", default="root")
    ap.add_argument("--password", default="calvin")
    ap.add_argument("--files", required=True)
    ap.add_argument("--fault", default="none")
    ap.add_argument("--objects")
    ap.add_argument("--journal")
    ap.add_argument("--ready-file")
    args = ap.parse_args()
    state = State(args)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server = Server((args.host, args.port), state, context)
    banner(args.host, state.controller.log)
    spcmp_wire.announce_ready(args.ready_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
