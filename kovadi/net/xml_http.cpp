/*
 * Carries out discover, login, exec, file upload and logout as HTTP requests over one TLS
 * connection kept in an XmlHttpSession. Each operation builds its body, passes it to
 * xmlHttpSendMessage, which writes the request, follows 302 answers and hands back the body, and
 * then picks elements or a binary verdict out of that body. A session is created, connected and
 * logged in, in that order; login stores the sid that exec, upload and logout send as a cookie.
 * The sid lives in the session, not in the connection, so it survives the reconnects made for
 * redirects. The certificate settings are process-wide and shared by all sessions.
 */
#include "net/xml_http.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/nowait_file.h"
#include "base/sys.h"
#include "base/trace.h"

namespace {

uint16_t g_ignoreCertErrors = 0;
int16_t g_certErrorState = 0;

constexpr size_t kHeaderBufferSize = 4096;
constexpr size_t kReceiveBufferSize = 65536;
constexpr size_t kAnswerSize = 65536;
constexpr uint32_t kReadTimeoutMs = 5000;
constexpr uint32_t kConnectTimeoutMs = 1000;
constexpr uint32_t kLoginRedirectTimeoutMs = 3000;

// xmlHttpLoginFits subtracts 4 characters for the two %s here, so a change in their number must be
// made there too. ExecBodyCommand does the same with 2 for the exec format.
constexpr char kLoginFormat[] =
    "<?xml version='1.0'?><LOGIN><REQ><USERNAME>%s</USERNAME><PASSWORD>%s</PASSWORD></REQ></LOGIN>";
constexpr char kExecFormat[] =
    "<?xml version='1.0'?><EXEC><REQ><CMDINPUT>%s</CMDINPUT><MAXOUTPUTLEN>0x0fff</MAXOUTPUTLEN></REQ></EXEC>";

// A code as a 32-bit strtoul reads it on every build: beyond 32 bits it
// saturates, so a long code cannot wrap to 0 (success) on a 64-bit build.
// False when the text is not a hexadecimal number at all ("zz", "", "0x").
bool ParseCode(const char* text, uint32_t* out) {
  *out = 0xFFFFFFFFu;
  // p only checks the shape of the text; strtoull below parses again from the start. The check is
  // needed because strtoull answers 0 for text without digits, and 0 means success here.
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '-') ++p;
  // The prefix is skipped only when a digit follows it. For "0x" alone p stays on the 0 and passes
  // the next test, then strtoull stops at the x and the test for trailing text refuses it.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) p += 2;
  if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it, so an old ERANGE would otherwise make a
  // good code saturate.
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 16);
  while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
  if (*end != '\0') return false;
  // strtoull returns "-1" as 2^64 - 1, whose low 32 bits are 0xFFFFFFFF, the same as a 32-bit
  // parse gives. "100000000" is 2^32, is not in that top range, and so keeps the saturated value
  // instead of becoming 0.
  const bool negated = value > ~0ull - 0xFFFFFFFFull;  // "-n" with n of 32 bits
  if (errno == ERANGE || (value > 0xFFFFFFFFull && !negated)) return true;
  *out = uint32_t(value);
  return true;
}

// A code element's value; a text that is no number reads as failure, never 0.
uint32_t HexValue(const char* text) {
  // Needs no initial value: ParseCode stores 0xFFFFFFFF before it looks at the text, and that
  // stays when it fails.
  uint32_t value;
  ParseCode(text, &value);
  return value;
}

// The value of an element, or false when it is missing or too long.
bool Element(const char* answer, const char* name, char* dest, size_t capacity) {
  // The names are matched as whole tags, brackets included, so a search for RC does not stop at
  // CMDRC.
  std::string open = std::string("<") + name + ">";
  std::string close = std::string("</") + name + ">";
  return xmlHttpExtractTag(answer, dest, capacity, open.c_str(), close.c_str()) == 0;
}

