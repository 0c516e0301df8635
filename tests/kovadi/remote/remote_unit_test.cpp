/*
 * Exercises the remote command path piece by piece without a server: XML text helpers, option
 * scanning, the choice between a local and a remote run, command-line joining, exit codes, library
 * loading and request headers. The option tests share the globals optarg and optind, so each
 * resets the scanner before its first scan. The SSL tests share the pSsl table, so those that load
 * the library also unload it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "remote/remote_main.h"
#include <dlfcn.h>
#include <unistd.h>

#include "net/library_search.h"
#include "net/ssl_lib.h"
#include "net/xml_http.h"
#include "../legacy/legacy_argv.h"

namespace {

using legacy_test::Argv;

TEST(XmlText, ExtractTag) {
  char out[8];
  EXPECT_EQ(xmlHttpExtractTag("<RC>0x0</RC>", out, sizeof out, "<RC>", "</RC>"), 0);
  EXPECT_STREQ(out, "0x0");
  EXPECT_EQ(xmlHttpExtractTag("<RC></RC>", out, sizeof out, "<RC>", "</RC>"), 0);
  EXPECT_STREQ(out, "");
  // Seven characters and the NUL exactly fill the eight bytes of out.
  EXPECT_EQ(xmlHttpExtractTag("<RC>1234567</RC>", out, sizeof out, "<RC>", "</RC>"), 0);
  EXPECT_EQ(xmlHttpExtractTag("<RC>12345678</RC>", out, sizeof out, "<RC>", "</RC>"), 1);  // no room for NUL
  EXPECT_EQ(xmlHttpExtractTag("<RC>0x0", out, sizeof out, "<RC>", "</RC>"), 1);
  // The closing tag is sought after the opening one, so the stray leading one is passed over.
  EXPECT_EQ(xmlHttpExtractTag("</RC><RC>7</RC>", out, sizeof out, "<RC>", "</RC>"), 0);
  EXPECT_STREQ(out, "7");
  EXPECT_EQ(xmlHttpExtractTag(nullptr, out, sizeof out, "<RC>", "</RC>"), 1);
  EXPECT_EQ(xmlHttpExtractTag("<RC>1</RC>", out, 0, "<RC>", "</RC>"), 1);
}

TEST(XmlText, EscapeAndRestore) {
  struct Case {
    const char* plain;
    const char* escaped;
  } cases[] = {
      {"a<b", "a&lt;b"},
      {"\"'&<>", "&quot;&apos;&amp;&lt;&gt;"},
      {"plain text", "plain text"},
      {"", ""},
  };
  for (const auto& c : cases) {
    char out[64];
    xmlHttpConvertSpecialCharacters(c.plain, out, sizeof out);
    EXPECT_STREQ(out, c.escaped);
    char back[64];
    // The restorer takes no size, so back must be large enough; entities only shrink, and the
    // longest row is 25 characters.
    xmlHttpRestoreSpecialCharacters(c.escaped, back);
    EXPECT_STREQ(back, c.plain);
  }
  char back[32];
  // A bare ampersand, an unknown entity and one without its semicolon are copied unchanged.
  xmlHttpRestoreSpecialCharacters("a & b &x; &amp", back);
  EXPECT_STREQ(back, "a & b &x; &amp");
}

// With 10 bytes, d is still copied because 3 are used and 7 are left; after it only 6 remain and
// copying stops. Seven bytes hold the longest entity, six characters such as &quot;, and the NUL,
// and the reserve applies to plain letters too.
TEST(XmlText, EscapeStopsWhenFewerThanSevenBytesAreLeft) {
  char out[10];
  xmlHttpConvertSpecialCharacters("abcdefgh", out, sizeof out);
  EXPECT_STREQ(out, "abcd");
}

TEST(RemoteGetOpt, ScansWithoutReordering) {
  Argv a({"kovadi", "-iS", "-rhost:1", "-u", "user", "-q", "cmd", "-p", "x"});
  RemoteGetOptReset();
  std::string seen;
  int c;
  std::vector<std::string> values;
  while ((c = RemoteGetOpt(a.argc(), a.argv(), "v:l:L:t:iSu:p:r:P:d")) != -1) {
    seen += char(c);
    // optarg must be null for options without a value; a stale pointer would add "user" again at
    // -q.
    if (optarg) values.push_back(optarg);
  }
  // An unlisted letter such as q comes back as itself, and scanning stops at the first plain word,
  // which leaves -p x to the command.
  EXPECT_EQ(seen, "iSruq");
  EXPECT_EQ(values, (std::vector<std::string>{"host:1", "user"}));
  EXPECT_EQ(std::string(a.argv()[optind]), "cmd");
}

TEST(RemoteGetOpt, DoubleDashEndsAndIsConsumed) {
  Argv a({"kovadi", "-d", "--", "-r", "x"});
  RemoteGetOptReset();
  EXPECT_EQ(RemoteGetOpt(a.argc(), a.argv(), "r:d"), 'd');
  EXPECT_EQ(RemoteGetOpt(a.argc(), a.argv(), "r:d"), -1);
  EXPECT_EQ(optind, 3);
}

TEST(RemoteGetOpt, LoneDashEndsAndIsKept) {
  Argv a({"kovadi", "-d", "-", "-r", "x"});
  RemoteGetOptReset();
  EXPECT_EQ(RemoteGetOpt(a.argc(), a.argv(), "r:d"), 'd');
  EXPECT_EQ(RemoteGetOpt(a.argc(), a.argv(), "r:d"), -1);
  EXPECT_EQ(optind, 2);
}

// A missing value still returns the option letter, so a caller must test optarg for null before
// using it.
TEST(RemoteGetOpt, ValueAsLastWordIsUnset) {
  Argv a({"kovadi", "-r"});
  RemoteGetOptReset();
  EXPECT_EQ(RemoteGetOpt(a.argc(), a.argv(), "r:"), 'r');
  EXPECT_EQ(optarg, nullptr);
}

TEST(RemoteEntry, WithoutDashRTheLocalPathRuns) {
  Argv a({"kovadi", "getsysinfo"});
  EXPECT_EQ(RemoteKovadiMain(a.argc(), a.argv()), kRemoteNotRemote);
  Argv b({"kovadi", "-u", "x", "getsysinfo"});
  bool notRemote = false;
  EXPECT_EQ(RemoteKovadiMain(b.argc(), b.argv(), &notRemote), kRemoteNotRemote);
  EXPECT_TRUE(notRemote);
  // A remote run that cannot start is no local one.
  Argv c({"kovadi", "-r", "host:0", "getsysinfo"});
  // Preset to true so that the check below proves the call cleared it.
  notRemote = true;
  EXPECT_EQ(RemoteKovadiMain(c.argc(), c.argv(), &notRemote), 2);
  EXPECT_FALSE(notRemote);
}

TEST(RemoteEntry, JoinsWordsQuotingBlanksAndEmptyWords) {
  Argv a({"getconfig", "a b", "", "q\"t"});
  char buf[64];
  EXPECT_TRUE(RemoteJoinCommandLine(a.argc(), a.argv(), buf, sizeof buf));
  // Only blanks and emptiness cause quoting; a quote inside a word is copied without an escape.
  EXPECT_STREQ(buf, "getconfig \"a b\" \"\" q\"t");
  Argv b({"aaaa", "bbbb", "cccc"});
  char small[13];
  EXPECT_FALSE(RemoteJoinCommandLine(b.argc(), b.argv(), small, sizeof small));
  EXPECT_STREQ(small, "aaaa bbbb");
  // A word needs its length and four bytes beyond the line so far.
  Argv c({"aaaa", "bbbb"});
  // After "aaaa" the next word needs 4 + 4 = 8 bytes: a size of 12 leaves exactly 8, while 11
  // leaves 7 and the word is dropped whole.
  char exact[12];
  EXPECT_TRUE(RemoteJoinCommandLine(c.argc(), c.argv(), exact, sizeof exact));
  EXPECT_STREQ(exact, "aaaa bbbb");
  char under[11];
  EXPECT_FALSE(RemoteJoinCommandLine(c.argc(), c.argv(), under, sizeof under));
  EXPECT_STREQ(under, "aaaa");
}

TEST(RemoteEntry, NonZeroControllerCodeNeverExitsZero) {
  EXPECT_EQ(RemoteExitCode(0), 0);
  EXPECT_EQ(RemoteExitCode(3), 3);
  // A process exit status keeps only the low eight bits, so a nonzero code whose low byte is zero
  // would look like success and becomes 1; other codes pass unchanged.
  EXPECT_EQ(RemoteExitCode(0x140000), 1);
  EXPECT_EQ(RemoteExitCode(0x100), 1);
  EXPECT_EQ(RemoteExitCode(0x14000C), 0x14000C);  // the shell sees 12
  EXPECT_EQ(RemoteExitCode(0x180), 0x180);        // the shell sees 128
  EXPECT_EQ(RemoteExitCode(0x101), 0x101);
}

TEST(SslLib, FindsOpenSsl3AndBindsEveryEntry) {
  bool listed = false;
  for (size_t i = 0; i < kSslLibraryNameCount; ++i) listed |= std::strcmp(kSslLibraryNames[i], "libssl.so.3") == 0;
  EXPECT_TRUE(listed);
  ASSERT_EQ(SslLibLoad(), 1);
  ASSERT_NE(pSsl, nullptr);
  // Reads the table as an array of pointers, which holds only while every member of
  // openSslInterface is pointer-sized; a null slot is reported by its index.
  const void* const* slots = reinterpret_cast<const void* const*>(pSsl);
  for (size_t i = 0; i < sizeof(openSslInterface) / sizeof(void*); ++i) EXPECT_NE(slots[i], nullptr) << i;
  EXPECT_NE(pSsl->SSLv23_client_method(), nullptr);
  EXPECT_NE(pSslExtras->SSL_set1_host, nullptr);
  SslLibUnload();
  EXPECT_EQ(pSsl, nullptr);
}

TEST(SslLib, AbsentLibraryFails) {
  const char* names[] = {"libssl-absent.so.9"};
  EXPECT_EQ(SslLibLoadFrom(names, 1), 0);
  EXPECT_EQ(pSsl, nullptr);
  // With no library loaded, a null first argument still yields the bad-argument code.
  EXPECT_EQ(xmlHttpConnect(nullptr, "h", 1, 1), XMLHTTP_BAD_ARGUMENT);
}

TEST(LibrarySearch, FirstNameThatLoadsInListOrder) {
  struct Case {
    std::vector<const char*> names;
    const char* symbol;  // one the library loaded must have; null: none loads
  };
  // The rows cover skipping an absent name, preferring the earlier of two loadable names, and
  // running out of names.
  const Case cases[] = {
      {{"libqel-absent.so.9", "libssl.so.3", "libcrypto.so.3"}, "SSL_new"},
      {{"libcrypto.so.3", "libssl.so.3"}, "EVP_sha256"},
      {{"/nonexistent/libssl.so.3", "libqel-absent.so.9"}, nullptr},
  };
  for (const Case& c : cases) {
    void* handle = OpenFirstLibrary(c.names.data(), c.names.size());
    if (!c.symbol) {
      EXPECT_EQ(handle, nullptr) << c.names[0];
      continue;
    }
    ASSERT_NE(handle, nullptr) << c.names[0];
    // dlsym on a handle also searches that library's dependencies, and libssl depends on
    // libcrypto, so EVP_sha256 could be found through either; the absence of SSL_new is what
    // proves libcrypto was opened.
    EXPECT_NE(dlsym(handle, c.symbol), nullptr) << c.names[0];
    // libcrypto first: libssl's own functions are not in the handle's scope.
    if (std::strcmp(c.names[0], "libcrypto.so.3") == 0) {
      EXPECT_EQ(dlsym(handle, "SSL_new"), nullptr);
    }
    dlclose(handle);
  }
}

TEST(LibrarySearch, LoaderCacheNamesExistingFiles) {
  const std::vector<std::string> libc = CachedLibraryPaths("libc.so.6");
  ASSERT_FALSE(libc.empty());
  for (const std::string& path : libc) {
    // Comparing from the last slash checks the whole file name, whatever directory the cache
    // gives.
    EXPECT_EQ(path.substr(path.rfind('/')), "/libc.so.6") << path;
    EXPECT_EQ(access(path.c_str(), F_OK), 0) << path;
  }
  EXPECT_TRUE(CachedLibraryPaths("libqel-absent.so.9").empty());
  // A name is matched whole, not as the start of a longer one.
  EXPECT_TRUE(CachedLibraryPaths("libc.so").empty());
}

TEST(SslSocket, RefusesOverLongHostBeforeAnySocket) {
  // Loaded first so that a missing library cannot be the reason for the null result.
  ASSERT_EQ(SslLibLoad(), 1);
  std::string host(257, 'a');
  EXPECT_EQ(SSLSocketConnect(host.c_str(), 443, 1000), nullptr);
  SslLibUnload();
}

TEST(SslSocket, HeaderFramingLimits) {
  // Headers are built in the structure alone, so a zeroed one with host and port set needs no
  // connection.
  SslSocket s{};
  std::strcpy(s.host, "10.0.0.1");
  s.port = 443;
  ASSERT_EQ(SSLSocketStartRequest(&s, "GET", "/cgi-bin/discover", "HTTP/1.1"), 1);
  EXPECT_STREQ(s.requestHeaders, "GET /cgi-bin/discover HTTP/1.1\r\nUser-Agent: libqel\r\nHost: 10.0.0.1:443\r\n");
  std::string big(500, 'x');
  EXPECT_EQ(SSLSocketAddHeader(&s, big.c_str()), 0);
  // The refused 500-character header must not spoil the request: a short one is still accepted
  // afterwards.
  EXPECT_EQ(SSLSocketAddHeader(&s, "Connection: close\r\n"), 1);
  std::strcpy(s.host, "::1");
  ASSERT_EQ(SSLSocketStartRequest(&s, "GET", "/", "HTTP/1.1"), 1);
  // An IPv6 host is put in brackets so that its colons stay apart from the one before the port.
  EXPECT_NE(std::strstr(s.requestHeaders, "Host: [::1]:443\r\n"), nullptr);
}

}  // namespace
