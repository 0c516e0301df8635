#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frontend/dispatch.h"
#include "frontend/subcommands.h"

namespace {

const KovadiCommandEntry* Find(const KovadiCommandEntry* table, const char* name) {
  for (const KovadiCommandEntry* row = table; row->name; ++row)
    if (std::strcmp(row->name, name) == 0) return row;
  return nullptr;
}

TEST(PassThroughTable, IsTheObjectModelTableWithItsOwnHandlersAndRows) {
  struct Swap {
    const char* name;
    KovadiHandler handler;
  } swaps[] = {{"sslcertdownload", KcsPtSslcertdownload}, {"sslcertupload", KcsPtSslcertupload},
               {"sslcertview", KcsPtGenericHandler},      {"sslcsrgen", KcsPtSslcsrgen},
               {"sslkeyupload", KcsPtSslkeyupload}};
  for (const Swap& s : swaps) {
    const KovadiCommandEntry* row = Find(Kcs_Pt_CommandTable, s.name);
    ASSERT_NE(row, nullptr) << s.name;
    EXPECT_EQ(row->handler, s.handler) << s.name;
    EXPECT_EQ(row->interfaceMask, Find(kovadiCommandTable, s.name)->interfaceMask) << s.name;
  }
  EXPECT_EQ(Find(Kcs_Pt_CommandTable, "sslkeyupload")->helpPrinter, KcsPtSslkeyuploadHelp);
  EXPECT_EQ(Find(Kcs_Pt_CommandTable, "sslcertview")->helpPrinter, KovadiSslcertviewHelp);
  EXPECT_EQ(Find(Kcs_Pt_CommandTable, "getconfig")->handler, KovadiGetconfig);

  const char* added[] = {"getled", "getversion", "getlqmversion", "setled", "sslencryptionstrength", "sslresetcfg"};
  const size_t positions[] = {11, 20, 21, 33, 39, 41};
  for (size_t i = 0; i < std::size(added); ++i) {
    EXPECT_STREQ(Kcs_Pt_CommandTable[positions[i]].name, added[i]);
    EXPECT_EQ(Kcs_Pt_CommandTable[positions[i]].handler, KcsPtGenericHandler);
    EXPECT_EQ(Find(kovadiCommandTable, added[i]), nullptr);
  }
  EXPECT_EQ(Kcs_Pt_CommandTable[50].name, nullptr);
}

}  // namespace
