"""The certificates and trust files of trust_e2e.py, made with openssl: roots
(two of one subject, an expired twin, a cross-signed one), an intermediate,
server certificates under them, and trust files of every shape a reader of
PEM text may take apart differently from OpenSSL's own load: broken DER
after the subject, NUL lines, lines longer than OpenSSL's 254-byte pieces,
byte-order marks, line ends, headers, other blocks, cut blocks, sizes."""
import base64
import os
import shutil
import subprocess

# The chains the peers send: their certificate, then what follows it.
CHAINS = {"leafIchain": ("leafI", "inter"), "leafAcross": ("leafA", "crossA")}


def openssl(*args, cwd, faketime=None):
    prefix = ["faketime", "-f", faketime] if faketime else []
    subprocess.run([*prefix, "openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def read(d, name):
    with open(os.path.join(d, name), "rb") as f:
        return f.read()


def make_pki(d):
    with open(os.path.join(d, "ca.ext"), "w") as f:
        f.write("basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n")
    for name, san in (("ip", "IP:127.0.0.1"), ("other", "DNS:other.example")):
        with open(os.path.join(d, name + ".ext"), "w") as f:
            f.write("subjectAltName=%s\n" % san)

    def key(name):
        openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", name + ".key", cwd=d)

    serials = iter(range(100, 200))

    def signed(name, subject, issuer, ext, new_key=True):
        if new_key:
            key(name)
        openssl("req", "-new", "-key", name + ".key", "-subj", subject, "-out", name + ".csr", cwd=d)
        openssl("x509", "-req", "-in", name + ".csr", "-CA", issuer + ".pem", "-CAkey", issuer + ".key",
                "-set_serial", str(next(serials)), "-days", "3", "-extfile", ext, "-out", name + ".pem", cwd=d)

    def root(name, subject, key_of=None, faketime=None):
        if key_of is None:
            key(name)
        openssl("req", "-x509", "-new", "-key", (key_of or name) + ".key", "-subj", subject, "-days", "3",
                "-out", name + ".pem", "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=d, faketime=faketime)

    root("rootA", "/CN=Trust Root A")
    root("rootA2", "/CN=Trust Root A")
    root("rootB", "/CN=Trust Root B")
    # rootA's subject and key, valid for three days a year ago.
    root("rootAold", "/CN=Trust Root A", key_of="rootA", faketime="-365d")
    shutil.copy(os.path.join(d, "rootA.key"), os.path.join(d, "crossA.key"))
    signed("crossA", "/CN=Trust Root A", "rootB", "ca.ext", new_key=False)
    signed("inter", "/CN=Trust Intermediate", "rootA", "ca.ext")
    signed("leafA", "/CN=leaf a", "rootA", "ip.ext")
    signed("leafA2", "/CN=leaf a2", "rootA2", "ip.ext")
    signed("leafI", "/CN=leaf i", "inter", "ip.ext")
    signed("leafOther", "/CN=leaf other", "rootA", "other.ext")
    # Twin roots without key identifiers, told apart only by their keys; an
    # intermediate under the second and a server certificate under that.
    with open(os.path.join(d, "noid.cnf"), "w") as f:
        f.write("[req]\ndistinguished_name=dn\n[dn]\n[ca]\nbasicConstraints=critical,CA:TRUE\n"
                "keyUsage=critical,keyCertSign,cRLSign\nsubjectKeyIdentifier=none\nauthorityKeyIdentifier=none\n"
                "[leaf]\nsubjectAltName=IP:127.0.0.1\nsubjectKeyIdentifier=none\nauthorityKeyIdentifier=none\n")
    for name in ("rootN1", "rootN2"):
        key(name)
        openssl("req", "-x509", "-new", "-key", name + ".key", "-subj", "/CN=Trust Root N", "-days", "3",
                "-config", "noid.cnf", "-extensions", "ca", "-out", name + ".pem", cwd=d)
    for name, subject, issuer, section in (("leafN2", "/CN=leaf n2", "rootN2", "leaf"),
                                           ("interM", "/CN=Trust Intermediate M", "rootN2", "ca"),
                                           ("leafM", "/CN=leaf m", "interM", "leaf")):
        key(name)
        openssl("req", "-new", "-key", name + ".key", "-subj", subject, "-config", "noid.cnf", "-out", name + ".csr",
                cwd=d)
        openssl("x509", "-req", "-in", name + ".csr", "-CA", issuer + ".pem", "-CAkey", issuer + ".key",
                "-set_serial", str(next(serials)), "-days", "3", "-extfile", "noid.cnf", "-extensions", section,
                "-out", name + ".pem", cwd=d)
    key("self")
    openssl("req", "-x509", "-new", "-key", "self.key", "-subj", "/CN=127.0.0.1", "-days", "3", "-out", "self.pem",
            "-addext", "subjectAltName=IP:127.0.0.1", cwd=d)
    openssl("x509", "-in", "rootA.pem", "-trustout", "-addtrust", "serverAuth", "-out", "rootA.trusted", cwd=d)
    # A revocation list of rootB's.
    os.makedirs(os.path.join(d, "crl"))
    open(os.path.join(d, "crl", "index.txt"), "w").close()
    with open(os.path.join(d, "crl", "ca.cnf"), "w") as f:
        f.write("[ca]\ndefault_ca=c\n[c]\ndatabase=index.txt\ndefault_md=sha256\ndefault_crl_days=3\n")
    openssl("ca", "-gencrl", "-config", "ca.cnf", "-keyfile", "../rootB.key", "-cert", "../rootB.pem",
            "-out", "../rootB.crl", cwd=os.path.join(d, "crl"))
    for chain, parts in CHAINS.items():
        with open(os.path.join(d, chain + ".pem"), "wb") as f:
            f.write(b"".join(read(d, p + ".pem") for p in parts))
        shutil.copy(os.path.join(d, parts[0] + ".key"), os.path.join(d, chain + ".key"))


def der_of(pem):
    lines = pem.split(b"\n")
    return base64.b64decode(b"".join(lines[1:lines.index(b"-----END CERTIFICATE-----")]))


def pem_of(der, name=b"CERTIFICATE"):
    text = base64.b64encode(der)
    body = b"".join(text[i:i + 64] + b"\n" for i in range(0, len(text), 64))
    return b"-----BEGIN " + name + b"-----\n" + body + b"-----END " + name + b"-----\n"


def element(der, at):
    """(content start, end) of the DER element at `at`."""
    length, p = der[at + 1], at + 2
    if length & 0x80:
        n = length & 0x7F
        length, p = int.from_bytes(der[p:p + n], "big"), p + n
    return p, p + length


def tbs_fields(der):
    """Offsets of the fields of a certificate's signed part."""
    start, _ = element(der, 0)
    p, end = element(der, start)
    fields = []
    while p < end:
        fields.append(p)
        p = element(der, p)[1]
    return fields


def retagged(pem, field, tag, inner=False):
    """The certificate with the identifier of one signed field (or of the
    first element inside it) changed."""
    der = bytearray(der_of(pem))
    fields = tbs_fields(der)
    at = fields[field if der[fields[0]] == 0xA0 else field - 1]
    if inner:
        at = element(der, at)[0]
    der[at] = tag
    return pem_of(bytes(der))


def broken_extension(pem):
    """basicConstraints whose value is a SET, not a SEQUENCE: the DER
    parses, the extension does not."""
    der = bytearray(der_of(pem))
    oid = der.find(bytes.fromhex("0603551d13"))
    value = der.index(0x04, oid + 5)  # after the critical flag, the OCTET STRING
    assert der[value + 2] == 0x30
    der[value + 2] = 0x31
    return pem_of(bytes(der))


def patched(pem, old, new):
    """The certificate with the first DER bytes `old` (hex) made `new`."""
    der = der_of(pem)
    at = der.index(bytes.fromhex(old))
    return pem_of(der[:at] + bytes.fromhex(new) + der[at + len(old) // 2:])


def trust_files(d):
    """(name, bytes) of each trust file."""
    a, a2, b, aold, cross, inter = (read(d, n + ".pem") for n in ("rootA", "rootA2", "rootB", "rootAold", "crossA",
                                                                     "inter"))
    key, crl = read(d, "rootB.key"), read(d, "rootB.crl")
    n1, n2, inter_m = (read(d, n + ".pem") for n in ("rootN1", "rootN2", "interM"))
    # Version, serial, signature, issuer, validity, subject, public key.
    subject, public_key = 5, 6
    body = a.split(b"\n", 1)[1]  # a's block without its BEGIN line
    lines = a.split(b"\n")
    garbage = b"-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n"
    bulk = (b"# " + b"x" * 61 + b"\n") * (50 * 1024 * 1024 // 64)
    return [
        ("a", a), ("a-b", a + b), ("b-a", b"# roots\n" + b + b"\nsome text between\n" + a), ("b", b),
        ("a-inter", inter + a), ("a-a2", a + b + a2), ("a2-a", a2 + a),
        ("a-old", a + aold), ("old-a", aold + a), ("old", aold),
        ("n1-n2", n1 + n2), ("n2-n1", n2 + n1), ("m-n1-n2", inter_m + n1 + n2), ("m-n2-n1", inter_m + n2 + n1),
        ("b-cross", b + cross), ("cross-b", cross + b), ("a-b-cross", a + b + cross),
        # Broken DER after the subject: the public key's SEQUENCE made a SET.
        ("brokenkey-a", retagged(b, public_key, 0x31) + a), ("a-brokenkey", a + retagged(b, public_key, 0x31)),
        ("a-brokenanchor", a + retagged(a, public_key, 0x31)), ("brokenanchor", retagged(a, public_key, 0x31)),
        ("brokensubject-a", retagged(b, subject, 0x31) + a), ("brokenname-a", retagged(b, subject, 0x30, True) + a),
        ("brokenext-a", broken_extension(b) + a), ("a-brokenextanchor", a + broken_extension(a)),
        ("trailing-a", pem_of(der_of(b) + b"\0\0") + a),
        # Public keys the library cannot decode: an unknown algorithm, a
        # point of no known form.
        ("unknownkey-a", patched(b, "06072a8648ce3d0201", "06072a8648ce3d027f") + a),
        ("a-unknownkeyanchor", a + patched(a, "06072a8648ce3d0201", "06072a8648ce3d027f")),
        ("badpoint-a", patched(b, "03420004", "03420007") + a), ("badpointanchor", patched(a, "03420004", "03420007")),
        ("a-nul-b", a + b"\0 hidden\n" + b), ("b-nul-a", b + b"\0 hidden\n" + a),
        ("b-midnul-a", b + b"text \0 with a NUL\n" + a),
        ("bom-a", b"\xef\xbb\xbf" + a), ("b-bom-a", b + b"\xef\xbb\xbf" + a), ("bom-text-a", b"\xef\xbb\xbfx\n" + a),
        ("crlf", a.replace(b"\n", b"\r\n")), ("cr", a.replace(b"\n", b"\r")), ("blanks", b"\n\n" + a + b"\n \t\n"),
        ("spaces", a.replace(b"\n", b"  \n")), ("blank-inside", b"\n".join(lines[:3] + [b""] + lines[3:])),
        ("headers", b"Certificate:\n    Subject: CN = Trust Root B\n" + b + b"Subject: x\n" + a),
        ("proc-type", b"-----BEGIN CERTIFICATE-----\nProc-Type: 4,CLEAR\n\n" + body),
        ("x509-name", a.replace(b"CERTIFICATE", b"X509 CERTIFICATE")), ("trusted", b + read(d, "rootA.trusted")),
        ("key", a + key), ("badkey", a + b"-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"),
        ("crl", crl + a), ("unknown", b"-----BEGIN FOO-----\nAAAA\n-----END FOO-----\n" + a),
        ("b-foo-a", b + a.replace(b"CERTIFICATE", b"FOO")),
        ("a-cut", a + b[:len(b) // 2]), ("cut-a", b[:len(b) // 2] + a), ("a-unended", a + b[:-26]),
        ("a-begin", a + b"-----BEGIN CERTIFICATE-----\n"), ("a-garbage", a + garbage),
        ("empty", b""), ("byte", b"-"), ("newline", b"\n"),
        ("big-a", b + bulk + a), ("a-big-cut", a + bulk + b[:300]),
    ] + [
        # A text line of n characters running into a BEGIN line: OpenSSL
        # reads it in pieces of at most 254 bytes.
        ("long%d-garbage-a" % n, b"x" * n + garbage + a) for n in (253, 254, 255, 508)
    ] + [("long%d-a" % n, b + b"x" * n + a) for n in (253, 254, 508)]
