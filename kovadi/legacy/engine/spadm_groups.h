// Configuration groups and objects of the older controllers: the built-in
// table, the controller's own table (Pumo 4 form) and entry reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Object kinds.
constexpr uint8_t kObjValue = 1;
constexpr uint8_t kObjCommand = 2;
constexpr uint8_t kObjCapability = 3;
constexpr uint8_t kObjIndex = 4;
// Access: bit 0 writable.
constexpr uint8_t kObjRo = 2;
constexpr uint8_t kObjRw = 3;
// Flags (low four bits of the type and flags byte).
constexpr uint8_t kObjShown = 1;
constexpr uint8_t kObjSecret = 2;
constexpr uint8_t kObjPassword = 4;
constexpr uint8_t kObjSensitive = 8;
constexpr uint8_t kObjHidden = kObjSecret | kObjPassword | kObjSensitive;

constexpr int kGroupCapacity = 64;
constexpr int kObjectCapacity = 64;
constexpr int kMaxGroupIndex = 16;

struct ObjectRow {
  uint8_t id;
  uint8_t kind;
  uint8_t access;
  uint8_t typeFlags;
  const char* name;  // nullptr: unnamed
};

struct GroupRow {
  uint8_t id;
  uint8_t maxIndex;
  const char* name;
  const ObjectRow* objects;
  int objectCount;
  uint32_t keyObject;
};

// A group of either table.
struct GroupRecord {
  uint8_t id = 0;
  uint8_t maxIndex = 0;
  std::string name;
  uint32_t keyObject = 0;
};

// An object of a fetched entry, with its value.
struct ObjectValue {
  uint8_t id = 0;
  uint8_t kind = 0;
  uint8_t access = 0;
  uint8_t typeFlags = 0;
  std::string name;
  std::string value;
  bool writable() const { return access & 1; }
  uint8_t flags() const { return typeFlags & 0x0F; }
  uint8_t typeCode() const { return typeFlags & 0xF0; }
};

constexpr int kGroupTableRows = 19;
extern const GroupRow groupTbl[kGroupTableRows];
const GroupRow* FindBuiltinGroup(const char* name);

// The clearing line put before progress texts and messages.
extern const char kSpadmClearLine[];

// True when the controller works with text object commands.
bool spadm_is_pumo4_form();

// The group table; `message` takes the failure text.
int fetchGroupTable(std::vector<GroupRecord>* table, int capacity, std::string* message);
int lookupGroupIndexMax(const char* group, int* max, std::string* message);
int listGroups();
// The objects of one entry (index 0: a plain group). `quiet` keeps transport
// errors from being printed.
int fetchGroupObjects(const char* group, int index, std::vector<ObjectValue>* list, std::string* message,
                      bool quiet = false);
// One object's value, read by number (256-byte answers or the whole buffer).
int spadm_read_object(uint32_t group, uint32_t object, uint32_t index, std::string* value, bool printErrors);
