"""The peer's "zpcp" mode: one set-up exchange by the scenario's options,
then an echo of everything the client sends on the chosen connection."""

from . import server, zpcp


def add_arguments(p):
    p.add_argument("--caps", type=int, required=True, help="capabilities of the reply")
    p.add_argument("--second-port", action="store_true", help="name a second port to reconnect to")
    p.add_argument("--cert", help="server certificate for TLS")
    p.add_argument("--key", help="server key for TLS")
    p.add_argument("--reply-key", default="", help="session key of the reply, in hex")
    p.add_argument("--bad-magic", action="store_true")
    p.add_argument("--bad-type", action="store_true")
    p.add_argument("--total", type=int, help="force the reply's total length")
    p.add_argument("--key-length", type=int, help="force the reply's key length byte")


def serve_setup(conn, args, journal, second=None):
    """Reads the request, sends the reply; returns the connection to continue on."""
    request = zpcp.read_request(conn)
    journal.write("zpcp_request", **request)
    reply = zpcp.setup_reply(
        args.caps,
        port=second.getsockname()[1] if second else 0,
        key=bytes.fromhex(args.reply_key),
        magic=b"ZPCX" if args.bad_magic else b"ZPCP",
        mtype=0x8101 if args.bad_type else 0x8100,
        total=args.total,
        key_length=args.key_length)
    conn.sendall(reply)
    if second is not None:
        conn = server.accept(second)
        journal.write("second_port_connected")
    # The client picks TLS whenever it is offered.
    if args.caps & 4:
        conn = server.tls_context(args.cert, args.key).wrap_socket(conn, server_side=True)
        journal.write("tls_up", version=conn.version())
    return conn


def echo(conn, journal):
    total = 0
    while True:
        data = conn.recv(65536)
        if not data:
            break
        conn.sendall(data)
        total += len(data)
    journal.write("echo_done", bytes=total)


def run(args):
    journal = server.Journal(args.journal)
    listener = server.listen()
    second = server.listen() if args.second_port else None
    ports = {"zpcp": listener.getsockname()[1]}
    if second:
        ports["second"] = second.getsockname()[1]
    server.announce(**ports)
    conn = server.accept(listener)
    try:
        conn = serve_setup(conn, args, journal, second)
        echo(conn, journal)
    except (EOFError, OSError) as e:
        journal.write("closed", error=str(e))
    return 0
