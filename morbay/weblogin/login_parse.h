// Parsing of the controller's login answers. Each parser returns an error
// class (0: success) and the text to report.
#pragma once

#include <string>

namespace morbay {

struct ParseError {
  int errorClass = 0;
  std::string text;
  bool ok() const { return errorClass == 0; }
};

constexpr size_t kMaxAnswer = 1024;

// The session cookie value of a create.asp answer.
ParseError ParseSessionCookie(const std::string& answer, std::string* cookie);
// The new cookie file: the bytes before "test", then the session cookie line.
ParseError RewriteCookieFile(const std::string& cookies, const std::string& cookie, std::string* rewritten);
// wget writes the domain of an IPv6 host as "address:port", which it cannot
// read back; the session cookie line gets the bare address instead.
void FixIPv6CookieDomain(const std::string& address, std::string* cookieFile);
// The first 16 characters of the session token of a getsessiontoken.asp answer.
ParseError ParseSessionToken(const std::string& answer, std::string* token);
// The CD media port of a getvmediacfg.asp answer (the floppy uses port + 1).
ParseError ParseMediaPort(const std::string& answer, bool secure, int* port);

// application/x-www-form-urlencoded form of a value.
std::string FormEncode(const std::string& value);

}  // namespace morbay
