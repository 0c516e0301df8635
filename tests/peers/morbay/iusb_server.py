"""The older controller's IUSB media service: one listening port per medium.

The peer checks the client's authentication packet, answers with an
acknowledgement and then drives SCSI requests through a scenario function
the test supplies, checking every response header on the way.
"""
import socket
import ssl
import struct
import threading

from . import vornweb

SIGNATURE = b"IUSB    "


def _recv_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError(f"connection closed after {len(data)} of {n} bytes")
        data += chunk
    return data


class Response:
    def __init__(self, header, body):
        self.header = header
        self.body = body
        self.status, self.key, self.asc, self.ascq = body[21], body[22], body[23], body[24]
        self.n = struct.unpack_from("<I", body, 25)[0]
        self.data = body[29:29 + self.n]

    @property
    def sense(self):
        return (self.status, self.key, self.asc, self.ascq)


class Session:
    """One client connection after the acknowledgement."""

    def __init__(self, peer, conn):
        self.peer = peer
        self.conn = conn
        self.counter = 0

    def request_header(self, data_length):
        self.counter += 1
        h = bytearray(32)
        h[0:8] = SIGNATURE
        h[8:11] = bytes([0x11, 0x22, 0x33])
        h[11] = 0x5A
        struct.pack_into("<I", h, 12, data_length)
        h[16:19] = bytes([0x44, 0x55, 0x66])
        h[19] = 0x00
        struct.pack_into("<I", h, 20, self.counter)
        return bytes(h)

    def send_raw(self, packet):
        self.conn.sendall(packet)

    def read_response(self, request):
        header = _recv_exact(self.conn, 32)
        errors = self.peer.errors
        if header[0:8] != SIGNATURE:
            errors.append(f"response signature {header[0:8]!r}")
        length = struct.unpack_from("<I", header, 12)[0]
        body = _recv_exact(self.conn, length)
        if length < 29:
            errors.append(f"response data length {length}")
            return None
        response = Response(header, body)
        expected = bytearray(request[0:32])
        expected[19] = 0x80
        struct.pack_into("<I", expected, 12, response.n + 29)
        expected[11] = (-sum(expected)) & 0xFF
        if header != bytes(expected):
            errors.append(f"response header {header.hex()} expected {bytes(expected).hex()}")
        if body[0:21] != request[32:53].ljust(21, b"\0"):
            errors.append("request bytes 32 to 52 not copied back")
        if length != response.n + 29:
            errors.append(f"length {length} for n {response.n}")
        return response

    def scsi(self, cdb, data=b"", data_length=None):
        """Sends one SCSI request; data_length overrides the header's length."""
        cdb = bytes(cdb).ljust(12, b"\0")
        body = bytes(9) + cdb + bytes(8) + data
        length = len(body) if data_length is None else data_length
        packet = self.request_header(length) + body
        packet = packet[:32 + length] if data_length is not None and data_length < len(body) else packet
        self.send_raw(packet)
        response = self.read_response(packet)
        self.peer.transcript.append((cdb[0], response.sense if response else None))
        return response

    def wait_closed(self, timeout=30):
        """Waits until the client closes the connection."""
        self.conn.settimeout(timeout)
        try:
            while self.conn.recv(4096):
                pass
        except (OSError, socket.timeout):
            pass


class IusbPeer:
    def __init__(self, sock, token, scenario, ack_status=1, ack_address=b"", tls_context=None,
                 ack_signature=SIGNATURE):
        self.sock = sock
        self.token = token
        self.scenario = scenario
        self.ack_status = ack_status
        self.ack_address = ack_address
        self.ack_signature = ack_signature
        self.tls_context = tls_context
        self.errors = []
        self.transcript = []
        self.auth = None
        self.connected_seq = None
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)

    def start(self):
        self.thread.start()

    def _run(self):
        try:
            self.sock.settimeout(60)
            conn, _ = self.sock.accept()
            self.connected_seq = next(vornweb.SEQUENCE)
            conn.settimeout(60)
            if self.tls_context:
                conn = self.tls_context.wrap_socket(conn, server_side=True)
            with conn:
                self._authenticate(conn)
                if self.ack_status == 1 and self.scenario:
                    self.scenario(Session(self, conn))
                else:
                    Session(self, conn).wait_closed()
        except Exception as e:  # the test reads the errors
            self.errors.append(f"{type(e).__name__}: {e}")
        finally:
            self.done.set()

    def _authenticate(self, conn):
        auth = _recv_exact(conn, 161)
        self.auth = auth
        if auth[0:8] != SIGNATURE:
            self.errors.append("auth signature")
        if struct.unpack_from("<I", auth, 12)[0] != 129:
            self.errors.append("auth data length")
        if auth[41] != 0xF2:
            self.errors.append("auth command byte")
        if auth[63:79] != self.token[:16].encode().ljust(16, b"\0") or auth[79] != 0:
            self.errors.append(f"auth token {auth[63:80]!r}")
        ack = bytearray(161)
        ack[0:8] = self.ack_signature
        struct.pack_into("<I", ack, 12, 129)
        ack[41] = 0xF1
        ack[62] = self.ack_status
        ack[63:63 + len(self.ack_address)] = self.ack_address
        conn.sendall(bytes(ack))


def listen_pair(host="127.0.0.1"):
    """Two listening sockets on ports p and p + 1 (CD and floppy)."""
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    for _ in range(50):
        cd = socket.socket(family, socket.SOCK_STREAM)
        cd.bind((host, 0))
        port = cd.getsockname()[1]
        fd = socket.socket(family, socket.SOCK_STREAM)
        try:
            fd.bind((host, port + 1))
        except OSError:
            cd.close()
            fd.close()
            continue
        cd.listen(1)
        fd.listen(1)
        return cd, fd, port
    raise RuntimeError("no free port pair")


def server_tls_context(certfile, keyfile):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(certfile, keyfile)
    return ctx
