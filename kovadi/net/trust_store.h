// The trust store of the run's client context: the certificates of the
// default certificate file, each parsed only when a verification asks for
// certificates of its subject name. The store holds the same certificates
// for every name asked as a store loaded whole would; a file this reading
// does not cover (other PEM blocks, header lines, anything malformed), or a
// library without the functions it needs, is loaded whole as before.
#pragma once

#include <openssl/ssl.h>

// Puts the certificates of `file` into the context's store: 1, or 0 when
// none could be loaded (as SSL_CTX_load_verify_locations answers).
int TrustStoreLoad(SSL_CTX* context, const char* file);
// Forgets the file; after the context that used it is freed.
void TrustStoreRelease();
