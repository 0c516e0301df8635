/*
 * Simulates an NVMe drive by answering admin commands from the key values of a Section. RunAdmin
 * looks for a scripted failure first, then picks a handler by opcode; identify and log pages are
 * built afresh from the values on each request. A firmware update spans several commands: Download
 * gathers pieces in a file beside the section, and Commit turns that file into a slot image and
 * updates the slot keys that the log page and Identify read. Commit and Format report through the
 * changed flag that they altered the section.
 */
#include "drive_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/byteorder.h"

namespace nvmesim {
namespace {

constexpr uint8_t kOpGetLogPage = 0x02;
constexpr uint8_t kOpIdentify = 0x06;
constexpr uint8_t kOpFirmwareCommit = 0x10;
constexpr uint8_t kOpFirmwareDownload = 0x11;
constexpr uint8_t kOpFormat = 0x80;
constexpr uint32_t kIdentifySize = 4096;

struct Namespace {
  uint64_t nsze = 0;
  // nlbaf counts from zero, as NVMe does, so a namespace has nlbaf + 1 formats and as many entries
  // in ms.
  uint8_t flbas = 0, mc = 0, dpc = 0, dps = 0, nlbaf = 0;
  std::vector<uint16_t> ms;  // metadata size of each LBA format
};

// ns=<nsze>,<flbas>,<mc>,<dpc>,<dps>,<nlbaf>,<ms0>/<ms1>/...
Namespace ParseNamespace(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string p; std::getline(in, p, ',');) parts.push_back(p);
  // Gives short text empty trailing fields so the fixed indexes below are valid; extra fields are
  // dropped.
  parts.resize(7);
  Namespace ns;
  ns.nsze = ParseNumber(parts[0], 0);
  ns.flbas = uint8_t(ParseNumber(parts[1], 0));
  ns.mc = uint8_t(ParseNumber(parts[2], 0));
  ns.dpc = uint8_t(ParseNumber(parts[3], 0));
  ns.dps = uint8_t(ParseNumber(parts[4], 0));
  ns.nlbaf = uint8_t(ParseNumber(parts[5], 0));
  std::stringstream ms(parts[6]);
  for (std::string m; std::getline(ms, m, '/');) ns.ms.push_back(uint16_t(ParseNumber(m, 0)));
  // One size per format, with 0 for those not listed: nlbaf 1 and "0/8" give formats without
  // metadata and with 8 bytes. Format relies on this length when it indexes ms by a checked format
  // number.
  ns.ms.resize(size_t(ns.nlbaf) + 1);
  return ns;
}

uint32_t NamespaceCount(const Section& a) {
  // The nn key can make the controller report a count other than its number of ns lines. Commands
  // are still checked against the lines themselves.
  return uint32_t(a.Number("nn", a.All("ns").size()));
}

void PutText(std::vector<uint8_t>& buf, size_t offset, size_t width, const std::string& text) {
  // NVMe text fields are padded with spaces and have no terminator; longer text is cut at the
  // width.
  for (size_t i = 0; i < width; ++i) buf[offset + i] = i < text.size() ? uint8_t(text[i]) : ' ';
}

// The same name serves as the section key for a slot's revision and as the image name of its file.
std::string SlotKey(uint32_t slot) { return "slot" + std::to_string(slot); }

std::vector<uint8_t> IdentifyController(const Section& a) {
  // Offsets follow the NVMe Identify Controller layout; fields not set here read as zero.
  std::vector<uint8_t> b(kIdentifySize, 0);
  qel::PutLe16(&b[0], uint16_t(a.Number("vid")));
  qel::PutLe16(&b[2], uint16_t(a.Number("ssvid")));
  PutText(b, 4, 20, a.Text("sn"));
  PutText(b, 24, 40, a.Text("mn"));
  PutText(b, 64, 8, a.Text("fr"));
  qel::PutLe32(&b[80], uint32_t(a.Number("vs", 0x00010300)));
  qel::PutLe16(&b[256], uint16_t(a.Number("oacs")));
  b[260] = uint8_t(a.Number("frmw"));
  b[262] = uint8_t(a.Number("elpe"));
  qel::PutLe32(&b[516], NamespaceCount(a));
  b[524] = uint8_t(a.Number("fna"));
  return b;
}

std::vector<uint8_t> IdentifyNamespace(const Namespace& ns) {
  std::vector<uint8_t> b(kIdentifySize, 0);
  qel::PutLe64(&b[0], ns.nsze);
  // Capacity is reported equal to size, so the namespace looks fully allocated.
  qel::PutLe64(&b[8], ns.nsze);
  b[25] = ns.nlbaf;
  b[26] = ns.flbas;
  b[27] = ns.mc;
  b[28] = ns.dpc;
  b[29] = ns.dps;
  // The limit of 64 formats keeps the table within bytes 128 to 383.
  for (size_t i = 0; i < ns.ms.size() && i < 64; ++i) {
    qel::PutLe16(&b[128 + 4 * i], ns.ms[i]);
    b[128 + 4 * i + 2] = 9;  // 512-byte blocks
  }
  return b;
}

std::vector<uint8_t> LogPage(const Section& a, uint8_t id, bool& known) {
  known = true;
  if (id == 1) {
    // elpe is zero-based, so 7 means eight entries of 64 bytes. The newest error comes first: with
    // 3 errors the entries hold 3, 2, 1 and the rest stay zero.
    size_t entries = size_t(a.Number("elpe")) + 1;
    std::vector<uint8_t> b(64 * entries, 0);
    uint64_t errors = a.Number("errors", 0);
    for (size_t i = 0; i < entries && i < errors; ++i) qel::PutLe64(&b[64 * i], errors - i);
    return b;
  }
  if (id == 2) {
    std::vector<uint8_t> b(512, 0);
    // Temperature is in kelvin, so the default 310 is about 37 degrees Celsius; it sits at the
    // unaligned offset 1.
    qel::PutLe16(&b[1], uint16_t(a.Number("temperature", 310)));
    b[3] = uint8_t(a.Number("spare", 100));
    b[4] = 10;
    b[5] = uint8_t(a.Number("used", 3));
    qel::PutLe64(&b[128], a.Number("poweron_hours", 1234));
    return b;
  }
  if (id == 3) {
    std::vector<uint8_t> b(512, 0);
    b[0] = uint8_t(a.Number("afi", 1));
    for (uint32_t n = 1; n <= 7; ++n) {
      std::string rev = a.Text(SlotKey(n));
      // Slot n has its 8 bytes at 8 * n, so slot 1 starts at byte 8, and an empty slot reads as
      // zeros.
      for (size_t i = 0; i < 8 && i < rev.size(); ++i) b[8 * n + i] = uint8_t(rev[i]);
    }
    return b;
  }
  known = false;
  return {};
}

NvmeStatus Download(Section& a, const AdminCommand& cmd, const uint8_t* data, uint32_t length) {
  // Both fields count dwords and the length is zero-based: cdw10 of 1023 means 4096 bytes.
  // Widening to 64 bits first keeps the largest values from wrapping.
  uint64_t bytes = (uint64_t(cmd.cdw10) + 1) * 4;
  uint64_t offset = uint64_t(cmd.cdw11) * 4;
  if (bytes != length || !data) return kInvalidField;
  const std::string path = ImagePath(a.Text("name"), "download");
  std::error_code ec;
  // Offset 0 starts a new image whatever was left behind. For other offsets a missing file sets
  // ec, which is refused below like a gap.
  const uint64_t have = offset == 0 ? 0 : std::filesystem::file_size(path, ec);
  if (ec || offset > have) return kOverlappingRange;  // a gap in the image
  // Pieces normally arrive in order: append; a repeated offset cuts the image there.
  if (offset < have) std::filesystem::resize_file(path, offset, ec);
  std::ofstream out(path, std::ios::binary | (offset == 0 ? std::ios::trunc : std::ios::app));
  out.write(reinterpret_cast<const char*>(data), std::streamsize(length));
  return (ec || !out) ? kInvalidField : 0;
}

NvmeStatus Commit(Section& a, const AdminCommand& cmd, bool& changed) {
  const uint32_t slot = cmd.cdw10 & 7;
  const uint32_t action = (cmd.cdw10 >> 3) & 3;
  const uint8_t frmw = uint8_t(a.Number("frmw"));
  // Bit 0 of frmw marks slot 1 read-only and the next three bits give the slot count: 0x07 means
  // three slots, the first read-only.
  const uint32_t slots = (frmw >> 1) & 7;
  if (slot == 0 || slot > slots) return kInvalidFirmwareSlot;
  // Actions 0 and 1 store the downloaded image in the slot; 2 and 3 work with what the slot
  // already has.
  if (action <= 1) {
    if (slot == 1 && (frmw & 1)) return kInvalidFirmwareSlot;
    const std::string download = ImagePath(a.Text("name"), "download");
    std::vector<uint8_t> image;
    if (!ReadFile(download, image) || image.empty()) return kInvalidFirmwareImage;
    if (!WriteFile(ImagePath(a.Text("name"), SlotKey(slot)), image)) return kInvalidField;
    // The download is used up here, so another storing commit needs a new one.
    std::remove(download.c_str());
    std::string rev;
    // The revision is the first 8 bytes of the image. Bytes that are not visible characters,
    // spaces included, become dots, so an image holding just "AB" gives "AB......".
    for (size_t i = 0; i < 8; ++i) {
      char c = i < image.size() ? char(image[i]) : ' ';
      rev += (c >= 0x21 && c <= 0x7e) ? c : '.';
    }
    a.Set(SlotKey(slot), rev);
  }
  if (action == 1 || action == 2) {
    // The low bits keep the running slot and bits 4 to 6 name the next one: slot 1 running and
    // slot 2 chosen gives 0x21, stored as 33. The running revision fr is not touched.
    a.Set("afi", std::to_string((a.Number("afi", 1) & 7) | (slot << 4)));
  } else if (action == 3) {
    // Activates at once: the slot becomes the running one, no next slot remains, and Identify
    // reports its revision from now on.
    a.Set("afi", std::to_string(slot));
    a.Set("fr", a.Text(SlotKey(slot)));
  }
  changed = true;
  return 0;
}

NvmeStatus Format(Section& a, const AdminCommand& cmd, bool& changed) {
  const uint32_t lbaf = cmd.cdw10 & 0xF, ms = (cmd.cdw10 >> 4) & 1, pi = (cmd.cdw10 >> 5) & 7,
                 pil = (cmd.cdw10 >> 8) & 1, ses = (cmd.cdw10 >> 9) & 7;
  const uint8_t fna = uint8_t(a.Number("fna"));
  if (ses > 2) return kInvalidField;
  // Cryptographic erase (2) is accepted only if bit 2 of fna announces it.
  if (ses == 2 && !(fna & 4)) return kInvalidFormat;
  std::vector<std::string> all = a.All("ns");
  std::vector<uint32_t> targets;
  if (cmd.nsid == 0xFFFFFFFF) {
    for (uint32_t n = 1; n <= all.size(); ++n) targets.push_back(n);
  } else if (cmd.nsid >= 1 && cmd.nsid <= all.size()) {
    targets.push_back(cmd.nsid);
  } else {
    return kInvalidNamespace;
  }
  // All targets are checked before the first is marked, so a refused format of all namespaces
  // leaves the section as it was.
  for (uint32_t n : targets) {
    Namespace ns = ParseNamespace(all[n - 1]);
    if (lbaf > ns.nlbaf) return kInvalidFormat;
    // Metadata needs a matching capability: bit 0 of mc for metadata inline with the data, bit 1
    // for a separate buffer. Formats without metadata skip the test.
    if (ns.ms[lbaf] != 0 && !(ns.mc & (ms ? 1 : 2))) return kInvalidFormat;
    // Protection types 1 to 3 map to dpc bits 0 to 2, so type 2 needs the value 2. The next line
    // asks for bit 3 or 4, depending on which end of the metadata holds the protection data.
    if (pi > 3 || (pi != 0 && !(ns.dpc & (1u << (pi - 1))))) return kInvalidFormat;
    if (pi != 0 && !(ns.dpc & (pil ? 8 : 16))) return kInvalidFormat;
  }
  for (uint32_t n : targets) {
    const std::string key = "erased." + std::to_string(n);
    a.Set(key, std::to_string(ses));
  }
  changed = true;
  return 0;
}

std::string Hex(uint32_t v) {
  char text[16];
  // No zero padding, which matters for the failure keys: Get Log Page is "fail.0x2", not
  // "fail.0x02".
  std::snprintf(text, sizeof text, "0x%x", v);
  return text;
}

}  // namespace

