// A small client of the stand-in library for end-to-end scripts: one call
// per run (two with a pause between for "pause"), its status and answer bytes
// on standard output.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "zqhipm.h"

namespace {

// Base 0 lets scripts write numbers in decimal, hex or octal: "0x70" is 0x70 and "010" is 8. Text
// that is no number becomes 0, and larger values keep their low eight bits, so "256" is 0 too.
uint8_t Byte(const char* text) { return uint8_t(std::strtoul(text, nullptr, 0)); }

// Prints one result line, releases the answer and returns the exit code for main. The length comes
// from the caller and must not exceed what the library returned for that command. A null answer
// prints the status alone.
int Print(uint32_t status, const uint8_t* answer, size_t length) {
  std::printf("status=0x%x", status);
  if (answer != nullptr) {
    std::printf(" answer=");
    for (size_t i = 0; i < length; ++i) std::printf("%s%02x", i ? " " : "", answer[i]);
  }
  std::printf("\n");
  ZQHIPMIFreeGeneric(const_cast<uint8_t*>(answer));
  return status == 0 ? 0 : 1;
}

}  // namespace

// A command is chosen by its word and its exact argument count together, so a known word with too
// few or too many arguments falls through to the usage text.
int main(int argc, char** argv) {
  uint32_t status = 0;
  if (argc == 3 && std::strcmp(argv[1], "sensor") == 0) {
    uint8_t* a = ZQHIPMGetSensorReading(ZQHIPMGetBMCSlaveAddress(), 0, Byte(argv[2]), &status, 320);
    return Print(status, a, 4);
  }
  if (argc == 4 && std::strcmp(argv[1], "getaccess") == 0) {
    uint8_t* a = ZQHIPMGetChannelAccessInfo(0, Byte(argv[2]), Byte(argv[3]), &status, 320);
    return Print(status, a, 2);
  }
  if (argc == 5 && std::strcmp(argv[1], "setaccess") == 0) {
    // Setting returns only a status, so there is no answer to print.
    return Print(ZQHIPMSetChannelAccessInfo(0, Byte(argv[2]), Byte(argv[3]), Byte(argv[4]), 320), nullptr, 0);
  }
  if (argc == 3 && std::strcmp(argv[1], "chaninfo") == 0) {
    uint8_t* a = ZQHIPMGetChannelInfo(0, Byte(argv[2]), &status, 320);
    return Print(status, a, 9);
  }
  if (argc == 2 && std::strcmp(argv[1], "deviceid") == 0) {
    uint8_t* a = ZQHIPMGetDeviceID(ZQHIPMGetBMCSlaveAddress(), 0, &status, 320);
    return Print(status, a, 15);
  }
  if (argc == 2 && std::strcmp(argv[1], "seltime") == 0) {
    uint8_t* a = ZQHIPMGetSELTime(&status, 320);
    return Print(status, a, 4);
  }
  if (argc == 3 && std::strcmp(argv[1], "username") == 0) {
    uint8_t* a = ZQHIPMGetUserName(0, Byte(argv[2]), &status, 320);
    return Print(status, a, 16);
  }
  if (argc == 4 && std::strcmp(argv[1], "useraccess") == 0) {
    uint8_t* a = ZQHIPMGetUserAccessInfo(0, Byte(argv[2]), Byte(argv[3]), &status, 320);
    return Print(status, a, 4);
  }
  if (argc == 3 && std::strcmp(argv[1], "pause") == 0) {
    // Get Device ID, a pause of the milliseconds given, Get Device ID again.
    uint8_t* a = ZQHIPMGetDeviceID(ZQHIPMGetBMCSlaveAddress(), 0, &status, 320);
    // Print has released the first answer by now, so the pointer can be reused after the pause.
    const int first = Print(status, a, 15);
    // usleep takes microseconds: an argument of 250 sleeps 250000.
    usleep(useconds_t(std::strtoul(argv[2], nullptr, 10) * 1000));
    a = ZQHIPMGetDeviceID(ZQHIPMGetBMCSlaveAddress(), 0, &status, 320);
    // Either call failing makes the exit code 1.
    return Print(status, a, 15) | first;
  }
  std::fprintf(stderr,
               "usage: zqhipm_probe sensor N | getaccess CH TYPE | setaccess CH ACCESS PRIV | chaninfo CH | deviceid |"
               " seltime | username ID | useraccess CH ID | pause MS\n");
  // Exit code 2 sets a usage error apart from 1, a call that failed.
  return 2;
}
