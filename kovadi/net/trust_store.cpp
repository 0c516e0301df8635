// The trust file's blocks read once by the library's PEM reader; the
// certificates of a name put into the store when a verification asks for it.
#include "net/trust_store.h"

#include <dlfcn.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "net/ssl_lib.h"

namespace {

// What the store needs of libcrypto beside the main table.
struct TrustFunctions {
  X509_STORE* (*SSL_CTX_get_cert_store)(const SSL_CTX*);
  X509_LOOKUP_METHOD* (*X509_LOOKUP_meth_new)(const char*);
  int (*X509_LOOKUP_meth_set_get_by_subject)(X509_LOOKUP_METHOD*, X509_LOOKUP_get_by_subject_fn);
  void (*X509_LOOKUP_meth_free)(X509_LOOKUP_METHOD*);
  X509_LOOKUP* (*X509_STORE_add_lookup)(X509_STORE*, X509_LOOKUP_METHOD*);
  X509_STORE* (*X509_LOOKUP_get_store)(const X509_LOOKUP*);
  int (*X509_STORE_lock)(X509_STORE*);
  int (*X509_STORE_unlock)(X509_STORE*);
  STACK_OF(X509_OBJECT) * (*X509_STORE_get0_objects)(X509_STORE*);
  X509_OBJECT* (*X509_OBJECT_retrieve_by_subject)(STACK_OF(X509_OBJECT)*, X509_LOOKUP_TYPE, const X509_NAME*);
  X509* (*X509_OBJECT_get0_X509)(const X509_OBJECT*);
  int (*X509_OBJECT_set1_X509)(X509_OBJECT*, X509*);
  void (*X509_free)(X509*);
  int (*X509_load_cert_crl_file)(X509_LOOKUP*, const char*, int);
  X509_NAME* (*d2i_X509_NAME)(X509_NAME**, const unsigned char**, long);
  void (*X509_NAME_free)(X509_NAME*);
  int (*X509_NAME_cmp)(const X509_NAME*, const X509_NAME*);
  BIO* (*BIO_new_file)(const char*, const char*);
  int (*BIO_free)(BIO*);
  int (*PEM_read_bio)(BIO*, char**, char**, unsigned char**, long*);
  void (*CRYPTO_free)(void*, const char*, int);
  int (*ERR_set_mark)();
  int (*ERR_pop_to_mark)();
  unsigned long (*ERR_peek_last_error)();
  X509* (*X509_new)();
  X509* (*d2i_X509)(X509**, const unsigned char**, long);
  int (*X509_STORE_add_cert)(X509_STORE*, X509*);
};

// A library context without algorithms (OpenSSL 3): certificates decoded
// there are read as in the default one, without their public keys.
struct BareFunctions {
  OSSL_LIB_CTX* (*OSSL_LIB_CTX_new)();
  void (*OSSL_LIB_CTX_free)(OSSL_LIB_CTX*);
  OSSL_PROVIDER* (*OSSL_PROVIDER_load)(OSSL_LIB_CTX*, const char*);
  int (*OSSL_PROVIDER_unload)(OSSL_PROVIDER*);
  X509* (*X509_new_ex)(OSSL_LIB_CTX*, const char*);
};

// A function looked up by name, and its slot in a table.
struct SymbolRow {
  const char* name;
  size_t offset;
};

#define TRUST_ROW(n) {#n, offsetof(TrustFunctions, n)}
constexpr SymbolRow kTrustRows[] = {
    TRUST_ROW(SSL_CTX_get_cert_store),   TRUST_ROW(X509_LOOKUP_meth_new),
    TRUST_ROW(X509_LOOKUP_meth_set_get_by_subject), TRUST_ROW(X509_LOOKUP_meth_free),
    TRUST_ROW(X509_STORE_add_lookup),    TRUST_ROW(X509_LOOKUP_get_store),
    TRUST_ROW(X509_STORE_lock),          TRUST_ROW(X509_STORE_unlock),
    TRUST_ROW(X509_STORE_get0_objects),  TRUST_ROW(X509_OBJECT_retrieve_by_subject),
    TRUST_ROW(X509_OBJECT_get0_X509),    TRUST_ROW(X509_OBJECT_set1_X509),
    TRUST_ROW(X509_free),                TRUST_ROW(X509_load_cert_crl_file),
    TRUST_ROW(d2i_X509_NAME),            TRUST_ROW(X509_NAME_free),
    TRUST_ROW(X509_NAME_cmp),            TRUST_ROW(BIO_new_file),
    TRUST_ROW(BIO_free),                 TRUST_ROW(PEM_read_bio),
    TRUST_ROW(CRYPTO_free),              TRUST_ROW(ERR_set_mark),
    TRUST_ROW(ERR_pop_to_mark),          TRUST_ROW(ERR_peek_last_error),
    TRUST_ROW(X509_new),                 TRUST_ROW(d2i_X509),
    TRUST_ROW(X509_STORE_add_cert),
};
#undef TRUST_ROW
static_assert(std::size(kTrustRows) * sizeof(void (*)()) == sizeof(TrustFunctions));

#define BARE_ROW(n) {#n, offsetof(BareFunctions, n)}
constexpr SymbolRow kBareRows[] = {
    BARE_ROW(OSSL_LIB_CTX_new),   BARE_ROW(OSSL_LIB_CTX_free), BARE_ROW(OSSL_PROVIDER_load),
    BARE_ROW(OSSL_PROVIDER_unload), BARE_ROW(X509_new_ex),
};
#undef BARE_ROW
static_assert(std::size(kBareRows) * sizeof(void (*)()) == sizeof(BareFunctions));

struct Block {
  std::vector<unsigned char> der;
  X509_NAME* subject = nullptr;
  bool added = false;  // in the store
};

struct TrustFile {
  TrustFunctions fn{};
  BareFunctions bare{};  // all null when the library has no contexts
  std::string path;
  std::vector<Block> blocks;  // in file order
  X509_LOOKUP_METHOD* method = nullptr;
  bool checked = false;  // every block decoded once
  bool whole = false;    // loaded whole into the store: it answers alone