std::string Escaped(const char* text) {
  // Six bytes for each input character, the length of the longest predefined XML entities (quote
  // and apostrophe), plus a few for the terminator. A three-character text gets 26 bytes.
  std::vector<char> out(std::strlen(text) * 6 + 8);
  xmlHttpConvertSpecialCharacters(text, out.data(), out.size());
  return out.data();
}

// Reads the answer's header block: its length (0 on failure), status and Content-Length.
size_t ReadResponseHeaders(SslSocket* s, char* headers, size_t capacity, int* status, size_t* contentLength) {
  *status = 0;
  *contentLength = 0;
  if (!SSLSocketReadHeaders(s, headers, capacity)) return 0;
  // The terminator is counted, so a block that was read gives at least 1 and 0 is left to mean
  // failure.
  size_t headerLength = std::strlen(headers) + 1;
  const char* firstBlank = std::strchr(headers, ' ');
  const char* lineEnd = std::strstr(headers, "\r\n");
  // Both blanks must lie in the status line, or a blank of a later header would be taken for one
  // of them. In "HTTP/1.1 200 OK" the number after the first blank is read; without a second blank
  // the status stays 0, which the caller treats as a failure.
  if (firstBlank && (!lineEnd || firstBlank < lineEnd)) {
    const char* second = std::strchr(firstBlank + 1, ' ');
    if (second && (!lineEnd || second < lineEnd)) *status = std::atoi(firstBlank + 1);
  }
  // The length is demanded for a 200 only, since the caller reads no body for another status.
  if (*status == 200) {
    const char* field = std::strstr(headers, "Content-Length:");
    const char* end = field ? std::strstr(field, "\r\n") : nullptr;
    if (!field || !end) {
      QEL_TRACE_ERROR("Failed to find Content-Length field in HTTP headers!!\n");
      return 0;
    }
    std::string digits(field + std::strlen("Content-Length:"), end);
    const size_t first = digits.find_first_not_of(' ');
    const size_t last = digits.find_last_not_of(' ');
    // After the outer blanks are left out, one to ten digits must remain. In " 42 " first is 1,
    // last is 2 and the next non-digit is at 3, so it passes; in " 4 2" the non-digit at 2 is not
    // beyond last, so it is refused, as is a sign.
    if (first == std::string::npos ||
        digits.find_first_not_of("0123456789", first) <= last || last - first > 9) {
      QEL_TRACE_ERROR("Content-Length is not a length: %s\n", digits.c_str());
      return 0;
    }
    *contentLength = size_t(std::strtoul(digits.c_str() + first, nullptr, 10));
  }
  return headerLength;
}

// Reconnects the session to the host named by a 302 answer's Location header.
int ReconnectToLocation(XmlHttpSession* session, const char* headers) {
  // The text after the field name is used as the host itself, up to the line's end and at most 15
  // characters. The port stays the session's. When the new connection fails, the session is left
  // without one and later requests fail at once.
  const char* loc = std::strstr(headers, "Location: ");
  if (!loc) return XMLHTTP_BAD_ARGUMENT;
  loc += std::strlen("Location: ");
  const char* end = std::strstr(loc, "\r\n");
  size_t len = end ? size_t(end - loc) : std::strlen(loc);
  if (len > 15) len = 15;
  std::string host(loc, len);
  xmlHttpDisconnect(session);
  return xmlHttpConnect(session, host.c_str(), session->port, kConnectTimeoutMs);
}

}  // namespace

// Getter and setter in one: value is stored only when readOnly is 0, and the result is the setting
// after the call.
uint16_t xmlHttpIgnoreCertErrors(int readOnly, uint16_t value) {
  if (readOnly == 0) g_ignoreCertErrors = value;
  return g_ignoreCertErrors;
}

int16_t xmlHttpCertErrorState(int readOnly, int16_t value) {
  if (readOnly == 0) {
    g_certErrorState = value;
    QEL_TRACE_DEBUG("Error in SSLCertificate is %d\n", int(value));
  }
  return g_certErrorState;
}

const char* xmlHttpCertErrorString() {
  // Null means that no verification error was recorded or that the library table is not there to
  // name it.
  if (!g_sslVerifyErrorSeen || !pSsl) return nullptr;
  return pSsl->X509_verify_cert_error_string(g_sslVerifyError);
}

