// Classes, qualifiers, providers and the lazy registration from the registry.
#include "objmodel/objmgr.h"

#include <gtest/gtest.h>

#include <string>

#include "access/qelipmi_status.h"
#include "objmodel/class_registry.h"
#include "objmodel_fixture.h"

namespace {

using objmodel_test::ObjModelTest;
using objmodel_test::ProviderLog;

// Checks the tables of classes, qualifiers and providers behind the object model. A lookup by
// class name runs the two register functions of the registry row the first time and finds the
// stored entries afterwards; the counters in ProviderLog tell the two cases apart. A class has to
// exist before properties, qualifiers or a provider can be attached to it. Other tests build
// classes by hand to reach the limits on names, values and slots, and the last one runs the real
// registry class by class.
TEST_F(ObjModelTest, RegistersAClassOnFirstUseOnly) {
  ProviderObject* first = ObjMgrGetProviderObject("Test_Basic", kProviderSelectMask);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->className, "Test_Basic");
  EXPECT_EQ(first->flags, kProviderFlags);
  EXPECT_EQ(ProviderLog::classRegisterCalls, 1);
  EXPECT_EQ(ProviderLog::providerRegisterCalls, 1);
  EXPECT_EQ(ObjMgrGetProviderObject("Test_Basic", kProviderSelectMask), first);
  char buffer[16];
  // The key after the dot plays no part in the lookup, so this request uses the class registered
  // above and the counters stay at 1.
  EXPECT_EQ(ObjMgrGetProperty(session, "Test_Basic.Index=1", "Name", sizeof buffer, buffer), 0u);
  EXPECT_EQ(ProviderLog::classRegisterCalls, 1);
  EXPECT_EQ(ProviderLog::providerRegisterCalls, 1);
  EXPECT_EQ(ObjMgrGetProviderObject("Test_Basic", 0x01), nullptr);  // flags select by mask
}

// A getter that failed on a request the controller does not implement reads
// as not supported; any other failure, and a mark left by an earlier
// request, stay what they are.
TEST_F(ObjModelTest, GetterFailuresOnUnimplementedRequests) {
  struct Row {
    int before;  // completion code noted before the call, -1 none
    int answer;  // ... by the getter
    ObjMgrStatus result, want;
  };
  // After the getter notes 0xC1, only FAILED and BAD_PARAMETER turn into NOT_SUPPORTED; denied
  // access, an unknown property and success say more and are kept. 0xC2 and 0xCC change nothing.
  // In the last row the mark is older than the call and the getter notes none, so FAILED survives
  // only if old marks do not count.
  constexpr Row kRows[] = {
      {-1, 0xC1, OBJMGR_FAILED, OBJMGR_NOT_SUPPORTED},
      {-1, 0xC1, OBJMGR_BAD_PARAMETER, OBJMGR_NOT_SUPPORTED},
      {-1, 0xC1, OBJMGR_ACCESS_DENIED, OBJMGR_ACCESS_DENIED},
      {-1, 0xC1, OBJMGR_NO_SUCH_PROPERTY, OBJMGR_NO_SUCH_PROPERTY},
      {-1, 0xC1, OBJMGR_OK, OBJMGR_OK},
      {-1, 0xC2, OBJMGR_FAILED, OBJMGR_FAILED},
      {-1, 0xCC, OBJMGR_BAD_PARAMETER, OBJMGR_BAD_PARAMETER},  // a command's, not a parameter's
      {0xC1, -1, OBJMGR_FAILED, OBJMGR_FAILED},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(testing::Message() << row.before << " " << row.answer << " " << row.result);
    if (row.before >= 0)
      QelIpmiNoteAnswer(QELIPMI_COMPLETION_CODE_BASE + uint32_t(row.before), QelRequestKind::kCommand);
    // With -1 the fake getter notes no answer and just returns getResult.
    ProviderLog::answer = row.answer;
    ProviderLog::getResult = row.result;
    char buffer[16];
    EXPECT_EQ(ObjMgrGetProperty(session, "Test_Basic.Index=1", "Name", sizeof buffer, buffer), row.want);
    // Removes the mark this row may have left, so that the next row starts without one.
    QelIpmiClearLastAnswer();
  }
}

