"""Simulated older controller for morbay: the web login pages and the IUSB media service."""
