// The trust file read once, its certificates parsed as verifications ask.
#include "net/trust_store.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/ssl_lib.h"

namespace {

// What the lazy store needs of libcrypto beside the main table.
struct TrustFunctions {
  X509_STORE* (*SSL_CTX_get_cert_store)(const SSL_CTX*);
  X509_LOOKUP_METHOD* (*X509_LOOKUP_meth_new)(const char*);
  int (*X509_LOOKUP_meth_set_get_by_subject)(X509_LOOKUP_METHOD*, X509_LOOKUP_get_by_subject_fn);
  void (*X509_LOOKUP_meth_free)(X509_LOOKUP_METHOD*);
  X509_LOOKUP* (*X509_STORE_add_lookup)(X509_STORE*, X509_LOOKUP_METHOD*);
  X509_STORE* (*X509_LOOKUP_get_store)(const X509_LOOKUP*);
  int (*X509_STORE_lock)(X509_STORE*);
  int (*X509_STORE_unlock)(X509_STORE*);
  int (*X509_STORE_add_cert)(X509_STORE*, X509*);
  STACK_OF(X509_OBJECT) * (*X509_STORE_get0_objects)(X509_STORE*);
  X509_OBJECT* (*X509_OBJECT_retrieve_by_subject)(STACK_OF(X509_OBJECT)*, X509_LOOKUP_TYPE, const X509_NAME*);
  X509* (*X509_OBJECT_get0_X509)(const X509_OBJECT*);
  int (*X509_OBJECT_set1_X509)(X509_OBJECT*, X509*);
  X509* (*d2i_X509)(X509**, const unsigned char**, long);
  void (*X509_free)(X509*);
  X509_NAME* (*d2i_X509_NAME)(X509_NAME**, const unsigned char**, long);
  void (*X509_NAME_free)(X509_NAME*);
  int (*X509_NAME_cmp)(const X509_NAME*, const X509_NAME*);
};

#define TRUST_ROW(n) {#n, offsetof(TrustFunctions, n)}
constexpr struct {
  const char* name;
  size_t offset;
} kTrustRows[] = {
    TRUST_ROW(SSL_CTX_get_cert_store),   TRUST_ROW(X509_LOOKUP_meth_new),
    TRUST_ROW(X509_LOOKUP_meth_set_get_by_subject), TRUST_ROW(X509_LOOKUP_meth_free),
    TRUST_ROW(X509_STORE_add_lookup),    TRUST_ROW(X509_LOOKUP_get_store),
    TRUST_ROW(X509_STORE_lock),          TRUST_ROW(X509_STORE_unlock),
    TRUST_ROW(X509_STORE_add_cert),      TRUST_ROW(X509_STORE_get0_objects),
    TRUST_ROW(X509_OBJECT_retrieve_by_subject), TRUST_ROW(X509_OBJECT_get0_X509),
    TRUST_ROW(X509_OBJECT_set1_X509),    TRUST_ROW(d2i_X509),
    TRUST_ROW(X509_free),                TRUST_ROW(d2i_X509_NAME),
    TRUST_ROW(X509_NAME_free),           TRUST_ROW(X509_NAME_cmp),
};
#undef TRUST_ROW
static_assert(std::size(kTrustRows) * sizeof(void (*)()) == sizeof(TrustFunctions));

// A trust file larger than this is loaded whole.
constexpr size_t kMaxTrustFile = 16u << 20;
constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";

struct Certificate {
  std::vector<unsigned char> der;
  size_t subjectAt = 0, subjectLength = 0;
  X509_NAME* subject = nullptr;  // parsed at the first lookup
  bool added = false;            // in the store
};

struct TrustFile {
  TrustFunctions fn{};
  std::vector<Certificate> certificates;
  X509_LOOKUP_METHOD* method = nullptr;
  bool named = false;
  // A certificate the library cannot read: as a file loaded whole would
  // load nothing, no more are handed out.
  bool broken = false;
};
TrustFile* g_trust = nullptr;

bool Bind(TrustFunctions* fn) {
  if (pSslLib == nullptr) return false;
  for (const auto& row : kTrustRows) {
    void* sym = dlsym(pSslLib, row.name);
    if (sym == nullptr) return false;
    std::memcpy(reinterpret_cast<char*>(fn) + row.offset, &sym, sizeof sym);
  }
  return true;
}

bool ReadFile(const char* path, std::string* text) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) <= kMaxTrustFile;
  if (ok) {
    text->resize(size_t(st.st_size));
    size_t done = 0;
    while (ok && done < text->size()) {
      const ssize_t n = read(fd, text->data() + done, text->size() - done);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) done += size_t(n);
    }
  }
  close(fd);
  return ok;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Appends the bytes of whole base64 text; false on anything else.
bool Base64(std::string_view text, std::vector<unsigned char>* out) {
  if (text.size() % 4 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const size_t pad = last ? (text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0) : 0;
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
      const int d = k >= 4 - pad ? 0 : Base64Value(text[i + k]);
      if (d < 0) return false;
      v = v << 6 | uint32_t(d);
    }
    out->push_back(uint8_t(v >> 16));
    if (pad < 2) out->push_back(uint8_t(v >> 8));
    if (pad < 1) out->push_back(uint8_t(v));
  }
  return true;
}

