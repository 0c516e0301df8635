// Where the PCI listings come from: the host's listing programs, run with an
// argument vector and read through a pipe (no shell, no temporary file), or
// the cached copies under a lock file when the programs cannot be started.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nevrim::pci {

struct ProgramOutput {
  enum class Status { kRan, kCannotStart, kFailed };
  Status status = Status::kFailed;
  std::string text;
};

// Runs one program and collects its standard output.
class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  virtual ProgramOutput Run(const std::vector<std::string>& argv) = 0;
};

// fork and execvp; the program is looked up on PATH.
class ExecRunner final : public ProgramRunner {
 public:
  ProgramOutput Run(const std::vector<std::string>& argv) override;
};

enum class Listing {
  kDevices,         // "lspci -p"
  kConfigSpace,     // "lspci -d"
  kDriverPackages,  // "esxcli software vib list"
};

constexpr char kDefaultCacheDir[] = "/opt/vorn/pciconfig";
constexpr uint32_t kLockAttempts = 15;
constexpr unsigned kLockWaitSeconds = 3;

struct PciSources {
  ProgramRunner* runner = nullptr;  // null: ExecRunner
  std::string cacheDir = kDefaultCacheDir;
  void (*sleepSeconds)(unsigned) = nullptr;  // null: the real sleep
};

// Obtains one listing filtered for `name` (the adapter name for the device
// listing, the driver name for the package listing; the configuration space
// listing is whole). Nothing when no listing could be had.
class ListingReader {
 public:
  ListingReader(const PciSources& sources, uint32_t& retryCounter);
  std::optional<std::string> Obtain(Listing listing, const std::string& name);

 private:
  std::optional<std::string> FromCache(Listing listing, const std::string& name);

  const PciSources& sources_;
  uint32_t& retryCounter_;
};

}  // namespace nevrim::pci
