// A test program: starts the controller-access layer against whatever host
// library the loader finds and reads or writes one LAN setting.
//   lan_tool get ip|mask|gateway|mac|dhcp|vlan|vlanid|priority|state|privilege
//   lan_tool set ip|mask|gateway ADDRESS | dhcp|vlan|state 0|1 | vlanid|priority|privilege N
// Prints "<status> <value>" (get) or "<status>" (set).
#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "access/lan.h"
#include "access/qelipmi.h"
#include "base/sys.h"

namespace {

// Prints the status and, on success, the value. The return value stays 0 even when the read fails,
// so a caller must look at the printed status and not at the exit code.
int Get(QelIpmi* t, const std::string& what) {
  // Sized for the MAC address, the longest result; the dotted addresses use four bytes of it and
  // the priority one.
  uint8_t b[6] = {};
  uint32_t word = 0;
  uint16_t id = 0;
  QelIpmiStatus s = QELIPMI_INVALID_PARAM;
  char text[32] = "";
  if (what == "ip" || what == "mask" || what == "gateway") {
    s = what == "ip" ? getNicIpAddr(t, b) : what == "mask" ? getNicSubnetMask(t, b) : getNicGateway(t, b);
    // The text is built before the status is looked at. A failed read at worst formats the zeros
    // set above, and the final print leaves the text out.
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  } else if (what == "mac") {
    s = getNicMacAddr(t, b);
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
  } else if (what == "vlanid") {
    s = getNicVlanID(t, &id);
    std::snprintf(text, sizeof text, "%u", unsigned(id));
  } else if (what == "priority") {
    s = getNicVlanPriority(t, b);
    std::snprintf(text, sizeof text, "%u", unsigned(b[0]));
  } else {
    s = what == "dhcp"    ? getNicUseDhcpState(t, &word)
        : what == "vlan"  ? getNicVlanState(t, &word)
        : what == "state" ? getLanChanState(t, &word)
                          : getLanChanPrivLimit(t, &word);
    std::snprintf(text, sizeof text, "%u", word);
  }
  std::printf("%u %s\n", s, s == 0 ? text : "");
  return 0;
}

int Set(QelIpmi* t, const std::string& what, const char* value) {
  // This status is what gets printed when no branch matches or the address does not parse; no
  // setter is called then.
  QelIpmiStatus s = QELIPMI_INVALID_PARAM;
  uint8_t b[4] = {};
  // Parsed up front for every setting, though the address branch ignores it. Text without leading
  // digits gives 0.
  const uint32_t n = uint32_t(std::strtoul(value, nullptr, 10));
  if (what == "ip" || what == "mask" || what == "gateway") {
    // inet_pton returns 1 just for a complete dotted address and stores it in network order, the
    // order in which the setters take their bytes.
    if (inet_pton(AF_INET, value, b) == 1)
      s = what == "ip" ? setNicIpAddr(t, b) : what == "mask" ? setNicSubnetMask(t, b) : setNicGateway(t, b);
  } else if (what == "dhcp") {
    s = setNicUseDhcpState(t, n);
  } else if (what == "vlan") {
    s = setNicVlanState(t, n);
  } else if (what == "vlanid") {
    s = setNicVlanID(t, uint16_t(n));
  } else if (what == "priority") {
    s = setNicVlanPriority(t, uint8_t(n));
  } else if (what == "state") {
    s = setLanChanState(t, n);
  } else if (what == "privilege") {
    s = setLanChanPrivLimit(t, n);
  }
  std::printf("%u\n", s);
  return 0;
}

}  // namespace

// Exits with 2 for bad usage, 1 when the access layer does not start, and 0 otherwise.
int main(int argc, char** argv) {
  // A set also reads argv[3], so it needs one argument more than a get.
  if (argc < 3 || (std::strcmp(argv[1], "set") == 0 && argc < 4)) {
    std::fprintf(stderr, "usage: lan_tool get WHAT | set WHAT VALUE\n");
    return 2;
  }
  // Replaces the retry waits with nothing, so a controller that times out does not hold up the
  // run. It is installed before the init so that it covers that as well.
  SysSetSleepHook([](uint32_t) {});
  auto* table = static_cast<QelIpmi*>(std::calloc(1, sizeof(QelIpmi)));
  uint8_t block[kQelIpmiConfigBlockSize] = {};
  // The null test comes first, so init never sees a missing table; the free below accepts null.
  if (table == nullptr || QelIpmiInit(table, block) != QELIPMI_SUCCESS) {
    std::printf("init failed\n");
    std::free(table);
    return 1;
  }
  const int rc = std::strcmp(argv[1], "get") == 0 ? Get(table, argv[2]) : Set(table, argv[2], argv[3]);
  // Uninit runs while the table memory is still valid, and just on the path where init succeeded.
  QelIpmiUninit(table);
  std::free(table);
  return rc;
}