// One DER element at `at`: its tag, and where its content starts and ends.
bool Element(const std::vector<unsigned char>& der, size_t at, size_t end, uint8_t* tag, size_t* start,
             size_t* stop) {
  if (at + 2 > end) return false;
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

// Where a certificate's subject name lies in its DER bytes.
bool FindSubject(Certificate* c) {
  uint8_t tag = 0;
  size_t start = 0, stop = 0;
  if (!Element(c->der, 0, c->der.size(), &tag, &start, &stop) || tag != 0x30 || stop != c->der.size()) return false;
  size_t tbsEnd = 0;
  if (!Element(c->der, start, stop, &tag, &start, &tbsEnd) || tag != 0x30) return false;
  size_t at = start;
  // [0] version, serial number, signature algorithm, issuer, validity, subject.
  static constexpr uint8_t kFields[] = {0xA0, 0x02, 0x30, 0x30, 0x30, 0x30};
  for (size_t f = 0; f < std::size(kFields); ++f) {
    const size_t here = at;
    if (!Element(c->der, at, tbsEnd, &tag, &start, &stop)) return false;
    if (tag != kFields[f]) {
      if (f == 0) continue;  // no version: the default
      return false;
    }
    if (f + 1 == std::size(kFields)) {
      c->subjectAt = here;
      c->subjectLength = stop - here;
      return true;
    }
    at = stop;
  }
  return false;
}

// The certificates of a file of CERTIFICATE blocks; false for a file the
// lazy store does not read.
bool ReadBlocks(std::string_view text, std::vector<Certificate>* out) {
  bool inside = false;
  std::string base64;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (!inside) {
      if (line.substr(0, 11) == "-----BEGIN ") {
        if (line != kBegin) return false;
        inside = true;
        base64.clear();
      }
      continue;
    }
    if (line == kEnd) {
      Certificate c;
      if (!Base64(base64, &c.der) || !FindSubject(&c)) return false;
      out->push_back(std::move(c));
      inside = false;
      continue;
    }
    if (line.empty()) return false;
    for (char ch : line) {
      if (Base64Value(ch) < 0 && ch != '=') return false;
    }
    base64 += line;
  }
  return !inside;
}

bool NameAll(TrustFile* t) {
  t->named = true;
  for (Certificate& c : t->certificates) {
    const unsigned char* p = c.der.data() + c.subjectAt;
    c.subject = t->fn.d2i_X509_NAME(nullptr, &p, long(c.subjectLength));
    if (c.subject == nullptr) return false;
  }
  return true;
}

// The lookup: every certificate of the file with the subject asked for goes
// into the store; the first of them is answered, held by the store.
int BySubject(X509_LOOKUP* lookup, X509_LOOKUP_TYPE type, const X509_NAME* name, X509_OBJECT* ret) {
  TrustFile* t = g_trust;
  if (t == nullptr || type != X509_LU_X509 || name == nullptr || t->broken) return 0;
  if (!t->named && !NameAll(t)) t->broken = true;
  if (t->broken) return 0;
  const TrustFunctions& fn = t->fn;
  X509_STORE* store = fn.X509_LOOKUP_get_store(lookup);
  bool any = false;
  for (Certificate& c : t->certificates) {
    if (fn.X509_NAME_cmp(c.subject, name) != 0) continue;
    any = true;
    if (c.added) continue;
    const unsigned char* p = c.der.data();
    X509* cert = fn.d2i_X509(nullptr, &p, long(c.der.size()));
    if (cert == nullptr) {
      t->broken = true;
      return 0;
    }
    const int added = fn.X509_STORE_add_cert(store, cert);
    fn.X509_free(cert);
    if (added != 1) return 0;
    c.added = true;
  }
  if (!any) return 0;
  fn.X509_STORE_lock(store);
  X509_OBJECT* held = fn.X509_OBJECT_retrieve_by_subject(fn.X509_STORE_get0_objects(store), X509_LU_X509, name);
  X509* cert = held != nullptr ? fn.X509_OBJECT_get0_X509(held) : nullptr;
  fn.X509_STORE_unlock(store);
  if (cert == nullptr || fn.X509_OBJECT_set1_X509(ret, cert) != 1) return 0;
  // The answer borrows the store's certificate, as the library's own
  // lookups answer: the caller takes its reference.
  fn.X509_free(cert);
  return 1;
}

}  // namespace

int TrustStoreLoad(SSL_CTX* context, const char* file) {
  TrustStoreRelease();
  auto whole = [&] { return pSsl->SSL_CTX_load_verify_locations(context, file, nullptr); };
  auto t = std::make_unique<TrustFile>();
  std::string text;
  if (file == nullptr || !Bind(&t->fn) || !ReadFile(file, &text) || !ReadBlocks(text, &t->certificates) ||
      t->certificates.empty()) {
    return whole();
  }
  X509_STORE* store = t->fn.SSL_CTX_get_cert_store(context);
  t->method = t->fn.X509_LOOKUP_meth_new("kovadi trust file");
  if (store == nullptr || t->method == nullptr || t->fn.X509_LOOKUP_meth_set_get_by_subject(t->method, BySubject) != 1 ||
      t->fn.X509_STORE_add_lookup(store, t->method) == nullptr) {
    if (t->method != nullptr) t->fn.X509_LOOKUP_meth_free(t->method);
    return whole();
  }
  g_trust = t.release();
  return 1;
}

void TrustStoreRelease() {
  TrustFile* t = g_trust;
  if (t == nullptr) return;
  g_trust = nullptr;
  for (Certificate& c : t->certificates) {
    if (c.subject != nullptr) t->fn.X509_NAME_free(c.subject);
  }
  if (t->method != nullptr) t->fn.X509_LOOKUP_meth_free(t->method);
  delete t;
}
