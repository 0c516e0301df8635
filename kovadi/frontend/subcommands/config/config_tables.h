// Configuration vocabulary: groups and objects of getconfig, config and
// configuration files, mapped to classes and properties of the object model,
// with the visibility and index rules every user of the tables applies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct KovadiConfigGroup {
  const char* groupName;      // NULL ends the table
  const char* indexObject;    // key put into the object path; NULL for a plain group
  const char* indexProperty;  // property read to test or search an index
  const char* emptyValue;     // value of the index property that marks a free index
  uint32_t flags;             // controller mask << 16 | maximum index
};

struct KovadiConfigMapping {
  const char* groupName;  // NULL ends the table
  const char* objectName;
  const char* className;
  const char* propertyName;
  uint32_t controllerMask;  // low 16 bits used
};

constexpr size_t kKovadiConfigGroupSlots = 35;
constexpr size_t kKovadiConfigGroupRows = 34;
constexpr size_t kKovadiConfigMappingRows = 280;

extern const KovadiConfigGroup kovadiConfigGroupTable[kKovadiConfigGroupSlots];
extern const KovadiConfigMapping kovadiConfigMappingTable[kKovadiConfigMappingRows + 1];

// Controller masks of groups and rows.
constexpr uint32_t kCfgMaskAll = 0x0fff;
constexpr uint32_t kCfgMaskNotModular = 0x0001;
constexpr uint32_t kCfgMaskModularOnly = 0x0002;
constexpr uint32_t kCfgMaskByNameOnly = 0x1000;
constexpr uint32_t kCfgMaskMiddleware = 0x8000;
// The index of an object that has none, and an index that cannot be valid.
constexpr uint16_t kCfgNoIndex = 0xffff;
constexpr uint16_t kCfgBadIndex = 0xfffe;

// Lookups (group and object names in any case, except where exact).
uint32_t KovadiConfigGroupFlags(const char* group);            // 0 when absent
uint32_t KovadiConfigGroupControllerMask(const char* group);   // 0xffff when absent
const char* KovadiConfigGroupIndexObject(const char* group);
const char* KovadiConfigGroupIndexProperty(const char* group);
const char* KovadiConfigGroupEmptyValue(const char* group);
const KovadiConfigGroup* KovadiConfigFindGroup(const char* group);
const char* KovadiConfigMappingObjectClass(const char* group, const char* object);
const char* KovadiConfigMappingProperty(const char* group, const char* object);
uint32_t KovadiConfigMappingMask(const char* group, const char* object);  // 0xffff when absent
const KovadiConfigMapping* KovadiConfigFindMapping(const char* group, const char* object);
// The first row of a group (any case).
const KovadiConfigMapping* KovadiConfigFirstMapping(const char* group);
// Exact spelling.
const char* KovadiConfigMappingClass(const char* group);
const char* KovadiConfigMappingObject(const char* group, const char* property);

// What the rules ask of the controller; tests install their own answers.
struct KovadiConfigEnvironment {
  int (*qelType)();               // 1 on the modular kind
  unsigned (*specificQelType)();  // 1 for the one modular model with fewer filters
  int (*kcsPtCheckMw)();          // 0 when the pass-through middleware is present
  int (*isOvlekPresent)();        // non-zero when the add-in module is present
};
// nullptr restores the access and property layers' answers.
void KovadiConfigSetEnvironment(const KovadiConfigEnvironment* environment);
// Forgets the answers remembered during one subcommand.
void KovadiConfigResetRules();

bool KovadiConfigIsModular();
unsigned KovadiConfigSpecificType();
// Rule 1: the group exists on this controller kind.
bool KovadiConfigGroupKindAllowed(const char* group);
// Rule 2: a middleware group exists only while the middleware is present.
bool KovadiConfigGroupMiddlewareAllowed(const char* group);
// Rule 3: the add-in module groups exist only with the module.
bool KovadiConfigGroupAddinAllowed(const char* group);
// Rule 4: one object read or set by name (config also accepts any row of a
// middleware group).
bool KovadiConfigObjectKindAllowed(const char* group, uint32_t rowMask, bool forConfig);
// Rule 5: a row shown when a group is listed.
bool KovadiConfigListingAllowed(uint32_t rowMask);
// Rule 6: the object path of one object.
std::string KovadiConfigObjectPath(const char* group, const char* className, uint16_t index);
// Rule 7: the highest index of a group for getconfig and config.
uint16_t KovadiConfigMaxIndex(const char* group);
