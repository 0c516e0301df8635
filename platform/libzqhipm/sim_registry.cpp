#include "sim_registry.h"

#include "sim_tokens.h"

namespace qelsim {
namespace {

std::vector<std::span<const SimHandlerRow>>& Tables() {
  static std::vector<std::span<const SimHandlerRow>> tables;
  return tables;
}

struct SecretCommand {
  uint8_t netFn;
  uint8_t command;
  uint8_t secret;
};

// Set User Password and Set Channel Security Keys carry passwords and keys.
constexpr SecretCommand kSecretCommands[] = {
    {0x06, 0x47, kSecretRequest},
    {0x06, 0x56, kSecretRequest | kSecretAnswer},
};

// Extended-configuration tokens whose objects carry secrets, by command:
// the share's password travels in writes of token 39 and in its reads.
struct SecretToken {
  uint8_t command;  // 0x02 read, 0x03 write
  uint8_t token;
  uint8_t secret;
};
constexpr SecretToken kSecretTokens[] = {
    {0x03, 39, kSecretRequest},
    {0x02, 39, kSecretAnswer},
};

SimRoute g_route = nullptr;

}  // namespace

void SimSetRoute(SimRoute route) { g_route = route; }

void SimDispatch(const SimRequest& request, SimAnswer& answer) {
  if (g_route != nullptr && g_route(request, answer)) return;
  if (const SimHandlerRow* row = SimFindHandler(request)) {
    row->handle(request, answer);
  } else {
    answer.completionCode = kCcInvalidCommand;
  }
}

SimHandlerTable::SimHandlerTable(std::span<const SimHandlerRow> rows) { Tables().push_back(rows); }

const SimHandlerRow* SimFindHandler(const SimRequest& request) {
  const SimHandlerRow* any = nullptr;
  for (const auto& table : Tables()) {
    for (const SimHandlerRow& row : table) {
      if (row.responder != request.responder || row.netFn != request.netFn || row.command != request.command) {
        continue;
      }
      if (row.subCommand < 0) {
        if (any == nullptr) any = &row;
      } else if (!request.data.empty() && request.data[0] == uint8_t(row.subCommand)) {
        return &row;
      }
    }
  }
  return any;
}

uint8_t SimSecretOf(const SimRequest& request) {
  uint8_t secret = 0;
  for (const SecretCommand& s : kSecretCommands) {
    if (s.netFn == request.netFn && s.command == request.command) secret |= s.secret;
  }
  if (const SimHandlerRow* row = SimFindHandler(request)) secret |= row->secret;
  // Extended-configuration writes of the server key and the keytab.
  constexpr uint8_t kExtCfgFiles = 22;
  if (request.netFn == 0x2E && request.command == 0x03 && request.data.size() > 6 &&
      request.data[5] == kExtCfgFiles && (request.data[6] == 7 || request.data[6] == 9))
    secret |= kSecretRequest;
  // Extended-configuration objects that hold passwords, both ways.
  constexpr size_t kTokenByte = 5;
  if (request.netFn == 0x2E && request.data.size() > kTokenByte && TokenIsSecret(request.data[kTokenByte]))
    secret |= kSecretRequest | kSecretAnswer;
  if (request.netFn == 0x2E && request.data.size() > 5) {
    for (const SecretToken& t : kSecretTokens)
      if (t.command == request.command && t.token == request.data[5]) secret |= t.secret;
  }
  return secret;
}

}  // namespace qelsim
