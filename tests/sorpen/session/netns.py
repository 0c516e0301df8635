"""Two private network namespaces joined by a veth pair, for a client and a
controller on one host that do not share a network stack: each namespace is
held by a process of its own (no name anywhere), the veth lives only inside
them, and both go away when the holders are stopped by their pid."""

import ctypes
import os
import shutil
import socket
import subprocess

CLONE_NEWNET = 0x40000000
# The pair's addresses, in namespaces nothing else can reach.
CLIENT_ADDRESS, CONTROLLER_ADDRESS = "10.213.0.1", "10.213.0.2"


def unavailable():
    """Why the namespaces cannot be made here, or None."""
    if os.geteuid() != 0:
        return "not root: no private network namespaces"
    for tool in ("unshare", "nsenter", "ip"):
        if shutil.which(tool) is None:
            return "%s is not installed" % tool
    return None


class VethPair:
    def __init__(self, hold_seconds=600):
        self.holders = []
        try:
            self.client_pid = self._hold(hold_seconds)
            self.controller_pid = self._hold(hold_seconds)
            self.ip(self.client_pid, "link", "add", "vc", "type", "veth", "peer", "name", "vs",
                    "netns", str(self.controller_pid))
            for pid, device, address in ((self.client_pid, "vc", CLIENT_ADDRESS),
                                         (self.controller_pid, "vs", CONTROLLER_ADDRESS)):
                self.ip(pid, "addr", "add", address + "/30", "dev", device)
                self.ip(pid, "link", "set", device, "up")
                self.ip(pid, "link", "set", "lo", "up")
        except BaseException:
            self.close()
            raise

    def _hold(self, seconds):
        proc = subprocess.Popen(["unshare", "--net", "sh", "-c", "echo ready; exec sleep %d" % seconds],
                                stdout=subprocess.PIPE, text=True)
        self.holders.append(proc)
        if proc.stdout.readline().strip() != "ready":
            raise RuntimeError("no network namespace could be made")
        return proc.pid

    @staticmethod
    def ip(pid, *args):
        subprocess.run(["nsenter", "--net=/proc/%d/ns/net" % pid, "ip"] + list(args), check=True,
                       stdout=subprocess.DEVNULL)

    def client_prefix(self):
        """Runs a program in the client's namespace."""
        return ["nsenter", "--net=/proc/%d/ns/net" % self.client_pid]

    def controller_listener(self):
        """A listening socket on the controller's address, made inside its
        namespace by this thread, which then goes back to its own."""
        libc = ctypes.CDLL(None, use_errno=True)
        own = os.open("/proc/thread-self/ns/net", os.O_RDONLY)
        theirs = os.open("/proc/%d/ns/net" % self.controller_pid, os.O_RDONLY)
        try:
            if libc.setns(theirs, CLONE_NEWNET) != 0:
                raise OSError(ctypes.get_errno(), "setns")
            try:
                s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                s.bind((CONTROLLER_ADDRESS, 0))
                s.listen(8)
            finally:
                if libc.setns(own, CLONE_NEWNET) != 0:
                    raise OSError(ctypes.get_errno(), "setns back")
            return s
        finally:
            os.close(own)
            os.close(theirs)

    def close(self):
        for proc in self.holders:
            if proc.poll() is None:
                proc.kill()
            proc.wait()
        self.holders = []
