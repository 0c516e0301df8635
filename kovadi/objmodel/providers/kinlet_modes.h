// The two mode flags the SD-card providers read on every call; the front end
// sets and clears them around a whole getconfig -f or config -f run.
#pragma once

#include <cstdint>

// 1 while config -f applies a configuration file.
extern uint8_t file_flag;
// 1 while getconfig -f writes a configuration file.
extern uint8_t file_flag_getconfig;

// The answer of a provider that has printed a Kinlet message itself.
constexpr uint32_t kKinletMessagePrinted = 1000;
// Bytes of the parameter-text buffer the Kinlet methods write their reply into.
constexpr uint32_t kKinletReplySize = 64;
