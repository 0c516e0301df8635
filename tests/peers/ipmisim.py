"""A real IPMI controller for tests: OpenIPMI's ipmi_sim on loopback.

Writes a configuration into the test's own folder (LAN on 127.0.0.1 with a
port the kernel gave, users, an SEL, the management-module status sensor),
starts ipmi_sim, waits until it answers ipmitool, and stops it by its pid.
Passwords reach ipmitool and the stand-in through 0600 files, never a
command line.
"""
import os
import pathlib
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

import host_library

ADMIN = ("admin", "secret")

# Get Device ID fields as ipmi_sim's mc_add takes them: device id, device
# revision, firmware major and minor, device support, manufacturer, product.
QEL_IDENTITY = (0x20, 0x01, 0x02, 0x10, 0xBF, 0x1D8F, 0x0001)
GENERIC_IDENTITY = (0x00, 0x23, 0x09, 0x08, 0x9F, 0x1291, 0x0F02)


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def have_real_backend():
    """False when the build's host library stand-in has no real-controller
    backend (built without FreeIPMI, as the i386 build) or none is found."""
    return host_library.real_backend_library()[0] is not None


def have_tools():
    """OpenIPMI's ipmi_sim and ipmitool are installed."""
    return shutil.which("ipmi_sim") is not None and shutil.which("ipmitool") is not None


def have_ipmi_sim():
    """ipmi_sim, ipmitool and the stand-in's real backend are all there."""
    return have_tools() and have_real_backend()