TEST_F(ObjModelTest, UnknownAndUnbuiltClasses) {
  EXPECT_EQ(ObjMgrGetProviderObject("Test_Unknown", kProviderSelectMask), nullptr);
  // A name missing from the registry and a row without register functions both load with 6; a
  // request for either class turns that into 5.
  EXPECT_EQ(ObjMgrLoadClass("Test_Unknown"), 6u);
  EXPECT_EQ(ObjMgrLoadClass("Test_NotBuilt"), 6u);
  EXPECT_EQ(ObjMgrLoadClass("test_basic"), 6u);  // names are exact
  char buffer[8];
  EXPECT_EQ(ObjMgrGetProperty(session, "Test_Unknown", "Name", sizeof buffer, buffer), 5u);
  EXPECT_EQ(ObjMgrGetProperty(session, "Test_NotBuilt.Id=1", "Name", sizeof buffer, buffer), 5u);
}

TEST_F(ObjModelTest, FailedRegistrationsGiveNoProvider) {
  char buffer[8];
  // The provider fails: the class stays registered, every request gives 5.
  EXPECT_EQ(ObjMgrGetProperty(session, "Test_NoProvider", "Name", sizeof buffer, buffer), 5u);
  // The class registration is not rolled back when its provider fails. The second request finds
  // the class in place, so the class counter stays at 1.
  EXPECT_NE(ObjMgrFindClass("Test_NoProvider"), nullptr);
  EXPECT_EQ(ObjMgrGetProperty(session, "Test_NoProvider", "Name", sizeof buffer, buffer), 5u);
  EXPECT_EQ(ProviderLog::classRegisterCalls, 1);
  // The class fails: its status comes back from the load, the provider is never asked.
  ProviderLog::Reset();
  // FailingClass returns OBJMGR_NO_MEMORY, and the load passes it on unchanged instead of
  // reporting the class as unknown.
  EXPECT_EQ(ObjMgrLoadClass("Test_ClassFails"), 503u);
  EXPECT_EQ(ProviderLog::providerRegisterCalls, 0);
}

