// Reading the host's PCI listings: the device listing ("lspci -p"), the
// configuration space listing ("lspci -d") and the driver package listing
// ("esxcli software vib list"), and the capability chain of a
// configuration space.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nevrim.h"

namespace nevrim::pci {

constexpr size_t kMaxOutputText = 1023;  // what one read of a listing keeps
constexpr size_t kConfigSpaceSize = 256;

// Where the adapter name stands in the text as a whole word (the characters
// around it are not letters, digits or '_'), so "vmhba1" never matches
// "vmhba10". npos when it does not.
size_t FindAdapterName(std::string_view text, std::string_view name);

// The lines that name the adapter, each with its newline, cut to 1023 characters.
std::string LinesNamingAdapter(std::string_view listing, std::string_view name);
// The lines that contain the text, each with its newline, cut to 1023 characters.
std::string LinesContaining(std::string_view listing, std::string_view needle);
// The first line that names the adapter, or the first line of the text.
std::string FirstLineNamingAdapter(std::string_view listing, std::string_view name);
std::string FirstLine(std::string_view listing);

// Hexadecimal value of the first eight characters; characters that are not
// hexadecimal digits add nothing but keep their place.
uint32_t HexToInt(std::string_view text);

// Bus, device and function of a device listing line ("0000:03:00.0 ...");
// a missing part is 0.
_NVME_VORN_BDF BdfFromListing(std::string_view text);

// The four characters after the third and the fourth ':' that have at least
// four characters after them: device id and subsystem device id. Fields not
// found are left as they were.
void DeviceIdsFromListing(std::string_view text, char deviceId[4], char subDeviceId[4]);

// The word before the adapter name (the driver module), or nothing.
std::optional<std::string> DriverNameBefore(std::string_view text, size_t namePos);

// The second blank-separated field of the first line and what follows it on
// that line, up to 31 characters; nothing when there is no such field.
std::optional<std::string> DriverVersionFromListing(std::string_view text);

// Fills `config` from the 16 dump lines that follow the adapter's line.
// True when the sixteenth line was read and gave at least one byte.
bool ConfigSpaceFromListing(std::string_view listing, std::string_view name,
                            uint8_t config[kConfigSpaceSize]);

// Copies `length` bytes of the capability `id`, found within six steps of
// the chain from offset 0x34; false when it is not found.
bool FindCapability(const uint8_t config[kConfigSpaceSize], uint8_t id, uint8_t* out,
                    uint8_t length);

}  // namespace nevrim::pci
