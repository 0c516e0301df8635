// IPv6 address texts: expansion to eight groups and the test whether a host
// may use the address (the network providers' checks).
#pragma once

#include <cstddef>

// Writes the eight groups as "%04x:...:%04x" (39 characters) into a buffer of
// at least 40 bytes; 1 expanded, 0 not an IPv6 address (no embedded IPv4).
int MeIPv6ExpandAddress(const char* text, char* out, size_t length);
// 1 when the address is a usable host address: not loopback, not multicast,
// not fe80 to feff, not "::".
int MeIPv6IsUsableAddress(const char* text);