TEST_F(ObjModelTest, ClassCreateDeleteAndQualifierLimits) {
  ASSERT_EQ(ObjMgrClassCreate("A", nullptr), 0u);
  ASSERT_EQ(ObjMgrClassAddProperty("A", "P", kTypeString), 0u);
  EXPECT_EQ(ObjMgrClassCreate("A", nullptr), 11u);
  EXPECT_NE(ObjMgrGetClassProperty("A", "P"), nullptr);  // untouched
  // The parent must already exist. A parent name of 64 characters gives 4 instead of 1, so its
  // length is judged before the lookup.
  EXPECT_EQ(ObjMgrClassCreate("B", "Missing"), 1u);
  EXPECT_EQ(ObjMgrClassCreate("B", std::string(64, 'p').c_str()), 4u);
  ASSERT_EQ(ObjMgrClassCreate("B", "A"), 0u);
  EXPECT_EQ(ObjMgrFindClass("B")->parent, ObjMgrFindClass("A"));
  ASSERT_EQ(ObjMgrClassCreate("C", nullptr), 0u);

  // Two limits on either side: a class qualifier holds up to 1,024 characters, a property
  // qualifier up to 511.
  const std::string v1024(1024, 'q'), v1025(1025, 'q'), v511(511, 'q'), v512(512, 'q');
  EXPECT_EQ(ObjMgrClassAddQualifier("A", "Q", kTypeString, v1024.c_str(), 0, 1), 0u);
  EXPECT_EQ(ObjMgrClassAddQualifier("A", "Q", kTypeString, v1025.c_str(), 0, 1), 4u);
  EXPECT_EQ(ObjMgrClassAddQualifier("A", std::string(64, 'n').c_str(), kTypeString, "v", 0, 0), 4u);
  EXPECT_EQ(ObjMgrClassAddQualifier("Z", "Q", kTypeString, "v", 0, 0), 5u);
  EXPECT_EQ(ObjMgrPropertyAddQualifier("A", "P", "Q", kTypeString, v511.c_str(), 0, 0), 0u);
  EXPECT_EQ(ObjMgrPropertyAddQualifier("A", "P", "R", kTypeString, v512.c_str(), 0, 0), 4u);
  // A missing property gives 4, where a missing class gives 5.
  EXPECT_EQ(ObjMgrPropertyAddQualifier("A", "Nope", "Q", kTypeString, "v", 0, 0), 4u);
  const QualifierRecord* q = ObjMgrGetPropertyQualifier("A", "P", "Q");
  ASSERT_NE(q, nullptr);
  // Compares the whole text, so a value cut at the limit would fail here.
  EXPECT_EQ(std::string(q->value), v511);
  // The refused qualifier left no partial entry behind.
  EXPECT_EQ(ObjMgrGetPropertyQualifier("A", "P", "R"), nullptr);
  EXPECT_EQ(ObjMgrClassAddProperty("A", std::string(64, 'n').c_str(), kTypeString), 4u);
  EXPECT_EQ(ObjMgrClassAddProperty("Z", "P", kTypeString), 5u);

  EXPECT_EQ(ObjMgrClassDelete("A"), 0u);  // the first class created
  EXPECT_EQ(ObjMgrFindClass("A"), nullptr);
  // Removing the first class must not cut off the ones created after it.
  EXPECT_NE(ObjMgrFindClass("C"), nullptr);
  EXPECT_EQ(ObjMgrClassDelete("A"), 1u);
  EXPECT_EQ(ObjMgrClassDelete(""), 5u);
  EXPECT_EQ(ObjMgrClassCheckName("C", "Name"), 0u);
  EXPECT_EQ(ObjMgrClassCheckName("C", std::string(64, 'n').c_str()), 5u);
  EXPECT_EQ(ObjMgrClassCheckName("A", "Name"), 5u);
}

TEST_F(ObjModelTest, LoadTablesNeedsQualifiers) {
  ASSERT_EQ(ObjMgrClassCreate("T", nullptr), 0u);
  // A null name ends a table. This one holds nothing but that end row, and the load refuses it
  // just like a null pointer.
  const QualifierEntry none[] = {{nullptr, 0, nullptr, 0, 0}};
  const ClassPropertyEntry props[] = {{"P", "", kTypeString, nullptr}, {nullptr, nullptr, 0, nullptr}};
  EXPECT_EQ(ObjMgrClassLoadTables("T", none, props), 4u);
  EXPECT_EQ(ObjMgrClassLoadTables("T", nullptr, props), 4u);
  const QualifierEntry one[] = {{"Description", kTypeString, "x", 0, 1}, {nullptr, 0, nullptr, 0, 0}};
  EXPECT_EQ(ObjMgrClassLoadTables("Missing", one, props), 5u);
  EXPECT_EQ(ObjMgrClassLoadTables("T", one, props), 0u);
  // The end row of the property table is not counted.
  EXPECT_EQ(ObjMgrFindClass("T")->propertyCount, 1u);
}