NvmeStatus RunAdmin(Section& a, const AdminCommand& cmd, uint8_t* data, uint32_t length,
                    bool& changed) {
  changed = false;
  // Comes before the opcode switch, so a scripted failure leaves the section and the image files
  // untouched, and works for unsupported opcodes too.
  if (auto fail = a.Get("fail." + Hex(cmd.opcode))) return NvmeStatus(ParseNumber(*fail, 0x6));
  auto copy_out = [&](const std::vector<uint8_t>& src) -> NvmeStatus {
    if (!data) return kInvalidField;
    // Clears the whole buffer first, so a page shorter than the buffer leaves no old bytes behind;
    // a longer page is cut to fit.
    std::memset(data, 0, length);
    std::memcpy(data, src.data(), std::min<size_t>(src.size(), length));
    return 0;
  };
  switch (cmd.opcode) {
    case kOpIdentify: {
      const uint32_t cns = cmd.cdw10 & 0xFF;
      if (cns == 1) return copy_out(IdentifyController(a));
      if (cns != 0) return kInvalidField;
      std::vector<std::string> all = a.All("ns");
      if (cmd.nsid == 0 || cmd.nsid > all.size()) return kInvalidNamespace;
      return copy_out(IdentifyNamespace(ParseNamespace(all[cmd.nsid - 1])));
    }
    case kOpGetLogPage: {
      // The count is zero-based and split over two command words: 0x7F in the upper half of cdw10
      // alone asks for 128 dwords, or 512 bytes.
      const uint64_t dwords = (((cmd.cdw11 & 0xFFFF) << 12) | ((cmd.cdw10 >> 16) & 0xFFF)) + 1;
      if (dwords * 4 > length) return kInvalidField;
      bool known = false;
      std::vector<uint8_t> page = LogPage(a, uint8_t(cmd.cdw10 & 0xFF), known);
      if (!known) return kInvalidLogPage;
      // The page is padded with zeros or cut to the size asked for.
      page.resize(size_t(dwords * 4), 0);
      return copy_out(page);
    }
    case kOpFirmwareDownload:
      return Download(a, cmd, data, length);
    case kOpFirmwareCommit:
      return Commit(a, cmd, changed);
    case kOpFormat:
      return Format(a, cmd, changed);
    default:
      return kInvalidOpcode;
  }
}

void DumpRegisters(const Section& a, uint8_t* data, uint32_t length) {
  std::vector<uint8_t> regs(kRegisterDumpSize, 0);
  qel::PutLe64(&regs[0], a.Number("cap", 0x0000002028030FFFull));
  // Uses the same key and default as Identify, so both report one version.
  qel::PutLe32(&regs[8], uint32_t(a.Number("vs", 0x00010300)));
  // Copies at most the dump size and leaves any bytes beyond it unchanged, so data must point to a
  // real buffer.
  std::memcpy(data, regs.data(), std::min<size_t>(length, regs.size()));
}

}  // namespace nvmesim
