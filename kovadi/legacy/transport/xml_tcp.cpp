// XML over HTTPS to the older controllers' web server under /cgi/: one TLS
// connection, a form login, commands in the Hvr envelope.
#include "legacy/transport/xml_tcp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "legacy/os/oscommon_number.h"
#include "legacy/os/oscommon_sys.h"
#include "legacy/os/oscommon_trace.h"
#include "legacy/sockets/cssl_socket.h"
#include "legacy/transport/libqel_interface.h"
#include "net/xml_http.h"

// Session id filled by xmlTcpLogin through xmlTcpInit and sent as a cookie with commands and TFTP
// packets. While it is empty, OneExchange sends no cookie.
char szLocalSid[kXmlSidSize] = {};
// While this is set, xmlTcpInit keeps szLocalSid and skips the login.
uint32_t bSidValid = 0;
// Tells xmlTcpUninit that there is a session to log out of.
uint32_t bLoggedOn = 0;

namespace {

constexpr int kRequestAttempts = 3;
constexpr uint32_t kConnectTimeoutMs = 3000;
constexpr uint32_t kBodyTimeoutMs = 30000;
constexpr size_t kFormBodySize = 1024;
constexpr size_t kRequestSize = 1024;
constexpr size_t kSetoidSize = 256;
// Login polling ends after this many polls (about five minutes).
constexpr int kLoginPollLimit = 30;
// The one state that keeps xmlTcpLogin polling; another nonzero state from a poll ends the login
// with that state.
constexpr uint32_t kLoginStateNotYetValid = 0x140008;
constexpr char kEnvelopeHead[] = "<?xml version='1.0'?><?HvrXML version='1.0'?><HvrSEQ><REQ CMD=\"xml2cli2\"><CMDINPUT>";
constexpr char kEnvelopeTail[] =
    "</CMDINPUT><MAXOUTPUTLEN>0x0fff</MAXOUTPUTLEN><PREPEND_RC>N</PREPEND_RC></REQ></HvrSEQ>";
// xmlTcpObjectName relies on this sum: 1024 - 170 leaves 854 bytes for the escaped command.
static_assert(sizeof kEnvelopeHead - 1 + sizeof kEnvelopeTail - 1 == 170);

// Wipes the progress text and the login dots by writing 73 blanks over them and going back to the
// start of the line.
void BlankLine() {
  if (!libqelOutputEnable) return;
  std::printf("\r%73s\r", "");
  std::fflush(stdout);
}

bool HexValue(const char* text, uint32_t* value) { return OSCommonParseUnsigned(text, 16, value); }

// Room the escaped form of the text takes.
size_t EscapedLength(const char* text) {
  size_t n = 0;
  for (const char* p = text; *p; ++p) {
    // Counts &quot; and &apos; as 6 bytes, &amp; as 5, &lt; and &gt; as 4, so a<b takes 1 + 4 + 1
    // = 6. The counts have to cover what xmlTcpConvertSpecialCharacters writes, since
    // xmlTcpObjectName sizes its buffer check by them.
    switch (*p) {
      case '"': case '\'': n += 6; break;
      case '&': n += 5; break;
      case '<': case '>': n += 4; break;
      default: n += 1;
    }
  }
  return n;
}

// The value between two tags, as a hexadecimal number.
bool HexTag(const char* reply, const char* open, const char* close, uint32_t* value) {
  // Leaves room for 63 characters; a missing tag, a longer value or text that is no hexadecimal
  // number gives false. The controller's 10 is read as 16.
  char text[64];
  return xmlTcpGetTagValue(reply, text, sizeof text, open, close) == 0 && HexValue(text, value);
}

// Number between the first and second blank of the status line.
int StatusCode(const char* headers) {
  const char* first = std::strchr(headers, ' ');
  if (!first) return 0;
  // For "HTTP/1.1 200 OK" atoi starts at the 2 and stops at the next blank, which gives 200.
  return std::atoi(first + 1);
}

// Retry lets xmlTcpRequest send the request again while attempts are left; Done ends the loop
// whatever the status is.
enum class Attempt { Done, Retry };

// The arguments of one request, unchanged from attempt to attempt. reply and replyLength point to
// the caller's memory; *replyLength holds the room there until the body is copied.
struct Exchange {
  const char* method;
  const char* path;
  const char* sid;
  const void* body;
  size_t bodyLength;
  char* reply;
  uint32_t* replyLength;
};

// Sends one request and reads its answer on the shared sslSocket. headers and content are work
// buffers, and content must hold kXmlReplySize bytes. The caller's reply and length change only on
// success, so a failed exchange leaves both as they were.
LibqelStatus OneExchange(const Exchange& x, char* headers, size_t headerSize, char* content, Attempt* again) {
  *again = Attempt::Done;
  if (!sslSocket.StartRequest(x.method, x.path, "HTTP/1.1")) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "Failed to set HTTP Request Info\n");
    return kLibqelHttpFailed;
  }
  char line[128];
  if (x.sid && *x.sid) {
    std::snprintf(line, sizeof line, "Cookie: sid=%s; path=/cgi/\r\n", x.sid);
    sslSocket.AddHeader(line);
  }
  if (x.bodyLength) {
    std::snprintf(line, sizeof line, "Content-Length: %d\r\n", int(x.bodyLength));
    sslSocket.AddHeader(line);
  }
  // This header and the next are chosen by words in the path, so a new path containing "tftp" or
  // "logout" gets them too. Logout ends the session and therefore asks for the connection to be
  // closed.
  if (std::strstr(x.path, "tftp")) sslSocket.AddHeader("Content-Type: application/octet-stream\r\n");
  sslSocket.AddHeader(std::strstr(x.path, "logout") ? "Connection: close\r\n" : "Connection: Keep-Alive\r\n");
  if (sslSocket.Write(x.body, x.bodyLength) != int(x.bodyLength)) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "Unable to write to Pumo\n");
    *again = Attempt::Retry;
    return kLibqelWriteFailed;
  }
  int haveHeaders = sslSocket.ReadHeaders(headers, headerSize);
  // Nothing at all came back: the connection was lost before the answer.
  if (!haveHeaders && headers[0] == '\0') {
    *again = Attempt::Retry;
    return kLibqelHttpFailed;
  }
  const int status = haveHeaders ? StatusCode(headers) : 0;
  long contentLength = 0;
  // A 200 answer has to name its length, because the body read below is told how many bytes to
  // wait for.
  if (haveHeaders && status == 200) {
    const char* field = std::strstr(headers, "Content-Length:");
    if (!field) {
      LEGACY_TRACE_ERROR(kTraceXmlXport, "Failed to find Content-Length field in HTTP headers!!\n");
      haveHeaders = 0;
    } else if (!std::strstr(field, "\r\n")) {
      LEGACY_TRACE_ERROR(kTraceXmlXport, "Failed to find line termination for Content-Length field\n");
      haveHeaders = 0;
    } else {
      contentLength = std::strtol(field + std::strlen("Content-Length:"), nullptr, 10);
    }
  }
  // A refusal may be tried again; when the third attempt is refused too, the caller gets
  // kLibqelProxyRefused.
  if (status == 403 || status == 407) {
    *again = Attempt::Retry;
    return kLibqelProxyRefused;
  }
  if (!haveHeaders) return kLibqelHttpFailed;
  // Another status that gets here yields success with an empty reply, so callers must check the
  // length or look for the tag they need.
  if (status != 200) contentLength = 0;
  // The number comes from the peer: it can be negative, which would become huge as size_t, or more
  // than content can hold, so it is checked before the read.
  if (contentLength < 0 || contentLength > long(kXmlReplySize)) {
    LEGACY_TRACE_ERROR(kTraceXmlXport,
                       "Buffer not big enough for content body, content-length = %d, respbuffer = %d\n",
                       int(contentLength), int(kXmlReplySize));
    return kLibqelHttpFailed;
  }
  if (contentLength > 0) {
    int got = sslSocket.Read(content, size_t(contentLength), kBodyTimeoutMs);
    if (got <= 0) {
      LEGACY_TRACE_ERROR(kTraceXmlXport, "Unable to read from Pumo, rc = %d\n", got);
      return kLibqelReadFailed;
    }
    // A body cut short is not taken for a whole answer.
    if (got != int(contentLength)) {
      LEGACY_TRACE_ERROR(kTraceXmlXport, "Unable to read from Pumo, rc = %d\n", got);
      return kLibqelReadFailed;
    }
    // The caller's room is checked after the read, so a body too large for it has already been
    // taken off the connection and is not mistaken for the next answer.
    if (uint32_t(got) > *x.replyLength) {
      LEGACY_TRACE_ERROR(kTraceXmlXport, "Output buffer too small!!\n\n");
      return kLibqelHttpFailed;
    }
  }
  // *x.replyLength still holds the room at this point and is replaced by the body's length only
  // afterwards. Clearing all of it leaves zeros behind a shorter body, which the callers that
  // search the reply as text rely on.
  std::memset(x.reply, 0, *x.replyLength);
  if (contentLength > 0) std::memcpy(x.reply, content, size_t(contentLength));
  *x.replyLength = uint32_t(contentLength);
  return kLibqelSuccess;
}

