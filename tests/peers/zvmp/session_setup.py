"""Accepting the client's ZVMP connection: the ZPCP set-up with the chosen
capabilities, TLS when they offer it, and the media controller on top."""

from . import media, server, zpcp


def accept_session(listener, caps=1, cert=None, key=None, second=None, timeout=30):
    """Accepts the client, runs the set-up and returns (controller, request).

    caps 4 or 5 runs TLS on the connection (the client picks TLS whenever it
    is offered); second, a listening socket, is named as the port to
    reconnect to."""
    conn = server.accept(listener, timeout)
    request = zpcp.read_request(conn)
    port = second.getsockname()[1] if second is not None else 0
    conn.sendall(zpcp.setup_reply(caps, port=port, key=bytes(range(32))))
    if second is not None:
        conn.close()
        conn = server.accept(second, timeout)
    if caps & 4:
        conn = server.tls_context(cert, key).wrap_socket(conn, server_side=True)
    conn.settimeout(30)
    return media.Controller(conn), request