class IpmiSim:
    def __init__(self, folder, identity=QEL_IDENTITY, module_state=0x01, users=(), sol=False, sdrs=()):
        self.folder = pathlib.Path(folder)
        self.identity = identity
        self.module_state = module_state  # None: no management-module sensor
        self.users = [ADMIN, *users]
        self.sol = sol  # serial over LAN on a device that goes nowhere
        self.sdrs = list(sdrs)  # SDR records (bytes) of the main repository
        self.port = None
        self.proc = None
        self.password_file = self.folder / "ipmi.password"

    # Configuration ------------------------------------------------------
    def _write(self):
        self.folder.mkdir(parents=True, exist_ok=True)
        state = self.folder / "ipmisim-state"
        state.mkdir(exist_ok=True)
        self.port = free_udp_port()
        lines = [
            'name "qelsim"',
            "set_working_mc 0x20",
            "  startlan 1",
            f"    addr 127.0.0.1 {self.port}",
            "    priv_limit admin",
        ]
        for role in ("callback", "user", "operator", "admin"):
            lines.append(f"    allowed_auths_{role} none md2 md5 straight")
        lines += ["    guid a123456789abcdefa123456789abcdef", "  endlan"]
        if self.sol:
            lines.append('  sol "/dev/null" 115200')
        lines += [
                  '  user 1 true "" "test" user 10 none md2 md5 straight']
        for number, (name, password) in enumerate(self.users, start=2):
            lines.append(f'  user {number} true "{name}" "{password}" admin 10 none md2 md5 straight')
        (self.folder / "lan.conf").write_text("\n".join(lines) + "\n")
        dev, rev, major, minor, support, maker, product = self.identity
        emu = ["mc_setbmc 0x20",
               f"mc_add 0x20 {dev:#x} no-device-sdrs {rev:#x} {major} {minor:#x} {support:#x} "
               f"{maker:#x} {product:#x} persist_sdr",
               "sel_enable 0x20 1000 0x0a"]
        if self.module_state is not None:
            emu.append("sensor_add 0x20 0 0x70 0xc0 0x6f")
            for bit in range(8):
                if self.module_state & (1 << bit):
                    emu.append(f"sensor_set_bit 0x20 0 0x70 {bit} 1 0")
        for record in self.sdrs:
            emu.append("main_sdr_add 0x20 " + " ".join("0x%02x" % b for b in record))
        emu.append("mc_enable 0x20")
        (self.folder / "sim.emu").write_text("\n".join(emu) + "\n")
        fd = os.open(self.password_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "w") as f:
            f.write(ADMIN[1] + "\n")
        return state

    # Life ---------------------------------------------------------------
    def start(self, timeout=10.0):
        state = self._write()
        log = open(self.folder / "ipmisim.log", "w")
        self.proc = subprocess.Popen(
            ["ipmi_sim", "-c", str(self.folder / "lan.conf"), "-f", str(self.folder / "sim.emu"),
             "-s", str(state), "-n"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        log.close()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("ipmi_sim ended: " + (self.folder / "ipmisim.log").read_text())
            if self.ipmitool("mc", "guid", retries=1, check=False).returncode == 0:
                return self
            time.sleep(0.05)
        self.stop()
        raise RuntimeError("ipmi_sim did not answer")

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self.proc = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # Clients ------------------------------------------------------------
    def ipmitool_command(self, *args, user=ADMIN[0], password_file=None, retries=2):
        return ["ipmitool", "-I", "lanplus", "-H", "127.0.0.1", "-p", str(self.port), "-U", user,
                "-f", str(password_file or self.password_file), "-C", "3", "-R", str(retries), "-N", "1", *args]

    def ipmitool(self, *args, user=ADMIN[0], password_file=None, retries=2, check=True):
        cmd = self.ipmitool_command(*args, user=user, password_file=password_file, retries=retries)
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=60)
        if check and p.returncode != 0:
            raise RuntimeError(f"{' '.join(args)}: {p.stderr.strip()}")
        return p

    def cipher_suites(self):
        """The cipher suite ids the controller lists outside a session (Get
        Channel Cipher Suites in an unauthenticated IPMI 1.5 packet)."""
        def checksum(data):
            return (-sum(data)) & 0xFF
        records = b""
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.settimeout(2)
            s.connect(("127.0.0.1", self.port))
            for index in range(64):
                head = bytes([0x20, 0x06 << 2])
                body = bytes([0x81, (index + 1) << 2 & 0xFF, 0x54, 0x0E, 0x00, 0x80 | index])
                message = head + bytes([checksum(head)]) + body + bytes([checksum(body)])
                s.send(bytes([6, 0, 0xFF, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, len(message)]) + message)
                answer = s.recv(512)
                part = answer[22:-1]  # after the completion code and channel, before the checksum
                if answer[20] != 0:
                    raise RuntimeError("cipher suites refused: %#x" % answer[20])
                records += part
                if len(part) < 16:
                    break
        ids, i = [], 0
        while i < len(records):
            if records[i] == 0xC0:
                ids.append(records[i + 1])
                i += 2
            elif records[i] == 0xC1:
                ids.append(records[i + 1])
                i += 5
            else:
                i += 1
        return ids

    def ipmi_config_checkout(self, *categories):
        """FreeIPMI's ipmi-config --checkout of this controller (the password
        in a 0600 file, never on a command line)."""
        conf = self.folder / "freeipmi.conf"
        fd = os.open(conf, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "w") as f:
            f.write("username %s\npassword %s\nworkaround-flags opensesspriv\n" % ADMIN)
        cmd = ["ipmi-config", "--config-file", str(conf), "-h", "127.0.0.1:%d" % self.port, "--checkout"]
        if categories:
            cmd.append("--category=" + ",".join(categories))
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
        if "Section " not in p.stdout:
            raise RuntimeError("ipmi-config --checkout: " + p.stderr.strip())
        return p.stdout

    def backend_env(self, timeout_ms=2000):
        """The stand-in's settings that send every request to this ipmi_sim."""
        return {
            "QELSIM_BACKEND": "lan",
            "QELSIM_HOST": f"127.0.0.1:{self.port}",
            "QELSIM_USER": ADMIN[0],
            "QELSIM_PASSWORD_FILE": str(self.password_file),
            "QELSIM_CIPHER": "3",
            "QELSIM_WORKAROUNDS": "opensesspriv",
            "QELSIM_TIMEOUT_MS": str(timeout_ms),
        }


class SimTestCase(unittest.TestCase):
    """A fresh ipmi_sim for each test in its own temporary folder; `env`
    sends every request of the host library stand-in to it."""
    sim_options = {}

    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.state = os.path.join(self.tmp, "state")
        self.sim = IpmiSim(os.path.join(self.tmp, "bmc"), **self.sim_options).start()
        self.addCleanup(self.sim.stop)
        self.env = dict(os.environ, QELSIM_STATE=self.state, **self.sim.backend_env())

    def run_kovadi(self, *args, timeout=180, pre=(), exact=False):
        """The built kovadi with a private /run (its pid file), after `pre`
        (faketime, say); rc, stdout, stderr (with `exact`, line ends and
        carriage returns as written)."""
        kovadi = os.path.join(os.environ.get("QEL_BIN", "build/bin"), "kovadi")
        wrapped = ["unshare", "-m", "--propagation", "private", "sh", "-c",
                   'mount -t tmpfs tmpfs /run && exec "$0" "$@"', *pre, kovadi, *args]
        p = subprocess.run(wrapped, env=self.env, capture_output=True, text=not exact, timeout=timeout,
                           stdin=subprocess.DEVNULL)
        if exact:
            return p.returncode, p.stdout.decode(), p.stderr.decode()
        return p.returncode, p.stdout, p.stderr
