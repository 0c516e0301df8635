// Facts about the managed host, and the operations that write them to the controller.
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "legacy/os/oscommon_trace.h"
#include "legacy/transport/libqel_interface.h"

namespace {

const char* g_osReleaseFirst = "/etc/redhat-release";
const char* g_osReleaseSecond = "/etc/SuSE-release";
// Without the terminator: the host and OS name buffers must hold 255 bytes.
constexpr size_t kHostTextMax = 254;
constexpr uint32_t kHostGroup = 17;
constexpr uint32_t kNodeGroup = 16;

// The call's result when non-zero, else the controller's status.
LibqelStatus Outcome(LibqelStatus rc, uint32_t status) { return rc != kLibqelSuccess ? rc : status; }

}  // namespace

// Keeps the pointers, not copies, so both strings must outlive their use by libqelGetOsName.
void LibqelSetOsReleaseFiles(const char* first, const char* second) {
  g_osReleaseFirst = first;
  g_osReleaseSecond = second;
}

LibqelStatus libqelSetTime(uint32_t zubType, uint32_t utcSeconds, int32_t utcOffsetSeconds) {
  char line[64];
  // The offset is sent as a 32-bit two's complement number: -18000 seconds, five hours west,
  // becomes 0xffffb9b0.
  std::snprintf(line, sizeof line, "setgmt -u 0x%x -o 0x%x", utcSeconds, uint32_t(utcOffsetSeconds));
  // The reply text is not used, but libqelObjectName refuses a call without an output buffer.
  char output[16] = {};
  uint32_t status = 0;
  LibqelStatus rc = libqelObjectName(zubType, line, output, sizeof output, &status);
  return Outcome(rc, status);
}

LibqelStatus libqelSetHostName(uint32_t zubType, const char* text) {
  uint32_t status = 0;
  LibqelStatus rc = libqelObjectIdSet(zubType, kHostGroup, 2, 0, text, &status);
  return Outcome(rc, status);
}

LibqelStatus libqelSetOsName(uint32_t zubType, const char* text) {
  uint32_t status = 0;
  LibqelStatus rc = libqelObjectIdSet(zubType, kHostGroup, 3, 0, text, &status);
  return Outcome(rc, status);
}

// Sent as hexadecimal text, so 3 goes out as "0x3".
LibqelStatus libqelSetOsType(uint32_t zubType, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  uint32_t status = 0;
  LibqelStatus rc = libqelObjectIdSet(zubType, kHostGroup, 4, 0, text, &status);
  return Outcome(rc, status);
}

// buffer must hold 32 bytes, the length passed on here.
LibqelStatus libqelGetMnNwIpAddrBase(uint32_t zubType, char* buffer) {
  uint32_t status = 0;
  LibqelStatus rc = libqelObjectIdGet(zubType, kNodeGroup, 2, 0, buffer, 32, &status);
  return Outcome(rc, status);
}

LibqelStatus libqelGetHostTime(uint32_t* seconds, int32_t* utcOffset) {
  if (!seconds || !utcOffset) return kLibqelUnknownFailure;
  const time_t now = time(nullptr);
  if (now <= 0) return kLibqelUnknownFailure;
  tm local{};
  if (!localtime_r(&now, &local)) return kLibqelUnknownFailure;
  *seconds = uint32_t(now);
  *utcOffset = int32_t(local.tm_gmtoff);
  // The offset is in seconds east of UTC and includes daylight saving time when it is in force.
  return kLibqelSuccess;
}

int32_t libqelGetHostName(char* buffer) {
  utsname names{};
  if (!buffer || uname(&names) != 0) return -1;
  std::snprintf(buffer, kHostTextMax + 1, "%s", names.nodename);
  return 0;
}

// Takes the first line of the first file that opens. The second is tried when the first cannot be
// opened, not when it is empty.
LibqelStatus libqelGetOsName(char* buffer) {
  if (!buffer) return kLibqelUnknownFailure;
  std::FILE* f = std::fopen(g_osReleaseFirst, "r");
  if (!f) f = std::fopen(g_osReleaseSecond, "r");
  if (!f) return kLibqelUnknownFailure;
  size_t n = 0;
  bool tooLong = false;
  for (int c = std::fgetc(f); c != EOF && c != '\n'; c = std::fgetc(f)) {
    // A line of more than 254 characters gives an empty string, not a shortened one, and the call
    // still succeeds.
    if (n == kHostTextMax) {
      tooLong = true;
      break;
    }
    buffer[n++] = char(c);
  }
  std::fclose(f);
  buffer[tooLong ? 0 : n] = '\0';
  return kLibqelSuccess;
}

// 3 stands for an x86_64 machine and 2 for anything else, a failed uname included.
LibqelStatus libqelGetOsType(uint32_t* type) {
  if (!type) return kLibqelUnknownFailure;
  utsname names{};
  *type = uname(&names) == 0 && std::strcmp(names.machine, "x86_64") == 0 ? 3 : 2;
  return kLibqelSuccess;
}

LibqelStatus libqelCheckNic() {
  std::unique_ptr<char[]> output(new (std::nothrow) char[1024]);
  if (!output) {
    LEGACY_TRACE_ERROR(kTraceLibqel, "Failed to allocate buffers!\n");
    return kLibqelNoMemory;
  }
  uint32_t status = 0;
  // Always asks ZUB type 3 and needs libqelInit first. Whatever goes wrong in the call or on the
  // controller becomes a plain 1; the cause is not passed on.
  LibqelStatus rc = libqelObjectName(3, "getniccfg", output.get(), 1024, &status);
  return rc != kLibqelSuccess || status != 0 ? 1 : 0;
}
