/*
 * Pulls the session cookie, session token and media port out of text answers by finding a field
 * name and counting fixed offsets from it, so it depends on the exact spacing and quotes. Output
 * parameters are written only on success; error code 1 means the text was not found or not usable,
 * 5 that something was too long. RewriteCookieFile produces the "SessionCookie" line that
 * FixIPv6CookieDomain looks for.
 */
#include "weblogin/login_parse.h"

#include <cctype>

namespace morbay {
namespace {

constexpr size_t kCookieStart = 19;   // after "SESSION_COOKIE' : '"
constexpr size_t kCookieEnd = 3;      // "','" before "IPMI_PRIV"
constexpr size_t kTokenStart = 18;    // after "SESSION_TOKEN' : '"
constexpr size_t kTokenEnd = 2;       // "' " before "},"
constexpr size_t kTokenSize = 16;
constexpr size_t kMaxCookieLine = 99;
constexpr size_t kMaxPortText = 6;

}  // namespace

ParseError ParseSessionCookie(const std::string& answer, std::string* cookie) {
  if (answer.size() > kMaxAnswer) return {5, "Buffer over flow during create.asp file read"};
  const size_t name = answer.find("SESSION_COOKIE");
  const size_t priv = name == std::string::npos ? name : answer.find("IPMI_PRIV", name);
  if (priv == std::string::npos) return {1, "Unable to find Session Cookie Info"};
  // Signed arithmetic lets an IPMI_PRIV that is too close show as a negative length. With the name
  // at 10 and IPMI_PRIV at 40, the cookie is 40 - 3 - 29 = 8 characters.
  const long long length = (long long)priv - (long long)kCookieEnd - (long long)(name + kCookieStart);
  if (length < 0 || length > (long long)kMaxAnswer) return {5, "Buffer over flow"};
  *cookie = answer.substr(name + kCookieStart, size_t(length));
  return {};
}

ParseError RewriteCookieFile(const std::string& cookies, const std::string& cookie, std::string* rewritten) {
  const std::string head = cookies.substr(0, kMaxAnswer);
  // Everything from the first "test" on is replaced by the session line; what stands before it
  // stays.
  const size_t test = head.find("test");
  if (test == std::string::npos) return {1, "Invalid Cookie file got"};
  std::string line = "SessionCookie\t" + cookie + "\r\n";
  // The name and tab take 14 characters and the line end 2, so a cookie of up to 83 fits whole.
  if (line.size() > kMaxCookieLine) line.resize(kMaxCookieLine);
  *rewritten = head.substr(0, test) + line;
  return {};
}

// Cuts a port off the domain, the first field on the cookie's line: for an address A, the domain
// A:443 becomes A. The text stays as it is unless the domain is the address, a colon and then one
// or more digits only.
void FixIPv6CookieDomain(const std::string& address, std::string* cookieFile) {
  const size_t line = cookieFile->find("SessionCookie\t");
  if (line == std::string::npos) return;
  const size_t start = cookieFile->rfind('\n', line) == std::string::npos ? 0 : cookieFile->rfind('\n', line) + 1;
  const size_t tab = cookieFile->find('\t', start);
  if (tab == std::string::npos || tab > line) return;
  const std::string domain = cookieFile->substr(start, tab - start);
  if (domain.size() <= address.size() + 1 || domain.compare(0, address.size() + 1, address + ":") != 0) return;
  for (size_t i = address.size() + 1; i < domain.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(domain[i]))) return;
  cookieFile->replace(start, tab - start, address);
}

ParseError ParseSessionToken(const std::string& answer, std::string* token) {
  if (answer.size() > kMaxAnswer) return {5, "Buffer over flow during SessionToken file read"};
  const size_t name = answer.find("SESSION_TOKEN");
  if (name == std::string::npos) return {1, ""};
  const size_t end = answer.find("},", name);
  // Keeps the unsigned subtraction below from wrapping; an empty token still passes.
  if (end == std::string::npos || end < name + kTokenStart + kTokenEnd)
    return {1, " Cannot get the SessionToken Info "};
  const size_t length = end - kTokenEnd - (name + kTokenStart);
  *token = answer.substr(name + kTokenStart, std::min(length, kTokenSize));
  return {};
}

ParseError ParseMediaPort(const std::string& answer, bool secure, int* port) {
  if (answer.size() > kMaxAnswer) return {5, "Buffer over flow during VMedia Configurations file read"};
  const std::string name = secure ? "V_STR_SECURE_PORT" : "V_STR_PORT";
  const ParseError missing{1, "Unable to get the VMedia Configurations\n"};
  size_t at = answer.find(name);
  if (at == std::string::npos) return missing;
  const std::string pattern = name + "' : ";
  if (answer.compare(at, pattern.size(), pattern) != 0) return missing;
  at += pattern.size();
  const size_t comma = answer.find(',', at);
  if (comma == std::string::npos || comma == at) return missing;
  // At most six characters keep the value under 1000000, so it cannot overflow before the range
  // check.
  if (comma - at > kMaxPortText) return {5, "Buffer over flow while getting port"};
  const std::string text = answer.substr(at, comma - at);
  // The floppy port is one above, so the CD port stops at 65534.
  long value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return missing;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65534) return missing;
  *port = int(value);
  return {};
}

// Form encoding: a space becomes +, so a real + goes out as %2B. Taking bytes as unsigned char
// keeps both table indexes within 0 to 15: 0x2F gives the digits 2 and F.
std::string FormEncode(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*') {
      out.push_back(char(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

}  // namespace morbay
