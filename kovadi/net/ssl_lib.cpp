/*
 * Binds libssl at run time: SslLibLoadFrom opens a library, fills a static table with dlsym
 * results, adds the optional functions, and only then publishes both tables through pSsl and
 * pSslExtras. A non-null pSsl therefore means that the 25 required slots are filled.
 * SslClientContext builds on that table and makes the shared context on its first call. Teardown
 * runs the other way round: the context goes first, because its free function lives in the
 * library, then dlclose, then the pointers become null.
 */
#include "net/ssl_lib.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <iterator>

#include "base/trace.h"
#include "net/library_search.h"
#include "net/trust_store.h"

openSslInterface* pSsl = nullptr;
openSslExtras* pSslExtras = nullptr;
void* pSslLib = nullptr;

namespace {

openSslInterface g_table;
openSslExtras g_extras;
SSL_CTX* g_clientContext = nullptr;
// The free function of the library that made the context.
void (*g_freeContext)(SSL_CTX*) = nullptr;

// Has to run while the library is still mapped, since g_freeContext points into it. With no
// context it still releases the trust store.
void FreeClientContext() {
  if (g_clientContext && g_freeContext) g_freeContext(g_clientContext);
  g_clientContext = nullptr;
  g_freeContext = nullptr;
  TrustStoreRelease();
}

// OpenSSL 3 turned the two init calls into macros over OPENSSL_init_ssl;
// these stand in for them when the old names are not exported.
int (*g_initSsl)(uint64_t, const void*) = nullptr;
int InitThunk() { return g_initSsl(0, nullptr); }
void ErrorStringsThunk() { g_initSsl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr); }

enum class Adapt { None, Init, ErrorStrings };

struct BindRow {
  const char* name;      // the name first looked up
  const char* current;   // the name current releases export instead, or null
  size_t offset;         // slot in openSslInterface
  Adapt adapt;           // how a function found by its current name is wrapped
};

// The look-up string and the slot's offset come from the same token, so a row cannot store a
// function under another one's name.
#define ROW(n, cur, ad) BindRow{#n, cur, offsetof(openSslInterface, n), ad}
constexpr BindRow kBindRows[] = {
    ROW(SSL_library_init, "OPENSSL_init_ssl", Adapt::Init),
    ROW(SSL_CTX_new, nullptr, Adapt::None),
    ROW(SSL_CTX_free, nullptr, Adapt::None),
    ROW(SSL_CTX_use_certificate_chain_file, nullptr, Adapt::None),
    ROW(SSL_CTX_set_default_passwd_cb, nullptr, Adapt::None),
    ROW(SSL_CTX_use_PrivateKey_file, nullptr, Adapt::None),
    ROW(SSL_CTX_load_verify_locations, nullptr, Adapt::None),
    ROW(SSL_new, nullptr, Adapt::None),
    ROW(SSL_free, nullptr, Adapt::None),
    ROW(SSL_set_bio, nullptr, Adapt::None),
    ROW(SSL_connect, nullptr, Adapt::None),
    ROW(SSL_read, nullptr, Adapt::None),
    ROW(SSL_write, nullptr, Adapt::None),
    ROW(SSL_shutdown, nullptr, Adapt::None),
    ROW(SSL_get_error, nullptr, Adapt::None),
    ROW(ERR_get_error, nullptr, Adapt::None),
    ROW(SSLv23_method, "TLS_method", Adapt::None),
    ROW(SSLv23_client_method, "TLS_client_method", Adapt::None),
    ROW(BIO_new_socket, nullptr, Adapt::None),
    ROW(SSL_load_error_strings, "OPENSSL_init_ssl", Adapt::ErrorStrings),
    ROW(SSL_CTX_set_verify, nullptr, Adapt::None),
    ROW(SSL_CTX_set_verify_depth, nullptr, Adapt::None),
    ROW(X509_STORE_CTX_get_error, nullptr, Adapt::None),
    ROW(X509_verify_cert_error_string, nullptr, Adapt::None),
    ROW(X509_get_default_cert_file, nullptr, Adapt::None),
};
#undef ROW
// Together these tie the row count to the slot count: a new function needs a slot, a row and both
// numbers raised, or the build stops.
static_assert(std::size(kBindRows) == 25);
static_assert(sizeof(openSslInterface) == 25 * sizeof(void (*)()));