XmlHttpSession* xmlHttpNew() {
  if (!SslLibLoad()) {
    QEL_TRACE_ERROR("Failed to load the SSL Library Interface\n");
    return nullptr;
  }
  // Zeroed memory is the valid starting state: a null connection and an empty sid are what the
  // other functions test for.
  auto* session = static_cast<XmlHttpSession*>(std::calloc(1, sizeof(XmlHttpSession)));
  if (!session) {
    QEL_TRACE_ERROR("Failed to allocate memory for connection context\n");
    // Each session holds one load of the library, given back here on failure or else by
    // xmlHttpFree.
    SslLibUnload();
  }
  return session;
}

void xmlHttpFree(XmlHttpSession* session) {
  if (!session) {
    QEL_TRACE_ERROR("** ASSERT FAILED\n");
    return;
  }
  // The connection must be closed before the library is given back, because its TLS session
  // belongs to that library.
  xmlHttpDisconnect(session);
  std::free(session);
  SslLibUnload();
}

int xmlHttpConnect(XmlHttpSession* session, const char* host, uint16_t port, uint32_t timeoutMs) {
  if (!session || !host) return XMLHTTP_BAD_ARGUMENT;
  // An existing connection is not closed here and its pointer would be overwritten, so a connected
  // session must be disconnected first, as both redirect paths do. On failure the session's fields
  // keep their values.
  SslSocket* s = SSLSocketConnect(host, port, timeoutMs);
  if (!s) {
    QEL_TRACE_ERROR("Unable to connect to Pumo using SSL socket [%s:%d]\n", host, int(port));
    return XMLHTTP_CONNECT_FAILED;
  }
  session->connection = s;
  std::snprintf(session->host, sizeof session->host, "%s", host);
  session->port = port;
  return XMLHTTP_OK;
}

int xmlHttpDisconnect(XmlHttpSession* session) {
  if (!session) return XMLHTTP_BAD_ARGUMENT;
  if (session->connection) SSLSocketClose(session->connection);
  // Clearing the pointer makes a second disconnect harmless and lets xmlHttpSendMessage refuse the
  // session. Host, port and sid are kept for a reconnect.
  session->connection = nullptr;
  return XMLHTTP_OK;
}

