"""sorpen's temporary login over HTTPS and the controller's login status:
each outcome's text and exit code."""

import signal
import subprocess
import time

from sorpen_e2e import check, main
from zvmp import server, templogin, zpcp


def floppy(case):
    img = case.path("floppy.img")
    with open(img, "wb") as f:
        f.truncate(1474560)
    return img


def start(case, user="admin", password="secret", extra=(), **kw):
    return case.start(["-r", "127.0.0.1:%d" % case.web.port, "-u", user, "-p", password, "-f", floppy(case)]
                      + list(extra), **kw)


def test_request_is_encoded_and_the_temporary_login_is_used(case):
    case.web_server()
    s = start(case, user="ad min&x", password="p%ss#w=rd+")
    ctl, request = case.accept()
    login = ctl.login(0)
    check(login["user"] == "tmpuser", "login user %r" % login["user"])
    check(login["auth"] == b"tmppass" + bytes(25), "auth data %r" % login["auth"])
    check(login["zero0"] == 0 and login["rip"] == bytes(8) and login["tail"] == bytes(4), "login zeros")
    check(request["requested"] == 2 and request["types"] == 5, "set-up request %r" % request)
    line = case.web.requests[0]
    check(line == "GET /data/templogin?user=ad%20min%26x&password=p%25ss%23w%3Drd%2B HTTP/1.0\r\n\r\n",
          "request %r" % line)
    check(case.web.query() == {"user": "ad min&x", "password": "p%ss#w=rd+"}, "query %r" % case.web.query())
    ctl.conn.close()  # lost before anything was mapped
    code, out, err = s.finish()
    check(" Login success.\n" in out and "Connecting to server....\n" in out, "login texts", out)
    check("Error: Socket Closed by peer." in out, "lost connection text", out)
    check(code == 1, "a run that mapped nothing exits 1, not %d" % code, out)


def test_login_statuses(case):
    rows = [(1, 1, " NOTE:\nThis Tovik (Tovik) does not support sorpen. Please Contact Vorn Customer Service to "
                   "upgrade your version of Tovik.\nTerminating\n"),
            (8, 8, " Virtual Media redirection is already in use by another user.\nTerminating\n"),
            (3, 3, " Login failed : Check your user name, password and user privileges.\nTerminating\n")]
    for status, want_code, want_text in rows:
        case.web_server()
        s = start(case)
        ctl, _ = case.accept()
        ctl.login(status)
        code, out, err = s.finish()
        check(code == want_code and out.endswith(want_text), "status %d: exit %d" % (status, code), out)
        case.web.stop()


def test_temporary_login_failures(case):
    creds = templogin.body(status=None, vport=case.zvmp_port)
    rows = [
        ("HTTP 401", dict(http_status=401), 255, " Failed to acquire credentials.\n"),
        ("no Content-length", dict(length=None), 255, " Failed to acquire credentials.\n"),
        ("length over the limit", dict(length=100000), 255, " Failed to acquire credentials.\n"),
        ("status 1", dict(answer=templogin.body(status=1, vport=case.zvmp_port)), 254,
         " Login failed : Check your user name, password and user privileges.\n"),
        ("status 8 after the credentials", dict(answer=creds + "<status>8</status>"), 8,
         " Virtual Media redirection is already in use by another user.\n"),
        ("status 8 before the credentials", dict(answer=templogin.body(status=8, vport=case.zvmp_port)), 255,
         " Failed to acquire credentials.\n"),
        ("one credential", dict(answer=templogin.body(vport=case.zvmp_port, password=None)), 255,
         " Failed to acquire credentials.\n"),
        ("a vport the client cannot use", dict(answer=templogin.body(vport=70000)), 255,
         " Failed to acquire credentials.\n"),
    ]
    for what, kw, want_code, want_text in rows:
        answer = kw.pop("answer", None)
        case.web_server(body=answer, **kw)
        s = start(case)
        code, out, err = s.finish()
        check(code == want_code and want_text in out, "%s: exit %d" % (what, code), out)
        case.web.stop()


def test_header_and_body_in_one_block_and_comments(case):
    body = "<!-- temporary login -->" + templogin.body(vport=case.zvmp_port, user="tu", password="tp")
    case.web_server(body=body, split=False)
    s = start(case)
    ctl, _ = case.accept()
    login = ctl.login(3)
    check(login["user"] == "tu" and login["auth"].rstrip(b"\0") == b"tp", "login %r" % login)
    code, out, err = s.finish()
    check(code == 3, "exit %d" % code, out)


