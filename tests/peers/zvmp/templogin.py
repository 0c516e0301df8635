"""The controller's web server as far as sorpen uses it: HTTPS on the
credentials port, one "GET /data/templogin?user=U&password=P HTTP/1.0"
request per connection, answered with a status line, a Content-length
header and a body of four elements: status, vport, userName, password."""

import threading
import time
import urllib.parse

from . import server


def body(status=0, vport=None, user="tmpuser", password="tmppass", extra=""):
    """The answer's body; None leaves an element out."""
    parts = [extra]
    if status is not None:
        parts.append("<status>%s</status>" % status)
    if vport is not None:
        parts.append("<vport>%s</vport>" % vport)
    if user is not None:
        parts.append("<userName>%s</userName>" % user)
    if password is not None:
        parts.append("<password>%s</password>" % password)
    return "".join(parts)


class TempLoginServer:
    """Serves the temporary login on its own thread until stopped.

    http_status: the status of the status line; length: "auto", None (no
    Content-length header) or a number; split: header and body in separate
    writes with a pause between them (False sends them in one write)."""

    def __init__(self, cert, key, answer_body, http_status=200, length="auto", split=True):
        self.listener = server.listen()
        self.port = self.listener.getsockname()[1]
        self.context = server.tls_context(cert, key)
        self.answer_body = answer_body.encode() if isinstance(answer_body, str) else answer_body
        self.http_status = http_status
        self.length = length
        self.split = split
        self.requests = []       # raw request texts
        self.handshakes = 0      # TLS connections that completed
        self.refused = 0         # connections whose handshake the client ended
        self._stop = False
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def query(self, index=-1):
        """The decoded query of a request: {"user": ..., "password": ...}."""
        line = self.requests[index].split("\r\n", 1)[0]
        path = line.split(" ")[1]
        return dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(path).query, keep_blank_values=True))

    def stop(self):
        self._stop = True
        self.listener.close()

    def _serve(self):
        self.listener.settimeout(0.2)
        while not self._stop:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                continue
            try:
                self._answer(conn)
            except OSError:
                self.refused += 1
            finally:
                conn.close()

    def _answer(self, raw):
        raw.settimeout(10)
        conn = self.context.wrap_socket(raw, server_side=True)
        self.handshakes += 1
        request = b""
        while b"\r\n\r\n" not in request and len(request) < 8192:
            chunk = conn.recv(4096)
            if not chunk:
                break
            request += chunk
        self.requests.append(request.decode("latin-1"))
        head = "HTTP/1.1 %d %s\r\n" % (self.http_status, "OK" if self.http_status == 200 else "Refused")
        if self.length == "auto":
            head += "Content-length: %d\r\n" % len(self.answer_body)
        elif self.length is not None:
            head += "Content-length: %s\r\n" % self.length
        head += "Content-Type: text/xml\r\n\r\n"
        if self.split:
            conn.sendall(head.encode())
            time.sleep(0.05)
            conn.sendall(self.answer_body)
        else:
            conn.sendall(head.encode() + self.answer_body)
        try:
            conn.unwrap()
        except (OSError, ValueError):
            pass
