// A small test registry and a fake controller-access binding, so the object
// model starts and serves requests without the real classes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "objmodel/map.h"
#include "objmodel/objmgr.h"
#include "base/sys.h"
#include "property/syscore.h"

namespace objmodel_test {

struct FakeAccess {
  static inline uint32_t initStatus = 0;
  static inline int initCalls = 0;
  static inline int uninitCalls = 0;
  static inline QelIpmi* lastTable = nullptr;
  static inline bool blockWasZero = false;
  static uint32_t Init(QelIpmi* table, void* block);
  static uint32_t Uninit(QelIpmi* table);
  static const SyscoreAccessOps ops;
  static void Reset() {
    initStatus = 0;
    initCalls = 0;
    uninitCalls = 0;
    lastTable = nullptr;
    blockWasZero = false;
  }
};

// What the test provider saw.
struct ProviderLog {
  static inline int classRegisterCalls = 0;
  static inline int providerRegisterCalls = 0;
  static inline int calls = 0;
  static inline std::string path, property, value, list;
  static inline const AuthContext* auth = nullptr;
  static inline uint16_t length = 0;
  static inline bool bufferWasZero = false;
  // The completion code the getter's controller refuses with (-1: it asks
  // nothing) and what the getter then returns when it is not OBJMGR_OK.
  static inline int answer = -1;
  static inline ObjMgrStatus getResult = 0;
  static void Reset() {
    classRegisterCalls = providerRegisterCalls = calls = 0;
    path = property = value = list = "";
    auth = nullptr;
    length = 0;
    bufferWasZero = false;
    answer = -1;
    getResult = 0;
  }
};

extern const ClassRegistryEntry kTestRegistry[];

// Starts the object model over the fake access layer and the test registry.
class ObjModelTest : public testing::Test {
 protected:
  void SetUp() override {
    FakeAccess::Reset();
    ProviderLog::Reset();
    SysSetSleepHook([](uint32_t) {});
    SyscoreSetAccessOps(&FakeAccess::ops);
    ObjMgrSetClassRegistry(kTestRegistry);
    ASSERT_EQ(MapInit(), 0u);
    ASSERT_EQ(MapOpenSession(&session), 0u);
  }
  void TearDown() override {
    MapUninit();
    ObjMgrSetClassRegistry(nullptr);
    SyscoreSetAccessOps(nullptr);
    SysSetSleepHook(nullptr);
  }
  MapSession* session = nullptr;
};

}  // namespace objmodel_test