def test_body_without_vport_uses_port_443(case):
    case.web_server(body=templogin.body(vport=None))
    s = start(case)
    code, out, err = s.finish()
    # Nothing listens on 443 here.
    check(code == 1 and "Connecting to server....\n" in out and "Error: Unable to connect\n" in out,
          "exit %d" % code, out)


def test_self_signed_certificate(case):
    # Without -S: the warning, then the login goes on without verification.
    case.web_server(cert="self")
    s = start(case)
    ctl, _ = case.accept()
    ctl.login(3)
    code, out, err = s.finish()
    check("Security Alert: Certificate is invalid - self-signed certificate\n"
          "Continuing execution. Use -S option for sorpen to stop execution on certificate-related errors.\n" in out,
          "warning", out)
    check(code == 3 and len(case.web.requests) == 1, "exit %d, %d requests" % (code, len(case.web.requests)), out)
    case.web.stop()
    # With -S: the run ends before the password is sent.
    case.web_server(cert="self")
    s = start(case, extra=["-S"])
    code, out, err = s.finish()
    check(code == 1 and out.endswith("Security Alert: Certificate is invalid - self-signed certificate\n"
                                     "Sorpen not continuing execution.\n"), "exit %d" % code, out)
    check(case.web.requests == [], "the request was sent to an unverified server")


def test_openssl_s_server_as_the_web_server(case):
    # An independent TLS server: its status page has no Content-length.
    server = subprocess.Popen(["openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", case.path("server.pem"),
                               "-key", case.path("server.key"), "-www", "-naccept", "1"],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        line = b""
        while not line.startswith(b"ACCEPT"):
            line = server.stdout.readline()
            check(line != b"", "s_server did not start")
        port = int(line.strip().rsplit(b":", 1)[1])
        s = case.start(["-r", "127.0.0.1:%d" % port, "-u", "a", "-p", "b", "-f", floppy(case)])
        code, out, err = s.finish()
        check(code == 255 and " Failed to acquire credentials.\n" in out, "exit %d" % code, out)
    finally:
        server.kill()
        server.communicate()


def test_sigint_while_the_web_server_is_silent(case):
    silent = server.listen()
    try:
        s = case.start(["-r", "127.0.0.1:%d" % silent.getsockname()[1], "-u", "a", "-p", "b", "-f", floppy(case)])
        conn = server.accept(silent)  # never answers the handshake
        time.sleep(0.3)
        s.signal(signal.SIGINT)
        code, out, err = s.finish(timeout=20)
        conn.close()
        check(code == 0 and "\nTerminating" in out, "exit %d" % code, out)
    finally:
        silent.close()


def test_set_up_refusals_end_the_run(case):
    rows = [(zpcp.setup_reply(0), "Error: Connection failed.\n"),
            (zpcp.setup_reply(2), "Error: Connection failed.\n"),
            (zpcp.setup_reply(1, magic=b"ZPCX"), "Error: Protocol error, bad packet signature.\n"),
            (zpcp.setup_reply(1, mtype=0x8101), "Error: Protocol error, expecting packet of with type id 0x8100.\n")]
    for reply, text in rows:
        case.web_server()
        s = start(case)
        conn = server.accept(case.zvmp)
        zpcp.read_request(conn)
        conn.sendall(reply)
        code, out, err = s.finish()
        conn.close()
        check(code == 1 and out.endswith(text), "exit %d" % code, out)
        case.web.stop()


def test_prompted_password_keeps_127_characters(case):
    for typed, sent in (("p" * 127, "p" * 127), ("q" * 127 + "Z", "q" * 127)):
        case.web_server()
        s = case.start(["-r", "127.0.0.1:%d" % case.web.port, "-u", "admin", "-f", floppy(case)], stdin=subprocess.PIPE)
        s.proc.stdin.write((typed + "\n").encode())
        s.proc.stdin.flush()
        ctl, _ = case.accept()
        check(case.web.query().get("password") == sent, "%d typed: password %r" % (len(typed), case.web.query()))
        ctl.conn.close()
        s.finish()
        case.web.stop()


if __name__ == "__main__":
    main([test_request_is_encoded_and_the_temporary_login_is_used, test_login_statuses,
          test_temporary_login_failures, test_header_and_body_in_one_block_and_comments,
          test_body_without_vport_uses_port_443, test_self_signed_certificate, test_openssl_s_server_as_the_web_server,
          test_sigint_while_the_web_server_is_silent, test_set_up_refusals_end_the_run,
          test_prompted_password_keeps_127_characters])
