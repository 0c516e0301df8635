"""The controller's side of a session with mapped media: accept the client's
ZPCP set-up (plain TCP), log it in, offer virtual disks, take its map
requests, and ask it to read, write and release. Heartbeats are taken out of
the stream and their arrival times kept."""

import time

from . import packets as p
from . import server, zpcp

KIND_BLOCK, KIND_CD, KIND_FLOPPY = 1, 2, 4


class Unexpected(Exception):
    pass


def accept_plain(listener, timeout=30):
    """Accepts one client (waiting at most timeout) and answers its
    SessionRequest with plain TCP."""
    conn = server.accept(listener, timeout)
    conn.settimeout(30)
    request = zpcp.read_request(conn)
    conn.sendall(zpcp.setup_reply(1, key=bytes(range(32))))
    return conn, request


class Controller:
    def __init__(self, conn):
        self.conn = conn
        self.connected_at = time.monotonic()
        self.heartbeats = []

    def send(self, raw):
        self.conn.sendall(raw)

    def next(self, timeout=15):
        """(type, disk, payload) of the next packet that is not a heartbeat."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise Unexpected("no packet within %.1f s" % timeout)
            self.conn.settimeout(left)
            ptype, disk, payload = p.read_packet(self.conn)
            if ptype == p.HEARTBEAT:
                if disk != 0 or payload:
                    raise Unexpected("malformed heartbeat")
                self.heartbeats.append(time.monotonic())
                continue
            return ptype, disk, payload

    def expect(self, ptype, timeout=15):
        got, disk, payload = self.next(timeout)
        if got != ptype:
            raise Unexpected("expected %s (0x%04x), got 0x%04x disk %d payload %r"
                             % (p.NAMES.get(ptype, "?"), ptype, got, disk, payload[:16]))
        return disk, payload

    def login(self, status=0):
        """Takes the Login, answers it; on success takes the GetVDiskInfo."""
        disk, payload = self.expect(p.LOGIN)
        login = p.parse_login(payload)
        self.send(p.login_response(status, 0, b"ok"))
        if status == 0:
            disk, payload = self.expect(p.GET_VDISK_INFO)
            if disk != 0xFFFF or payload:
                raise Unexpected("GetVDiskInfo with disk %d" % disk)
        return login

    def offer(self, kinds):
        self.send(p.vdisk_info([(k, 0, 0) for k in kinds]))

    def take_map(self):
        """(disk, parsed map request, type) of the next map request."""
        ptype, disk, payload = self.next()
        if ptype == p.VDISK_REQUEST:
            return disk, p.parse_vdisk_request(payload), ptype
        if ptype == p.VDISK_REQUEST2:
            return disk, p.parse_vdisk_request2(payload), ptype
        raise Unexpected("expected a map request, got 0x%04x" % ptype)

    def status(self, disk, timeout=15):
        got, payload = self.expect(p.CLIENT_STATUS, timeout)
        if got != disk:
            raise Unexpected("status for disk %d, asked about %d" % (got, disk))
        return p.parse_client_status(payload)

    def read(self, disk, start, count, max_blocks, timeout=15):
        """Sends a ReadRequest: ([(start, count, data)], status)."""
        self.send(p.read_request(disk, start, count, max_blocks))
        responses = []
        while True:
            ptype, got, payload = self.next(timeout)
            if got != disk:
                raise Unexpected("answer for disk %d, asked about %d" % (got, disk))
            if ptype == p.READ_RESPONSE:
                responses.append(p.parse_read_response(payload))
            elif ptype == p.CLIENT_STATUS:
                return responses, p.parse_client_status(payload)
            else:
                raise Unexpected("0x%04x while reading" % ptype)

    def read_data(self, disk, start, count, max_blocks):
        """The bytes of a read that must succeed."""
        responses, status = self.read(disk, start, count, max_blocks)
        if status != 0:
            raise Unexpected("read of %d blocks at %d: status %d" % (count, start, status))
        return b"".join(data for _, _, data in responses)

    def write(self, disk, start, count, data):
        self.send(p.vdisk_write(disk, start, count, data))
        return self.status(disk)

    def release(self, disk):
        """Sends the release order and takes the client's acknowledgement."""
        self.send(p.vdisk_release(disk))
        got, payload = self.expect(p.VDISK_RELEASE_ACK)
        if got != disk or payload:
            raise Unexpected("release acknowledged for disk %d" % got)

    def closed(self, timeout=15):
        """True once the client closed the connection (heartbeats allowed)."""
        try:
            self.next(timeout)
        except EOFError:
            return True
        except OSError:
            return True
        return False
