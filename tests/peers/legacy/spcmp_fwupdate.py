"""The simulated older controller's firmware update ("d_fwupdate" commands).

An update or a TFTP fetch starts a walk of update states; every status query
("d_fwupdate -s") answers the walk's next step, and the last step repeats, so
a walk that ends in an in-progress state (2 transfer, 4 programming) stays in
progress for ever. A step is a hexadecimal state ("2" gives "2 ..."), "fail"
(a non-zero controller status with an error text), "drop" (the connection
closed with no reply, as a controller restarting with its new firmware) or
"word:TEXT" (TEXT as the whole answer); with no walk given a fetch walks
2, 3, 4, 0 and an update 4, 0. An update of an uploaded image ("-u" without
"-g") reads "firmimg.bin" from the folder where uploads arrive (the FTP
server's root, or the TFTP files) and journals its size and SHA-256; with no
image there it is refused.
"""
import hashlib
import os

STATUS_OK = 0
STATUS_FAILED = 0x0B
STATUS_NO_IMAGE = 0x0C

STATE_TEXTS = {
    0: "0 Firmware update completed\n",
    2: "2 File transfer in progress\n",
    3: "3 File transferred\n",
    4: "4 Programming firmware\n",
}

FETCH_WALK = "2,3,4,0"
UPDATE_WALK = "4,0"


class FwUpdate:
    def __init__(self, log, walk=None, image_folder=None):
        self.log = log
        self.given = walk.split(",") if walk else None
        self.walk = []
        self.image_folder = image_folder
        self.step = None  # no update started: the status answers "0"

    def status(self):
        if self.step is None:
            return STATUS_OK, b"0 No firmware update in progress\n\0"
        item = self.walk[min(self.step, len(self.walk) - 1)]
        self.step += 1
        self.log(event="fwupdate-status", step=item)
        if item == "fail":
            return STATUS_FAILED, b"ERROR: firmware image check failed\n\0"
        if item == "drop":
            return STATUS_OK, None
        if item.startswith("word:"):
            return STATUS_OK, item[5:].encode() + b"\0"
        state = int(item, 16)
        return STATUS_OK, STATE_TEXTS.get(state, "%x Unknown state\n" % state).encode() + b"\0"

    def image(self):
        """The uploaded image, journalled; False when there is none."""
        path = os.path.join(self.image_folder or "", "firmimg.bin")
        if not self.image_folder or not os.path.isfile(path):
            self.log(event="fwupdate-image", present=False)
            return False
        with open(path, "rb") as f:
            data = f.read()
        self.log(event="fwupdate-image", present=True, size=len(data), sha256=hashlib.sha256(data).hexdigest())
        return True

    def command(self, line):
        """(status, answer bytes) for a "d_fwupdate" command line."""
        words = line.split()
        if words[1:] == ["-s"]:
            return self.status()
        self.log(event="fwupdate", command=line)
        if "-u" in words and "-g" not in words and not self.image():
            return STATUS_NO_IMAGE, b"ERROR: no firmware image file\n\0"
        if "-u" in words or "-g" in words:
            self.walk = self.given or (FETCH_WALK if "-g" in words else UPDATE_WALK).split(",")
            self.step = 0
        return STATUS_OK, b"\0"
