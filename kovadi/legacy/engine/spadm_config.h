// Object writes and value checks shared by config and the controller commands.
#pragma once

#include <cstdint>
#include <string>

// 0 when the value passes the type code's check, else 1 and a message.
int checkObjectValue(uint8_t type, const char* value, std::string* message);
// Replaces a password by its MD5 digest in upper-case hexadecimal; 6 when too long.
int hashPassword(std::string* value, std::string* message);
// Writes one value (index 0 for a plain group).
int setObjectValue(const char* group, const char* object, int index, const char* value, std::string* message);
// An entry number 1 to 16 in decimal, or -1.
int spadm_parse_index(const char* text);

int spadm_getconfig(int argc, char** argv);
int spadm_config(int argc, char** argv);
