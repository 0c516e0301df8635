/*
 * Builds the HTTP request for a temporary login and reads its answer, without doing any network
 * work itself. The head is checked first and yields the length of the body; the body is then read
 * one element at a time into a TempLogin. Both readers walk a string by a position that the caller
 * keeps, and their loops end because each successful step moves it forward. An answer that cannot
 * be used comes back as a negative result.
 */
#include "app/temp_login.h"

#include <cctype>
#include <strings.h>

namespace sorpen {

namespace {

// A decimal number at the start of text (an optional sign first); 0 when
// there is none; saturates at the 32-bit bounds.
int64_t LeadingDecimal(const std::string& text, size_t from = 0) {
  size_t i = from;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (negative || (i < text.size() && text[i] == '+')) ++i;
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    // The value set is one above the largest int32_t, so further digits trip the test again and it
    // stays put: "99999999999" gives 2147483648, and with a minus sign -2147483648. Both need the
    // 64-bit type.
    if (value > 0x7FFFFFFF) value = 0x80000000;
  }
  return negative ? -value : value;
}

bool IsUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

}  // namespace

// The bytes are read as unsigned so that both table indexes stay in 0 to 15; a space, 0x20,
// becomes "%20".
std::string PercentEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (IsUnreserved(c)) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// The encoding keeps a space or an '&' in the user name or password from splitting the request
// line or the query.
std::string BuildTempLoginRequest(const std::string& user, const std::string& password) {
  return "GET /data/templogin?user=" + PercentEncode(user) + "&password=" + PercentEncode(password) +
         " HTTP/1.0\r\n\r\n";
}

bool ReadHttpLine(const std::string& block, size_t& pos, std::string& line) {
  if (pos >= block.size()) return false;
  size_t end = pos;
  while (end < block.size() && block[end] != '\r' && block[end] != '\n') ++end;
  // Only the kept text is limited to 1023 characters; pos still moves to the real line end, so the
  // rest is not taken for another line.
  line = block.substr(pos, std::min<size_t>(end - pos, 1023));
  pos = end;
  if (pos < block.size() && block[pos] == '\r') ++pos;
  if (pos < block.size() && block[pos] == '\n') ++pos;
  return true;
}

int64_t ParseTempLoginHead(const std::string& head) {
  size_t pos = 0;
  std::string line;
  int64_t length = 0;
  static constexpr char kLengthHeader[] = "Content-length:";
  constexpr size_t kLengthHeaderSize = sizeof kLengthHeader - 1;
  while (ReadHttpLine(head, pos, line)) {
    if (line.rfind("HTTP", 0) == 0) {
      // "HTTP/1.1 " fills indexes 0 to 8, so the status code starts at 9 and a line under 10
      // characters has none.
      if (line.size() < 10 || LeadingDecimal(line, 9) != 200) return -1;
    } else if (line.size() >= kLengthHeaderSize && strncasecmp(line.c_str(), kLengthHeader, kLengthHeaderSize) == 0) {
      length = LeadingDecimal(line, kLengthHeaderSize);
    }
  }
  // A head without a length header leaves 0 and is refused here, as is a body above the limit.
  if (length <= 0 || length > kTempLoginMaxBody) return -1;
  return length;
}

namespace {

// Copies from body[pos] until one of the stop characters (or the end), at
// most max characters kept; returns the position of the stop character.
size_t CopyUntil(const std::string& body, size_t pos, const char* stops, size_t max, std::string& out,
                 bool dropSlash = false) {
  out.clear();
  while (pos < body.size() && std::char_traits<char>::find(stops, std::char_traits<char>::length(stops), body[pos]) ==
                                  nullptr) {
    // Characters beyond max are passed over, not left behind, so the returned position is still
    // that of the stop character.
    if (!(dropSlash && body[pos] == '/') && out.size() < max) out += body[pos];
    ++pos;
  }
  return pos;
}

size_t SkipPast(const std::string& body, size_t pos, char c) {
  size_t at = body.find(c, pos);
  return at == std::string::npos ? body.size() : at + 1;
}

}  // namespace

bool ParseNextElement(const std::string& body, ElementScratch& s) {
  const size_t start = s.offset;
  size_t pos = body.find('<', start);
  if (pos == std::string::npos) return false;
  ++pos;
  if (pos < body.size() && body[pos] == '!') {
    // A comment: up to "->".
    size_t end = body.find("->", pos);
    pos = end == std::string::npos ? body.size() : end + 2;
  } else if (pos < body.size() && body[pos] == '/') {
    pos = SkipPast(body, pos, '>');
  } else {
    pos = CopyUntil(body, pos, "> ", 19, s.tag, true);
    if (pos < body.size() && body[pos] == ' ') {
      pos = CopyUntil(body, pos + 1, "=>", 19, s.attributeName);
      if (pos < body.size() && body[pos] == '=') {
        pos = SkipPast(body, pos, '"');
        pos = CopyUntil(body, pos, "\"", 19, s.attributeValue);
        if (pos < body.size()) ++pos;
      }
      pos = SkipPast(body, pos, '>');
    } else if (pos < body.size()) {
      ++pos;  // past '>'
    }
    pos = CopyUntil(body, pos, "<", 127, s.text);
    // A closing tag that follows the text directly belongs to this element. In "<a><b>1</b></a>"
    // the first call returns a without text, the second returns b with "1" and takes "</b>" along,
    // and the third passes "</a>".
    if (pos + 1 < body.size() && body[pos] == '<' && body[pos + 1] == '/') pos = SkipPast(body, pos, '>');
  }
  s.offset = uint32_t(pos);
  return pos > start;
}

TempLogin ParseTempLoginBody(const std::string& body, int32_t defaultPort) {
  TempLogin login;
  login.vport = defaultPort;
  int32_t credentials = 0;
  int64_t result = 0;
  ElementScratch scratch;
  while (scratch.offset < body.size()) {
    ElementScratch next;
    next.offset = scratch.offset;
    if (!ParseNextElement(body, next)) break;
    scratch = next;
    // Comments and closing tags leave the fresh scratch without text and are skipped here. An
    // empty userName or password is skipped too and so not counted as a credential.
    if (scratch.text.empty()) continue;
    if (scratch.tag == "status") {
      result = LeadingDecimal(scratch.text);
      if (result != 0) break;
    } else if (scratch.tag == "vport") {
      int64_t port = LeadingDecimal(scratch.text);
      // A port the connection cannot name fails the login.
      login.vport = port >= 1 && port <= 65535 ? int32_t(port) : -1;
    } else if (scratch.tag == "userName") {
      login.userName = scratch.text;
      ++credentials;
    } else if (scratch.tag == "password") {
      login.password = scratch.text;
      ++credentials;
    }
  }
  // Status 1 is tested first because the loop stopped at it, perhaps before any credentials.
  // Another nonzero status gets through unchanged only when both credentials came before it; a 5
  // at the start of the body gives -1.
  if (result == 1)
    login.result = -2;
  else if (credentials < 2 || login.vport < 0)
    login.result = -1;
  else
    login.result = int32_t(result);
  return login;
}

}  // namespace sorpen
