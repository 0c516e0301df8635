"""A LAN controller that never opens a session, on a loopback UDP port the
kernel gives: silent, or answering only Get Channel Cipher Suites sent
outside a session (IPMI 1.5 packet, no authentication), each page after a
delay and every page full, so that the list never ends. Counts the pages it
answered; stopped by `stop` (or as a context manager)."""
import socket
import threading
import time

NETFN_APP = 0x06
GET_CHANNEL_CIPHER_SUITES = 0x54
# Three standard records of five bytes and the start of a fourth: a page of
# 16 record bytes, never the last one.
PAGE = bytes([0xC0, 0x01, 0x01, 0x41, 0x81, 0xC0, 0x02, 0x01, 0x42, 0x81, 0xC0, 0x03, 0x01, 0x41, 0x81, 0xC0])


def checksum(data):
    return (-sum(data)) & 0xFF


def page_request(packet):
    """The rqSeq/LUN byte of a Get Channel Cipher Suites request outside a
    session, else None."""
    if len(packet) < 21 or packet[0] != 0x06 or packet[3] != 0x07 or packet[4] != 0x00:
        return None
    message = packet[14:]
    if len(message) != packet[13] or message[1] >> 2 != NETFN_APP or message[5] != GET_CHANNEL_CIPHER_SUITES:
        return None
    return message[4]


def page_answer(sequence_lun):
    head = bytes([0x81, (NETFN_APP + 1) << 2])
    body = bytes([0x20, sequence_lun, GET_CHANNEL_CIPHER_SUITES, 0x00, 0x01]) + PAGE
    message = head + bytes([checksum(head)]) + body + bytes([checksum(body)])
    return bytes([0x06, 0x00, 0xFF, 0x07, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, len(message)]) + message


class QuietController:
    def __init__(self, page_delay=None):
        self.page_delay = page_delay  # None: silent
        self.pages = 0
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.settimeout(0.1)
        self.port = self.sock.getsockname()[1]
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._serve, daemon=True)

    def start(self):
        self._thread.start()
        return self

    def _serve(self):
        while not self._stop.is_set():
            try:
                packet, peer = self.sock.recvfrom(512)
            except socket.timeout:
                continue
            sequence = page_request(packet) if self.page_delay is not None else None
            if sequence is None:
                continue
            time.sleep(self.page_delay)
            self.sock.sendto(page_answer(sequence), peer)
            self.pages += 1

    def stop(self):
        self._stop.set()
        if self._thread.is_alive():
            self._thread.join(5)
        self.sock.close()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