int xmlHttpSendMessage(XmlHttpSession* session, const char* method, const char* path, const char* sid,
                       const void* body, size_t bodyLength, char* answer, size_t* capacity) {
  // capacity is the answer buffer's size on entry and the body's length on success. A caller that
  // loops must therefore set it again before each call.
  if (!session || !answer || !capacity || !method || *capacity == 0 || !path) return XMLHTTP_BAD_ARGUMENT;
  if (!session->connection) return XMLHTTP_FAILURE;
  std::unique_ptr<char[]> headers(new (std::nothrow) char[kHeaderBufferSize]);
  std::unique_ptr<char[]> receive(new (std::nothrow) char[kReceiveBufferSize]);
  if (!headers || !receive) {
    QEL_TRACE_ERROR("Unable to allocate memory\n");
    return XMLHTTP_NO_MEMORY;
  }
  for (int redirects = 0;; ++redirects) {
    // Fetched anew on each pass, because following a redirect has closed the former socket.
    SslSocket* s = session->connection;
    if (!SSLSocketStartRequest(s, method, path, "HTTP/1.1")) {
      QEL_TRACE_ERROR("Failed to set HTTP Request Info\n");
      return XMLHTTP_FAILURE;
    }
    char line[256];
    // A null or empty sid sends no cookie, which is how discover and login work before there is a
    // session id.
    if (sid && *sid) {
      std::snprintf(line, sizeof line, "Cookie: sid=%s; path=%s\r\n", sid, "/cgi-bin/");
      SSLSocketAddHeader(s, line);
    }
    if (bodyLength) {
      std::snprintf(line, sizeof line, "Content-Length: %d\r\n", int(bodyLength));
      SSLSocketAddHeader(s, line);
    }
    if (std::strstr(path, "tftp") || std::strstr(path, "putfile") || std::strstr(path, "getfile"))
      SSLSocketAddHeader(s, "Content-Type: application/octet-stream\r\n");
    SSLSocketAddHeader(s, std::strstr(path, "logout") ? "Connection: close\r\n" : "Connection: Keep-Alive\r\n");

    // With no body the count is 0 whether the write worked or not, so a missing TLS session is
    // what shows the failure there.
    if (SSLSocketWrite(s, body, bodyLength) != bodyLength || (bodyLength == 0 && !s->ssl)) {
      QEL_TRACE_ERROR("Unable to write to Pumo\n");
      return XMLHTTP_FAILURE;
    }
    std::memset(receive.get(), 0, kReceiveBufferSize);
    int status = 0;
    size_t contentLength = 0;
    size_t headerLength = ReadResponseHeaders(s, headers.get(), kHeaderBufferSize, &status, &contentLength);
    if (status == 403 || status == 407) return XMLHTTP_PROXY_REFUSED;
    if (headerLength == 0) return XMLHTTP_FAILURE;
    if (status == 302) {
      // The first request is not a redirect, so at most kMaxRedirects + 1 requests go out. Each
      // repeats the same method, path, cookie and body.
      if (redirects >= kMaxRedirects) {
        QEL_TRACE_ERROR("Too many redirects\n");
        return XMLHTTP_FAILURE;
      }
      int rc = ReconnectToLocation(session, headers.get());
      if (rc != XMLHTTP_OK) return rc;
      continue;
    }
    if (status == 500) QEL_TRACE_ERROR("Internal Server Error occurred\n");
    if (status == 404) QEL_TRACE_ERROR("File Not Found\n");
    if (status != 200) return XMLHTTP_FAILURE;

    // Compared without a sum, so a length near the top of size_t cannot wrap past the check.
    if (contentLength > kReceiveBufferSize - headerLength) {
      QEL_TRACE_ERROR("Buffer not big enough for content body, content-length = %d, respbuffer = %d\n", int(contentLength), int(kReceiveBufferSize));
      return XMLHTTP_FAILURE;
    }
    // The answer is cleared only now, so a failure before this point leaves the caller's buffer as
    // it was.
    std::memset(answer, 0, *capacity);
    if (contentLength == 0) {
      QEL_TRACE_DEBUG("NOTE: Content-Length is 0, skipping response read\n");
      *capacity = 0;
      // The caller gets an all-zero answer, in which no element is found.
      return XMLHTTP_OK;
    }
    size_t got = SSLSocketRead(s, receive.get(), contentLength, kReadTimeoutMs);
    if (got != contentLength) {
      // A short body is a lost answer, never a complete one.
      QEL_TRACE_ERROR("Unable to read from Pumo, rc = %d\n", int(got));
      return XMLHTTP_FAILURE;
    }
    // headerLength is at least 1, so a body that passes is shorter than the buffer, and a zero
    // from the clearing above still ends it. The callers search the answer as a string and depend
    // on that.
    if (headerLength + got > *capacity) {
      QEL_TRACE_ERROR("Output buffer too small!!\n");
      return XMLHTTP_FAILURE;
    }
    std::memcpy(answer, receive.get(), got);
    *capacity = contentLength;
    return XMLHTTP_OK;
  }
}

