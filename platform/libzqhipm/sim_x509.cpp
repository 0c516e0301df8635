/*
 * Reads certificates and private keys from memory with libcrypto, renders a certificate as text
 * lines and builds signed requests. OpenSSL objects sit in unique_ptrs with one shared deleter, so
 * early returns release them. Certificates go through a single parser that tries PEM and then DER,
 * while private keys are read as PEM only. No state is kept between calls: the key of a request
 * travels in and out through the caller's string.
 */
#include "sim_x509.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

namespace qelsim {
namespace {

// unique_ptr picks the overload by pointer type, so another OpenSSL type held in Ptr needs its own
// overload here.
struct Free {
  void operator()(BIO* p) const { BIO_free(p); }
  void operator()(X509* p) const { X509_free(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(X509_REQ* p) const { X509_REQ_free(p); }
  void operator()(BIGNUM* p) const { BN_free(p); }
};
template <typename T>
using Ptr = std::unique_ptr<T, Free>;

// The BIO reads the caller's bytes in place, so they must outlive it. Callers bound the size to
// 0x7FFFFFFF first: a negative length would make OpenSSL measure the data with strlen.
Ptr<BIO> Mem(std::span<const uint8_t> bytes) {
  return Ptr<BIO>(BIO_new_mem_buf(bytes.data(), int(bytes.size())));
}

Ptr<X509> Parse(std::span<const uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return nullptr;
  Ptr<BIO> bio = Mem(bytes);
  Ptr<X509> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (cert) return cert;
  // d2i_X509 advances the pointer it is given, hence a copy that starts again at the first byte.
  const unsigned char* p = bytes.data();
  return Ptr<X509>(d2i_X509(nullptr, &p, long(bytes.size())));
}

std::string BioText(BIO* bio) {
  char* data = nullptr;
  // The data still belong to the BIO; the returned string is a copy that survives it.
  const long n = BIO_get_mem_data(bio, &data);
  return n > 0 ? std::string(data, size_t(n)) : std::string();
}

std::string Name(const X509_NAME* name) {
  char text[1024];
  X509_NAME_oneline(name, text, sizeof text);
  return text;
}

std::string Time(const ASN1_TIME* t) {
  Ptr<BIO> out(BIO_new(BIO_s_mem()));
  ASN1_TIME_print(out.get(), t);
  return BioText(out.get());
}

}  // namespace

bool X509Parses(std::span<const uint8_t> bytes) { return Parse(bytes) != nullptr; }

bool PrivateKeyParses(std::span<const uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return false;
  Ptr<BIO> bio = Mem(bytes);
  Ptr<EVP_PKEY> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  return key != nullptr;
}

std::optional<std::string> X509View(std::span<const uint8_t> bytes) {
  Ptr<X509> cert = Parse(bytes);
  if (!cert) return std::nullopt;
  Ptr<BIGNUM> serial(ASN1_INTEGER_to_BN(X509_get_serialNumber(cert.get()), nullptr));
  // BN_bn2hex allocates the text, so it is freed by hand below; OPENSSL_free accepts null.
  char* hex = serial ? BN_bn2hex(serial.get()) : nullptr;
  std::string view = "subject=" + Name(X509_get_subject_name(cert.get())) + "\nissuer=" +
                     Name(X509_get_issuer_name(cert.get())) + "\nserial=" + (hex ? hex : "") +
                     "\nnotBefore=" + Time(X509_get0_notBefore(cert.get())) +
                     "\nnotAfter=" + Time(X509_get0_notAfter(cert.get())) + "\n";
  OPENSSL_free(hex);
  return view;
}

std::optional<std::string> MakeCsr(const std::vector<std::pair<std::string, std::string>>& subject, unsigned bits,
                                   std::string* keyPem) {
  Ptr<EVP_PKEY> key;
  if (!keyPem->empty()) {
    Ptr<BIO> in(BIO_new_mem_buf(keyPem->data(), int(keyPem->size())));
    key.reset(PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr));
  }
  // Reached with an empty text or one that gave no key; the new key then replaces the text.
  if (!key) {
    key.reset(EVP_RSA_gen(bits));
    if (!key) return std::nullopt;
    Ptr<BIO> out(BIO_new(BIO_s_mem()));
    // The key is handed back before the request is built, so a later failure still leaves it with
    // the caller.
    if (PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
      return std::nullopt;
    *keyPem = BioText(out.get());
  }
  Ptr<X509_REQ> req(X509_REQ_new());
  X509_NAME* name = X509_REQ_get_subject_name(req.get());
  for (const auto& [field, value] : subject) {
    if (value.empty()) continue;
    // Position -1 with set 0 appends each field as a new entry, so the request keeps the order of
    // `subject`.
    if (X509_NAME_add_entry_by_txt(name, field.c_str(), MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(value.c_str()), int(value.size()), -1,
                                   0) != 1)
      return std::nullopt;
  }
  // X509_REQ_sign returns the signature's length, so success is any positive number, not 1.
  if (X509_REQ_set_pubkey(req.get(), key.get()) != 1 || X509_REQ_sign(req.get(), key.get(), EVP_sha256()) <= 0)
    return std::nullopt;
  Ptr<BIO> out(BIO_new(BIO_s_mem()));
  if (PEM_write_bio_X509_REQ(out.get(), req.get()) != 1) return std::nullopt;
  return BioText(out.get());
}

}  // namespace qelsim
