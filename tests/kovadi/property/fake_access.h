// A scriptable controller-access binding for the property layer's frame.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "property/syscore.h"

// The operations are plain function pointers without a context of their own, so all script and
// record state is static and shared by the tests. Inline members let several test sources include
// this header.
struct ScriptedAccess {
  static inline uint32_t initStatus = 0;
  static inline uint32_t checkMwStatus = 0;
  static inline uint32_t checkMwWord = 0;
  static inline bool checkMwTouchesWord = true;
  static inline uint32_t commandStatus = 0;
  static inline std::string reply;
  static inline std::vector<std::string> replies;  // taken first, one per command
  static inline std::vector<std::string> commands;
  static inline std::string lastCommand;
  static inline uint32_t lastReplyLength = 0;
  static inline uint32_t lastFileType = 0;
  static inline uint32_t lastLength = 0;
  static inline int ovlek = 0;
  // Runs before each test of the fixture. A queued reply or a status left behind would otherwise
  // answer the next test's commands.
  static void Reset() {
    initStatus = checkMwStatus = checkMwWord = commandStatus = 0;
    checkMwTouchesWord = true;
    reply.clear();
    replies.clear();
    commands.clear();
    lastCommand.clear();
    lastReplyLength = lastFileType = lastLength = 0;
    ovlek = 0;
  }
  static uint32_t Init(QelIpmi*, void*) { return initStatus; }
  static uint32_t Uninit(QelIpmi*) { return 0; }
  static uint32_t CheckMw(QelIpmi*, uint32_t* word) {
    // Leaving the word alone shows which value the caller preset.
    if (checkMwTouchesWord) *word = checkMwWord;
    return checkMwStatus;
  }
  static uint32_t ProcessCmd(QelIpmi*, const char* request, char* out, uint32_t length) {
    lastCommand = request;
    commands.push_back(request);
    lastReplyLength = length;
    std::string text = reply;
    // Queued replies are used up in order. Once the queue is empty, reply answers each further
    // command.
    if (!replies.empty()) {
      text = replies.front();
      replies.erase(replies.begin());
    }
    // strncpy fills up to length - 1 bytes with text and then zeros, but adds no terminator to a
    // longer text, hence the separate last byte.
    std::strncpy(out, text.c_str(), length - 1);
    out[length - 1] = '\0';
    return commandStatus;
  }
  static uint32_t TransferFile(QelIpmi*, const uint8_t*, uint8_t type, uint32_t length) {
    lastFileType = type;
    lastLength = length;
    return 0;
  }
  static uint32_t ReceiveFile(QelIpmi*, uint8_t*, uint8_t type, uint32_t) {
    lastFileType = type;
    // A fixed nonzero status, so that a test can tell it was passed through.
    return 5;
  }
  static uint32_t SetDebug() { return 0; }
  static int IsOvlek(QelIpmi*) { return ovlek; }
  static constexpr SyscoreAccessOps ops = {
      .tableBytes = kQelIpmiSlots * sizeof(void*),
      .init = Init,
      .uninit = Uninit,
      .kcsPtCheckMw = CheckMw,
      .kcsPtProcessCmd = ProcessCmd,
      .kcsPtTransferFile = TransferFile,
      .kcsPtReceiveFile = ReceiveFile,
      .kcsPtSetDebug = SetDebug,
      .isOvlekPresent = IsOvlek,
  };
};

// Starts the property layer over the scripted binding.
class SyscoreTest : public testing::Test {
 protected:
  // Only installs the binding. SyscoreInit is left to the tests, which can script initStatus
  // before they call it.
  void SetUp() override {
    ScriptedAccess::Reset();
    SyscoreSetAccessOps(&ScriptedAccess::ops);
  }
  // The layer stops while the scripted operations are still installed, and only then is the
  // binding taken away.
  void TearDown() override {
    SyscoreUninit();
    SyscoreSetAccessOps(nullptr);
  }
};
