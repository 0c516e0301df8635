// XML over HTTPS transport of the older stack (controllers with the
// "Pumo4_01" banner): requests, login, logout and text helpers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "legacy/transport/libqel_types.h"

constexpr size_t kXmlSidSize = 64;
constexpr size_t kXmlReplySize = 8192;

extern char szLocalSid[kXmlSidSize];
extern uint32_t bSidValid;
extern uint32_t bLoggedOn;

// One exchange on sslSocket; replyLength holds the buffer's size on entry
// and the body's length on return.
LibqelStatus xmlTcpRequest(const char* method, const char* path, const char* sessionId, const void* body,
                           size_t bodyLength, char* reply, uint32_t* replyLength);
LibqelStatus xmlTcpLogin(const char* user, const char* password, char* sessionIdBuffer, size_t bufferSize);
LibqelStatus xmlTcpLogout(const char* sessionId);
LibqelStatus xmlTcpGetTagValue(const char* text, char* output, int outputSize, const char* openTag,
                               const char* closeTag);
void xmlTcpConvertSpecialCharacters(const char* text, char* output, size_t outputSize);
void xmlTcpRestoreSpecialCharacters(const char* text, char* output);
