// The trust store of the run's client context. A verification asks the
// store for certificates by subject name; for a name that no certificate of
// the default certificate file holds, the answer is "none", as from the file
// loaded whole, without loading it. The first name that the file does hold
// has the library load the file whole into the store (its own load, which
// trusts nothing when any block is broken), and the store answers from then
// on. The blocks are read by the library's own PEM reader; a file that
// holds anything but plain CERTIFICATE blocks, or that the reading cannot
// cover, is loaded whole at once, as is the file for a library without the
// functions this needs.
#pragma once

#include <openssl/ssl.h>

// Puts the certificates of `file` into the context's store: 1, or 0 when a
// whole load found none (as SSL_CTX_load_verify_locations answers).
int TrustStoreLoad(SSL_CTX* context, const char* file);
// Forgets the file; after the context that used it is freed.
void TrustStoreRelease();
