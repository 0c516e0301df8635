/*
 * Computes a digest piece by piece through OpenSSL's EVP interface: Md5Init must succeed first,
 * Md5Update may then run many times, and Md5Final writes the result.
 */
#include "legacy/transport/md5.h"

#include <openssl/evp.h>

Md5Context::~Md5Context() { EVP_MD_CTX_free(evp_); }

bool Md5Init(Md5Context* context) {
  if (!context) return false;
  // The EVP context is kept between digests, so another Md5Init on the same object restarts it
  // without allocating.
  if (!context->evp_) context->evp_ = EVP_MD_CTX_new();
  return context->evp_ && EVP_DigestInit_ex(context->evp_, EVP_md5(), nullptr) == 1;
}

bool Md5Update(Md5Context* context, const void* bytes, size_t length) {
  if (!context || !context->evp_ || (length && !bytes)) return false;
  return EVP_DigestUpdate(context->evp_, bytes, length) == 1;
}

bool Md5Final(Md5Context* context, uint8_t digest[kMd5DigestSize]) {
  if (!context || !context->evp_ || !digest) return false;
  unsigned int size = 0;
  return EVP_DigestFinal_ex(context->evp_, digest, &size) == 1 && size == kMd5DigestSize;
}