// The session's password never goes out before the certificate was looked
// at; a problem is reported, and ends the connection under verify-peer.
void ReportCertificate() {
  if (const char* why = sslSocket.CertificateProblem())
    std::printf("Security Alert: Certificate is invalid - %s\n", why);
}

}  // namespace

// Copies the text between the first openTag and the next closeTag after it: "<RC>0</RC>" gives
// "0". The output is left alone when a tag is missing, and comes back cleared when the value does
// not fit with its terminator, so a 64-byte buffer takes up to 63 characters.
LibqelStatus xmlTcpGetTagValue(const char* text, char* output, int outputSize, const char* openTag,
                               const char* closeTag) {
  if (!text || !output || outputSize <= 0 || !openTag || !closeTag) return kLibqelUnknownFailure;
  const char* start = std::strstr(text, openTag);
  if (!start) return kLibqelUnknownFailure;
  start += std::strlen(openTag);
  const char* end = std::strstr(start, closeTag);
  if (!end) return kLibqelUnknownFailure;
  const size_t length = size_t(end - start);
  std::memset(output, 0, size_t(outputSize));
  if (length + 1 > size_t(outputSize)) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "buffer for XML data is too small!\n");
    return kLibqelUnknownFailure;
  }
  std::memcpy(output, start, length);
  return kLibqelSuccess;
}

