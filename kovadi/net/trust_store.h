// The trust store of the run's client context, which gives every
// verification what the default certificate file loaded whole by the
// library would give. The file's blocks are read once by the library's own
// PEM reader; a verification asks the store for certificates by subject
// name, and a name no block holds is answered with none, as from the store
// loaded whole. At the first name a block holds, every block is decoded once
// (without the public keys, which the library's decoding of a certificate
// does not depend on): any failure has the library load the file whole,
// which then loads nothing; else the certificates of each name asked go into
// the store as the whole load decodes and adds them. A file that holds
// anything but plain CERTIFICATE blocks, or that this reading cannot cover,
// is loaded whole at once, as is the file for a library without the
// functions this needs.
#pragma once

#include <openssl/ssl.h>

// Puts the certificates of `file` into the context's store: 1, or 0 when a
// whole load found none (as SSL_CTX_load_verify_locations answers).
int TrustStoreLoad(SSL_CTX* context, const char* file);
// Forgets the file; after the context that used it is freed.
void TrustStoreRelease();
