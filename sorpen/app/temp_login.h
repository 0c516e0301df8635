// The temporary login: one HTTPS request to the controller's web server,
// whose answer names the ZVMP port and a user name and password for the
// ZVMP login.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sorpen {

// The larger of the two blocks the answer may take: its header, and its
// body (four short elements).
inline constexpr size_t kTempLoginMaxHeader = 4096;
inline constexpr int64_t kTempLoginMaxBody = 4096;

// Keeps the unreserved characters (letters, digits, "-._~"), encodes the rest.
std::string PercentEncode(const std::string& text);
// "GET /data/templogin?user=U&password=P HTTP/1.0" and an empty line.
std::string BuildTempLoginRequest(const std::string& user, const std::string& password);

// Lines end at CR, CR LF or LF; a longer line is cut to 1,023 characters.
// Returns false when no line is left; pos advances past the line end.
bool ReadHttpLine(const std::string& block, size_t& pos, std::string& line);

// The answer's header: a status line that is not 200, or no positive
// Content-length, makes it a failure. bodyLength is -1 then.
int64_t ParseTempLoginHead(const std::string& head);

// The scratch of the body scanner, cleared before each element.
struct ElementScratch {
  uint32_t offset = 0;
  std::string tag;             // at most 19 characters
  std::string attributeName;   // at most 19
  std::string attributeValue;  // at most 19
  std::string text;            // at most 127
};

// Scans the next element of body from scratch.offset; false when it made no
// progress (no element left).
bool ParseNextElement(const std::string& body, ElementScratch& scratch);

struct TempLogin {
  int32_t result = 0;  // 0 success, -1 failure, -2 status 1, else the status
  int32_t vport = 443;
  std::string userName;
  std::string password;
};

// Reads the body's status, vport, userName and password elements.
TempLogin ParseTempLoginBody(const std::string& body, int32_t defaultPort);

}  // namespace sorpen