void xmlTcpConvertSpecialCharacters(const char* text, char* output, size_t outputSize) {
  xmlHttpConvertSpecialCharacters(text, output, outputSize);
}

void xmlTcpRestoreSpecialCharacters(const char* text, char* output) { xmlHttpRestoreSpecialCharacters(text, output); }

// Login, logout, commands and TFTP packets all reach the controller through here. *replyLength is
// the room in reply on entry and the body's length on success. The body may be any bytes, as
// bodyLength alone gives its size.
LibqelStatus xmlTcpRequest(const char* method, const char* path, const char* sessionId, const void* body,
                           size_t bodyLength, char* reply, uint32_t* replyLength) {
  if (!reply || !method || !path || !replyLength || *replyLength < 1) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "Invalid parameters\n");
    return kLibqelInvalidParameter;
  }
  std::unique_ptr<char[]> headers(new (std::nothrow) char[kXmlReplySize]);
  std::unique_ptr<char[]> content(new (std::nothrow) char[kXmlReplySize]);
  if (!headers || !content) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "Unable to allocate memory\n");
    return kLibqelNoMemory;
  }
  // The room has to be remembered because replyLength also carries the result; each attempt starts
  // from this value.
  const uint32_t capacity = *replyLength;
  const Exchange x{method, path, sessionId, body, bodyLength, reply, replyLength};
  LibqelStatus rc = kLibqelUnknownFailure;
  // Only a request the controller did not take is sent again, so a command
  // whose answer was lost does not run twice.
  for (int attempt = 0; attempt < kRequestAttempts; ++attempt) {
    *replyLength = capacity;
    Attempt again = Attempt::Done;
    rc = OneExchange(x, headers.get(), kXmlReplySize, content.get(), &again);
    if (rc == kLibqelSuccess || again == Attempt::Done) break;
  }
  return rc;
}

