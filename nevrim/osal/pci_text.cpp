/*
 * Turns the text of PCI and driver listings into adapter lines, bus addresses, ids, driver names
 * and configuration bytes. The line filters come first and cut a listing down to the lines of one
 * adapter or driver; the parsers then pick fields by counting colons, blanks or columns, so they
 * depend on the exact shape of the text. FindAdapterName decides what counts as a mention of an
 * adapter for both groups. ConfigSpaceFromListing rebuilds the bytes that FindCapability walks.
 * The functions share no state.
 */
#include "osal/pci_text.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace nevrim::pci {
namespace {

constexpr size_t kConfigLines = 16;
// These fit rows such as "00: 86 80", where the first byte starts at column 4 and the next at
// column 7.
constexpr size_t kFirstByteColumn = 4, kByteColumnStep = 3;
constexpr size_t kMaxCapabilitySteps = 6;
constexpr uint8_t kCapabilitiesPointer = 0x34;
// Each is one less than the matching field of _NVME_VORN_DRIVERINFO, 256 and 32 bytes, which
// leaves room for a terminator.
constexpr size_t kMaxDriverName = 255, kMaxDriverVersion = 31;

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits into lines as a bounded line reader sees them: a line longer than
// 1023 characters is read in pieces. Newlines are dropped.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    size_t len = nl == std::string_view::npos ? text.size() : nl;
    // A line of 2500 characters comes out as pieces of 1023, 1023 and 454.
    if (len > kMaxOutputText) {
      lines.push_back(text.substr(0, kMaxOutputText));
      text.remove_prefix(kMaxOutputText);
      continue;
    }
    lines.push_back(text.substr(0, len));
    text.remove_prefix(nl == std::string_view::npos ? len : len + 1);
  }
  return lines;
}

// Whole lines, as a line filter sees them. Newlines are dropped.
std::vector<std::string_view> WholeLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    lines.push_back(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }
  return lines;
}

std::string Cut(std::string text) {
  if (text.size() > kMaxOutputText) text.resize(kMaxOutputText);
  return text;
}

template <typename Pred>
std::string CollectLines(std::string_view listing, Pred keep) {
  std::string out;
  for (std::string_view line : WholeLines(listing)) {
    if (!keep(line)) continue;
    out.append(line);
    out.push_back('\n');
    if (out.size() > kMaxOutputText) break;
  }
  return Cut(std::move(out));
}

int HexDigit(char c) {
  c = char(std::toupper(static_cast<unsigned char>(c)));
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A match counts only if the name is not part of a longer word, so vmhba1 is not found in vmhba10.
// After a rejected match the search resumes one character further on. An empty name matches
// nothing.
size_t FindAdapterName(std::string_view text, std::string_view name) {
  if (name.empty()) return std::string_view::npos;
  for (size_t pos = text.find(name); pos != std::string_view::npos; pos = text.find(name, pos + 1)) {
    const bool startOk = pos == 0 || !IsWordChar(text[pos - 1]) || !IsWordChar(name.front());
    const size_t end = pos + name.size();
    const bool endOk = end == text.size() || !IsWordChar(text[end]) || !IsWordChar(name.back());
    if (startOk && endOk) return pos;
  }
  return std::string_view::npos;
}

std::string LinesNamingAdapter(std::string_view listing, std::string_view name) {
  return CollectLines(listing, [&](std::string_view line) {
    return FindAdapterName(line, name) != std::string_view::npos;
  });
}

std::string LinesContaining(std::string_view listing, std::string_view needle) {
  return CollectLines(listing, [&](std::string_view line) {
    return !needle.empty() && line.find(needle) != std::string_view::npos;
  });
}

std::string FirstLineNamingAdapter(std::string_view listing, std::string_view name) {
  for (std::string_view line : WholeLines(listing))
    if (FindAdapterName(line, name) != std::string_view::npos) return Cut(std::string(line) + "\n");
  return "";
}

std::string FirstLine(std::string_view listing) {
  std::vector<std::string_view> lines = WholeLines(listing);
  return lines.empty() ? "" : Cut(std::string(lines.front()) + "\n");
}

uint32_t HexToInt(std::string_view text) {
  // Eight digits fill the 32 bits, so the rest is ignored. A character that is no hex digit counts
  // as 0 but keeps its place: "1g" gives 0x10.
  if (text.size() > 8) text = text.substr(0, 8);
  uint32_t value = 0;
  for (char c : text) {
    const int d = HexDigit(c);
    value = value * 16 + uint32_t(d < 0 ? 0 : d);
  }
  return value;
}

// From "0000:3b:00.1" the first colon gives bus 0x3b, the second gives device 0 and the dot gives
// function 1. Parts that are not found stay 0.
_NVME_VORN_BDF BdfFromListing(std::string_view text) {
  _NVME_VORN_BDF bdf{0, 0, 0};
  // ':' is looked for only before the last two characters, so two follow it.
  const size_t colonLimit = text.size() >= 2 ? text.size() - 2 : 0;
  auto findColon = [&](size_t from) -> size_t {
    for (size_t i = from; i < colonLimit; ++i)
      if (text[i] == ':') return i;
    return std::string_view::npos;
  };
  const size_t first = findColon(0);
  if (first == std::string_view::npos) return bdf;
  bdf.bus = uint8_t(HexToInt(text.substr(first + 1, 2)));
  const size_t second = findColon(first + 1);
  if (second == std::string_view::npos) return bdf;
  bdf.device = uint8_t(HexToInt(text.substr(second + 1, 2)));
  const size_t dot = text.find('.', second + 3);
  if (dot != std::string_view::npos && dot + 1 < text.size())
    bdf.function = uint8_t(HexToInt(text.substr(dot + 1, 1)));
  return bdf;
}

// A colon with fewer than four characters after it is not counted, which keeps the copies inside
// the text. In "0000:03:00.0 1234:5678 9abc:def0" the third colon gives 5678 and the fourth def0.
// No terminator is written, and an id that is not found leaves its buffer alone.
void DeviceIdsFromListing(std::string_view text, char deviceId[4], char subDeviceId[4]) {
  int colons = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ':' || text.size() - i - 1 < 4) continue;
    ++colons;
    if (colons == 3) std::memcpy(deviceId, text.data() + i + 1, 4);
    if (colons == 4) {
      std::memcpy(subDeviceId, text.data() + i + 1, 4);
      return;
    }
  }
}

