"""A simulated controller for sorpen: the ZPCP set-up, ZVMP packets, the HTTPS
temporary login and the mapping dialogue, one module per concern. Written from
the protocol tables, independently of the client's code."""