// Posts the user form, maps the controller's return code, takes the session id, and then polls
// while the controller reports that the session is not ready. sessionIdBuffer is filled before the
// polling, because the polls need it as their cookie, so it may hold an id even when the login
// fails.
LibqelStatus xmlTcpLogin(const char* user, const char* password, char* sessionIdBuffer, size_t bufferSize) {
  if (!user || !password || !sessionIdBuffer) return kLibqelInvalidParameter;
  std::unique_ptr<char[]> form(new (std::nothrow) char[kXmlReplySize]);
  std::unique_ptr<char[]> body(new (std::nothrow) char[kFormBodySize]);
  std::unique_ptr<char[]> reply(new (std::nothrow) char[kXmlReplySize]);
  if (!form || !body || !reply) return kLibqelNoMemory;
  // Its destructor clears the progress line on each exit from here on, failed or not.
  struct Blank {
    ~Blank() { BlankLine(); }
  } blank;
  const int n = std::snprintf(form.get(), kXmlReplySize, "user=%s&passwd=%s", user, password);
  if (n < 0 || size_t(n) >= kXmlReplySize) return kLibqelLoginFailed;
  size_t used = 0;
  for (const char* p = form.get(); *p; ++p) {
    // A percent sign is doubled, so "50%" goes out as "50%%" and needs one byte more.
    const size_t need = *p == '%' ? 2 : 1;
    // Using >= keeps the last byte for the terminator: at most 1023 bytes of form fit in 1024, and
    // a longer one is refused rather than cut.
    if (used + need >= kFormBodySize) return kLibqelLoginFailed;
    body[used++] = *p;
    if (*p == '%') body[used++] = '%';
  }
  body[used] = '\0';
  std::memset(form.get(), 0, kXmlReplySize);
  uint32_t length = kXmlReplySize;
  // The length used + 1 makes the terminating NUL part of the body.
  LibqelStatus rc = xmlTcpRequest("POST", "/cgi/login_rkovadi", nullptr, body.get(), used + 1, reply.get(), &length);
  std::memset(body.get(), 0, kFormBodySize);
  if (rc != kLibqelSuccess) return rc;
  uint32_t code = 0;
  if (!HexTag(reply.get(), "<RC>", "</RC>", &code)) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "Failed to extract return code in response!\n");
    return kLibqelLoginFailed;
  }
  if (code == 0x140004 || code == 0x140005) return kLibqelAuthenticationFailed;
  if (code == 0x14000C) return kLibqelLoginRefused;
  // A code without a mapping above is passed on unchanged, so callers can see controller codes as
  // well as the library's own.
  if (code != 0) return code;
  if (xmlTcpGetTagValue(reply.get(), sessionIdBuffer, int(bufferSize), "<SID>", "</SID>") != kLibqelSuccess)
    return kLibqelLoginFailed;
  uint32_t state = 0;
  // A missing STATE tag or a state of 0 means the session can be used at once. Any other first
  // state leads to polling.
  if (!HexTag(reply.get(), "<STATE>", "</STATE>", &state) || state == 0) return kLibqelSuccess;
  for (int poll = 0; poll < kLoginPollLimit; ++poll) {
    std::putchar('.');
    std::fflush(stdout);
    // The first poll comes after 10 + 5 = 15 seconds and each later one after 5 + 5 = 10, so 30
    // polls take about 15 + 29 * 10 = 305 seconds plus the requests.
    OSCommonSleep(poll == 0 ? 10000 : 5000);
    OSCommonSleep(5000);
    length = kXmlReplySize;
    rc = xmlTcpRequest("GET", "/cgi/postlogin_rr", sessionIdBuffer, nullptr, 0, reply.get(), &length);
    uint32_t next = 0;
    // A failed poll returns the last known state, not rc. That state is not 0 here, so the caller
    // still sees a failure.
    if (rc != kLibqelSuccess || !HexTag(reply.get(), "<STATE>", "</STATE>", &next)) return state;
    state = next;
    if (state == 0) return kLibqelSuccess;
    if (state != kLoginStateNotYetValid) return state;
  }
  LEGACY_TRACE_ERROR(kTraceXmlXport, "Login state did not become valid\n");
  return state;
}

