// Lookups over the configuration tables and the visibility rules.
#include <cstdio>

#include "access/identity.h"
#include "frontend/subcommands/config/config_tables.h"
#include "base/strutil.h"
#include "property/syscore.h"

namespace {

// Highest cfgIpmiPef index while the specific type reads 1; KovadiConfigMaxIndex returns it in
// place of the limit held in the table.
constexpr uint16_t kPefMaxSpecific = 15;

const KovadiConfigEnvironment kAccessEnvironment = {
    .qelType = getQelType,
    .specificQelType = getSpecificQelType,
    .kcsPtCheckMw = SyscoreKcsPtCheckMw,
    .isOvlekPresent = SyscoreIsOvlekPresent,
};
// Holds a pointer and not a copy, so an environment installed by KovadiConfigSetEnvironment must
// outlive its use here.
const KovadiConfigEnvironment* g_environment = &kAccessEnvironment;

// The middleware and add-in answers cost a controller exchange each: asked
// once per subcommand.
int g_middleware = -1;
// In both variables -1 means not asked yet, 0 absent and 1 present.
int g_addin = -1;

// The low 16 bits of the flags are the highest index, the high 16 bits the controller mask:
// 0x00010010 is mask 0x0001 with 16 indexes.
uint16_t MaxOf(const KovadiConfigGroup* g) { return uint16_t(g->flags & 0xffff); }

}  // namespace

// Drops the remembered answers too, since they came from the environment being replaced.
void KovadiConfigSetEnvironment(const KovadiConfigEnvironment* environment) {
  g_environment = environment != nullptr ? environment : &kAccessEnvironment;
  KovadiConfigResetRules();
}

void KovadiConfigResetRules() {
  g_middleware = -1;
  g_addin = -1;
}

// Scans up to the row with a NULL name, so the table must keep that terminator. The result points
// into the static table and is not to be freed.
const KovadiConfigGroup* KovadiConfigFindGroup(const char* group) {
  if (group == nullptr) return nullptr;
  for (const KovadiConfigGroup* g = kovadiConfigGroupTable; g->groupName != nullptr; ++g)
    if (StrEqualNoCase(g->groupName, group)) return g;
  return nullptr;
}

uint32_t KovadiConfigGroupFlags(const char* group) {
  const KovadiConfigGroup* g = KovadiConfigFindGroup(group);
  return g != nullptr ? g->flags : 0;
}

// An unknown group gets 0xffff, which has the modular and the middleware bit set:
// KovadiConfigGroupKindAllowed lets it pass on both kinds. Whether the group exists has to be
// asked with KovadiConfigFindGroup.
uint32_t KovadiConfigGroupControllerMask(const char* group) {
  const KovadiConfigGroup* g = KovadiConfigFindGroup(group);
  return g != nullptr ? g->flags >> 16 : 0xffff;
}

const char* KovadiConfigGroupIndexObject(const char* group) {
  const KovadiConfigGroup* g = KovadiConfigFindGroup(group);
  return g != nullptr ? g->indexObject : nullptr;
}

const char* KovadiConfigGroupIndexProperty(const char* group) {
  const KovadiConfigGroup* g = KovadiConfigFindGroup(group);
  return g != nullptr ? g->indexProperty : nullptr;
}

const char* KovadiConfigGroupEmptyValue(const char* group) {
  const KovadiConfigGroup* g = KovadiConfigFindGroup(group);
  return g != nullptr ? g->emptyValue : nullptr;
}

// The first row that matches both names wins, whatever their case.
const KovadiConfigMapping* KovadiConfigFindMapping(const char* group, const char* object) {
  if (group == nullptr || object == nullptr) return nullptr;
  for (const KovadiConfigMapping* r = kovadiConfigMappingTable; r->groupName != nullptr; ++r)
    if (StrEqualNoCase(r->groupName, group) && StrEqualNoCase(r->objectName, object)) return r;
  return nullptr;
}

const KovadiConfigMapping* KovadiConfigFirstMapping(const char* group) {
  if (group == nullptr) return nullptr;
  for (const KovadiConfigMapping* r = kovadiConfigMappingTable; r->groupName != nullptr; ++r)
    if (StrEqualNoCase(r->groupName, group)) return r;
  return nullptr;
}

const char* KovadiConfigMappingObjectClass(const char* group, const char* object) {
  const KovadiConfigMapping* r = KovadiConfigFindMapping(group, object);
  return r != nullptr ? r->className : nullptr;
}

const char* KovadiConfigMappingProperty(const char* group, const char* object) {
  const KovadiConfigMapping* r = KovadiConfigFindMapping(group, object);
  return r != nullptr ? r->propertyName : nullptr;
}

