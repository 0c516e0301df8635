// The four SSH login key slots of a controller user (users 2-16, keys 1-4).
// Each function writes the controller's SSH key status (0 or 0x81-0x85) to
// `keyStatus` on every return.
#pragma once

#include <cstdint>

int PKSSHKeyDelete(uint8_t userIndex, uint8_t keyIndex, uint32_t* keyStatus);
int PKSSHKeyView(char* buffer, uint16_t length, uint8_t userIndex, uint8_t keyIndex, uint32_t* keyStatus);
int PKSSHKeyTextUpload(uint8_t userIndex, uint8_t keyIndex, const char* text, uint32_t* keyStatus);
int PKSSHKeyFileUpload(uint8_t userIndex, uint8_t keyIndex, const char* path, uint32_t* keyStatus);