std::optional<std::string> DriverNameBefore(std::string_view text, size_t namePos) {
  // In "0 nvme vmhba2" with namePos 7, end moves back to 6 and start to 2, which gives "nvme".
  // Only spaces separate words here, not tabs.
  size_t end = namePos;
  while (end > 0 && text[end - 1] == ' ') --end;
  size_t start = end;
  while (start > 0 && text[start - 1] != ' ') --start;
  // A run that reaches the start of the text has no blank before it.
  if (start == 0 || start == end || end - start > kMaxDriverName) return std::nullopt;
  return std::string(text.substr(start, end - start));
}

std::optional<std::string> DriverVersionFromListing(std::string_view text) {
  text = text.substr(0, text.find('\n'));
  size_t pos = text.find(' ');
  if (pos == std::string_view::npos) return std::nullopt;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos >= text.size()) return std::nullopt;
  std::string_view version = text.substr(pos, kMaxDriverVersion);
  if (!version.empty() && version.back() == '\r') version.remove_suffix(1);
  return std::string(version);
}

// config may be partly written when the result is false, so its content counts only after true.
bool ConfigSpaceFromListing(std::string_view listing, std::string_view name,
                            uint8_t config[kConfigSpaceSize]) {
  const std::vector<std::string_view> lines = Lines(listing);
  size_t at = 0;
  while (at < lines.size() && FindAdapterName(lines[at], name) == std::string_view::npos) ++at;
  if (at == lines.size()) return false;
  size_t filled = 0;
  size_t read = 0;
  bool lastGaveByte = false;
  for (size_t i = at + 1; i < lines.size() && read < kConfigLines; ++i, ++read) {
    lastGaveByte = false;
    const std::string_view line = lines[i];
    for (size_t col = kFirstByteColumn; col < line.size() && filled < kConfigSpaceSize;
         col += kByteColumnStep) {
      config[filled++] = uint8_t(HexToInt(line.substr(col, 2)));
      lastGaveByte = true;
    }
  }
  // All 16 rows must be present and the last one must have given a byte, so a listing that was cut
  // short is refused.
  return read == kConfigLines && lastGaveByte;
}

bool FindCapability(const uint8_t config[kConfigSpaceSize], uint8_t id, uint8_t* out,
                    uint8_t length) {
  // Byte 0x34 holds the offset of the first capability, and each capability starts with its id and
  // the offset of the next. If it holds 0x40, and 0x40 has id 0x01 and next 0x70, a search for id
  // 0x10 located at 0x70 succeeds on the second step. The step limit also ends a chain that loops.
  size_t offset = config[kCapabilitiesPointer];
  for (size_t step = 0; step < kMaxCapabilitySteps; ++step) {
    const uint8_t capId = config[offset];
    const uint8_t next = offset + 1 < kConfigSpaceSize ? config[offset + 1] : 0;
    if (capId == id) {
      // The copy starts at the id byte itself, and bytes past the end of the space are given as 0.
      for (size_t i = 0; i < length; ++i)
        out[i] = offset + i < kConfigSpaceSize ? config[offset + i] : 0;
      return true;
    }
    offset = next;
  }
  return false;
}

}  // namespace nevrim::pci
