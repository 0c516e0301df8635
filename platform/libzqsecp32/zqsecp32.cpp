// The master user's password, kept as a salted SHA-256 hash in
// <ZQINST_ROOT>/security.state ("<salt hex>:<hash hex>"; no file: no master
// user). <ZQINST_ROOT>/security.conf holds the settings:
//   default_password=TEXT   the password a new master user is taken to have
//   fail=N                  every call returns N
// ZQINST_ROOT defaults to /var/lib/zqinst; in a refused folder every call
// returns 5.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "datamgr_state.h"

namespace {

constexpr int32_t kFolderRefused = 5;

std::optional<std::string> Setting(const std::string& name) {
  std::string text;
  zqinst::ReadInstFile("security.conf", &text);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
  return std::nullopt;
}

std::string Hex(const unsigned char* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

std::string Hash(const std::string& salt, const std::string& password) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  std::string data = salt + password;
  if (!EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr)) return "";
  return Hex(md, n);
}

bool Matches(const std::string& record, const std::string& password) {
  size_t colon = record.find(':');
  if (colon == std::string::npos) return false;
  std::string saltHex = record.substr(0, colon), want = record.substr(colon + 1);
  std::string salt;
  for (size_t i = 0; i + 1 < saltHex.size(); i += 2) salt += char(std::strtoul(saltHex.substr(i, 2).c_str(), nullptr, 16));
  std::string got = Hash(salt, password);
  return !got.empty() && got.size() == want.size() && CRYPTO_memcmp(got.data(), want.data(), got.size()) == 0;
}

bool Store(const std::string& password) {
  unsigned char salt[16];
  if (RAND_bytes(salt, sizeof salt) != 1) return false;
  std::string record = Hex(salt, sizeof salt) + ":" +
                       Hash(std::string(reinterpret_cast<char*>(salt), sizeof salt), password);
  return zqinst::ReplaceInstFile("security.state", record + "\n");
}

}  // namespace

// With an old password the master user must exist and the old password must
// match; without one the user must not exist or still have the default.
extern "C" int32_t SMSecSetMasterUserPswd(const char* newPassword, const char* oldPassword) {
  if (!zqinst::InstUsable()) return kFolderRefused;
  if (auto fail = Setting("fail")) {
    int32_t status = int32_t(std::strtol(fail->c_str(), nullptr, 10));
    if (status != 0) return status;
  }
  if (!newPassword || !*newPassword) return 2;
  std::string text, record;
  const bool exists = zqinst::ReadInstFile("security.state", &text) && !text.empty();
  record = text.substr(0, text.find('\n'));
  if (oldPassword) {
    if (!exists || !Matches(record, oldPassword)) return 3;
  } else if (exists) {
    auto def = Setting("default_password");
    if (!def || !Matches(record, *def)) return 3;
  }
  return Store(newPassword) ? 0 : 4;
}
