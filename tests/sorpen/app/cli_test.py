"""sorpen's command line: usage, version, option and media checks, and
their exit codes."""

import os
import pty
import select
import signal
import subprocess
import time

from sorpen_e2e import SORPEN, check, main, refusing_port

SHORT_USAGE = (
    "Usage:    -r <Tovik-IP-address>[:<credentials-port>]\n"
    "          -u <Tovik-user-name> [-p <Tovik-user-password>]\n"
    "         [-S]\n"
    "         [-f {<device-name> or <image-file-name>} and/or\n"
    "          -c {<device-name> or <image-file-name>}]\n"
    "         [-i] [-v] [-h]\n")


def sorpen(case, *args, stdin=b""):
    p = subprocess.run([SORPEN] + list(args), cwd=case.dir, input=stdin, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=30)
    return p.returncode, p.stdout.decode("latin-1")


def test_usage_and_version(case):
    code, out = sorpen(case)
    check(code == 1 and out == "Required arguments are missing!\n\n" + SHORT_USAGE + "\n", "no arguments", out)
    code, out = sorpen(case, "word")
    check(code == 1 and out == "Invalid command arguments!\n\n" + SHORT_USAGE + "\n", "no option", out)
    code, out = sorpen(case, "-v", "-h")
    check(code == 0, "-v -h exit %d" % code, out)
    check(out.startswith("Tovik Virtual Media Command Line Interface. Version: 2.00.00.21557\n"), "banner first", out)
    usage_at = out.find(SHORT_USAGE + "Options:\n")
    check(usage_at > 0, "full usage after the banner", out)
    check(out.endswith("-v\tDisplays the program version.\n-h\tDisplays this help information.\n"), "usage end", out)
    check("\t-f /dev/sdb4  4th partition on device /dev/sdb (Linux)\n" in out, "-f example", out)
    check("\tentered interactively.\n\n-v" in out, "-i text", out)


def test_refused_command_lines(case):
    img = case.path("floppy.img")
    iso = case.path("cd.iso")
    for name in (img, iso):
        with open(name, "wb") as f:
            f.truncate(1474560)
    common = ["-r", "127.0.0.1", "-u", "admin", "-p", "pw"]
    # Neither a FIFO nor a character device is a medium; the open does not wait on them.
    fifo_img, fifo_iso = case.path("fifo.img"), case.path("fifo.iso")
    os.mkfifo(fifo_img)
    os.mkfifo(fifo_iso)
    rows = [
        (["-x"], 1, "Un-supported options -x provided.\n"),
        (["-r", "h", "-"], 1, "Un-supported options - provided.\n"),
        (["-u", "admin", "-p", "pw", "-f", img], 1, "Error: Tovik server name required, Ex: -r serverName\n"),
        (["-r", "[]:443", "-u", "a", "-p", "pw", "-f", img], 1, "Error: Tovik server name required, Ex: -r serverName\n"),
        (["-r", "h:99999", "-u", "a", "-p", "pw", "-f", img], 1, "Error: invalid credentials port in -r h:99999\n"),
        (["-r", "h", "-p", "pw", "-f", img], 1, "Error: Tovik user name required\n"),
        (["-r", "h", "-u", "a", "-p", "-f", img], 1, "Error: Password is required\n"),
        (common + ["-f"], 1, "Error: missing floppy <device-name> or <image-file> in parameter -f\n"),
        (common + ["-c"], 1, "Error: missing CD/DVD <device-name> or <image-file> in parameter -c\n"),
        (common, 1, "Error: -f or -c required in command line!\n"),
        (common + ["-f", iso], 1, "Error: invalid device/image for parameter -f: %s: iso images not allowed.\n" % iso),
        (common + ["-f", "/dev/scd0"], 1,
         "Error: invalid device/image for parameter -f: /dev/scd0: cdrom/dvd devices not allowed\n"),
        (common + ["-c", img], 1, "Error: invalid device type for parameter -c: %s: floppy image not allowed.\n" % img),
        (common + ["-f", case.path("missing.img")], 1,
         "Error: cannot open device/image for parameter -f: %s\n" % case.path("missing.img")),
        (common + ["-c", case.path("missing.iso")], 1,
         "Error: cannot open local device/image for parameter -c: %s\n" % case.path("missing.iso")),
        (common + ["-f", fifo_img], 1, "Error: cannot open device/image for parameter -f: %s\n" % fifo_img),
        (common + ["-f", "/dev/null"], 1, "Error: cannot open device/image for parameter -f: /dev/null\n"),
        (common + ["-c", fifo_iso], 1, "Error: cannot open local device/image for parameter -c: %s\n" % fifo_iso),
        (["-r", "h", "-u", "a\rb", "-p", "pw", "-f", img], 1,
         "Error: user name and password must not contain line breaks\n"),
    ]
    for args, want_code, want_out in rows:
        code, out = sorpen(case, *args)
        check(code == want_code and out == want_out, "sorpen %s: exit %d" % (" ".join(args), code), out)


