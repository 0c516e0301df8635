/*
 * Runs the config and getconfig commands against an in-memory object model. The classes are
 * derived from the command's own mapping table, completed with types and qualifiers from a short
 * list, and registered with a provider whose reads and writes go to Store. SetUp installs the
 * registry, resets Store and Env and prepares the context; Run then calls the command and captures
 * its output. Tests steer the outcome through Store and Env, and look at values through the
 * fixture's Get and Put, which bypass the provider.
 */
#include "config_fixture.h"

#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#include "frontend/subcommands.h"
#include "frontend/subcommands/config/config_common.h"
#include "frontend/subcommands/config/config_tables.h"
#include "objmodel/class_pattern.h"

namespace config_test {
namespace {

// The null name marks the end of a qualifier list; the lists built below get it as their last
// entry.
constexpr QualifierEntry kEnd = {nullptr, 0, nullptr, 0, 0};
constexpr QualifierEntry kClassQualifiers[] = {{"Description", kTypeString, "A test class.", 0, 1}, kEnd};

// Types and qualifiers of the properties the tests lean on; every other
// property is a string.
struct Override {
  const char* className;
  const char* property;
  PropertyTypeCode type;
  std::vector<QualifierEntry> qualifiers;
};
// The rows are built on the first call and then shared. They carry no end entry, because
// BuildClasses adds it to its own copy.
const std::vector<Override>& Overrides() {
  static const std::vector<Override> rows = {
      {"OEM_VORN_Serial", "BaudRate", kTypeUint32,
       {{"ValueMap", kTypeString, "9600,19200,57600,115200", 0, 0},
        {"Values", kTypeString, "9600 bps,19200 bps,57600 bps,115200 bps", 0, 0}}},
      {"OEM_VORN_Serial", "Enabled", kTypeBoolean, {}},
      {"OEM_VORN_Serial", "HistBufSize", kTypeUint16, {{"Read", kTypeBoolean, "1", 0, 0}}},
      {"OEM_VORN_SSH", "Enabled", kTypeBoolean, {}},
      {"OEM_VORN_SSH", "PortNumber", kTypeUint16, {{"Min", kTypeUint16, "1", 0, 0}}},
      {"OEM_VORN_Telnet", "Enabled", kTypeBoolean, {}},
      {"OEM_VORN_User", "UserID", kTypeUint8, {{"Read", kTypeBoolean, "1", 0, 0}}},
      {"OEM_VORN_User", "UserName", kTypeString, {{"MaxLen", kTypeUint32, "16", 0, 0}}},
      {"OEM_VORN_User", "Password", kTypeString, {{"Write", kTypeBoolean, "1", 0, 0}, {"MaxLen", kTypeUint32, "20", 0, 0}}},
      {"OEM_VORN_User", "Enabled", kTypeBoolean, {}},
      {"OEM_VORN_NIC", "DhcpEnabled", kTypeBoolean, {}},
      {"OEM_VORN_NIC", "MacAddress", kTypeString, {{"Read", kTypeBoolean, "1", 0, 0}}},
      {"OEM_VORN_NIC", "IpAddress", kTypeIPv4, {}},
      {"OEM_VORN_DNS", "DhcpEnabled", kTypeBoolean, {}},
      {"OEM_VORN_QEL", "TimezoneOffset", kTypeSint32, {}},
      {"OEM_VORN_PEF", "FilterIndex", kTypeUint8, {{"Read", kTypeBoolean, "1", 0, 0}}},
      {"OEM_VORN_PET", "EventIndex", kTypeUint8, {{"Read", kTypeBoolean, "1", 0, 0}}},
      {"OEM_VORN_PET", "DestinationAddress", kTypeIPv4, {}},
      {"OEM_VORN_PET", "Enabled", kTypeBoolean, {}},
  };
  return rows;
}

// properties holds raw pointers into names and qualifiers, so neither may change once properties
// is filled.
struct TestClass {
  std::string name;
  std::vector<std::string> names;
  std::vector<std::vector<QualifierEntry>> qualifiers;
  std::vector<ClassPropertyEntry> properties;
};

// Works in two passes: the first collects class and property names, the second takes pointers into
// them. Doing both at once would leave dangling pointers when a names vector grows.
std::vector<TestClass> BuildClasses() {
  std::vector<TestClass> classes;
  const auto add = [&](const std::string& cls, const std::string& property) {
    TestClass* c = nullptr;
    for (auto& existing : classes)
      if (existing.name == cls) c = &existing;
    if (c == nullptr) c = &classes.emplace_back(TestClass{cls, {}, {}, {}});
    // Several table rows can map to the same property; it is entered once.
    for (const auto& n : c->names)
      if (n == property) return;
    c->names.push_back(property);
  };
  // The mapping table ends at the row with a null groupName.
  for (const KovadiConfigMapping* r = kovadiConfigMappingTable; r->groupName; ++r) add(r->className, r->propertyName);
  // These two properties must exist whether or not a table row names them; add does nothing if
  // they are already there.
  add("OEM_VORN_QEL", "Name");
  add("OEM_VORN_PEF", "FilterKeyValue");
  for (auto& c : classes) {
    // Sized once, so that the inner vectors stay where they are while pointers to their data are
    // handed out.
    c.qualifiers.resize(c.names.size());
    for (size_t i = 0; i < c.names.size(); ++i) {
      PropertyTypeCode type = kTypeString;
      for (const Override& o : Overrides()) {
        if (c.name != o.className || c.names[i] != o.property) continue;
        type = o.type;
        c.qualifiers[i] = o.qualifiers;
      }
      // The end entry goes in before data() is taken, because push_back may move the entries.
      c.qualifiers[i].push_back(kEnd);
      c.properties.push_back({c.names[i].c_str(), "", type, c.qualifiers[i].data()});
    }
    c.properties.push_back({nullptr, nullptr, 0, nullptr});
  }
  return classes;
}

// Built on first use and kept until the program ends, so the registered names and property rows
// stay valid from test to test.
std::vector<TestClass>& Classes() {
  static std::vector<TestClass> classes = BuildClasses();
  return classes;
}

std::string DefaultValue(const char* className, const std::string& path, const char* property) {
  const std::string keyPart = std::string(".") + property + "=";
  const size_t at = path.find(keyPart);
  if (at != std::string::npos) return path.substr(at + keyPart.size());
  const PropertyRecord* record = ObjMgrGetClassProperty(className, property);
  if (record == nullptr || record->type == kTypeString) return "";
  return record->type == kTypeIPv4 ? "0.0.0.0" : "0";
}

// The order of the checks decides which status wins: missing privilege, class marked unbuilt,
// failure planted for this property, class marked unserved, unknown property, and last a buffer
// that is too small. A null authContext skips the privilege check.
ObjMgrStatus Get(ProviderObject* p, const char* path, const char* property, uint16_t length, char* buffer) {
  if (p->authContext != nullptr && (p->authContext->privileges & kPrivRead) == 0) return OBJMGR_ACCESS_DENIED;
  if (Store::unbuilt.count(p->className)) return OBJMGR_NO_SUCH_CLASS;
  const std::string key = Store::Key(path, property);
  if (auto f = Store::getFails.find(key); f != Store::getFails.end()) return f->second;
  // A key named in the path can still be read from an unserved class.
  if (Store::unserved.count(p->className) && std::string(path).find(std::string(".") + property + "=") == std::string::npos)
    return OBJMGR_NOT_SUPPORTED;
  if (ObjMgrGetClassProperty(p->className, property) == nullptr) return OBJMGR_NO_SUCH_PROPERTY;
  auto v = Store::values.find(key);
  const std::string value = v != Store::values.end() ? v->second : DefaultValue(p->className, path, property);
  // length includes the terminator, so a value of four characters needs a length of at least five.
  if (value.size() >= length) return OBJMGR_BUFFER_TOO_SMALL;
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return OBJMGR_OK;
}

// Refusals come in the same order as in Get, but an unknown property is accepted. A refused write
// changes nothing; a successful one is stored and also appended to Store::sets, which keeps the
// order of the writes.
ObjMgrStatus Set(ProviderObject* p, const char* path, const char* property, const char* value) {
  if (p->authContext != nullptr && (p->authContext->privileges & kPrivWrite) == 0) return OBJMGR_ACCESS_DENIED;
  if (Store::unbuilt.count(p->className)) return OBJMGR_NO_SUCH_CLASS;
  const std::string key = Store::Key(path, property);
  if (auto f = Store::setFails.find(key); f != Store::setFails.end()) return f->second;
  Store::values[key] = value;
  Store::sets.push_back(key + "=" + value);
  return OBJMGR_OK;
}

constexpr ProviderOps kOps = {.PropertyValidate = nullptr,
                              .GetInstance = nullptr,
                              .CreateInstance = nullptr,
                              .DeleteInstance = nullptr,
                              .ModifyInstance = nullptr,
                              .EnumerateInstances = nullptr,
                              .EnumerateInstanceNames = nullptr,
                              .GetProperty = Get,
                              .SetProperty = Set,
                              .InvokeMethod = nullptr};

// The registry takes plain functions without an argument for the class, so the index into
// Classes() is made part of the function itself.
template <size_t N>
ObjMgrStatus RegisterClassN() {
  return ClassFileRegister(Classes()[N].name.c_str(), kClassQualifiers, Classes()[N].properties.data());
}
template <size_t N>
ObjMgrStatus UnregisterClassN() {
  return ClassFileUnregister(Classes()[N].name.c_str());
}
template <size_t N>
ObjMgrStatus RegisterProviderN() {
  return ProviderFileRegister(Classes()[N].name.c_str(), nullptr, kOps);
}
template <size_t N>
ObjMgrStatus UnregisterProviderN() {
  return ProviderFileUnregister(Classes()[N].name.c_str());
}

// The functions are generated at compile time while the classes are counted at run time, so this
// is an upper bound. SetUp asserts that it suffices.
constexpr size_t kMaxClasses = 60;
template <size_t... I>
std::array<ClassRegistryEntry, kMaxClasses> Functions(std::index_sequence<I...>) {
  // Expands to one row per index; the class name stays null until Registry fills it in.
  return {ClassRegistryEntry{nullptr, RegisterClassN<I>, UnregisterClassN<I>, RegisterProviderN<I>,
                             UnregisterProviderN<I>}...};
}

const ClassRegistryEntry* Registry() {
  static std::vector<ClassRegistryEntry> rows = [] {
    auto functions = Functions(std::make_index_sequence<kMaxClasses>());
    std::vector<ClassRegistryEntry> out;
    // Rows beyond the last class are left out, because their functions would index past the end of
    // Classes().
    for (size_t i = 0; i < Classes().size() && i < kMaxClasses; ++i) {
      ClassRegistryEntry row = functions[i];
      row.className = Classes()[i].name.c_str();
      out.push_back(row);
    }
    out.push_back({nullptr, nullptr, nullptr, nullptr, nullptr});
    return out;
  }();
  return rows.data();
}

// The functions read Env when they are called, so a test can change it after SetUp. Note the sense
// of kcsPtCheckMw: 0 stands for middleware present, 1 for absent.
const KovadiConfigEnvironment kEnvironment = {
    .qelType = [] { return Env::modular ? 1 : 2; },
    .specificQelType = [] { return Env::specific; },
    .kcsPtCheckMw = [] { return Env::middleware ? 0 : 1; },
    .isOvlekPresent = [] { return Env::addin ? 1 : 0; },
};

}  // namespace

void ConfigTest::SetUp() {
  ObjModelTest::SetUp();
  // Checked before the registry is built, since Registry would silently leave out the classes
  // above the limit.
  ASSERT_LE(Classes().size(), kMaxClasses);
  ObjMgrSetClassRegistry(Registry());
  Store::Reset();
  Env::modular = false;
  Env::middleware = false;
  Env::addin = true;
  Env::specific = 0;
  KovadiConfigSetEnvironment(&kEnvironment);
  context = KovadiContext{};
  context.mapApiTable = MapGetApiTable();
  context.session = session;
  context.privileges = auth.privileges;
  context.interfaceWord = 1;
  context.interfaceMode = 1;
  MapSetAuthContext(session, &auth);
  // mkdtemp writes the generated name into its argument, so this has to be an array and not a
  // string literal.
  char pattern[] = "/tmp/kovadiconfigXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir = pattern;
}

void ConfigTest::TearDown() {
  KovadiConfigSetEnvironment(nullptr);
  std::string command = "rm -rf '" + dir + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ObjModelTest::TearDown();
}

// The first argument picks the command: "config" goes to KovadiConfig and anything else to
// KovadiGetconfig, so args must not be empty.
Result ConfigTest::Run(std::vector<std::string> args) {
  std::vector<std::vector<char>> storage;
  // The commands take char*, so each argument gets a writable copy of its own, terminator
  // included.
  for (const auto& a : args) storage.emplace_back(a.c_str(), a.c_str() + a.size() + 1);
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  // argv ends in a null pointer as it does for main; argc does not count it.
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int argc = int(args.size());
  const int rc = args[0] == "config" ? KovadiConfig(&context, argc, argv.data())
                                     : KovadiGetconfig(&context, argc, argv.data());
  Result r{rc, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
  return r;
}

// Looks at stored values alone and ignores defaults, so "<unset>" tells a property nobody wrote
// from one set to an empty string.
std::string ConfigTest::Get(const std::string& path, const std::string& property) const {
  auto v = Store::values.find(Store::Key(path, property));
  return v != Store::values.end() ? v->second : "<unset>";
}

// Stores directly, without privilege checks or planted failures and without an entry in
// Store::sets, so preparing a value does not look like a write by the command.
void ConfigTest::Put(const std::string& path, const std::string& property, const std::string& value) {
  Store::values[Store::Key(path, property)] = value;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces existing content. The stream is a temporary, so the file is flushed and closed before
// the function returns.
void WriteFileText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace config_test