TEST_F(ObjModelTest, ProviderRegistrationLimits) {
  ProviderObject object{};
  object.flags = kProviderFlags;
  // No class has this name, and a provider can only be attached to an existing class.
  EXPECT_EQ(ObjMgrProviderRegister("Never", &object), 5u);
  EXPECT_EQ(ObjMgrProviderRegister("", &object), 5u);
  ASSERT_EQ(ObjMgrClassCreate("P0", nullptr), 0u);
  EXPECT_EQ(ObjMgrProviderRegister("P0", nullptr), 1u);
  ASSERT_EQ(ObjMgrProviderRegister("P0", &object), 0u);
  // Registering twice gives 505 and unregistering twice 506, so neither repeat passes silently.
  EXPECT_EQ(ObjMgrProviderRegister("P0", &object), 505u);
  EXPECT_EQ(ObjMgrProviderUnregister("P0"), 0u);
  EXPECT_EQ(ObjMgrProviderUnregister("P0"), 506u);
  EXPECT_EQ(ObjMgrProviderUnregister(""), 5u);
  // 64 classes and 64 providers at most: the 65th provider gets no slot.
  for (int i = 0; i < 63; ++i) {
    const std::string name = "Prov" + std::to_string(i);
    ASSERT_EQ(ObjMgrClassCreate(name.c_str(), nullptr), 0u) << i;
    ASSERT_EQ(ObjMgrProviderRegister(name.c_str(), &object), 0u) << i;
  }
  // P0 lost its provider above, so the loop left 63 providers but 64 classes: P0 and Prov0 to
  // Prov62. This call takes the last provider slot.
  ASSERT_EQ(ObjMgrProviderRegister("P0", &object), 0u);  // the 64th
  EXPECT_EQ(ObjMgrClassCreate("Prov63", nullptr), 503u);  // the 65th class
  // Frees a class slot but no provider slot. Prov63 can therefore be created next and still finds
  // no room for its provider, which shows that the two limits are counted apart.
  ASSERT_EQ(ObjMgrClassDelete("Prov0"), 0u);               // its provider stays
  ASSERT_EQ(ObjMgrClassCreate("Prov63", nullptr), 0u);
  EXPECT_EQ(ObjMgrProviderRegister("Prov63", &object), 503u);
}

TEST_F(ObjModelTest, OpsTableInOrder) {
  const ObjMgrOpsTable* ops = ObjMgrGetOpsTable();
  EXPECT_EQ(ops->ProviderRegister, &ObjMgrProviderRegister);
  EXPECT_EQ(ops->ClassLoadTables, &ObjMgrClassLoadTables);
  EXPECT_EQ(ops->ClassCheckName, &ObjMgrClassCheckName);
  EXPECT_EQ(ops->InstanceInit, &InstanceInit);
  EXPECT_EQ(ops->NameListInit, &NameListInit);
  // The reserved slot returns 0 here, while the one in the API table returns 4.
  EXPECT_EQ(ops->Reserved(), 0u);
}

// Runs without the fixture, so the object manager is stopped here as long as the other tests clean
// up after themselves. Lookups then answer null.
TEST(ObjMgr, StopWithoutStartAndUnstartedCalls) {
  EXPECT_EQ(ObjMgrUninit(), 0u);
  EXPECT_EQ(ObjMgrFindClass("A"), nullptr);
  EXPECT_EQ(ObjMgrGetProviderObject("A", 2), nullptr);
}

// Every built class of the registry registers its tables inside the pools
// and the arena of a fresh object manager. The pools are sized for the
// classes one command touches (a whole-controller save among them, run end
// to end), not for all classes at once.
TEST_F(ObjModelTest, EachRegistryClassFitsThePools) {
  // SetUp has started the model on the test registry; it is stopped before the registry changes.
  MapUninit();
  // With null the lookups go to the built-in classRegistryTable, the table the loop walks.
  ObjMgrSetClassRegistry(nullptr);
  for (const ClassRegistryEntry* row = classRegistryTable; row->className != nullptr; ++row) {
    ASSERT_EQ(MapInit(), 0u);
    ProviderObject* provider = ObjMgrGetProviderObject(row->className, kProviderSelectMask);
    // A row without a class register function stands for a class that is not built in, and the
    // lookup must give null for it.
    if (row->classRegister == nullptr)
      EXPECT_EQ(provider, nullptr) << row->className;
    else
      EXPECT_NE(provider, nullptr) << row->className;
    // The arena keeps 16 bytes of its size for itself, so this is the most that can be handed out.
    EXPECT_LE(ObjMgrArenaUsed(), kObjMgrArenaSize - 16) << row->className;
    // Stopping after each class gives the next one empty pools, so each is measured alone.
    MapUninit();
  }
  // Puts back what SetUp had prepared. The old session belonged to the stopped model, so a new one
  // is opened.
  ObjMgrSetClassRegistry(objmodel_test::kTestRegistry);
  ASSERT_EQ(MapInit(), 0u);
  ASSERT_EQ(MapOpenSession(&session), 0u);
}

}  // namespace