// Ends the given session. The session flags are dropped only when the controller answers with code
// 0; xmlTcpUninit clears them whatever the answer is.
LibqelStatus xmlTcpLogout(const char* sessionId) {
  if (!sessionId) return kLibqelInvalidParameter;
  if (!*sessionId) return kLibqelNoSession;
  // An answer with more than 512 body bytes makes the request fail.
  char reply[512];
  uint32_t length = sizeof reply;
  LibqelStatus rc = xmlTcpRequest("GET", "/cgi/logout_rkovadi", sessionId, nullptr, 0, reply, &length);
  if (rc != kLibqelSuccess) return rc;
  uint32_t code = 0;
  if (!HexTag(reply, "<RC>", "</RC>", &code)) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "Failed to extract return code in response!\n");
    return kLibqelSuccess;
  }
  if (code == 0) {
    bSidValid = 0;
    bLoggedOn = 0;
  }
  return code;
}

// Opens the connection described by g_xmlTcpSession and logs in unless a session id is still
// valid. The order matters: the SSL library has to be loaded and peer checking set before the
// connection is made, and the login needs that connection.
LibqelStatus xmlTcpInit() {
  if (g_xmlTcpSession.sessionKind != kLibqelSessionXmlHttps) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "Invalid transport session info!\n");
    return kLibqelInvalidSession;
  }
  // The fields of the session are filled elsewhere, so a terminator is forced before they are used
  // as text; the user and password get the same below.
  g_xmlTcpSession.host[sizeof g_xmlTcpSession.host - 1] = '\0';
  // The shortest dotted IPv4 address has four digits and three dots, 7 characters, so 6 or fewer
  // cannot be one.
  if (std::strlen(g_xmlTcpSession.host) <= 6) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "Invalid IP Address\n");
    return kLibqelInvalidParameter;
  }
  // Removes what is left of an old session, so that the login starts with an empty id.
  if (!bSidValid) std::memset(szLocalSid, 0, sizeof szLocalSid);
  if (libqelOutputEnable) {
    std::printf("User authentication in progress. Please wait...");
    std::fflush(stdout);
  }
  struct Blank {
    ~Blank() { BlankLine(); }
  } blank;
  if (!OpenSslInterfaceLoad()) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "Failed to load the SSL Library Interface\n");
    return kLibqelSslLoadFailed;
  }
  // Port -1 stands for the usual HTTPS port, 443.
  const int port = g_xmlTcpSession.port == -1 ? 443 : g_xmlTcpSession.port;
  sslSocket.SetVerifyPeer(g_xmlTcpSession.verifyPeer != 0);
  if (sslSocket.Connect(g_xmlTcpSession.host, port, kConnectTimeoutMs) != 0) {
    // A refused certificate can be the reason the connection failed, so it is reported on this
    // path too.
    ReportCertificate();
    LEGACY_TRACE_ERROR(kTraceXmlXport, "Unable to connect to Pumo using SSL socket [%s:%d]\n",
                       g_xmlTcpSession.host, port);
    return kLibqelConnectFailed;
  }
  ReportCertificate();
  if (!bSidValid) {
    g_xmlTcpSession.user[sizeof g_xmlTcpSession.user - 1] = '\0';
    g_xmlTcpSession.password[sizeof g_xmlTcpSession.password - 1] = '\0';
    LibqelStatus rc = xmlTcpLogin(g_xmlTcpSession.user, g_xmlTcpSession.password, szLocalSid, sizeof szLocalSid);
    if (rc != kLibqelSuccess) {
      LEGACY_TRACE_WARN(kTraceXmlXport, "Login failed!, status = %d\n", int(rc));
      sslSocket.Close();
      return rc;
    }
    // A reply with an empty SID tag passes the login as a success, but without an id no later
    // request would carry a cookie.
    if (!szLocalSid[0]) {
      LEGACY_TRACE_ERROR(kTraceXmlXport, "Invalid SID\n");
      sslSocket.Close();
      return kLibqelInvalidSid;
    }
  }
  bLoggedOn = 1;
  bSidValid = 1;
  return kLibqelSuccess;
}