int xmlHttpDiscover(XmlHttpSession* session, DiscoverInfo* info) {
  if (!session || !info) return XMLHTTP_BAD_ARGUMENT;
  std::memset(info, 0, sizeof *info);
  std::vector<char> answer(kAnswerSize);
  size_t cap = answer.size();
  // Sent without a sid, so it needs a connection but no login.
  int rc = xmlHttpSendMessage(session, "GET", "/cgi-bin/discover", nullptr, nullptr, 0, answer.data(), &cap);
  if (rc != XMLHTTP_OK) return rc;
  char value[64];
  if (!Element(answer.data(), "RC", value, sizeof value)) {
    QEL_TRACE_ERROR("Failed to extract return code in response! %s\n",
               answer.data());
    return XMLHTTP_MISSING_ELEMENT;
  }
  if (HexValue(value) != 0) {
    QEL_TRACE_ERROR("Logout failed, rc = %08x\n", HexValue(value));
    return XMLHTTP_OK;
  }
  struct Field {
    const char* element;
    char* dest;
    const char* traceName;
  };
  const Field fields[] = {
      {"ENDPOINTTYPE", info->endpointType, "ENDPOINT_TYPE"},
      {"ENDPOINTVER", info->endpointVersion, "ENDPOINT_VER"},
      {"PROTOCOLTYPE", info->protocolType, "PROTOCOL_TYPE"},
      {"PROTOCOLVER", info->protocolVersion, "PROTOCOL_VER"},
  };
  for (const Field& f : fields) {
    // Each destination is filled with up to 64 bytes, so the DiscoverInfo fields must be at least
    // that large. When one element is missing, the fields before it stay filled.
    if (!Element(answer.data(), f.element, f.dest, 64)) {
      QEL_TRACE_ERROR("Invalid discover data. Could not find %s xml tag.\n", f.traceName);
      return XMLHTTP_MISSING_ELEMENT;
    }
  }
  QEL_TRACE_DEBUG("Discover successful!: %s\n", info->endpointType);
  return XMLHTTP_OK;
}

bool xmlHttpLoginFits(const char* user, const char* password) {
  if (!user || !password) return false;
  // The format has 93 characters, 89 without its two %s. A 5-character user and an 8-character
  // password with nothing to escape need 89 + 13 + 1 = 103 bytes, the last for the terminator.
  size_t fixed = std::strlen(kLoginFormat) - 4;
  return fixed + Escaped(user).size() + Escaped(password).size() + 1 <= kLoginBodySize;
}

