// The command middleware behind the KCS pass-through: its readiness query,
// command lines with text replies, and files up and down. The record
// "kcspt.middleware" (one byte, 1 ready) stands for the middleware; without
// it the middleware is absent. "kcspt.opening" (one byte) is the status
// every opening request gets (0xC0 busy, 0xC1 unsupported). An exchange
// lives in the process that started it; the files it moves are records:
// "kcspt.in.T" (uploaded, type T), "kcspt.out.T" (to download).
#include <string>

#include "sim_kcspt_cli.h"
#include "sim_registry.h"
#include "sim_state.h"

namespace {

using namespace qelsim;

// Moves command lines, replies and files through the store in small numbered pieces. Opening a
// command or a file resets the one shared g_exchange, and later pieces must name its id and fit
// its contents. Command collects text until the announced total is reached, runs it and keeps the
// reply, which Response then hands out by offset. File does the same for uploads, stored at the
// closing phase, and downloads, loaded at the opening. Most refusals travel in the first answer
// byte, while a request that is too short sets the completion code.
constexpr const char* kKeyMiddleware = "kcspt.middleware";
// The id is the same for every exchange, so it tells an open exchange from a new request but not
// one exchange from another.
constexpr uint8_t kExchangeId = 0x2A;

struct Exchange {
  size_t total = 0;
  std::string command;
  std::string reply;
  std::vector<uint8_t> file;
};
// Commands and files share this object, so opening either drops the text, reply and file bytes of
// the one before.
Exchange g_exchange;

// Low byte first, so 2C 01 reads as 300; a field that runs past the end reads as 0.
size_t Le16(const std::vector<uint8_t>& d, size_t at) { return d.size() > at + 1 ? size_t(d[at] | d[at + 1] << 8) : 0; }

void MiddlewareQuery(const SimRequest& rq, SimAnswer& an) {
  if (rq.data.size() != 2) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  std::vector<uint8_t> ready;
  bool present = StoreGet(kKeyMiddleware, &ready) && !ready.empty() && ready[0] == 1;
  an.data = {0x00, uint8_t(present ? 1 : 0)};
}

// The opening status, or 0 when the exchange may start.
uint8_t Opening() {
  std::vector<uint8_t> status;
  return StoreGet("kcspt.opening", &status) && !status.empty() ? status[0] : 0;
}

// Request bytes 1-2 hold the length, 3-4 the offset, 5 the exchange id (0 opens) and the text
// starts at 6. In an opening request the length is that of the whole command.
void Command(const SimRequest& rq, SimAnswer& an) {
  const auto& d = rq.data;
  an.data.assign(6, 0);
  if (d.size() < 6) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  if (d[5] == 0) {
    if (const uint8_t status = Opening(); status != 0) {
      an.data[0] = status;
      return;
    }
    g_exchange = Exchange{};
    g_exchange.total = Le16(d, 1);
    an.data[5] = kExchangeId;
    Journal("kcspt open command " + std::to_string(g_exchange.total) + " bytes");
    return;
  }
  const size_t n = Le16(d, 1), offset = Le16(d, 3);
  // The offset must equal what has arrived, so pieces can't be skipped or repeated. A 40-byte
  // command comes as 32 bytes at offset 0, then 8 at offset 32.
  if (d[5] != kExchangeId || d.size() != 6 + n || offset != g_exchange.command.size() || n > 32) {
    an.data[0] = 0xFF;
    return;
  }
  g_exchange.command.append(d.begin() + 6, d.end());
  if (g_exchange.command.size() >= g_exchange.total) {
    g_exchange.reply = KcsPtRunCommand(g_exchange.command);
    Journal("kcspt command " + KcsPtJournalText(g_exchange.command));
  }
}

void Response(const SimRequest& rq, SimAnswer& an) {
  const auto& d = rq.data;
  an.data.assign(6, 0);
  if (d.size() != 6 || d[5] != kExchangeId) {
    an.data[0] = 0xFF;
    return;
  }
  const size_t n = Le16(d, 1), offset = Le16(d, 3);
  // Length 0 asks for the size of the reply, which the caller needs because a read past the end is
  // refused, not shortened.
  if (n == 0) {
    an.data[1] = uint8_t(g_exchange.reply.size());
    an.data[2] = uint8_t(g_exchange.reply.size() >> 8);
    return;
  }
  // For a 70-byte reply the last read is offset 60, length 10; asking for 30 there is refused.
  if (n > 30 || offset + n > g_exchange.reply.size()) {
    an.data[0] = 0xFF;
    return;
  }
  an.data.insert(an.data.end(), g_exchange.reply.begin() + long(offset), g_exchange.reply.begin() + long(offset + n));
}

void File(const SimRequest& rq, SimAnswer& an) {
  const auto& d = rq.data;
  an.data.assign(7, 0);
  if (d.size() < 7) {
    an.completionCode = kCcRequestLengthInvalid;
    return;
  }
  // One byte carries both: 0x0D is type 1, phase 5.
  const unsigned type = d[2] >> 3, phase = d[2] & 7;
  const size_t n = Le16(d, 3), offset = Le16(d, 5);
  if (phase == 0 || phase == 1) {
    if (const uint8_t status = Opening(); status != 0) {
      an.data[0] = status;
      return;
    }
    // Phase 0 goes on into the switch with an empty file, so its own piece must have offset 0.
    g_exchange = Exchange{};
    an.data[1] = kExchangeId;
    if (phase == 1) {
      StoreGet("kcspt.out." + std::to_string(type), &g_exchange.file);
      an.data[3] = uint8_t(g_exchange.file.size());
      an.data[4] = uint8_t(g_exchange.file.size() >> 8);
      return;
    }
  } else if (d[1] != kExchangeId) {
    an.data[0] = 0xFF;
    return;
  }
  an.data[1] = kExchangeId;
  switch (phase) {
    case 0:
    case 4:
      if (d.size() != 7 + n || n > 31 || offset != g_exchange.file.size()) {
        an.data[0] = 0xFF;
        return;
      }
      g_exchange.file.insert(g_exchange.file.end(), d.begin() + 7, d.end());
      return;
    case 6:
      // The upload reaches the store only here, under the type named in this closing request.
      StorePut("kcspt.in." + std::to_string(type), g_exchange.file);
      Journal("kcspt file in type " + std::to_string(type) + " " + std::to_string(g_exchange.file.size()) +
              " bytes");
      return;
    case 5:
      if (n > 29 || offset + n > g_exchange.file.size()) {
        an.data[0] = 0xFF;
        return;
      }
      an.data.insert(an.data.end(), g_exchange.file.begin() + long(offset),
                     g_exchange.file.begin() + long(offset + n));
      return;
    case 7:
      Journal("kcspt file out type " + std::to_string(type) + " " + std::to_string(g_exchange.file.size()) +
              " bytes");
      return;
    // Phases 2 and 3 end here.
    default:
      an.data[0] = 0xFF;
  }
}

constexpr SimHandlerRow kRows[] = {
    {.netFn = 0x30, .command = 0xD2, .subCommand = 0, .name = "Pass-through command text", .handle = Command},
    {.netFn = 0x30, .command = 0xD2, .subCommand = 1, .name = "Pass-through response text", .handle = Response},
    {.netFn = 0x30, .command = 0xD2, .subCommand = 2, .name = "Pass-through file", .handle = File},
    {.netFn = 0x30, .command = 0xD2, .subCommand = 3, .name = "Pass-through middleware query",
     .handle = MiddlewareQuery},
};
const SimHandlerTable kTable{kRows};

}  // namespace
