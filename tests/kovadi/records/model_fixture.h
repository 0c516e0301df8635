// The object model with its real classes started over the real
// controller-access layer and the stand-in, one session open.
#pragma once

#include <string>

#include "access_fixture.h"
#include "objmodel/map.h"
#include "objmodel/objmgr.h"
#include "real_access.h"

class ModelTest : public AccessTest {
 protected:
  void SetUp() override {
    AccessTest::SetUp();
    StartModel();
  }
  void TearDown() override {
    MapUninit();
    SyscoreSetAccessOps(nullptr);
    AccessTest::TearDown();
  }
  // For a SetUp that seeds the stand-in first.
  void StartModel() {
    SyscoreSetAccessOps(&kRealAccess);
    ObjMgrSetClassRegistry(nullptr);
    ASSERT_EQ(MapInit(), 0u);
    ASSERT_EQ(MapOpenSession(&session_), 0u);
  }
  std::string Get(const char* path, const char* property, ObjMgrStatus* status, uint16_t length = 256) {
    std::string buffer(length, '\0');
    *status = ObjMgrGetProperty(session_, path, property, length, buffer.data());
    return buffer.c_str();
  }
  void Privileges(uint32_t bits) {
    auth_.privileges = bits;
    ASSERT_EQ(MapSetAuthContext(session_, &auth_), 0u);
  }
  MapSession* session_ = nullptr;
  AuthContext auth_{0x1FF, 0, 1};
};
