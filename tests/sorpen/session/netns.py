"""Private network namespaces for a client and a controller on one host:
each namespace is held by a process of its own (no name anywhere), what is
made inside it (a veth pair, a slow loopback) lives only there, and all of it
goes away when the holders are stopped by their pid."""

import ctypes
import os
import shutil
import socket
import subprocess

CLONE_NEWNET = 0x40000000
# The veth pair's addresses, in namespaces nothing else can reach.
CLIENT_ADDRESS, CONTROLLER_ADDRESS = "10.213.0.1", "10.213.0.2"


def unavailable():
    """Why the namespaces cannot be made here, or None."""
    if os.geteuid() != 0:
        return "not root: no private network namespaces"
    for tool in ("unshare", "nsenter", "ip", "tc"):
        if shutil.which(tool) is None:
            return "%s is not installed" % tool
    return None


class Namespace:
    """A network namespace of its own, its loopback up."""

    def __init__(self, hold_seconds=600):
        self.holder = subprocess.Popen(["unshare", "--net", "sh", "-c", "echo ready; exec sleep %d" % hold_seconds],
                                       stdout=subprocess.PIPE, text=True)
        try:
            if self.holder.stdout.readline().strip() != "ready":
                raise RuntimeError("no network namespace could be made")
            self.run("ip", "link", "set", "lo", "up")
        except BaseException:
            self.close()
            raise

    @property
    def pid(self):
        return self.holder.pid

    def prefix(self):
        """Runs a program inside the namespace."""
        return ["nsenter", "--net=/proc/%d/ns/net" % self.pid]

    def run(self, *command):
        subprocess.run(self.prefix() + list(command), check=True, stdout=subprocess.DEVNULL)

    def listener(self, address):
        """A listening socket on address, made inside the namespace by this
        thread, which then goes back to its own."""
        libc = ctypes.CDLL(None, use_errno=True)
        own = os.open("/proc/thread-self/ns/net", os.O_RDONLY)
        theirs = os.open("/proc/%d/ns/net" % self.pid, os.O_RDONLY)
        try:
            if libc.setns(theirs, CLONE_NEWNET) != 0:
                raise OSError(ctypes.get_errno(), "setns")
            try:
                s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
                s.bind((address, 0))
                s.listen(8)
            finally:
                if libc.setns(own, CLONE_NEWNET) != 0:
                    raise OSError(ctypes.get_errno(), "setns back")
            return s
        finally:
            os.close(own)
            os.close(theirs)

    def close(self):
        if self.holder.poll() is None:
            self.holder.kill()
        self.holder.wait()


class VethPair:
    """The client's namespace and the controller's, joined by a veth pair."""

    def __init__(self):
        self.client = Namespace()
        try:
            self.controller = Namespace()
        except BaseException:
            self.client.close()
            raise
        try:
            self.client.run("ip", "link", "add", "vc", "type", "veth", "peer", "name", "vs",
                            "netns", str(self.controller.pid))
            for side, device, address in ((self.client, "vc", CLIENT_ADDRESS),
                                          (self.controller, "vs", CONTROLLER_ADDRESS)):
                side.run("ip", "addr", "add", address + "/30", "dev", device)
                side.run("ip", "link", "set", device, "up")
        except BaseException:
            self.close()
            raise

    def client_prefix(self):
        return self.client.prefix()

    def controller_listener(self):
        return self.controller.listener(CONTROLLER_ADDRESS)

    def close(self):
        self.client.close()
        self.controller.close()


class SlowLoopback(Namespace):
    """One namespace for both ends whose loopback carries about 1 MB/s, so
    what the client sends waits on its way, not yet acknowledged."""

    def __init__(self):
        super().__init__()
        try:
            self.run("tc", "qdisc", "add", "dev", "lo", "root", "tbf", "rate", "8mbit", "burst", "256kb",
                     "latency", "10s")
        except BaseException:
            self.close()
            raise

    def client_prefix(self):
        return self.prefix()

    def controller_listener(self):
        return self.listener("127.0.0.1")