  ~TrustFile() {
    for (Block& b : blocks) fn.X509_NAME_free(b.subject);
    if (method != nullptr) fn.X509_LOOKUP_meth_free(method);
  }
};
TrustFile* g_trust = nullptr;

template <typename Table, typename Rows>
bool BindRows(Table* table, const Rows& rows) {
  for (const auto& row : rows) {
    void* sym = dlsym(pSslLib, row.name);
    if (sym == nullptr) return false;
    std::memcpy(reinterpret_cast<char*>(table) + row.offset, &sym, sizeof sym);
  }
  return true;
}

bool Bind(TrustFile* t) {
  if (pSslLib == nullptr || !BindRows(&t->fn, kTrustRows)) return false;
  if (!BindRows(&t->bare, kBareRows)) t->bare = BareFunctions{};
  return true;
}

// One DER element at `at`: its identifier byte, and where its content
// starts and ends. Only one-byte identifiers with a definite length of at
// most four bytes are read: every element they describe is the element the
// library's decoder finds there; anything else is no element here.
bool Element(const unsigned char* der, size_t at, size_t end, uint8_t* tag, size_t* start, size_t* stop) {
  if (at + 2 > end || (der[at] & 0x1F) == 0x1F) return false;
  *tag = der[at];
  size_t length = der[at + 1];
  size_t p = at + 2;
  if (length & 0x80) {
    const size_t bytes = length & 0x7F;
    if (bytes == 0 || bytes > 4 || p + bytes > end) return false;
    length = 0;
    for (size_t i = 0; i < bytes; ++i) length = length << 8 | der[p + i];
    p += bytes;
  }
  if (length > end - p) return false;
  *start = p;
  *stop = p + length;
  return true;
}

// Where a certificate's subject name lies in its DER bytes, walked field by
// field as the certificate's layout orders them; false when the bytes are
// not laid out so (the caller then leaves the file to a whole load).
bool FindSubject(const unsigned char* der, size_t size, size_t* at, size_t* length) {
  uint8_t tag = 0;
  size_t start = 0, stop = 0;
  if (!Element(der, 0, size, &tag, &start, &stop) || tag != 0x30 || stop != size) return false;
  size_t tbsEnd = 0;
  if (!Element(der, start, stop, &tag, &start, &tbsEnd) || tag != 0x30) return false;
  size_t p = start;
  // [0] version, serial number, signature algorithm, issuer, validity, subject.
  static constexpr uint8_t kFields[] = {0xA0, 0x02, 0x30, 0x30, 0x30, 0x30};
  for (size_t f = 0; f < std::size(kFields); ++f) {
    if (!Element(der, p, tbsEnd, &tag, &start, &stop)) return false;
    if (tag != kFields[f]) {
      if (f == 0) continue;  // no version: the default
      return false;
    }
    if (f + 1 == std::size(kFields)) {
      *at = p;
      *length = stop - p;
      return true;
    }
    p = stop;
  }
  return false;
}

// One block with its subject name; false for a block a whole load is left to.
bool AddBlock(TrustFile* t, const char* name, const char* header, const unsigned char* der, long size) {
  size_t at = 0, length = 0;
  if (std::strcmp(name, PEM_STRING_X509) != 0 || header[0] != '\0' || size <= 0 ||
      !FindSubject(der, size_t(size), &at, &length))
    return false;
  const unsigned char* p = der + at;
  X509_NAME* subject = t->fn.d2i_X509_NAME(nullptr, &p, long(length));
  if (subject == nullptr) return false;
  t->blocks.push_back(Block{std::vector<unsigned char>(der, der + size), subject});
  return true;
}

// Reads the file's blocks with the library's PEM reader on a file of its
// own, as a whole load reads them: its end, or the first fault, is where a
// whole load ends or fails. False when the file is left to a whole load.
bool ReadSubjects(TrustFile* t) {
  const TrustFunctions& fn = t->fn;
  BIO* bio = fn.BIO_new_file(t->path.c_str(), "r");
  if (bio == nullptr) return false;
  bool ok = true;
  for (;;) {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long size = 0;
    if (fn.PEM_read_bio(bio, &name, &header, &data, &size) == 0) {
      // No further block: the end of a whole load too; any other fault
      // fails the whole load, which is left to tell.
      ok = ERR_GET_REASON(fn.ERR_peek_last_error()) == PEM_R_NO_START_LINE;
      break;
    }
    ok = AddBlock(t, name, header, data, size);
    fn.CRYPTO_free(name, __FILE__, __LINE__);
    fn.CRYPTO_free(header, __FILE__, __LINE__);
    fn.CRYPTO_free(data, __FILE__, __LINE__);
    if (!ok) break;
  }
  fn.BIO_free(bio);
  return ok && !t->blocks.empty();
}

// A block decoded as a whole load decodes it: into a new certificate, of
// the given library context (null: the default one).
X509* Decode(const TrustFile& t, const Block& b, OSSL_LIB_CTX* context) {
  X509* cert = context != nullptr ? t.bare.X509_new_ex(context, nullptr) : t.fn.X509_new();
  const unsigned char* p = b.der.data();
  if (cert == nullptr || t.fn.d2i_X509(&cert, &p, long(b.der.size())) == nullptr) {
    if (cert != nullptr) t.fn.X509_free(cert);  // the decoder leaves null when it freed it
    return nullptr;
  }
  return cert;
}

// Whether every block decodes, as the whole load needs (any block that does
// not has it load nothing). The library decodes a certificate's public key
// only to keep it, and drops the failure of that decoding: a context without
// algorithms decodes the same certificates, without the cost of the keys.
bool EveryBlockDecodes(const TrustFile& t) {
  OSSL_LIB_CTX* bare = t.bare.OSSL_LIB_CTX_new != nullptr ? t.bare.OSSL_LIB_CTX_new() : nullptr;
  // Its one provider has no algorithms, and keeps the default ones from
  // being loaded there.
  OSSL_PROVIDER* none = bare != nullptr ? t.bare.OSSL_PROVIDER_load(bare, "null") : nullptr;
  if (none == nullptr && bare != nullptr) {
    t.bare.OSSL_LIB_CTX_free(bare);
    bare = nullptr;
  }
  bool ok = true;
  for (size_t i = 0; ok && i < t.blocks.size(); ++i) {
    X509* cert = Decode(t, t.blocks[i], bare);
    ok = cert != nullptr;
    if (ok) t.fn.X509_free(cert);
  }
  if (bare != nullptr) {
    t.bare.OSSL_PROVIDER_unload(none);
    t.bare.OSSL_LIB_CTX_free(bare);
  }
  return ok;
}

// The store's first certificate of `name`, lent to `ret`: 1, or 0 for none.
int Answer(const TrustFunctions& fn, X509_STORE* store, const X509_NAME* name, X509_OBJECT* ret) {
  fn.X509_STORE_lock(store);
  X509_OBJECT* found = fn.X509_OBJECT_retrieve_by_subject(fn.X509_STORE_get0_objects(store), X509_LU_X509, name);
  X509* cert = found != nullptr ? fn.X509_OBJECT_get0_X509(found) : nullptr;
  fn.X509_STORE_unlock(store);
  if (cert == nullptr || fn.X509_OBJECT_set1_X509(ret, cert) != 1) return 0;
  // The answer borrows the store's certificate, as the library's own
  // lookups answer: the caller takes its reference.
  fn.X509_free(cert);
  return 1;
}

// The lookup of the store. A name no block holds is answered with none, as
// the store loaded whole answers. For a name some block holds, every block
// is decoded once: when one fails, the file is loaded whole (which loads
// nothing then); else the blocks of that name go into the store in file
// order, decoded and added as the whole load does, and the store answers.
// A verification walks only the certificates of the name it asked for, in
// the store's order: the order they were added in (the C library's sort is
// a stable merge), file order here as in the whole load's store.
int BySubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* ret) {
  TrustFile* t = g_trust;
  if (t == nullptr || t->whole || type != X509_LU_X509 || name == nullptr) return 0;
  const TrustFunctions& fn = t->fn;
  bool held = false;
  for (const Block& b : t->blocks) held = held || fn.X509_NAME_cmp(b.subject, name) == 0;
  if (!held) return 0;
  X509_STORE* store = fn.X509_LOOKUP_get_store(lookup);
  fn.ERR_set_mark();
  if (!t->checked) {
    t->checked = true;
    t->whole = !EveryBlockDecodes(*t);
    if (t->whole) fn.X509_load_cert_crl_file(lookup, t->path.c_str(), X509_FILETYPE_PEM);
  }
  for (Block& b : t->blocks) {
    if (t->whole || b.added || fn.X509_NAME_cmp(b.subject, name) != 0) continue;
    X509* cert = Decode(*t, b, nullptr);
    // Every block decoded above; the store takes its own reference.
    if (cert != nullptr && fn.X509_STORE_add_cert(store, cert) == 1) b.added = true;
    fn.X509_free(cert);
  }
  fn.ERR_pop_to_mark();
  return Answer(fn, store, name, ret);
}

}  // namespace

int TrustStoreLoad(SSL_CTX* context, const char* file) {
  TrustStoreRelease();
  auto whole = [&] { return pSsl->SSL_CTX_load_verify_locations(context, file, nullptr); };
  auto t = std::make_unique<TrustFile>();
  if (file == nullptr || !Bind(t.get())) return whole();
  t->path = file;
  t->fn.ERR_set_mark();
  const bool read = ReadSubjects(t.get());
  t->fn.ERR_pop_to_mark();
  if (!read) return whole();
  X509_STORE* store = t->fn.SSL_CTX_get_cert_store(context);
  t->method = t->fn.X509_LOOKUP_meth_new("kovadi trust file");
  if (store == nullptr || t->method == nullptr ||
      t->fn.X509_LOOKUP_meth_set_get_by_subject(t->method, BySubject) != 1 ||
      t->fn.X509_STORE_add_lookup(store, t->method) == nullptr)
    return whole();
  g_trust = t.release();
  return 1;
}

void TrustStoreRelease() {
  delete g_trust;
  g_trust = nullptr;
}