struct ExtraRow {
  const char* name;
  size_t offset;
};
// A name missing here does not fail the load; its slot stays null, and users test it before
// calling.
constexpr ExtraRow kExtraRows[] = {
    {"SSL_set1_host", offsetof(openSslExtras, SSL_set1_host)},
    {"SSL_get0_param", offsetof(openSslExtras, SSL_get0_param)},
    {"X509_VERIFY_PARAM_set1_ip_asc", offsetof(openSslExtras, X509_VERIFY_PARAM_set1_ip_asc)},
    {"SSL_ctrl", offsetof(openSslExtras, SSL_ctrl)},
    {"SSL_pending", offsetof(openSslExtras, SSL_pending)},
};

// Copies the pointer's bytes, because the slots have many different function types while dlsym
// returns void*. The offset must be that of a slot in the given table.
void StoreSlot(void* table, size_t offset, void* sym) {
  std::memcpy(static_cast<char*>(table) + offset, &sym, sizeof sym);
}

// Finds one entry; false when neither name is exported.
bool BindOne(void* handle, const BindRow& row) {
  if (void* sym = dlsym(handle, row.name)) {
    StoreSlot(&g_table, row.offset, sym);
    return true;
  }
  if (!row.current) return false;
  void* sym = dlsym(handle, row.current);
  if (!sym) return false;
  switch (row.adapt) {
    case Adapt::None:
      StoreSlot(&g_table, row.offset, sym);
      return true;
    case Adapt::Init:
    // OPENSSL_init_ssl takes two arguments and the slots take none, so the slot gets a thunk. Both
    // rows resolve the same symbol, so the second assignment repeats the first.
    case Adapt::ErrorStrings: {
      g_initSsl = reinterpret_cast<int (*)(uint64_t, const void*)>(sym);
      if (row.adapt == Adapt::Init)
        g_table.SSL_library_init = InitThunk;
      else
        g_table.SSL_load_error_strings = ErrorStringsThunk;
      return true;
    }
  }
  return false;
}

}  // namespace

// The order is the preference. The first name that opens is final: if binding it fails, later
// names are not tried.
const char* const kSslLibraryNames[] = {
    "libssl.so.4", "libssl.so.2", "libssl.so.0.9.7", "libssl.so.6", "libssl.so.0.9.8",
    "libssl.so.1.0.0", "libssl.so.3", "libssl.so",
};
const size_t kSslLibraryNameCount = std::size(kSslLibraryNames);

int SslLibLoadFrom(const char* const* names, size_t count) {
  // With a library already open the names are ignored and its functions are bound again.
  if (!pSslLib) {
    pSslLib = OpenFirstLibrary(names, count);
    if (!pSslLib) {
      QEL_TRACE_ERROR("Failed to load SSL library: libssl.so\n");
      return 0;
    }
  }
  g_table = openSslInterface{};
  for (const BindRow& row : kBindRows) {
    if (!BindOne(pSslLib, row)) {
      FreeClientContext();
      dlclose(pSslLib);
      pSslLib = nullptr;
      pSsl = nullptr;
      pSslExtras = nullptr;
      QEL_TRACE_ERROR("Failed to load SSL Library interface\n");
      return 0;
    }
  }
  g_extras = openSslExtras{};
  for (const ExtraRow& row : kExtraRows) {
    if (void* sym = dlsym(pSslLib, row.name)) StoreSlot(&g_extras, row.offset, sym);
  }
  pSsl = &g_table;
  pSslExtras = &g_extras;
  pSsl->SSL_library_init();
  pSsl->SSL_load_error_strings();
  return 1;
}

int SslLibLoad() { return SslLibLoadFrom(kSslLibraryNames, kSslLibraryNameCount); }

SSL_CTX* SslClientContext() {
  if (g_clientContext || !pSsl) return g_clientContext;
  g_clientContext = pSsl->SSL_CTX_new(pSsl->SSLv23_client_method());
  if (!g_clientContext) return nullptr;
  // Kept apart from g_table, which a repeated load clears before a failure there calls
  // FreeClientContext.
  g_freeContext = pSsl->SSL_CTX_free;
  // A failed load is only traced; the context is kept, so later calls return it without another
  // attempt.
  if (TrustStoreLoad(g_clientContext, pSsl->X509_get_default_cert_file()) != 1)
    QEL_TRACE_DEBUG("Error when loading trust store\n");
  return g_clientContext;
}

int SslLibUnload() {
  FreeClientContext();
  if (pSslLib) dlclose(pSslLib);
  pSslLib = nullptr;
  pSsl = nullptr;
  pSslExtras = nullptr;
  return 1;
}