// Logs out first, since that needs both the open connection and the session id; only then is the
// socket closed, the id wiped and the SSL library unloaded.
void xmlTcpUninit() {
  if (bLoggedOn) xmlTcpLogout(szLocalSid);
  sslSocket.Close();
  std::memset(szLocalSid, 0, sizeof szLocalSid);
  bLoggedOn = 0;
  bSidValid = 0;
  OpenSslInterfaceUnload();
}

// Runs one command line on the controller and returns its plain text. The return value tells
// whether the exchange worked, and *status holds the controller's own result. Success can come
// with a nonzero *status, so callers have to check both, as xmlTcpObjectIdGet does.
LibqelStatus xmlTcpObjectName(uint32_t, const char* command, char* output, uint32_t outputLength, uint32_t* status) {
  // *status stays at this value until a return code has been read, so it also marks an answer that
  // had none.
  if (status) *status = uint32_t(-1);
  if (!command || !output || !status || outputLength == 0) return kLibqelInvalidParameter;
  const size_t commandLength = std::strlen(command);
  if (commandLength == 0 || commandLength >= 512) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "Invalid command length\n");
    return kLibqelInvalidParameter;
  }
  std::memset(output, 0, outputLength);
  // 1024 - 170 = 854 bytes. The check below keeps 7 of them free, so the escaped form may have up
  // to 847. A command of 511 quotes passes the length check above but would need 511 * 6 = 3066
  // bytes, and is refused here.
  constexpr size_t kRoom = kRequestSize - (sizeof kEnvelopeHead - 1) - (sizeof kEnvelopeTail - 1);
  // A command whose escaped form does not fit is refused, never cut.
  if (EscapedLength(command) + 7 > kRoom) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "Invalid command length\n");
    return kLibqelInvalidParameter;
  }
  char escaped[kRoom];
  xmlTcpConvertSpecialCharacters(command, escaped, sizeof escaped);
  char request[kRequestSize];
  const int n = std::snprintf(request, sizeof request, "%s%s%s", kEnvelopeHead, escaped, kEnvelopeTail);
  if (n < 0 || size_t(n) >= sizeof request) return kLibqelInvalidParameter;
  std::unique_ptr<char[]> reply(new (std::nothrow) char[kXmlReplySize]);
  if (!reply) return kLibqelNoMemory;
  uint32_t length = kXmlReplySize;
  // The terminator counted by n + 1 goes out as part of the body, as it does in the login.
  LibqelStatus rc = xmlTcpRequest("POST", "/cgi/bin", szLocalSid, request, size_t(n) + 1, reply.get(), &length);
  if (rc != kLibqelSuccess) return rc;
  uint32_t code = 0;
  if (!HexTag(reply.get(), "<RC>", "</RC>", &code)) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "Failed to extract return code in response!\n");
    std::memset(output, 0, outputLength);
    return kLibqelSuccess;
  }
  *status = code;
  // Both codes are reported as a refused login instead of a command result; *status still shows
  // which one came.
  if (code == 99 || code == 0x14000C) return kLibqelLoginRefused;
  std::unique_ptr<char[]> value(new (std::nothrow) char[kXmlReplySize]);
  if (!value) return kLibqelNoMemory;
  // Without a CMDOUTPUT tag the output stays empty and the command's own code becomes the return
  // value, so a code of 0 is a success with no text.
  if (xmlTcpGetTagValue(reply.get(), value.get(), int(kXmlReplySize), "<CMDOUTPUT>", "</CMDOUTPUT>") != 0)
    return code;
  std::unique_ptr<char[]> plain(new (std::nothrow) char[kXmlReplySize]);
  if (!plain) return kLibqelNoMemory;
  xmlTcpRestoreSpecialCharacters(value.get(), plain.get());
  // Output longer than the caller's buffer is cut at its end.
  const size_t plainLength = std::strlen(plain.get());
  // With outputLength 256, a text of 300 characters gives 255 and the terminator, while one of 255
  // is copied whole.
  const size_t copy = plainLength < outputLength ? plainLength : outputLength - 1;
  std::memcpy(output, plain.get(), copy);
  output[copy] = '\0';
  return kLibqelSuccess;
}

