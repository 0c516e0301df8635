"""Shared pieces of the sorpen end-to-end tests: a temporary directory with
test certificates, the peers on 127.0.0.1, and the built sorpen run by pid
under a time limit."""

import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SRC = os.environ.get("QEL_SRC", os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..")))
BIN = os.environ.get("QEL_BIN", os.path.join(SRC, "build", "bin"))
sys.path.insert(0, os.path.join(SRC, "tests", "peers"))

from zvmp import server, session_setup, templogin  # noqa: E402

SORPEN = os.path.join(BIN, "sorpen")


def refusing_port():
    """A loopback socket bound to a port the kernel chose and never listening:
    connections to it are refused while the caller holds it."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    return s


def run(argv, **kw):
    return subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def make_certificates(d):
    """ca.pem, server.pem/key (for 127.0.0.1 and localhost, from the CA) and
    self.pem/key (self-signed) in d."""
    params = os.path.join(d, "params.pem")
    run(["openssl", "ecparam", "-name", "prime256v1", "-out", params])
    new_key = "ec:" + params
    run(["openssl", "req", "-x509", "-newkey", new_key, "-nodes", "-keyout", d + "/ca.key", "-out", d + "/ca.pem",
         "-days", "2", "-subj", "/CN=Sorpen Test CA"])
    run(["openssl", "req", "-x509", "-newkey", new_key, "-nodes", "-keyout", d + "/self.key", "-out", d + "/self.pem",
         "-days", "2", "-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"])
    with open(d + "/server.ext", "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    run(["openssl", "req", "-newkey", new_key, "-nodes", "-keyout", d + "/server.key", "-out", d + "/server.csr",
         "-subj", "/CN=server"])
    run(["openssl", "x509", "-req", "-in", d + "/server.csr", "-CA", d + "/ca.pem", "-CAkey", d + "/ca.key",
         "-CAcreateserial", "-out", d + "/server.pem", "-days", "2", "-extfile", d + "/server.ext"])


class Sorpen:
    """The program under test, started with its own process group."""

    def __init__(self, args, cwd, env=None, stdin=subprocess.DEVNULL, prefix=()):
        full_env = dict(os.environ)
        # libfaketime is preloaded ahead of the sanitizer runtime in some runs.
        full_env.setdefault("ASAN_OPTIONS", "verify_asan_link_order=0")
        full_env.update(env or {})
        self.proc = subprocess.Popen(list(prefix) + [SORPEN] + list(args), cwd=cwd, env=full_env, stdin=stdin,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.out = None
        self.err = None

    def finish(self, timeout=60):
        """(exit code, stdout, stderr); a run past the limit is killed and fails."""
        try:
            out, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, err = self.proc.communicate()
            raise AssertionError("sorpen did not end within %d s:\n%s\n%s" % (timeout, out.decode(), err.decode()))
        self.out, self.err = out.decode("latin-1"), err.decode("latin-1")
        return self.proc.returncode, self.out, self.err

    def signal(self, sig=signal.SIGINT):
        os.kill(self.proc.pid, sig)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.communicate()


class Case:
    """A temporary directory with certificates, and the peers of one run."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="sorpen-e2e-")
        make_certificates(self.dir)
        self.web = None
        self.zvmp = server.listen()
        self.zvmp_port = self.zvmp.getsockname()[1]
        self.sorpen = None

    def path(self, name):
        return os.path.join(self.dir, name)

    def web_server(self, body=None, cert="server", **kw):
        """The HTTPS temporary login; its answer names this case's ZVMP port."""
        if body is None:
            body = templogin.body(vport=self.zvmp_port)
        self.web = templogin.TempLoginServer(self.path(cert + ".pem"), self.path(cert + ".key"), body, **kw)
        return self.web

    def start(self, args, trust=True, **kw):
        env = kw.pop("env", {})
        if trust:
            env["SSL_CERT_FILE"] = self.path("ca.pem")
        self.sorpen = Sorpen(args, self.dir, env=env, **kw)
        return self.sorpen

    def accept(self, caps=1, timeout=30, cert="server"):
        return session_setup.accept_session(self.zvmp, caps, self.path(cert + ".pem"), self.path(cert + ".key"),
                                            timeout=timeout)

    def close(self):
        if self.sorpen:
            self.sorpen.kill()
        if self.web:
            self.web.stop()
        self.zvmp.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def check(condition, message, *context):
    if not condition:
        raise AssertionError(message + "".join("\n--- %s" % c for c in context))


def main(tests):
    """Runs each test function with a fresh case; exit status 1 when one fails."""
    failed = 0
    for test in tests:
        case = Case()
        started = time.monotonic()
        try:
            test(case)
            print("PASS %s (%.1f s)" % (test.__name__, time.monotonic() - started))
        except Exception as e:  # noqa: BLE001 - every failure is reported
            failed += 1
            print("FAIL %s: %s" % (test.__name__, e))
            if case.sorpen and case.sorpen.out is not None:
                print("stdout:\n%s\nstderr:\n%s" % (case.sorpen.out, case.sorpen.err))
        finally:
            case.close()
    sys.exit(1 if failed else 0)