def test_password_prompt_and_interactive_quit(case):
    img = case.path("floppy.img")
    with open(img, "wb") as f:
        f.truncate(1474560)
    # No -p: the password is asked for; an unreachable controller then fails.
    with refusing_port() as closed:
        unreachable = "127.0.0.1:%d" % closed.getsockname()[1]
        code, out = sorpen(case, "-r", unreachable, "-u", "a", "-f", img, stdin=b"secret\n")
    check(out.startswith("Password: \n"), "password prompt", out)
    check(code == 1 and "Error: Unable to connect\n" in out, "exit %d" % code, out)
    # Interactive: a bad choice is asked again, 2 quits with 0; the end of input quits with 1.
    code, out = sorpen(case, "-i", stdin=b"7\n2\n")
    check(code == 0 and out.count("Enter the choice: ") == 2 and "Invalid choice.\n\n" in out, "quit", out)
    code, out = sorpen(case, "-i", stdin=b"1\n127.0.0.1\nadmin\npw\n9\n4\n")
    check(code == 0 and "Invalid choice.\n" in out and out.count("Enter the media: ") == 2, "media quit", out)
    code, out = sorpen(case, "-i", stdin=b"")
    check(code == 1, "end of input: exit %d" % code, out)


def test_password_is_wiped_from_the_argument_text(case):
    img = case.path("floppy.img")
    with open(img, "wb") as f:
        f.truncate(1474560)
    # The interactive menu keeps the process waiting, so its cmdline can be read.
    closed = refusing_port()
    unreachable = "127.0.0.1:%d" % closed.getsockname()[1]
    p = subprocess.Popen([SORPEN, "-r", unreachable, "-u", "a", "-p", "TopSecret7", "-i", "-f", img], cwd=case.dir,
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        seen = b""
        deadline = time.monotonic() + 20
        while b"Enter the choice: " not in seen and time.monotonic() < deadline:
            ready, _, _ = select.select([p.stdout], [], [], 0.2)
            if ready:
                chunk = os.read(p.stdout.fileno(), 4096)
                if not chunk:
                    break
                seen += chunk
        check(b"Enter the choice: " in seen, "no menu", seen.decode())
        with open("/proc/%d/cmdline" % p.pid, "rb") as f:
            cmdline = f.read()
        check(b"-p\0" in cmdline and b"TopSecret7" not in cmdline, "password visible in the cmdline", repr(cmdline))
    finally:
        p.kill()
        p.communicate()
        closed.close()


def test_crash_signal_and_stop_signals_at_a_prompt_are_not_success(case):
    # A crash is no success (the sanitizers' exit, or the signal); a stop
    # signal at a prompt is no answer: exit 1, with a second one too.
    for signals, want in (([signal.SIGSEGV], None), ([signal.SIGTERM], 1), ([signal.SIGINT] * 2, 1)):
        p = subprocess.Popen([SORPEN, "-i"], cwd=case.dir, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        try:
            seen = b""
            deadline = time.monotonic() + 20
            while b"Enter the choice: " not in seen and time.monotonic() < deadline:
                ready, _, _ = select.select([p.stdout], [], [], 0.2)
                if ready:
                    seen += os.read(p.stdout.fileno(), 4096)
            for sig in signals:
                os.kill(p.pid, sig)
            code = p.wait(timeout=20)
        finally:
            if p.poll() is None:
                p.kill()
            p.communicate()
        check(code != 0 if want is None else code == want, "signals %r: exit %d" % (signals, code))


def test_password_typed_on_a_terminal_is_not_echoed(case):
    img = case.path("floppy.img")
    with open(img, "wb") as f:
        f.truncate(1474560)
    closed = refusing_port()
    unreachable = "127.0.0.1:%d" % closed.getsockname()[1]
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(SORPEN, [SORPEN, "-r", unreachable, "-u", "a", "-f", img])
    seen = b""
    try:
        deadline = time.monotonic() + 20
        typed = False
        while time.monotonic() < deadline:
            if not typed and b"Password: " in seen:
                os.write(fd, b"hunter2\n")
                typed = True
            ready, _, _ = select.select([fd], [], [], 0.2)
            if ready:
                try:
                    chunk = os.read(fd, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                seen += chunk
    finally:
        _, status = os.waitpid(pid, 0)
        os.close(fd)
        closed.close()
    text = seen.decode("latin-1")
    check(typed and b"hunter2" not in seen, "password echoed or never asked", text)
    check("Error: Unable to connect" in text and os.WEXITSTATUS(status) == 1, "run after the prompt", text)


if __name__ == "__main__":
    main([test_usage_and_version, test_refused_command_lines, test_password_prompt_and_interactive_quit,
          test_password_is_wiped_from_the_argument_text, test_password_typed_on_a_terminal_is_not_echoed,
          test_crash_signal_and_stop_signals_at_a_prompt_are_not_success])
