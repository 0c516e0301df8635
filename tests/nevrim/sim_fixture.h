// A temporary state directory for the simulated driver, named to it through
// NVMESIM_STATE for the life of a test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

class SimulatedDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/nevrim-unit-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("NVMESIM_STATE", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("NVMESIM_STATE");
    std::filesystem::remove_all(dir_);
  }

  // Writes state.txt: global lines, then the adapters' blocks as given.
  void WriteState(const std::string& text) {
    std::ofstream(dir_ + "/state.txt") << text;
  }

  // An adapter block with a controller that has one namespace.
  static std::string Adapter(const std::string& name, const std::string& extra = "") {
    return "[adapter]\nname=" + name + "\nmgmt=mgmt-" + name +
           "\nstate=1\nvid=0x144d\nssvid=0x1028\nsn=SN\nmn=MODEL\nfr=FW1\noacs=0x06\n"
           "frmw=0x09\nelpe=3\nfna=0x04\nns=100,0,1,0,0,0,0\n" + extra;
  }

  std::string Requests() const {
    std::ifstream in(dir_ + "/requests.log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string dir_;
};