int xmlHttpLogin(XmlHttpSession* session, const char* user, const char* password) {
  if (!session || !user || !password) return XMLHTTP_BAD_ARGUMENT;
  if (!session->connection) {
    QEL_TRACE_ERROR("Socket not connected\n");
    return XMLHTTP_NOT_CONNECTED;
  }
  // The credentials travel escaped, so no character of theirs can change the XML.
  if (!xmlHttpLoginFits(user, password)) return XMLHTTP_BAD_ARGUMENT;
  std::vector<char> body(kLoginBodySize);
  // The fit was checked above, so nothing is cut and bodyLen is the true length. The request sends
  // one byte more, the terminator.
  int bodyLen = std::snprintf(body.data(), body.size(), kLoginFormat, Escaped(user).c_str(), Escaped(password).c_str());
  std::vector<char> answer(kAnswerSize);
  size_t cap = 0;

  for (int redirects = 0;; ++redirects) {
    cap = answer.size();
    int rc = xmlHttpSendMessage(session, "POST", "/cgi-bin/login", nullptr, body.data(), size_t(bodyLen) + 1,
                                answer.data(), &cap);
    if (rc != XMLHTTP_OK) return rc;
    // A redirect can also come as a 200 answer whose HTML page asks for a refresh.
    // xmlHttpSendMessage does not see that as one, so the login follows it here and posts the same
    // body to the new host.
    if (!std::strstr(answer.data(), "META HTTP-EQUIV=\"refresh\"")) break;
    const char* url = std::strstr(answer.data(), "URL=https://");
    // The host ends at the colon before the port, so an address without a port is not followed.
    // The page's port is not read; the session's own is used again.
    const char* colon = url ? std::strchr(url + std::strlen("URL=https://"), ':') : nullptr;
    if (!url || !colon) {
      QEL_TRACE_ERROR("Invalid response received for HTTPS redirection: %s\n", answer.data());
      break;
    }
    std::string host(url + std::strlen("URL=https://"), colon);
    if (host.size() > 255) {
      QEL_TRACE_ERROR("Specified Ip Address is too long, size of Ip address is %d\n", int(host.size()));
      break;
    }
    if (redirects >= kMaxRedirects) {
      QEL_TRACE_ERROR("Too many redirects\n");
      break;
    }
    uint16_t port = session->port;
    xmlHttpDisconnect(session);
    // This break, like those above, leaves the refresh page in answer. The search for RC below
    // then decides the result, normally as a missing element.
    if (xmlHttpConnect(session, host.c_str(), port, kLoginRedirectTimeoutMs) != XMLHTTP_OK) break;
  }

  char value[64];
  if (!Element(answer.data(), "RC", value, sizeof value)) return XMLHTTP_MISSING_ELEMENT;
  uint32_t rcValue = HexValue(value);
  // Three codes have results of their own; other nonzero values are returned as they are.
  if (rcValue != 0) {
    if (std::strcmp(value, "0x140004") == 0) return XMLHTTP_LOGIN_BAD_USER;
    if (std::strcmp(value, "0x140005") == 0) return XMLHTTP_LOGIN_BAD_PASSWORD;
    if (rcValue == 0x14000C) return XMLHTTP_LOGIN_REFUSED;
    return int(rcValue);
  }
  char sid[128];
  if (!Element(answer.data(), "SID", sid, sizeof sid)) {
    QEL_TRACE_ERROR("Unable to find SID in response data\n");
    return XMLHTTP_MISSING_ELEMENT;
  }
  if (std::strlen(sid) >= sizeof session->sid) {
    QEL_TRACE_ERROR("SID buffer too small\n");
    return XMLHTTP_MISSING_ELEMENT;
  }
  // Stored before the state is looked at, because the polls below send it. It also stays when the
  // login fails later, so a logout can still be sent.
  std::memcpy(session->sid, sid, std::strlen(sid) + 1);

  char state[64];
  // An answer without a state has nothing to wait for and counts as a finished login.
  if (!Element(answer.data(), "STATE", state, sizeof state)) return XMLHTTP_OK;
  uint32_t stateValue = HexValue(state);
  // States 0 and 1 end the wait with success, and 0x140008 alone keeps it going, for at most
  // kMaxLoginPolls requests. An unreadable state becomes 0xFFFFFFFF and so ends it as a failure.
  for (int polls = 0; stateValue != 0 && stateValue != 1; ++polls) {
    if (stateValue != 0x140008 || polls >= kMaxLoginPolls) {
      QEL_TRACE_ERROR("Login attempt failed! login state = %08x\n",
                 stateValue);
      return XMLHTTP_LOGIN_STATE_FAILED;
    }
    std::fputs(".", stdout);
    std::fflush(stdout);
    // Together with the fixed pause after it, this waits 15 seconds before the first poll and 10
    // before each later one.
    SysSleepMs(polls == 0 ? 10000 : 5000);
    SysSleepMs(5000);
    cap = answer.size();
    if (xmlHttpSendMessage(session, "GET", "/cgi-bin/ssn_stat", session->sid, nullptr, 0, answer.data(), &cap) !=
            XMLHTTP_OK ||
        !Element(answer.data(), "STATE", state, sizeof state)) {
      QEL_TRACE_ERROR("Login attempt failed! login state = %08x\n",
                 stateValue);
      return XMLHTTP_LOGIN_STATE_FAILED;
    }
    stateValue = HexValue(state);
  }
  return XMLHTTP_OK;
}

int xmlHttpLogout(XmlHttpSession* session) {
  if (!session) return XMLHTTP_FAILURE;
  if (!session->sid[0]) return XMLHTTP_NOT_LOGGED_IN;
  std::vector<char> answer(kAnswerSize);
  size_t cap = answer.size();
  int rc = xmlHttpSendMessage(session, "GET", "/cgi-bin/logout", session->sid, nullptr, 0, answer.data(), &cap);
  if (rc != XMLHTTP_OK) return rc;
  char value[64];
  if (!Element(answer.data(), "RC", value, sizeof value)) return XMLHTTP_MISSING_ELEMENT;
  if (HexValue(value) != 0) {
    QEL_TRACE_ERROR("Logout failed, rc = %08x\n", HexValue(value));
    return XMLHTTP_OK;
  }
  // Forgotten only when RC is 0; after any other answer the sid is still there for another logout.
  session->sid[0] = '\0';
  return XMLHTTP_OK;
}

