"""The older controller's web login pages under /Applications/vornUI/, over HTTPS.

Every request is journalled (method, page, Cookie header, decoded form; for
the login post also the command lines of the wget runs then) with a
sequence number shared with the IUSB peer, so a test can check the order of
the login, the logout and the media connections. Pages named in `stall` are
held unanswered until the peer stops.
"""
import http.server
import itertools
import os
import socket
import ssl
import threading
import urllib.parse

SEQUENCE = itertools.count(1)
PREFIX = "/Applications/vornUI/"


def wget_command_lines():
    """Command lines of every running wget process."""
    lines = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() != "wget":
                    continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                lines.append(f.read().split(b"\0"))
        except OSError:
            continue
    return lines


class Config:
    def __init__(self, **kw):
        self.user = "admin"
        self.password = "pa&ss=w%rd+1"
        self.cookie = "C0FFEE1234567890ABCD"
        self.token = "0123456789abcdefXY"
        self.port = 0
        self.secure_port = 0
        # Overrides of whole answers, by page name: a text, or (text, HTTP status).
        self.answers = {}
        # Pages whose request is journalled and then held unanswered until the
        # peer stops (a stalled controller).
        self.stall = set()
        self.__dict__.update(kw)


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def _answer(self, body, status=200, headers=()):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(data)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(data)

    def _record(self, page, form=None, extra=None):
        entry = {"seq": next(SEQUENCE), "method": self.command, "page": page,
                 "cookie": self.headers.get("Cookie", ""), "form": form}
        if extra:
            entry.update(extra)
        self.server.peer.journal.append(entry)
        if page in self.server.peer.config.stall:
            self.server.peer.released.wait(120)

    def _page(self):
        path = urllib.parse.urlparse(self.path).path
        return path[len(PREFIX):] if path.startswith(PREFIX) else None

    def do_GET(self):
        cfg = self.server.peer.config
        page = self._page()
        self._record(page)
        if page in cfg.answers:
            answer = cfg.answers[page]
            return self._answer(*answer) if isinstance(answer, tuple) else self._answer(answer)
        if page == "login.htm":
            return self._answer("<html><body>login</body></html>")
        if page == "RPC/getsessiontoken.asp":
            if f"SessionCookie={cfg.cookie}" not in self.headers.get("Cookie", ""):
                return self._answer("no session", 401)
            return self._answer(f"{{ 'SESSION_TOKEN' : '{cfg.token}' }},\n")
        if page == "RPC/getvmediacfg.asp":
            return self._answer(
                f"{{ 'V_STR_PORT' : {cfg.port}, 'V_STR_SECURE_PORT' : {cfg.secure_port}, }}\n")
        if page == "RPC/WEBSES/logout.asp":
            return self._answer("{ 'RESULT' : 0 }\n")
        return self._answer("not found", 404)

    def do_POST(self):
        cfg = self.server.peer.config
        page = self._page()
        length = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(length).decode("latin-1")
        form = urllib.parse.parse_qs(raw, keep_blank_values=True)
        form = {k: v[0] for k, v in form.items()}
        lines = wget_command_lines()
        leaked = any(cfg.password.encode() in arg for line in lines for arg in line)
        self._record(page, form, {"raw": raw, "password_on_command_line": leaked,
                                  "wget": [[a.decode(errors="replace") for a in line] for line in lines]})
        if page != "RPC/WEBSES/create.asp":
            return self._answer("not found", 404)
        if page in cfg.answers:
            return self._answer(cfg.answers[page], headers=[("Set-Cookie", "test=1; path=/")])
        if form.get("WEBVAR_USERNAME") != cfg.user or form.get("WEBVAR_PASSWORD") != cfg.password:
            return self._answer("{ 'SESSION_COOKIE' : 'Failure_Login' }\n")
        return self._answer(f"{{ 'SESSION_COOKIE' : '{cfg.cookie}','IPMI_PRIV' : 4 }}\n",
                            headers=[("Set-Cookie", "test=1; path=/")])


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, family):
        self.address_family = family
        super().__init__(address, _Handler)


class VornWeb:
    """HTTPS login pages on loopback; start() returns the port."""

    def __init__(self, certfile, keyfile, config, host="127.0.0.1"):
        self.config = config
        self.journal = []
        self.released = threading.Event()
        family = socket.AF_INET6 if ":" in host else socket.AF_INET
        self.server = _Server((host, 0), family)
        self.server.peer = self
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(certfile, keyfile)
        self.server.socket = ctx.wrap_socket(self.server.socket, server_side=True)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def start(self):
        self.thread.start()
        return self.port

    def stop(self):
        self.released.set()
        self.server.shutdown()
        self.server.server_close()
