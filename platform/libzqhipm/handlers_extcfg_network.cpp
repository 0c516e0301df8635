// (No handler rows here.) The simulated controller's network objects: IPv6,
// NIC link, LAN tuning, DNS, teaming, controller initialisation status,
// IPv6 with extended addresses, IPsec and IKE policies and the IPv6 URL,
// with their default contents, written from the controller's record tables.
#include <cstring>
#include <string>
#include <vector>

#include "sim_tokens.h"

namespace qelsim {
namespace {

using F = TokenField;

// Each row gives the kind, the text area in bytes, the mask bits that select the field in a write,
// and the bytewise flag. With 0xFF here, one set bit among the low eight is enough to select the
// text.
constexpr TokenFieldRow kIpv6[] = {{F::kText8, 48, 0xFF, 0}};
constexpr TokenFieldRow kLink[] = {{F::kU8, 0, 0x1, 0}, {F::kU8, 0, 0x2, 0},  {F::kU8, 0, 0x4, 0},
                                   {F::kU8, 0, 0x8, 0}, {F::kU8, 0, 0x10, 0}, {F::kU8, 0, 0x20, 0}};
constexpr TokenFieldRow kTune[] = {{F::kU32, 0, 0x1, 0},  {F::kU32, 0, 0x2, 0},  {F::kU32, 0, 0x4, 0},
                                   {F::kU32, 0, 0x8, 0},  {F::kU32, 0, 0x10, 0}, {F::kU32, 0, 0x20, 0},
                                   {F::kU32, 0, 0x40, 0}, {F::kU32, 0, 0x80, 0}, {F::kU32, 0, 0x100, 0}};
constexpr TokenFieldRow kDns[] = {{F::kU8, 0, 0x1, 0},      {F::kU32, 0, 0x2, 0}, {F::kU32, 0, 0x4, 0},
                                  {F::kU8, 0, 0x8, 0},      {F::kText8, 64, 0x10, 0}, {F::kU8, 0, 0x20, 0},
                                  {F::kText8, 256, 0x40, 0}};
constexpr TokenFieldRow kTeaming[] = {{F::kU8, 0, 0x1, 0},   {F::kU8, 0, 0x2, 0},   {F::kU32, 0, 0x4, 0},
                                      {F::kText8, 256, 0x8, 0}, {F::kU8, 0, 0x10, 0}, {F::kU32, 0, 0x20, 0},
                                      {F::kU32, 0, 0x40, 0}, {F::kU32, 0, 0x80, 0}, {F::kU8, 0, 0x100, 0}};
// A zero mask can never be selected, and the schema for this object is not writable either.
constexpr TokenFieldRow kInitStatus[] = {{F::kU8, 0, 0, 0}};
constexpr TokenFieldRow kIpsec[] = {
    {F::kText8, 20, 0x1, 0}, {F::kText8, 40, 0x2, 0},  {F::kU8, 0, 0x4, 0},       {F::kU16, 0, 0x8, 0},
    {F::kU8, 0, 0x10, 0},    {F::kU16, 0, 0x20, 0},    {F::kU8, 0, 0x40, 0},      {F::kU16, 0, 0x80, 0},
    {F::kU8, 0, 0x100, 0},   {F::kU8, 0, 0x200, 0},    {F::kU32, 0, 0x400, 0},    {F::kText8, 40, 0x800, 0},
    {F::kU8, 0, 0x1000, 0},  {F::kU32, 0, 0x2000, 0}};
constexpr TokenFieldRow kIke[] = {{F::kText8, 20, 0x1, 0}, {F::kText8, 40, 0x2, 0}, {F::kU8, 0, 0x4, 0},
                                  {F::kU16, 0, 0x8, 0},    {F::kU8, 0, 0x10, 0},    {F::kU8, 0, 0x20, 0},
                                  {F::kU8, 0, 0x40, 0},    {F::kU8, 0, 0x80, 0},    {F::kU8, 0, 0x100, 0}};
constexpr TokenFieldRow kUrl[] = {{F::kText8, 81, 0x1, 0}};

// Token 32: the written fields first, then what a write does not carry.
constexpr uint8_t kV6Written = 10;
// The first ten rows are what a write carries. The sixth and seventh have a zero mask: their text
// must be present in the request, but it is parsed and dropped. The row order fixes the record
// offsets, so inserting a row moves the defaults set by offset below.
constexpr TokenFieldRow kV6Head[] = {
    {F::kU8, 0, 0x1, 0},       {F::kText8, 40, 0x2, 0}, {F::kText8, 40, 0x4, 0},   {F::kU8, 0, 0x8, 0},
    {F::kU8, 0, 0x10, 0},      {F::kText8, 40, 0, 0},   {F::kText8, 40, 0, 0},     {F::kU8, 0, 0x80, 0},
    {F::kText8, 40, 0x100, 0}, {F::kText8, 40, 0x200, 0}, {F::kU8, 0, 0, 0},       {F::kU8, 0, 0, 0},
    {F::kU8, 0, 0, 0},         {F::kU32, 0, 0, 0},      {F::kU32, 0, 0, 0},        {F::kU32, 0, 0, 0},
    {F::kU8, 0, 0, 0}};
// The schema keeps only a view of these rows, so they live in a static that outlasts it.
const std::vector<TokenFieldRow>& V6Fields() {
  static const std::vector<TokenFieldRow> rows = [] {
    std::vector<TokenFieldRow> all(std::begin(kV6Head), std::end(kV6Head));
    // Thirteen pairs of a number and a 40-byte text, 42 bytes each, make 546. With the 266 bytes
    // of the head rows the record comes to 812, the size given to the default record.
    for (int n = 3; n <= 15; ++n) {
      all.push_back({F::kU8, 0, 0, 0});
      all.push_back({F::kText8, 40, 0, 0});
    }
    return all;
  }();
  return rows;
}

// Default records, full width: zeros with a few values set.
struct Bytes {
  std::vector<uint8_t> v;
  explicit Bytes(size_t size) : v(size, 0) {}
  // The setters return the object so that calls can be chained. None checks its offset; the caller
  // must stay within the size passed to the constructor.
  Bytes& U8(size_t at, uint8_t value) {
    v[at] = value;
    return *this;
  }
  Bytes& U32(size_t at, uint32_t value) {
    // Low byte first, as the field reader expects: 1500 becomes DC 05 00 00.
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(value >> (8 * i));
    return *this;
  }
  Bytes& Text(size_t at, const char* text) {
    const size_t n = std::strlen(text);
    // Only the one-byte length prefix is written, so this suits kText8 fields, and the text has to
    // fit the field's area. No terminator is stored; the rest of the area keeps its zeros.
    v[at] = uint8_t(n);
    std::memcpy(v.data() + at + 1, text, n);
    return *this;
  }
};

struct Defaults {
  std::vector<uint8_t> ipv6 = Bytes(49).v;
  std::vector<uint8_t> link = Bytes(6).U8(0, 1).U8(1, 1).U8(2, 1).U8(4, 1).U8(5, 1).v;
  std::vector<uint8_t> tune =
      Bytes(36).U32(0, 2).U32(4, 32).U32(8, 60).U32(12, 1500).U32(16, 64).U32(20, 60).U32(24, 0).U32(28, 6).v;
  // The offsets are sums of full field widths: 1 + 4 + 4 + 1 puts the first text at 10, and its 65
  // bytes put the next number at 75. Changing a kind or an area in kDns means recomputing these by
  // hand.
  std::vector<uint8_t> dns = Bytes(333).U8(0, 0).U32(1, 0x0500A8C0).U32(5, 0x0600A8C0).U8(9, 1).Text(10, "qel-sim")
                                 .U8(75, 0).Text(76, "example.test").v;
  std::vector<uint8_t> teaming = Bytes(277).U8(0, 1).U32(2, 1000).Text(6, "").U32(272, 100).v;
  std::vector<uint8_t> init = Bytes(1).U8(0, 1).v;
  // Offset 83 follows one number and two texts of 41 bytes each. Offset 252 lies past the 250
  // bytes of written fields, so a client can read that value but not change it.
  std::vector<uint8_t> ipv6Ext = Bytes(812).U8(83, 64).U8(84, 1).Text(85, "fe80::21e:c9ff:feaa:bbcc").U8(252, 64).v;
  std::vector<uint8_t> ipsec = Bytes(123).v;
  std::vector<uint8_t> ike = Bytes(70).U32(63, 28800).v;
  std::vector<uint8_t> url = Bytes(82).v;
};
const Defaults& TheDefaults() {
  static const Defaults d;
  return d;
}

std::vector<TokenSchema> Schemas() {
  const Defaults& d = TheDefaults();
  // The two numbers after the defaults are the lowest and highest index; left out, only index 0 is
  // valid. Token 32 adds its ten written fields and the six zero bytes that must follow them in a
  // write.
  return {
      {1, false, true, kIpv6, d.ipv6},
      {2, false, true, kLink, d.link},
      {3, false, true, kTune, d.tune},
      {6, true, true, kDns, d.dns},
      {24, true, true, kTeaming, d.teaming},
      {26, false, false, kInitStatus, d.init},
      {32, true, true, V6Fields(), d.ipv6Ext, 0, 0, kV6Written, 6},
      {33, true, true, kIpsec, d.ipsec, 1, 16},
      {34, true, true, kIke, d.ike, 1, 4},
      {35, true, true, kUrl, d.url},
  };
}

}  // namespace

// FindTokenSchema comes here after its own table has no match, so nullptr means the token is
// unknown altogether. The vector is built once and not changed later, which keeps returned
// pointers valid.
const TokenSchema* FindNetworkTokenSchema(uint8_t token) {
  static const std::vector<TokenSchema> schemas = Schemas();
  for (const TokenSchema& s : schemas) {
    if (s.token == token) return &s;
  }
  return nullptr;
}

}  // namespace qelsim