namespace {

// The command escaped for the exec request's body; empty when it does not fit.
std::string ExecBodyCommand(const char* command) {
  const size_t len = std::strlen(command);
  // An empty result stands for refusal, so an empty command is refused as well. The length is
  // tested before escaping, which spares a sixfold buffer for a command that cannot fit anyway.
  if (len == 0 || len >= kExecBodySize) return {};
  std::string escaped = Escaped(command);
  // The format has 103 characters, 101 without its %s. A 20-character command with nothing to
  // escape needs 101 + 20 + 1 = 122 bytes.
  const size_t fixed = std::strlen(kExecFormat) - 2;
  if (fixed + escaped.size() + 1 > kExecBodySize) return {};
  return escaped;
}

}  // namespace

// The command must not be null, as its length is taken at once; xmlHttpExec tests for that first.
bool xmlHttpExecFits(const char* command) { return !ExecBodyCommand(command).empty(); }

int xmlHttpExec(XmlHttpSession* session, const char* command, char* output, size_t capacity, uint32_t* returnCode) {
  // Set before any test, so an early return cannot leave a code that reads as success.
  if (returnCode) *returnCode = 1;
  if (!session || !command || !output || capacity == 0 || !returnCode) return XMLHTTP_FAILURE;
  std::memset(output, 0, capacity);
  // A command whose escaped form does not fit the body is refused, never cut.
  const std::string escaped = ExecBodyCommand(command);
  if (escaped.empty()) {
    QEL_TRACE_ERROR("Invalid command length\n");
    return XMLHTTP_FAILURE;
  }
  std::vector<char> body(kExecBodySize);
  int bodyLen = std::snprintf(body.data(), body.size(), kExecFormat, escaped.c_str());
  std::vector<char> answer(kAnswerSize);
  size_t cap = answer.size();
  int rc = xmlHttpSendMessage(session, "POST", "/cgi-bin/exec", session->sid, body.data(), size_t(bodyLen) + 1,
                              answer.data(), &cap);
  if (rc != XMLHTTP_OK) return rc;

  char value[64];
  // Without an RC the code stays at the 1 set on entry, so a caller has to look at returnCode as
  // well as the result.
  if (!Element(answer.data(), "RC", value, sizeof value)) return XMLHTTP_OK;
  if (!ParseCode(value, returnCode)) {
    QEL_TRACE_ERROR("Return code is not a number: %s\n", value);
    return XMLHTTP_FAILURE;
  }
  if (*returnCode == 0x14000C) return XMLHTTP_OK;
  // Holds the result for an answer that lacks one of the later elements. With RC 0 and CMDRC 5,
  // returnCode is 5; the call returns 5 when CMDOUTPUT is missing and XMLHTTP_OK when it is there.
  int pending = int(*returnCode);
  if (!Element(answer.data(), "CMDRC", value, sizeof value)) return pending;
  uint32_t cmdrc;
  if (!ParseCode(value, &cmdrc)) {
    QEL_TRACE_ERROR("Command return code is not a number: %s\n", value);
    *returnCode = 0xFFFFFFFFu;
    return XMLHTTP_FAILURE;
  }
  // A CMDRC of 0 does not replace RC, so a nonzero RC is still reported.
  if (cmdrc != 0) {
    *returnCode = cmdrc;
    pending = int(cmdrc);
  }
  std::vector<char> text(kAnswerSize);
  if (!Element(answer.data(), "CMDOUTPUT", text.data(), text.size())) return pending;
  // Restoring turns an entity into a single character, so the text can only shrink and its own
  // length is enough.
  std::vector<char> plain(std::strlen(text.data()) + 1);
  xmlHttpRestoreSpecialCharacters(text.data(), plain.data());
  // Output longer than the caller's buffer is cut to fit and still terminated.
  std::snprintf(output, capacity, "%s", plain.data());
  return XMLHTTP_OK;
}

