// libssl bound at run time by library name: kovadi does not link OpenSSL.
// The OpenSSL headers are used for types and constants only.
#pragma once

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstddef>

// OpenSSL 3 defines these four as macros; here they are only table entries.
#undef SSL_library_init
#undef SSL_load_error_strings
#undef SSLv23_method
#undef SSLv23_client_method

// The 25 entries, in table order.
struct openSslInterface {
  int (*SSL_library_init)();
  SSL_CTX* (*SSL_CTX_new)(const SSL_METHOD*);
  void (*SSL_CTX_free)(SSL_CTX*);
  int (*SSL_CTX_use_certificate_chain_file)(SSL_CTX*, const char*);
  void (*SSL_CTX_set_default_passwd_cb)(SSL_CTX*, pem_password_cb*);
  int (*SSL_CTX_use_PrivateKey_file)(SSL_CTX*, const char*, int);
  int (*SSL_CTX_load_verify_locations)(SSL_CTX*, const char*, const char*);
  SSL* (*SSL_new)(SSL_CTX*);
  void (*SSL_free)(SSL*);
  void (*SSL_set_bio)(SSL*, BIO*, BIO*);
  int (*SSL_connect)(SSL*);
  int (*SSL_read)(SSL*, void*, int);
  int (*SSL_write)(SSL*, const void*, int);
  int (*SSL_shutdown)(SSL*);
  int (*SSL_get_error)(const SSL*, int);
  unsigned long (*ERR_get_error)();
  const SSL_METHOD* (*SSLv23_method)();
  const SSL_METHOD* (*SSLv23_client_method)();
  BIO* (*BIO_new_socket)(int, int);
  void (*SSL_load_error_strings)();
  void (*SSL_CTX_set_verify)(SSL_CTX*, int, SSL_verify_cb);
  void (*SSL_CTX_set_verify_depth)(SSL_CTX*, int);
  int (*X509_STORE_CTX_get_error)(X509_STORE_CTX*);
  const char* (*X509_verify_cert_error_string)(long);
  const char* (*X509_get_default_cert_file)();
};

// Further functions of every current libssl: host-name checks, SNI and
// buffered-data queries. Null when the library lacks them.
struct openSslExtras {
  int (*SSL_set1_host)(SSL*, const char*);
  X509_VERIFY_PARAM* (*SSL_get0_param)(SSL*);
  int (*X509_VERIFY_PARAM_set1_ip_asc)(X509_VERIFY_PARAM*, const char*);
  long (*SSL_ctrl)(SSL*, int, long, void*);
  int (*SSL_pending)(const SSL*);
};

extern openSslInterface* pSsl;
extern openSslExtras* pSslExtras;
extern void* pSslLib;

int SslLibLoad();
int SslLibUnload();

// The library names tried, in order.
extern const char* const kSslLibraryNames[];
extern const size_t kSslLibraryNameCount;

// Loads from a given list of names (the tests use it for the absent library):
// the first name that loads, each looked up only where the loader keeps it.
int SslLibLoadFrom(const char* const* names, size_t count);

// The run's client context, shared by every TLS connect of both network
// paths: made by the first call, with the trust store of the default
// certificate file (trust_store.h) read once; null when libssl is not
// loaded or cannot make one. Each connect sets the verification mode it
// wants on it before making its SSL object. SslLibUnload frees it.
SSL_CTX* SslClientContext();
