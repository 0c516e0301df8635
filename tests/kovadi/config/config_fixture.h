// Test classes for every class the configuration tables name, backed by an
// in-memory store, and a fixture that runs getconfig and config on them.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "frontend/dispatch.h"
#include "objmodel_fixture.h"

namespace config_test {

// Property values by "path#property"; statuses that a read or write returns instead.
struct Store {
  static inline std::map<std::string, std::string> values;
  static inline std::map<std::string, ObjMgrStatus> getFails, setFails;
  static inline std::vector<std::string> sets;  // "path#property=value", in order
  // Classes that answer as a class not built yet does.
  static inline std::set<std::string> unbuilt;
  // Classes the controller does not serve: every read but the path's own key
  // answers "not supported".
  static inline std::set<std::string> unserved;
  static void Reset() {
    unbuilt.clear();
    unserved.clear();
    values.clear();
    getFails.clear();
    setFails.clear();
    sets.clear();
  }
  static std::string Key(const std::string& path, const std::string& property) { return path + "#" + property; }
};

// Answers of the controller rules.
struct Env {
  static inline bool modular = false, middleware = false, addin = true;
  static inline unsigned specific = 0;
};

struct Result {
  int rc;
  std::string out, err;
};

class ConfigTest : public objmodel_test::ObjModelTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  Result Run(std::vector<std::string> args);
  // A table case: the command line on the controller kind it names.
  template <class Case>
  Result RunCase(const Case& c) {
    Env::modular = c.modular;
    return Run(c.args);
  }
  std::string Get(const std::string& path, const std::string& property) const;
  void Put(const std::string& path, const std::string& property, const std::string& value);
  std::string dir;
  KovadiContext context{};
  AuthContext auth{0xffffffffu, 0, 1};
};

// A command line as a table case prints it.
inline void PrintArgs(const std::vector<std::string>& args, std::ostream* os) {
  for (const auto& a : args) *os << a << " ";
}

std::string ReadFileText(const std::string& path);
void WriteFileText(const std::string& path, const std::string& text);

}  // namespace config_test
