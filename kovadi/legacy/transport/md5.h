// MD5 (RFC 1321) for the CHAP login and the engine's password digests,
// computed by OpenSSL's libcrypto.
#pragma once

#include <cstddef>
#include <cstdint>

struct evp_md_ctx_st;

constexpr size_t kMd5DigestSize = 16;

class Md5Context {
 public:
  Md5Context() = default;
  Md5Context(const Md5Context&) = delete;
  Md5Context& operator=(const Md5Context&) = delete;
  ~Md5Context();

 private:
  friend bool Md5Init(Md5Context*);
  friend bool Md5Update(Md5Context*, const void*, size_t);
  friend bool Md5Final(Md5Context*, uint8_t*);
  evp_md_ctx_st* evp_ = nullptr;
};

// Each false when libcrypto refuses (the digest is then not usable).
bool Md5Init(Md5Context* context);
bool Md5Update(Md5Context* context, const void* bytes, size_t length);
bool Md5Final(Md5Context* context, uint8_t digest[kMd5DigestSize]);