// Reads one object value by running getoid and picking the value out of the text it prints. An
// index of 0 means none and leaves out the -i option. A nonzero command status is returned as the
// result, and output is then left untouched.
LibqelStatus xmlTcpObjectIdGet(uint32_t zubType, uint32_t group, uint32_t object, uint32_t index, char* output,
                               uint32_t outputLength, uint32_t* status) {
  if (!output || !status) return kLibqelInvalidParameter;
  // With three numbers of ten digits the command takes 45 characters, so 64 bytes are enough.
  char command[64];
  if (index)
    std::snprintf(command, sizeof command, "getoid -G%u -O%u -i%u", group, object, index);
  else
    std::snprintf(command, sizeof command, "getoid -G%u -O%u", group, object);
  std::unique_ptr<char[]> answer(new (std::nothrow) char[kXmlReplySize]);
  if (!answer) return kLibqelNoMemory;
  LibqelStatus rc = xmlTcpObjectName(zubType, command, answer.get(), kXmlReplySize, status);
  if (rc != kLibqelSuccess) return rc;
  if (*status != 0) return *status;
  const char* value = answer.get();
  // The value begins after the seventh blank. Each blank counts by itself, so two in a row count
  // as two, and a changed field layout in the answer would shift what is returned.
  for (int blanks = 0; blanks < 7; ++blanks) {
    value = std::strchr(value, ' ');
    if (!value) {
      LEGACY_TRACE_ERROR(kTraceXmlXport, "Unexpected field format from firmware getoid response\n");
      return kLibqelInvalidResponse;
    }
    ++value;
  }
  // The value runs to the end of its line, blanks included, or to the end of the text when no line
  // break follows.
  const char* end = std::strstr(value, "\r\n");
  const size_t length = end ? size_t(end - value) : std::strlen(value);
  // outputLength is unsigned, so 0 has to be tested first; subtracting 1 from it would give a huge
  // limit.
  if (outputLength == 0 || length > outputLength - 1) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "User buffer too small!!\n");
    return kLibqelBufferTooSmall;
  }
  std::memcpy(output, value, length);
  output[length] = '\0';
  return kLibqelSuccess;
}

// Writes one object value by running setoid with the value in quotes. As with getoid, an index of
// 0 leaves out -i. The controller's verdict is in *status, so a successful return alone does not
// mean the value was set.
LibqelStatus xmlTcpObjectIdSet(uint32_t zubType, uint32_t group, uint32_t object, uint32_t index, const char* value,
                               uint32_t* status) {
  if (!value || !status) return kLibqelInvalidParameter;
  char command[kSetoidSize];
  // The command may have 255 characters. With one-digit group and object and no index the fixed
  // part takes 17, which leaves 238 for the value.
  const int n = index ? std::snprintf(command, sizeof command, "setoid -G%u -O%u -i%u \"%s\"", group, object, index,
                                      value)
                      : std::snprintf(command, sizeof command, "setoid -G%u -O%u \"%s\"", group, object, value);
  // A value too long for the command is refused rather than cut.
  if (n < 0 || size_t(n) >= sizeof command) {
    LEGACY_TRACE_ERROR(kTraceXmlXport, "Invalid parameters\n");
    return kLibqelInvalidParameter;
  }
  // The answer's text is dropped. xmlTcpObjectName cuts longer output to this buffer, so its size
  // cannot make the call fail.
  char answer[kSetoidSize];
  return xmlTcpObjectName(zubType, command, answer, sizeof answer, status);
}
