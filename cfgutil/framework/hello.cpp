// The framework's sample command.
#include <string>

#include "cvcmd.h"

namespace {
constexpr CVCmdDescriptor kHelloDesc = {"", nullptr, nullptr, 0};
constexpr const char* kHelloProgram = "lumvek.exe";
}  // namespace

int32_t CVCmdHello(CVCmdContext* ctx, int32_t, char**) {
  // The greeting follows the help as well.
  CVCmdPrintHelpIfRequested(ctx, &kHelloDesc);
  std::string name(kHelloProgram);
  CVCmdPrintf(ctx, "Hello from %s\n", name.substr(0, name.find('.')).c_str());
  return CVCMD_STATUS_SUCCESS;
}
