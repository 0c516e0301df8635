// The web-login answers: create.asp with the cookie file wget saved,
// getsessiontoken.asp and getvmediacfg.asp, read in the login's order.
// The input holds the answer, the cookie file and the address, split at
// NUL bytes.
#include <cstdlib>
#include <string>
#include <vector>

#include "weblogin/login_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> f(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && f.size() < 3) f.emplace_back();
    else f.back().push_back(char(data[i]));
  }
  f.resize(3);
  // What the login reads of a file is at most kMaxAnswer + 1 bytes.
  for (std::string& s : f)
    if (s.size() > morbay::kMaxAnswer + 1) s.resize(morbay::kMaxAnswer + 1);
  const std::string &answer = f[0], &cookies = f[1], &address = f[2];

  std::string cookie, rewritten;
  morbay::ParseError e = morbay::ParseSessionCookie(answer, &cookie);
  if (e.ok()) e = morbay::RewriteCookieFile(cookies, cookie, &rewritten);
  if (e.ok()) morbay::FixIPv6CookieDomain(address, &rewritten);
  std::string token;
  if (morbay::ParseSessionToken(answer, &token).ok() && token.size() > 16) std::abort();
  int port = 0;
  morbay::ParseMediaPort(answer, false, &port);
  morbay::ParseMediaPort(answer, true, &port);
  morbay::FormEncode(answer);
  return 0;
}