uint32_t KovadiConfigMappingMask(const char* group, const char* object) {
  const KovadiConfigMapping* r = KovadiConfigFindMapping(group, object);
  return r != nullptr ? (r->controllerMask & 0xffff) : 0xffff;
}

// Compares the exact spelling, unlike KovadiConfigFirstMapping: a group typed in another case
// yields nullptr here, so pass the name as the table spells it.
const char* KovadiConfigMappingClass(const char* group) {
  if (group == nullptr) return nullptr;
  for (const KovadiConfigMapping* r = kovadiConfigMappingTable; r->groupName != nullptr; ++r)
    if (StrEqual(r->groupName, group)) return r->className;
  return nullptr;
}

// The reverse of KovadiConfigMappingProperty. If two rows of a group share a property, the earlier
// one names the object.
const char* KovadiConfigMappingObject(const char* group, const char* property) {
  if (group == nullptr || property == nullptr) return nullptr;
  for (const KovadiConfigMapping* r = kovadiConfigMappingTable; r->groupName != nullptr; ++r)
    if (StrEqual(r->groupName, group) && StrEqual(r->propertyName, property)) return r->objectName;
  return nullptr;
}

bool KovadiConfigIsModular() { return g_environment->qelType() == 1; }
unsigned KovadiConfigSpecificType() { return g_environment->specificQelType(); }

// The modular kind needs its bit in the mask, while the other kind refuses just the exact mask
// 0x0002. So 0x0fff passes on both, 0x0001 only off the modular kind and 0x0002 only on it.
bool KovadiConfigGroupKindAllowed(const char* group) {
  const uint32_t mask = KovadiConfigGroupControllerMask(group);
  if (KovadiConfigIsModular()) return (mask & kCfgMaskModularOnly) != 0;
  return mask != kCfgMaskModularOnly;
}

// A group without the middleware bit is answered from the table alone, with no controller
// exchange. The environment's 0 means present, hence the inversion when the answer is stored.
bool KovadiConfigGroupMiddlewareAllowed(const char* group) {
  if ((KovadiConfigGroupControllerMask(group) & kCfgMaskMiddleware) == 0) return true;
  if (g_middleware < 0) g_middleware = g_environment->kcsPtCheckMw() == 0 ? 1 : 0;
  return g_middleware == 1;
}

// Only these three groups depend on the module; other names, unknown ones included, pass without
// an exchange.
bool KovadiConfigGroupAddinAllowed(const char* group) {
  if (!StrEqualNoCase(group, "cfgKinletPartition") && !StrEqualNoCase(group, "cfgKinletSD") &&
      !StrEqualNoCase(group, "cfgQelVirtual"))
    return true;
  if (g_addin < 0) g_addin = g_environment->isOvlekPresent() != 0 ? 1 : 0;
  return g_addin == 1;
}

// The modular kind compares the whole row mask and not single bits, so a 0x0001 row is refused
// there unless config asks and the group carries the middleware bit.
bool KovadiConfigObjectKindAllowed(const char* group, uint32_t rowMask, bool forConfig) {
  rowMask &= 0xffff;
  if (KovadiConfigIsModular()) {
    if (rowMask == kCfgMaskModularOnly || rowMask == kCfgMaskAll || rowMask == kCfgMaskByNameOnly) return true;
    return forConfig && (KovadiConfigGroupControllerMask(group) & kCfgMaskMiddleware) != 0;
  }
  return rowMask != kCfgMaskModularOnly;
}

// Rows with mask 0x1000 stay out of listings on both kinds, although KovadiConfigObjectKindAllowed
// lets them be read by name.
bool KovadiConfigListingAllowed(uint32_t rowMask) {
  rowMask &= 0xffff;
  if (rowMask == kCfgMaskByNameOnly) return false;
  if (KovadiConfigIsModular()) return (rowMask & kCfgMaskModularOnly) != 0;
  return rowMask != kCfgMaskModularOnly;
}

// Builds "Class.Key=3" for index 3 of an indexed group. For a plain or unknown group the index is
// ignored and the class name alone is the path.
std::string KovadiConfigObjectPath(const char* group, const char* className, uint16_t index) {
  const char* key = KovadiConfigGroupIndexObject(group);
  if (key == nullptr) return className;
  char tail[16];
  std::snprintf(tail, sizeof tail, "%d", int(index));
  return std::string(className) + "." + key + "=" + tail;
}

// Returns 0 for an unknown group, which leaves no valid index. The specific type is asked for
// cfgIpmiPef alone, because the name is compared first.
uint16_t KovadiConfigMaxIndex(const char* group) {
  const KovadiConfigGroup* g = KovadiConfigFindGroup(group);
  if (g == nullptr) return 0;
  if (StrEqualNoCase(g->groupName, "cfgIpmiPef") && KovadiConfigSpecificType() == 1) return kPefMaxSpecific;
  return MaxOf(g);
}
