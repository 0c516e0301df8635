// Chassis status and control, the watchdog timer, and the boot flags.
#include "access/chassis.h"

#include <array>
#include <cstring>
#include <vector>

#include "access/qelipmi.h"
#include "access/quib.h"
#include "base/trace.h"

namespace {

constexpr uint8_t kNetFnChassis = 0x00;
constexpr uint8_t kCmdSetBootOptions = 0x08;
constexpr uint8_t kCmdGetBootOptions = 0x09;
// Boot option requests name a parameter in their first data byte: 5 selects the five boot flag
// bytes and 3 the byte that controls when their valid bit is cleared.
constexpr uint8_t kParamBootFlags = 5;
constexpr uint8_t kParamValidBitClearing = 3;

// Traces a failure and hands the same status back, so an error path stays a single return
// statement.
QelIpmiStatus Fail(const char* name, QelIpmiStatus status) {
  QELIPMI_TRACE_RETURN(name, status);
  return status;
}

// A typed getter copying `n` answer bytes.
template <typename Call>
QelIpmiStatus CopyAnswer(QelIpmi* table, uint8_t* out, const char* name, const char* function, size_t n, Call call) {
  QEL_TRACE_DEBUG("\nQelIpmi::%s\n\n", name);
  // The table is tested before QelIpmiQuib is called, and a table without a function table ends in
  // the same invalid-parameter result as a null one.
  const QuibFunctionTable* quib = table ? QelIpmiQuib(table) : nullptr;
  if (quib == nullptr || out == nullptr) return Fail(name, QELIPMI_INVALID_PARAM);
  QuibAnswer answer;
  // The typed call receives the status pointer from QuibTypedGet, and the library's status goes no
  // further: a failure of any kind becomes QELIPMI_COMMAND_FAILED.
  if (QuibTypedGet(quib, function, n, [&](uint32_t* st) { return call(quib, st); }, &answer) != QELIPMI_SUCCESS)
    return Fail(name, QELIPMI_COMMAND_FAILED);
  // The length required of the answer is also the length copied, so `out` must have room for `n`
  // bytes: 4 for the chassis status, 8 for the watchdog timer.
  std::memcpy(out, answer.get(), n);
  return QELIPMI_SUCCESS;
}

}  // namespace

QelIpmiStatus getChassisStatus(QelIpmi* table, uint8_t* out) {
  return CopyAnswer(table, out, "getChassisStatus", "ZQHIPMGetChassisStatus", kChassisStatusSize,
                    [](const QuibFunctionTable* q, uint32_t* st) { return q->ZQHIPMGetChassisStatus(0, st, kQuibTimeout); });
}

QelIpmiStatus getWatchdogTimer(QelIpmi* table, uint8_t* out) {
  return CopyAnswer(table, out, "getWatchdogTimer", "ZQHIPMGetWatchdogTimer", kWatchdogSize,
                    [](const QuibFunctionTable* q, uint32_t* st) { return q->ZQHIPMGetWatchdogTimer(0, st, kQuibTimeout); });
}

// The control byte is passed on unchanged, so the kChassis constants are the very values the
// library call receives.
QelIpmiStatus executeChassisCtrl(QelIpmi* table, uint8_t control) {
  QEL_TRACE_DEBUG("\nQelIpmi::executeChassisCtrl\n\n");
  const QuibFunctionTable* quib = table ? QelIpmiQuib(table) : nullptr;
  if (quib == nullptr) return Fail("executeChassisCtrl", QELIPMI_INVALID_PARAM);
  // Starts at zero so that the trace below prints a defined value even if no status is stored.
  uint32_t last = 0;
  if (QuibTypedSet("ZQHIPMChassisControl", [&] { return quib->ZQHIPMChassisControl(0, control, kQuibTimeout); },
                   &last) != QELIPMI_SUCCESS) {
    QEL_TRACE_ERROR("\nZQHIPMChassisControl Return Status: 0x%02X\n\n", last);
    return Fail("executeChassisCtrl", QELIPMI_COMMAND_FAILED);
  }
  return QELIPMI_SUCCESS;
}

QelIpmiStatus getBootFlags(QelIpmi* table, uint8_t* flags) {
  if (table == nullptr || flags == nullptr) return QELIPMI_INVALID_PARAM;
  // After the parameter number come the set selector and the block selector, both zero because the
  // boot flags are a single block.
  const std::array<uint8_t, 3> data = {kParamBootFlags, 0, 0};
  std::vector<uint8_t> answer;
  if (QuibSendRaw(QelIpmiQuib(table), kNetFnChassis, kCmdGetBootOptions, data, 10, &answer) != QELIPMI_SUCCESS)
    return QELIPMI_COMMAND_FAILED;
  // Counted from the completion code, the IPMI answer holds the code, the parameter version and
  // the parameter number before the data, so the flags begin at byte 3.
  std::memcpy(flags, answer.data() + QuibRawAnswerByte(3), kBootFlagsSize);
  return QELIPMI_SUCCESS;
}

QelIpmiStatus setBootFlags(QelIpmi* table, const uint8_t* flags) {
  if (table == nullptr || flags == nullptr) return QELIPMI_INVALID_PARAM;
  // Six bytes: the parameter number followed by the five flags, which the copy below puts over the
  // zeros.
  std::array<uint8_t, 1 + kBootFlagsSize> data = {kParamBootFlags};
  std::memcpy(data.data() + 1, flags, kBootFlagsSize);
  // QuibSendRaw needs somewhere to put the answer, but a write has nothing to read from it.
  std::vector<uint8_t> answer;
  if (QuibSendRaw(QelIpmiQuib(table), kNetFnChassis, kCmdSetBootOptions, data, 3, &answer) != QELIPMI_SUCCESS)
    return QELIPMI_COMMAND_FAILED;
  return QELIPMI_SUCCESS;
}

QelIpmiStatus setBootFlagValidBitClearing(QelIpmi* table, uint8_t value) {
  if (table == nullptr) return QELIPMI_INVALID_PARAM;
  const std::array<uint8_t, 2> data = {kParamValidBitClearing, value};
  std::vector<uint8_t> answer;
  if (QuibSendRaw(QelIpmiQuib(table), kNetFnChassis, kCmdSetBootOptions, data, 3, &answer) != QELIPMI_SUCCESS)
    return QELIPMI_COMMAND_FAILED;
  return QELIPMI_SUCCESS;
}
