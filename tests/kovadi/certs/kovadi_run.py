"""A simulated controller in a private folder and the built kovadi run as
root against it in a mount namespace of its own (a private /run)."""
import os
import shutil
import subprocess
import tempfile

BIN = os.environ.get("QEL_BIN", "build/bin")
KOVADI = os.path.join(BIN, "kovadi")
QELSIM = os.path.join(BIN, "qelsim")


def openssl(*args):
    return subprocess.run(["openssl", *args], check=True, capture_output=True, text=True).stdout


class Controller:
    def __init__(self):
        self.tmp = tempfile.mkdtemp()
        self.state = os.path.join(self.tmp, "state")
        self.env = dict(os.environ, QELSIM_STATE=self.state)
        self.qelsim("seed", "monolithic", "ready")

    def close(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.tmp, name)

    def qelsim(self, *args):
        subprocess.run([QELSIM, *args], env=self.env, check=True, capture_output=True)

    def kovadi(self, *args):
        wrapped = ["unshare", "-m", "--propagation", "private", "sh", "-c",
                   'mount -t tmpfs tmpfs /run && exec "$0" "$@"', KOVADI, *args]
        p = subprocess.run(wrapped, env=self.env, capture_output=True, text=True, timeout=120)
        return p.returncode, p.stdout, p.stderr

    def journal(self):
        try:
            with open(os.path.join(self.state, "journal")) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []
