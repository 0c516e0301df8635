// (No handler rows here.) Schemas and store of the simulated controller's extended-configuration
// objects, written from the controller's own record tables.
#include <algorithm>
#include "sim_tokens.h"

#include <cstring>
#include <iterator>

#include "sim_state.h"

namespace qelsim {
namespace {

using F = TokenField;

constexpr TokenFieldRow kTimeZone[] = {{F::kU32, 0, 0x1, 0}, {F::kU8, 0, 0x2, 0}};
// The third field has a zero mask: a write must still carry its byte, but the stored value stays
// as it was. Bit 0x4 therefore selects nothing.
constexpr TokenFieldRow kSsh[] = {
    {F::kU8, 0, 0x1, 0}, {F::kU8, 0, 0x2, 0}, {F::kU8, 0, 0, 0}, {F::kU32, 0, 0x8, 0}, {F::kU16, 0, 0x10, 0}};
constexpr TokenFieldRow kTelnet[] = {{F::kU8, 0, 0x1, 0},  {F::kU8, 0, 0x2, 0},   {F::kU8, 0, 0, 0},
                                     {F::kU32, 0, 0x8, 0}, {F::kU16, 0, 0x10, 0}, {F::kU8, 0, 0x20, 0}};
constexpr TokenFieldRow kWeb[] = {{F::kU8, 0, 0x1, 0},  {F::kU8, 0, 0x2, 0},   {F::kU8, 0, 0, 0},
                                  {F::kU32, 0, 0x8, 0}, {F::kU16, 0, 0x10, 0}, {F::kU16, 0, 0x20, 0}};
constexpr TokenFieldRow kCr[] = {{F::kU8, 0, 0x1, 0},  {F::kU8, 0, 0x2, 0},   {F::kU8, 0, 0, 0},
                                 {F::kU16, 0, 0x8, 0}, {F::kU8, 0, 0x10, 0},  {F::kU8, 0, 0x20, 0},
                                 {F::kU16, 0, 0x40, 0}, {F::kU8, 0, 0x80, 0}, {F::kU8, 0, 0x100, 0},
                                 {F::kU8, 0, 0x200, 0}};
// The last column makes the merge select by position instead of by the mask column: bit 0 for the
// first field, bit 1 for the second. Tokens 29 and 30 share these rows.
constexpr TokenFieldRow kSwitches[] = {{F::kU8, 0, 0x1, 1}, {F::kU8, 0, 0x2, 1}};
constexpr TokenFieldRow kSnmp[] = {{F::kU8, 0, 0x1, 0}, {F::kText8, 32, 0x2, 0}, {F::kText8, 32, 0x4, 0}};
constexpr TokenFieldRow kMisc[] = {{F::kU8, 0, 0x1, 0},      {F::kU32, 0, 0x2, 0},      {F::kU8, 0, 0x4, 0},
                                   {F::kU32, 0, 0x8, 0},     {F::kText8, 256, 0x10, 0}, {F::kText8, 256, 0x20, 0},
                                   {F::kU8, 0, 0x40, 0}};
constexpr TokenFieldRow kSerial[] = {{F::kU8, 0, 0x1, 0},     {F::kU8, 0, 0x2, 0},   {F::kU8, 0, 0x4, 0},
                                     {F::kU32, 0, 0x8, 0},    {F::kU32, 0, 0x10, 0}, {F::kU8, 0, 0x20, 0},
                                     {F::kText8, 32, 0x40, 0}, {F::kU32, 0, 0x80, 0}, {F::kText8, 129, 0x100, 0}};
constexpr TokenFieldRow kFw[] = {{F::kText8, 17, 0x1, 0},   {F::kText8, 32, 0x2, 0},  {F::kU8, 0, 0x4, 0},
                                 {F::kU32, 0, 0x8, 0},      {F::kText8, 256, 0x10, 0}, {F::kText8, 32, 0x20, 0},
                                 {F::kText8, 40, 0x40, 0}};
// Masks need not follow position. The twelfth field answers to 0x1000, not to 0x800, so take them
// from the table and do not compute them.
constexpr TokenFieldRow kVm[] = {{F::kU8, 0, 0x1, 0},        {F::kU8, 0, 0x2, 0},        {F::kU8, 0, 0, 0},
                                 {F::kU16, 0, 0x8, 0},       {F::kU8, 0, 0x10, 0},       {F::kU16, 0, 0x20, 0},
                                 {F::kU8, 0, 0x40, 0},       {F::kText8, 256, 0x80, 0},  {F::kText8, 256, 0x100, 0},
                                 {F::kU8, 0, 0x200, 0},      {F::kU8, 0, 0x400, 0},      {F::kU8, 0, 0x1000, 0}};
// The kText16 kind has a two-byte length, needed where the area exceeds 255 bytes. The last field
// takes 514 bytes of the record, the two 255-byte texts 256 each.
constexpr TokenFieldRow kShare[] = {{F::kU8, 0, 0x1, 0}, {F::kU8, 0, 0x2, 0}, {F::kText8, 255, 0x4, 0},
                                    {F::kText8, 255, 0x8, 0}, {F::kText16, 512, 0x10, 0}};
constexpr TokenFieldRow kSyslog[] = {{F::kU8, 0, 0x1, 0}, {F::kU16, 0, 0x2, 0}, {F::kText16, 512, 0x4, 0},
                                     {F::kText16, 512, 0x8, 0}, {F::kText16, 512, 0x10, 0}};
// Controller information: read only, kept whole.
constexpr TokenFieldRow kInfo[] = {{F::kText8, 32, 0, 0}, {F::kText8, 256, 0, 0}, {F::kText8, 10, 0, 0},
                                   {F::kText8, 64, 0, 0}, {F::kText8, 10, 0, 0}};

// Directory, security and alert objects, in wire order.
constexpr TokenFieldRow kUserPriv[] = {{F::kU32, 0, 0x1, 0}};
// The seventh field cannot be selected, and the eighth answers to 0x100, so bits 0x40 and 0x80
// select nothing.
constexpr TokenFieldRow kAd[] = {
    {F::kU8, 0, 0x1, 0},         {F::kU32, 0, 0x2, 0},         {F::kText8, 256, 0x4, 0},     {F::kText8, 256, 0x8, 0},
    {F::kText8, 256, 0x10, 0},   {F::kU8, 0, 0x20, 0},         {F::kU16, 0, 0, 0},           {F::kU8, 0, 0x100, 0},
    {F::kText8, 256, 0x200, 0},  {F::kText8, 256, 0x400, 0},   {F::kText8, 256, 0x800, 0},   {F::kText8, 256, 0x1000, 0},
    {F::kText8, 256, 0x2000, 0}, {F::kText8, 256, 0x4000, 0},  {F::kU8, 0, 0x8000, 0}};
constexpr TokenFieldRow kSrv[] = {{F::kU8, 0, 0x1, 0}, {F::kU8, 0, 0x2, 0}, {F::kText8, 256, 0x4, 0},
                                  {F::kU8, 0, 0x8, 0}, {F::kText8, 256, 0x10, 0}};
constexpr TokenFieldRow kLdap[] = {
    {F::kU8, 0, 0x1, 0},        {F::kText16, 1025, 0x2, 0}, {F::kU16, 0, 0x4, 0},        {F::kText8, 256, 0x8, 0},
    {F::kText8, 256, 0x10, 0},  {F::kText8, 256, 0x20, 0},  {F::kU8, 0, 0x40, 0},        {F::kText8, 256, 0x80, 0},
    {F::kText8, 256, 0x100, 0}, {F::kText16, 1025, 0x200, 0}, {F::kU8, 0, 0x400, 0}};
constexpr TokenFieldRow kRole[] = {{F::kText16, 1025, 0x1, 0}, {F::kU32, 0, 0x2, 0}};
constexpr TokenFieldRow kSsad[] = {{F::kText8, 256, 0x1, 0}, {F::kText8, 256, 0x2, 0}, {F::kU32, 0, 0x4, 0}};
constexpr TokenFieldRow kSmartCard[] = {{F::kU8, 0, 0x1, 0}, {F::kU8, 0, 0x2, 0}};
constexpr TokenFieldRow kUd[] = {{F::kText8, 256, 0x1, 0}};
constexpr TokenFieldRow kEmail[] = {{F::kU8, 0, 0x1, 0}, {F::kText8, 64, 0x2, 0}, {F::kText8, 32, 0x4, 0}};
constexpr TokenFieldRow kSsl[] = {{F::kU32, 0, 0x1, 0},      {F::kText8, 256, 0x2, 0},  {F::kText8, 256, 0x4, 0},
                                  {F::kText8, 256, 0x8, 0},  {F::kText8, 256, 0x10, 0}, {F::kText8, 256, 0x20, 0},
                                  {F::kText8, 4, 0x40, 0},   {F::kText8, 256, 0x80, 0}};
constexpr TokenFieldRow kOob[] = {{F::kU8, 0, 0x1, 0}, {F::kU32, 0, 0x2, 0},  {F::kU32, 0, 0x4, 0}, {F::kU8, 0, 0x8, 0},
                                  {F::kU8, 0, 0x10, 0}, {F::kU32, 0, 0x20, 0}, {F::kU32, 0, 0x40, 0}};
constexpr TokenFieldRow kSshKeys[] = {{F::kU8, 0, 0x1, 0},        {F::kText16, 1025, 0x2, 0}, {F::kText16, 1025, 0x4, 0},
                                      {F::kText16, 1025, 0x8, 0}, {F::kText16, 1025, 0x10, 0}};

// Default records in full-width form, built from field values.
struct Value {
  // Used for the number kinds; the text is ignored there, and for text kinds the number is.
  uint32_t number;
  const char* text;
};

// Repeats the sizes of FieldWidth in a form the static_asserts can evaluate while compiling. A new
// field kind has to be added to both, and to Build.
template <size_t N>
constexpr size_t Width(const TokenFieldRow (&fields)[N]) {
  size_t n = 0;
  for (const TokenFieldRow& f : fields) {
    n += f.kind == F::kU8 ? 1 : f.kind == F::kU16 ? 2 : f.kind == F::kU32 ? 4 : f.kind == F::kText8 ? 1 + f.area : 2 + f.area;
  }
  return n;
}

// Pairs values with fields by position and always produces the full-width record, even for objects
// that travel packed. Surplus values are ignored.
std::vector<uint8_t> Build(std::span<const TokenFieldRow> fields, std::initializer_list<Value> values) {
  std::vector<uint8_t> out;
  auto v = values.begin();
  for (const TokenFieldRow& f : fields) {
    // Fields past the end of the list become zero or empty text, so an empty list gives an
    // all-zero record. For kSsl the single value 1024 sets the first number and leaves the seven
    // texts empty.
    const Value value = v != values.end() ? *v++ : Value{0, nullptr};
    switch (f.kind) {
      case F::kU8: out.push_back(uint8_t(value.number)); break;
      case F::kU16: for (int i = 0; i < 2; ++i) out.push_back(uint8_t(value.number >> (8 * i))); break;
      case F::kU32: for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value.number >> (8 * i))); break;
      case F::kText8:
      case F::kText16: {
        // The text must not be longer than the field's area, since only that many bytes are made
        // for it below. A null text counts as empty.
        const size_t n = value.text ? std::strlen(value.text) : 0;
        out.push_back(uint8_t(n));
        if (f.kind == F::kText16) out.push_back(uint8_t(n >> 8));
        const size_t start = out.size();
        // Padding to the whole area keeps the offset of the next field independent of the text.
        // "public" in a 32-byte area is stored as 6, six characters and 26 zeros, 33 bytes in all.
        out.resize(start + f.area, 0);
        if (n > 0) std::memcpy(out.data() + start, value.text, n);
        break;
      }
    }
  }
  return out;
}

// Each initialiser must list its values in the order of the field table it names. A row inserted
// in the middle of a table shifts every later value, and the compiler does not notice.
struct Defaults {
  std::vector<uint8_t> tz = Build(kTimeZone, {{0, nullptr}, {0, nullptr}});
  std::vector<uint8_t> userPriv = Build(kUserPriv, {{0, nullptr}});
  // The class defaults: time-out 120 s, schema type 1, certificate validation on.
  std::vector<uint8_t> ad = Build(kAd, {{0, nullptr}, {120, nullptr}, {0, ""}, {0, ""}, {0, ""}, {1, nullptr},
                                        {0, nullptr}, {0, nullptr}, {0, ""}, {0, ""}, {0, ""}, {0, ""}, {0, ""},
                                        {0, ""}, {1, nullptr}});
  std::vector<uint8_t> srv = Build(kSrv, {});
  std::vector<uint8_t> ldap = Build(kLdap, {{0, nullptr}, {0, ""}, {636, nullptr}, {0, ""}, {0, ""}, {0, ""},
                                            {1, nullptr}, {0, ""}, {0, ""}, {0, ""}, {1, nullptr}});
  std::vector<uint8_t> role = Build(kRole, {});
  std::vector<uint8_t> ssad = Build(kSsad, {});
  std::vector<uint8_t> smartCard = Build(kSmartCard, {});
  std::vector<uint8_t> ud = Build(kUd, {});
  std::vector<uint8_t> email = Build(kEmail, {});
  std::vector<uint8_t> ssl = Build(kSsl, {{1024, nullptr}});
  std::vector<uint8_t> oob = Build(kOob, {{0, nullptr}, {0, nullptr}, {0, nullptr}, {0, nullptr}, {5, nullptr},
                                          {60, nullptr}, {300, nullptr}});
  std::vector<uint8_t> sshKeys = Build(kSshKeys, {});
  // The third value belongs to the field with no mask bit, so clients can read it but not set it.
  // 1800 is stored as 08 07 00 00.
  std::vector<uint8_t> ssh = Build(kSsh, {{1, nullptr}, {4, nullptr}, {0, nullptr}, {1800, nullptr}, {22, nullptr}});
  std::vector<uint8_t> telnet =
      Build(kTelnet, {{0, nullptr}, {4, nullptr}, {0, nullptr}, {1800, nullptr}, {23, nullptr}, {0, nullptr}});
  std::vector<uint8_t> web =
      Build(kWeb, {{1, nullptr}, {4, nullptr}, {1, nullptr}, {1800, nullptr}, {80, nullptr}, {443, nullptr}});
  std::vector<uint8_t> cr = Build(kCr, {{1, nullptr}, {4, nullptr}, {0, nullptr}, {5900, nullptr}, {1, nullptr},
                                        {0, nullptr}, {5901, nullptr}, {0, nullptr}, {1, nullptr}, {2, nullptr}});
  // One all-zero record serves both tokens that use kSwitches. They still diverge after a write,
  // because the store key contains the token.
  std::vector<uint8_t> off = Build(kSwitches, {});
  std::vector<uint8_t> snmp = Build(kSnmp, {{1, nullptr}, {0, "public"}, {0, ""}});
  std::vector<uint8_t> misc = Build(kMisc, {{1, nullptr}, {0, nullptr}, {4, nullptr}, {300, nullptr}, {0, "0.0.0.0"}});
  // The escape makes this text two characters long, a caret and a backslash, so its length byte is
  // 2.
  std::vector<uint8_t> serial = Build(kSerial, {{0, nullptr}, {1, nullptr}, {0, nullptr}, {300, nullptr},
                                                {115200, nullptr}, {0, nullptr}, {0, "^\\"}, {8192, nullptr}, {0, ""}});
  std::vector<uint8_t> fw = Build(kFw, {{0, "1.50"}, {0, "20261221"}, {0, nullptr}, {0, nullptr}, {0, ""},
                                        {0, "12/01/2026 10:00:00"}, {0, ""}});
  std::vector<uint8_t> vm = Build(kVm, {{1, nullptr}, {1, nullptr}, {0, nullptr}, {3668, nullptr}, {0, nullptr},
                                        {3670, nullptr}});
  std::vector<uint8_t> share = Build(kShare, {});
  std::vector<uint8_t> syslog = Build(kSyslog, {{0, nullptr}, {514, nullptr}});
  std::vector<uint8_t> info = Build(kInfo, {{0, "QEL5-SIM"}, {0, "Simulated Qel controller"}, {0, "6"},
                                            {0, "Qel Controller 5"}, {0, "A00"}});
};
// Built on the first call and kept until the program ends. The schema table reaches its vectors
// through member pointers.
const Defaults& TheDefaults() {
  static const Defaults d;
  return d;
}

// A compact form of TokenSchema. FindTokenSchema turns each row into a full schema on first use.
struct SchemaRow {
  uint8_t token;
  bool packed;
  bool writable;
  std::span<const TokenFieldRow> fields;
  // Names a member of Defaults, not an object, so the table can be set up before the defaults have
  // been built.
  const std::vector<uint8_t> Defaults::*defaults;
  // Both bounds at zero mean the object has a single instance at index 0.
  uint8_t minIndex = 0;
  uint8_t maxIndex = 0;
};

// The order of the rows does not matter as long as each token appears once, because the search
// returns the first match. A token listed here hides one with the same number in the network
// table.
const SchemaRow kSchemaRows[] = {
    {5, true, true, kSnmp, &Defaults::snmp},       {10, false, true, kSsh, &Defaults::ssh},
    {11, false, true, kTelnet, &Defaults::telnet}, {12, false, true, kWeb, &Defaults::web},
    {13, false, true, kCr, &Defaults::cr},         {14, true, true, kVm, &Defaults::vm},
    {15, false, false, kInfo, &Defaults::info},    {16, true, true, kFw, &Defaults::fw},
    {17, true, true, kSerial, &Defaults::serial},  {18, true, true, kMisc, &Defaults::misc},
    {25, false, true, kTimeZone, &Defaults::tz},   {29, false, true, kSwitches, &Defaults::off},
    {30, false, true, kSwitches, &Defaults::off},  {39, true, true, kShare, &Defaults::share},
    {40, true, true, kSyslog, &Defaults::syslog},
    {4, false, true, kUserPriv, &Defaults::userPriv, 0, 16},
    {7, true, true, kAd, &Defaults::ad},
    {8, true, true, kEmail, &Defaults::email, 1, 4},
    {9, true, true, kSsl, &Defaults::ssl},
    {19, false, true, kOob, &Defaults::oob},
    {27, true, true, kSsad, &Defaults::ssad, 1, 5},
    {36, true, true, kUd, &Defaults::ud, 1, 40},
    {37, false, true, kSmartCard, &Defaults::smartCard},
    {41, true, true, kLdap, &Defaults::ldap},
    {42, true, true, kRole, &Defaults::role, 1, 5},
    {43, true, true, kSshKeys, &Defaults::sshKeys, 2, 16},
    {45, true, true, kSrv, &Defaults::srv},
};
// These stop the build when a changed kind or area alters the record length. kMisc, for example,
// is 1 + 4 + 1 + 4 + 257 + 257 + 1 = 525. Swapping two fields leaves the sum equal and goes
// unnoticed, and tables not named here have no such check.
static_assert(Width(kSerial) == 179 && Width(kFw) == 387 && Width(kVm) == 526 && Width(kMisc) == 525);
static_assert(Width(kShare) == 1028 && Width(kSyslog) == 1545 && Width(kSnmp) == 67 && Width(kInfo) == 377);
static_assert(Width(kCr) == 12 && Width(kWeb) == 11 && Width(kTelnet) == 10 && Width(kSsh) == 9);

// Space the field takes in a stored record: a text counts its length prefix and its whole area,
// however little of it is used. Offsets in a record are sums of these widths.
size_t FieldWidth(const TokenFieldRow& f) {
  switch (f.kind) {
    case F::kU8: return 1;
    case F::kU16: return 2;
    case F::kU32: return 4;
    case F::kText8: return 1 + f.area;
    case F::kText16: return 2 + f.area;
  }
  // Reached only if the kind holds a value outside the enumeration.
  return 0;
}
bool IsText(const TokenFieldRow& f) { return f.kind == F::kText8 || f.kind == F::kText16; }
// Meaningful for text only, since it also gives 1 for numbers; callers test IsText first.
size_t LengthWidth(const TokenFieldRow& f) { return f.kind == F::kText16 ? 2 : 1; }
// Returns the length as stored or sent, without comparing it to the area. Callers cut it down when
// reading a record and refuse it when merging a request. The prefix bytes must be present.
size_t LengthAt(const TokenFieldRow& f, const uint8_t* p) {
  return f.kind == F::kText16 ? size_t(p[0]) | size_t(p[1]) << 8 : p[0];
}

}  // namespace

// The schemas are assembled on the first call and the vector is not changed afterwards, so the
// pointers handed out remain valid. Tokens without a row here are passed on to the network table.
const TokenSchema* FindTokenSchema(uint8_t token) {
  static std::vector<TokenSchema> schemas = [] {
    std::vector<TokenSchema> all;
    for (const SchemaRow& row : kSchemaRows) {
      // Applies the row's member pointer to the shared defaults to get the record of this token.
      const std::vector<uint8_t>& d = TheDefaults().*row.defaults;
      all.push_back(TokenSchema{row.token, row.packed, row.writable, row.fields, d, row.minIndex, row.maxIndex});
    }
    return all;
  }();
  for (const TokenSchema& s : schemas) {
    if (s.token == token) return &s;
  }
  return FindNetworkTokenSchema(token);
}

// Both ends of the range count. Token 43 accepts 2 to 16 and refuses 1, while token 4, with a
// range of 0 to 16, also accepts 0.
bool TokenIndexValid(const TokenSchema& schema, uint8_t index) {
  if (schema.minIndex == 0 && schema.maxIndex == 0) return index == 0;
  return index >= schema.minIndex && index <= schema.maxIndex;
}

bool TokenIsSecret(uint8_t token) { return token == 39 || token == 41; }

// Length of the full-width record, also for packed schemas, whose wire form is usually shorter.
size_t TokenRecordSize(const TokenSchema& schema) {
  size_t n = 0;
  for (const TokenFieldRow& f : schema.fields) n += FieldWidth(f);
  return n;
}

// Token 10 at index 0 gives "extcfg.10.0". Load and save share this function, so a changed format
// would leave records stored under the old keys unread.
std::string TokenKey(uint8_t token, uint8_t index) {
  return "extcfg." + std::to_string(token) + "." + std::to_string(index);
}

// Falls back to the schema defaults while nothing is stored for the index. The index itself is not
// checked here; the request handlers do that first.
std::vector<uint8_t> TokenLoad(const TokenSchema& schema, uint8_t index) {
  std::vector<uint8_t> record = StoreGetOr(TokenKey(schema.token, index), schema.defaults);
  // A stored record of another length is cut or padded with zeros, because TokenEncode and
  // TokenMerge step through it by field offset without checking its size.
  record.resize(TokenRecordSize(schema), 0);
  return record;
}

void TokenSave(const TokenSchema& schema, uint8_t index, std::span<const uint8_t> record) {
  StorePut(TokenKey(schema.token, index), record);
}

// The field argument is a position in the schema, not a mask bit. Numbers come back in decimal. In
// a default kSsh record, field 3 starts at offset 3 and yields "1800".
std::string TokenFieldValue(const TokenSchema& schema, std::span<const uint8_t> record, size_t field) {
  size_t at = 0;
  for (size_t i = 0; i < schema.fields.size(); ++i) {
    const TokenFieldRow& f = schema.fields[i];
    const size_t width = FieldWidth(f);
    // A record that ends before or within the wanted field gives an empty string, as does a
    // position past the last field. A caller cannot tell either from a text that is empty.
    if (at + width > record.size()) return "";
    if (i == field) {
      const uint8_t* p = record.data() + at;
      if (!IsText(f)) {
        uint32_t n = 0;
        // Assembles the number low byte first, the order Build writes.
        for (size_t b = 0; b < width; ++b) n |= uint32_t(p[b]) << (8 * b);
        return std::to_string(n);
      }
      const size_t lw = LengthWidth(f);
      // Limits a stored length to the area, so a bad prefix cannot pull in bytes of the following
      // fields.
      const size_t n = std::min<size_t>(LengthAt(f, p), f.area);
      return std::string(reinterpret_cast<const char*>(p + lw), n);
    }
    at += width;
  }
  return "";
}

// Turns a full-width record into its wire form. Unpacked objects go out unchanged; packed ones
// lose the padding after each text. The default kSnmp record shrinks from 67 bytes to 9: one
// number, a prefix with "public", and a lone zero length. The record must have full width, as
// TokenLoad returns it.
std::vector<uint8_t> TokenEncode(const TokenSchema& schema, std::span<const uint8_t> record) {
  if (!schema.packed) return {record.begin(), record.end()};
  std::vector<uint8_t> out;
  size_t at = 0;
  for (const TokenFieldRow& f : schema.fields) {
    const size_t width = FieldWidth(f);
    if (!IsText(f)) {
      out.insert(out.end(), record.begin() + long(at), record.begin() + long(at + width));
    } else {
      const size_t lw = LengthWidth(f);
      size_t n = LengthAt(f, record.data() + at);
      // The limited length is also the one sent, so prefix and text agree and the receiver finds
      // the next field.
      if (n > f.area) n = f.area;
      out.push_back(uint8_t(n));
      if (lw == 2) out.push_back(uint8_t(n >> 8));
      out.insert(out.end(), record.begin() + long(at + lw), record.begin() + long(at + lw + n));
    }
    // Moves by the full width, not by the bytes sent, since the source keeps its padding.
    at += width;
  }
  return out;
}

// Walks two layouts at once: one cursor runs through the request, the other through the full-width
// record, and they drift apart when texts are packed. Returns false for malformed data, possibly
// after some fields were already replaced, so the caller must then discard the record.
bool TokenMerge(const TokenSchema& schema, std::span<const uint8_t> data, uint16_t mask, std::vector<uint8_t>* record) {
  // Unpacked objects have one possible length. Tokens 29 and 30, for example, need exactly two
  // data bytes even if the mask selects one.
  if (!schema.packed && data.size() != TokenRecordSize(schema)) return false;
  size_t at = 0;
  size_t in = 0;
  unsigned bit = 0;
  // Zero stands for all fields. Otherwise only the leading ones are expected in the request, and
  // the rest of the record stays untouched.
  const size_t carried = schema.writeFields != 0 ? schema.writeFields : schema.fields.size();
  for (const TokenFieldRow& f : schema.fields.first(carried)) {
    const size_t width = FieldWidth(f);
    size_t take = width;
    if (IsText(f) && schema.packed) {
      const size_t lw = LengthWidth(f);
      // The subtraction cannot wrap, because the request cursor advances only over bytes already
      // found to be present.
      if (data.size() - in < lw) return false;
      const size_t n = LengthAt(f, data.data() + in);
      // A text longer than its area is refused, not cut. The prefix was checked just above, so the
      // remaining length cannot go below zero here.
      if (n > f.area || data.size() - in - lw < n) return false;
      take = lw + n;
    } else if (data.size() - in < width) {
      return false;
    }
    // For bytewise fields the position decides, otherwise the mask column. Mask 0x2 on token 30
    // replaces the second switch and keeps the first. Fields not selected must still be well
    // formed, as their length is needed to find the next one.
    const bool selected = f.bytewise ? (mask & (1u << bit)) != 0 : f.mask != 0 && (mask & f.mask) != 0;
    if (selected) {
      // Clears the whole field first, so a shorter text leaves nothing of the old one behind: "ro"
      // over "public" becomes 2, two characters and zeros.
      std::fill(record->begin() + long(at), record->begin() + long(at + width), 0);
      std::memcpy(record->data() + at, data.data() + in, take);
    }
    in += take;
    at += width;
    // Counts every field, including those that select by mask or not at all, so bytewise positions
    // follow the table order.
    ++bit;
  }
  // Token 32 expects exactly six bytes after its ten fields, and each must be zero; other lengths
  // or values fail the write.
  if (schema.writeTrailer != 0) {
    if (data.size() - in != schema.writeTrailer) return false;
    for (size_t i = in; i < data.size(); ++i) {
      if (data[i] != 0) return false;
    }
    in = data.size();
  }
  // Bytes left over after the last field make the write fail instead of being dropped.
  return in == data.size();
}

}  // namespace qelsim
