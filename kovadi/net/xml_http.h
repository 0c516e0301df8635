// XML over HTTPS: the controller's command interface under /cgi-bin/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/ssl_socket.h"

struct XmlHttpSession {
  char host[256];
  uint16_t port;
  SslSocket* connection;
  char sid[64];
};

struct DiscoverInfo {
  char endpointType[64];
  char endpointVersion[64];
  char protocolType[64];
  char protocolVersion[64];
};

// Transport result codes.
enum XmlHttpResult : int {
  XMLHTTP_OK = 0,
  XMLHTTP_FAILURE = 1,
  XMLHTTP_BAD_ARGUMENT = 2,
  XMLHTTP_CONNECT_FAILED = 3,
  XMLHTTP_NOT_CONNECTED = 5,
  XMLHTTP_NO_MEMORY = 6,
  XMLHTTP_MISSING_ELEMENT = 7,
  XMLHTTP_LOGIN_REFUSED = 8,
  XMLHTTP_UPLOAD_REFUSED = 9,
  XMLHTTP_LOGIN_STATE_FAILED = 10,
  XMLHTTP_NOT_LOGGED_IN = 11,
  XMLHTTP_PROXY_REFUSED = 13,
  XMLHTTP_UPLOAD_REFUSED_OTHER = 14,
  XMLHTTP_LOGIN_BAD_USER = 15,
  XMLHTTP_LOGIN_BAD_PASSWORD = 16,
};

constexpr size_t kPutFileChunkHeaderSize = 40;
constexpr size_t kPutFileChunkData = 49152;
constexpr size_t kLoginBodySize = 1024;
constexpr size_t kExecBodySize = 2048;
// Redirects followed within one request, and login-state polls, before giving up.
constexpr int kMaxRedirects = 3;
constexpr int kMaxLoginPolls = 60;

XmlHttpSession* xmlHttpNew();
void xmlHttpFree(XmlHttpSession* session);
int xmlHttpConnect(XmlHttpSession* session, const char* host, uint16_t port, uint32_t timeoutMs);
int xmlHttpDisconnect(XmlHttpSession* session);
int xmlHttpSendMessage(XmlHttpSession* session, const char* method, const char* path, const char* sid,
                       const void* body, size_t bodyLength, char* answer, size_t* capacity);
int xmlHttpDiscover(XmlHttpSession* session, DiscoverInfo* info);
int xmlHttpLogin(XmlHttpSession* session, const char* user, const char* password);
int xmlHttpLogout(XmlHttpSession* session);
// Whether a command, escaped, fits the exec request's body.
bool xmlHttpExecFits(const char* command);
int xmlHttpExec(XmlHttpSession* session, const char* command, char* output, size_t capacity, uint32_t* returnCode);
// Uploads a file into a slot; a file that grows beyond maxBytes while it is
// read is refused (2) before the piece that passes the limit is sent.
int xmlHttpPutFile(XmlHttpSession* session, const char* path, const char* slot, uint64_t maxBytes = UINT64_MAX);

int xmlHttpExtractTag(const char* text, char* dest, size_t capacity, const char* openTag, const char* closeTag);
void xmlHttpConvertSpecialCharacters(const char* text, char* dest, size_t capacity);
void xmlHttpRestoreSpecialCharacters(const char* text, char* dest);

uint16_t xmlHttpIgnoreCertErrors(int readOnly, uint16_t value);
int16_t xmlHttpCertErrorState(int readOnly, int16_t value);
const char* xmlHttpCertErrorString();

// Whether user name and password, escaped, fit the LOGIN body.
bool xmlHttpLoginFits(const char* user, const char* password);
