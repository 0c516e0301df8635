// Parsing of the controller's login answers, with hostile variants.
#include <gtest/gtest.h>

#include "weblogin/login_parse.h"

namespace morbay {
namespace {

// The cookie is cut out by position between two names, so both must be present and in order. A
// missing or misplaced name gives class 1; a length that is negative or an answer that is too long
// gives class 5.
TEST(MorbayLoginParse, SessionCookie) {
  std::string cookie;
  ASSERT_TRUE(ParseSessionCookie("{ 'SESSION_COOKIE' : 'C0FFEE12','IPMI_PRIV' : 4 }", &cookie).ok());
  EXPECT_EQ(cookie, "C0FFEE12");
  ParseError e = ParseSessionCookie("{ 'SESSION_COOKIE' : 'C0FFEE12' }", &cookie);
  EXPECT_EQ(e.errorClass, 1);
  EXPECT_EQ(e.text, "Unable to find Session Cookie Info");
  e = ParseSessionCookie("IPMI_PRIV SESSION_COOKIE", &cookie);
  EXPECT_EQ(e.errorClass, 1) << "IPMI_PRIV must follow the cookie";
  // IPMI_PRIV stands at 14, so the cookie would run from 19 to 14 - 3 = 11, a length of -8.
  e = ParseSessionCookie("SESSION_COOKIEIPMI_PRIV", &cookie);
  EXPECT_EQ(e.errorClass, 5) << "negative length";
  // The cookie runs from 19 past the name to 3 before IPMI_PRIV: one short of empty, then empty.
  e = ParseSessionCookie("SESSION_COOKIE' : 'abIPMI_PRIV", &cookie);
  EXPECT_EQ(e.errorClass, 5) << "length -1";
  cookie = "unset";
  // With three characters IPMI_PRIV stands at 22, and 22 - 3 = 19 is also the start: length 0,
  // which is accepted. The earlier "unset" shows that the empty result is really written.
  ASSERT_TRUE(ParseSessionCookie("SESSION_COOKIE' : 'abcIPMI_PRIV", &cookie).ok());
  EXPECT_EQ(cookie, "");
  // 1024 characters are read; one more is too long.
  const std::string padded = "{ 'SESSION_COOKIE' : 'C0FFEE12','IPMI_PRIV' : 4 }";
  ASSERT_TRUE(ParseSessionCookie(padded + std::string(1024 - padded.size(), ' '), &cookie).ok());
  EXPECT_EQ(cookie, "C0FFEE12");
  EXPECT_EQ(ParseSessionCookie(padded + std::string(1025 - padded.size(), ' '), &cookie).errorClass, 5);
  // Neither name occurs here, yet the class is 5 and not 1: the size is checked before the names
  // are searched.
  e = ParseSessionCookie(std::string(1025, 'x'), &cookie);
  EXPECT_EQ(e.errorClass, 5);
  EXPECT_EQ(e.text, "Buffer over flow during create.asp file read");
}

TEST(MorbayLoginParse, CookieFileRewrite) {
  std::string out;
  const std::string file = "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\ttest\t1\n";
  ASSERT_TRUE(RewriteCookieFile(file, "ABCD", &out).ok());
  // The entry is replaced from its name field on: "test", its value and the line feed give way to
  // the new name, the cookie and CR LF. What stands before it is kept.
  EXPECT_EQ(out, "# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tSessionCookie\tABCD\r\n");
  ASSERT_TRUE(RewriteCookieFile(file, std::string(200, 'c'), &out).ok());
  // The 99 characters count from where "test" stood, not from the start of the line.
  // "SessionCookie" and the tab use 14 of them, which leaves 85 for what follows.
  EXPECT_EQ(out.size(), file.find("test") + 99) << "the cookie line is cut to 99 characters";
  EXPECT_EQ(RewriteCookieFile("no cookie here", "A", &out).errorClass, 1);
}

// An IPv6 address has colons of its own, so a port joined to it without brackets reads like one
// more group. The port is dropped in place, and only for the address given.
TEST(MorbayLoginParse, IPv6CookieDomainReadableByWget) {
  std::string file = "# HTTP Cookie File\n::1:4430\tFALSE\t/\tFALSE\t0\tSessionCookie\tAB\r\n";
  FixIPv6CookieDomain("::1", &file);
  EXPECT_EQ(file, "# HTTP Cookie File\n::1\tFALSE\t/\tFALSE\t0\tSessionCookie\tAB\r\n");
  std::string other = "fe80::2:4430\tFALSE\t/\tFALSE\t0\tSessionCookie\tAB\r\n";
  FixIPv6CookieDomain("::1", &other);
  EXPECT_EQ(other.substr(0, 12), "fe80::2:4430") << "another host's line is left alone";
  // A colon with no port after it is no port to drop.
  std::string bare = "::1:\tFALSE\t/\tFALSE\t0\tSessionCookie\tAB\r\n";
  FixIPv6CookieDomain("::1", &bare);
  EXPECT_EQ(bare.substr(0, 5), "::1:\t");
}

TEST(MorbayLoginParse, SessionToken) {
  std::string token;
  // The 18 characters are cut to 16, the same number that BuildAuthPacket puts into its packet;
  // shorter tokens stay whole.
  ASSERT_TRUE(ParseSessionToken("{ 'SESSION_TOKEN' : '0123456789abcdefXY' },", &token).ok());
  EXPECT_EQ(token, "0123456789abcdef");
  ASSERT_TRUE(ParseSessionToken("{ 'SESSION_TOKEN' : 'short' },", &token).ok());
  EXPECT_EQ(token, "short");
  struct Case {
    const char* answer;
    int errorClass;
    const char* text;
  };
  // The text tells the failures apart: it is empty when the name is missing, and filled when the
  // name is there but no token can be cut out. In the third row "}," stands at 19, so the token
  // would end at 19 - 2 = 17, before its start at 18. Such a negative length is class 1 here,
  // while the cookie parser gives 5.
  const Case cases[] = {
      {"{ 'SESSION_TOKEN' : '0123456789abcdef' }", 1, " Cannot get the SessionToken Info "},
      {"{ 'SESSION_TOKEN' },", 1, " Cannot get the SessionToken Info "},
      // "}," one place before an empty token could end.
      {"SESSION_TOKEN' : 'x},", 1, " Cannot get the SessionToken Info "},
      {"{ 'OTHER' : 1 },", 1, ""},
  };
  for (const Case& c : cases) {
    ParseError e = ParseSessionToken(c.answer, &token);
    EXPECT_EQ(e.errorClass, c.errorClass) << c.answer;
    EXPECT_EQ(e.text, c.text) << c.answer;
  }
  token = "unset";
  ASSERT_TRUE(ParseSessionToken("SESSION_TOKEN' : 'xy},", &token).ok());
  EXPECT_EQ(token, "") << "the shortest answer with a token: an empty one";
  const std::string answer = "{ 'SESSION_TOKEN' : 'short' },";
  ASSERT_TRUE(ParseSessionToken(answer + std::string(1024 - answer.size(), ' '), &token).ok());
  // Spaces alone hold no name, so class 5 shows that the size is checked first here as well.
  EXPECT_EQ(ParseSessionToken(std::string(1025, ' '), &token).errorClass, 5);
}

TEST(MorbayLoginParse, MediaPort) {
  const std::string answer = "{ 'V_STR_PORT' : 5120, 'V_STR_SECURE_PORT' : 5124, }";
  int port = 0;
  // The flag picks which of the two names is looked up; the last row below shows that the secure
  // port does not stand in for a missing plain one.
  ASSERT_TRUE(ParseMediaPort(answer, false, &port).ok());
  EXPECT_EQ(port, 5120);
  ASSERT_TRUE(ParseMediaPort(answer, true, &port).ok());
  EXPECT_EQ(port, 5124);
  struct Case {
    const char* answer;
    int errorClass;
  };
  // Class 5 is for too many characters, class 1 for a missing or unusable value. The length is
  // judged on the text, so 0005120 is refused although its value, 5120, would be in range. 65534
  // is the highest port accepted because the one after it, 65535, must still be valid.
  const Case cases[] = {
      {"{ 'V_STR_PORT' : 005120, }", 0},    // 6 characters
      {"{ 'V_STR_PORT' : 0005120, }", 5},   // 7
      {"{ 'V_STR_PORT' : 1234567, }", 5},   // longer than 6 characters
      {"{ 'V_STR_PORT' : 65534, }", 0},
      {"{ 'V_STR_PORT' : 1, }", 0},
      {"{ 'V_STR_PORT' : 65535, }", 1},     // the floppy port would not fit
      {"{ 'V_STR_PORT' : 0, }", 1},
      {"{ 'V_STR_PORT' : 12ab, }", 1},
      {"{ 'V_STR_PORT' : 5120 }", 1},       // no comma
      {"{ 'V_STR_SECURE_PORT' : 5124, }", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseMediaPort(c.answer, false, &port).errorClass, c.errorClass) << c.answer;
}

TEST(MorbayLoginParse, FormEncoding) {
  // A space becomes a plus sign, so a real plus has to be sent as %2B to stay distinct. The
  // characters &, = and % are escaped because they have a meaning of their own in form data.
  EXPECT_EQ(FormEncode("pa&ss=w%rd+1 x"), "pa%26ss%3Dw%25rd%2B1+x");
  EXPECT_EQ(FormEncode("root"), "root");
}

}  // namespace
}  // namespace morbay