int xmlHttpPutFile(XmlHttpSession* session, const char* path, const char* slot, uint64_t maxBytes) {
  if (!session || !path || !slot) {
    QEL_TRACE_ERROR("** ASSERT FAILED\n");
    return XMLHTTP_FAILURE;
  }
  if (!session->sid[0]) return XMLHTTP_NOT_LOGGED_IN;
  // Only a regular file is sent; the open never waits on a FIFO or device.
  std::unique_ptr<FILE, decltype(&std::fclose)> file(qel::FopenReadNoWait(path, qel::kFileRegular), std::fclose);
  if (!file) {
    QEL_TRACE_ERROR("Unable to open file for reading: %s\n", path);
    return XMLHTTP_FAILURE;
  }
  // One piece is read ahead, so the chunk that ends the file is known when it is sent.
  std::vector<uint8_t> current(kPutFileChunkData), next(kPutFileChunkData);
  size_t curLen = std::fread(current.data(), 1, current.size(), file.get());
  // An empty file is a failure, and nothing is sent for it.
  if (curLen == 0 || std::ferror(file.get())) return XMLHTTP_FAILURE;
  uint64_t total = curLen;
  std::vector<uint8_t> chunk(kPutFileChunkHeaderSize + kPutFileChunkData);
  std::vector<char> answer(1024);
  int result = XMLHTTP_FAILURE;
  for (bool first = true; curLen > 0; first = false) {
    size_t nextLen = std::fread(next.data(), 1, next.size(), file.get());
    if (std::ferror(file.get())) return XMLHTTP_FAILURE;
    total += nextLen;
    // The total includes the piece read ahead, so the limit is tested before the current piece
    // goes out. Pieces sent on earlier passes are not taken back.
    if (total > maxBytes) {
      QEL_TRACE_ERROR("File grew beyond %llu bytes while it was sent\n", (unsigned long long)maxBytes);
      return XMLHTTP_BAD_ARGUMENT;
    }
    bool last = nextLen == 0;
    // Clears what the previous piece left, so the bytes after a short slot name are zero.
    std::fill(chunk.begin(), chunk.end(), 0);
    // The header holds the slot name in bytes 0 to 31, terminator included, the data length at 32
    // in little-endian order and the position mark at 36. A longer name is cut to 31 characters.
    std::snprintf(reinterpret_cast<char*>(chunk.data()), 32, "%s", slot);
    qel::PutLe32(chunk.data() + 32, uint32_t(curLen));
    // 0 marks a sole piece, 1 the first, 2 a middle one and 3 the last. Three pieces are sent as
    // 1, 2, 3; a file of exactly kPutFileChunkData bytes is sent as 0, because the read ahead
    // finds nothing more.
    chunk[36] = last ? (first ? 0 : 3) : (first ? 1 : 2);
    std::memcpy(chunk.data() + kPutFileChunkHeaderSize, current.data(), curLen);
    size_t cap = answer.size();
    // Only the header and the filled part are sent, so a short last piece is not padded.
    result = xmlHttpSendMessage(session, "POST", "/cgi-bin/putfile", session->sid, chunk.data(),
                                kPutFileChunkHeaderSize + curLen, answer.data(), &cap);
    if (result != XMLHTTP_OK) return result;
    // The verdict is a 32-bit word; an answer too short to hold one is no verdict.
    if (cap < 4) return XMLHTTP_FAILURE;
    uint32_t verdict = qel::GetLe32(reinterpret_cast<const uint8_t*>(answer.data()));
    if (verdict == 1) return XMLHTTP_UPLOAD_REFUSED;
    if (verdict != 0) return XMLHTTP_UPLOAD_REFUSED_OTHER;
    // The piece read ahead becomes the current one and its old buffer is reused. After the last
    // piece curLen is 0, which ends the loop with the last request's XMLHTTP_OK.
    std::swap(current, next);
    curLen = nextLen;
  }
  return result;
}
