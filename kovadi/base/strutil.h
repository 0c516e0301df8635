// String and value services: ASCII checks, typed value checks, conversions,
// comma lists, IPv4 text and display time. Stateless; no locale.
#pragma once

#include <cstdint>

// PropertyTypeCode values.
using PropertyTypeCode = uint32_t;
constexpr PropertyTypeCode kTypeString = 0;
constexpr PropertyTypeCode kTypeUint8 = 2;
constexpr PropertyTypeCode kTypeSint8 = 3;
constexpr PropertyTypeCode kTypeUint16 = 4;
constexpr PropertyTypeCode kTypeSint16 = 5;
constexpr PropertyTypeCode kTypeUint32 = 6;
constexpr PropertyTypeCode kTypeSint32 = 7;
constexpr PropertyTypeCode kTypeUint64 = 8;
constexpr PropertyTypeCode kTypeSint64 = 9;
constexpr PropertyTypeCode kTypeBoolean = 10;
constexpr PropertyTypeCode kTypeIPv4 = 14;

// Results of StrGetToken and StrGetKeyValue.
constexpr uint32_t kStrOk = 0;
constexpr uint32_t kStrNullText = 1;     // StrGetToken: NULL text
constexpr uint32_t kStrMalformed = 1;    // StrGetKeyValue: malformed list
constexpr uint32_t kStrNoSuchToken = 2;
constexpr uint32_t kStrTooLong = 3;
constexpr uint32_t kStrKeyAbsent = 4;
constexpr uint32_t kStrEndOfList = 0x0FFFFFFF;

uint32_t StrLength(const char* text);
int StrEqual(const char* a, const char* b);
int StrEqualNoCase(const char* a, const char* b);
int StrIsEmpty(const char* text);
int StrContains(const char* text, const char* pattern);
int StrToUpper(char* text);
int StrIsBoolean(const char* text);
uint32_t StrToBoolean(const char* text);

int StrContainsOnly(const char* text, const char* set);
int StrContainsNone(const char* text, const char* set);
int StrIsDecimal(const char* text);
int StrIsHex(const char* text);
int StrIsAlpha(const char* text);
int StrIsAlphaNumeric(const char* text);
int StrIsIdentifier(const char* text);
int StrIsHostName(const char* text);

int StrIsType(const char* text, PropertyTypeCode code);
int StrIsUint8(const char* text);
int StrIsUint16(const char* text);
int StrIsUint32(const char* text);

// Conversions behave like the 32-bit C library: a value beyond 32 bits
// saturates and sets errno to ERANGE; errno is untouched otherwise.
uint32_t StrToUint32(const char* text);
uint16_t StrToUint16(const char* text);
uint8_t StrToUint8(const char* text);
int32_t StrToSint32(const char* text);

int StrIsIPv4(const char* text);
// Domain name: starts with a letter or digit, from ' ' to '@' only digits, '.'
// and '-', no "..", at least one letter and one '.'. 1 or 0.
int StrIsDomainName(const char* text);
// E-mail address of at most 128 characters: local@domain, each part of
// letters, digits, '.', '_', '-' with a letter or digit at both ends. 1 or 0.
int StrIsEmailAddress(const char* text);
int StrToIPv4Bytes(const char* text, uint8_t* out, uint32_t count);

uint32_t StrGetToken(const char* text, uint16_t index, uint8_t length, char* buffer);
uint32_t StrGetKeyValue(const char* list, const char* key, uint16_t length, char* buffer);
uint32_t StrGetKeyValue2(const char* list, const char* key, uint32_t length, char* buffer);

int StrToDisplayTime(const char* stamp, char* buffer, uint32_t length);
