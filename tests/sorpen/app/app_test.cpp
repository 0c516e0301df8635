/*
 * Checks the text handling around the start of the program: splitting the command line, taking
 * host and port from an address, telling a device type from a path, and the temporary login
 * exchange. The login tests follow the data in the order a login uses it, from the encoded request
 * through the response head and its lines to the elements of the body and the result drawn from
 * them. Most tests run a table of rows through one function, with a trace naming the row that
 * failed. No network is used; just the device type test writes files, and it removes them at its
 * end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/command_line.h"
#include "app/sorpen_app.h"
#include "app/temp_login.h"
#include "devices/device_types.h"
#include "foundation/error.h"

namespace sorpen {
namespace {

ZlmrCommandLine Parse(std::vector<const char*> args) {
  // The program name takes the place of argv[0], so the words a test lists start at argv[1] as in
  // a real start.
  args.insert(args.begin(), "sorpen");
  ZlmrCommandLine line;
  line.parse(int(args.size()), args.data());
  return line;
}

TEST(ZlmrCommandLine, FirstOccurrenceWinsAndBareWordsJoinTheCurrentOption) {
  // The second "-u" is dropped together with its word, so "-u" keeps the one value "first". "-f"
  // collects both images, and "stray" has no option before it to join.
  ZlmrCommandLine line = Parse({"stray", "-u", "first", "-u", "second", "-f", "a.img", "b.img", "-S", "-5", "-"});
  EXPECT_EQ(line.getValue("-u", 0), "first");
  EXPECT_EQ(line.getValueCount("-u"), 1);
  EXPECT_EQ(line.getValue("-f", 0), "a.img");
  EXPECT_EQ(line.getValueCount("-f"), 2);
  // "-5" and "-" are values, never options.
  EXPECT_EQ(line.getValue("-S", 0), "-5");
  EXPECT_EQ(line.getValue("-S", 1), "-");
  // -1 means the option was not given at all, which a count of 0 could not tell from an option
  // given without values.
  EXPECT_EQ(line.getValueCount("-x"), -1);
  // Index 1 is past the single value of "-u": without a default this throws, with one the default
  // comes back.
  EXPECT_THROW(line.getValue("-u", 1), TextError);
  EXPECT_EQ(line.getValue("-u", 1, "none"), "none");
  EXPECT_FALSE(line.hasOption("stray"));
  ZlmrCommandLine empty = Parse({"-p", "", "-i"});
  EXPECT_EQ(empty.getValueCount("-p"), 0);
  EXPECT_EQ(Parse({"word"}).parse(2, std::vector<const char*>{"sorpen", "word"}.data()), 0);
}

TEST(ZlmrCommandLine, HostAndPortOfTheAddress) {
  struct Row {
    const char* address;
    const char* host;
    int32_t port;
  };
  // Colons inside brackets belong to the address, and a bracket that is never closed leaves the
  // whole text as the host. A port is read up to its first non-digit, so "444x" gives 444 and
  // "abc" gives 0; 443 stands in only where no port is found.
  const Row rows[] = {
      {"[fe80::1]:8443", "fe80::1", 8443}, {"[fe80::1]", "fe80::1", 443}, {"[fe80::1", "[fe80::1", 443},
      {"controller", "controller", 443}, {"controller:abc", "controller", 0}, {"10.0.0.1:444x", "10.0.0.1", 444},
      {":443", "", 443},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.address);
    EXPECT_EQ(ZlmrCommandLine::getHost(r.address), r.host);
    EXPECT_EQ(ZlmrCommandLine::getPort(r.address), r.port);
  }
}

TEST(SorpenAPP, DeviceTypeOfPath) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // tree.
  const std::string proc = std::filesystem::temp_directory_path() / ("sorpen-proc-" + std::to_string(getpid()));
  std::filesystem::create_directories(proc + "/ide/hdc");
  std::filesystem::create_directories(proc + "/ide/hda");
  std::ofstream(proc + "/ide/hdc/media") << "cdrom\n";
  std::ofstream(proc + "/ide/hda/media") << "disk\n";
  struct Row {
    const char* path;
    int32_t type;
  };
  // The hd names are told apart by their media files, while the sd and scd names have no entry in
  // the tree and go by name alone. Extensions match in either case, and in "x.img.iso" the .img
  // wins over the .iso ending. 0 means no known type.
  const Row rows[] = {
      {"/dev/hdc", TYPE_CD_DVD}, {"/dev/hda", TYPE_BLOCK}, {"/dev/sda", TYPE_BLOCK}, {"/dev/sdb4", TYPE_BLOCK},
      {"/dev/scd0", TYPE_CD_DVD}, {"/dev/sd", 0}, {"/tmp/Floppy.IMG", TYPE_FLOPPY_IMAGE},
      {"/tmp/cd.iso", TYPE_ISO_IMAGE}, {"/tmp/x.img.iso", TYPE_FLOPPY_IMAGE}, {"/tmp/boot.bin", TYPE_FLOPPY_IMAGE},
      {"/tmp/raw.dat", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(SorpenAPP::DeviceTypeOfPath(r.path, proc), r.type);
  }
  std::filesystem::remove_all(proc);
}

TEST(TempLogin, RequestEncodesUserAndPassword) {
  EXPECT_EQ(PercentEncode("aZ09-._~"), "aZ09-._~");
  // Encoding works on single bytes, so 0xE9 becomes %E9 whatever the character set, and a space
  // becomes %20, not "+".
  EXPECT_EQ(PercentEncode("a b&c=d%e#f+/\xE9"), "a%20b%26c%3Dd%25e%23f%2B%2F%E9");
  EXPECT_EQ(BuildTempLoginRequest("root", "p w"), "GET /data/templogin?user=root&password=p%20w HTTP/1.0\r\n\r\n");
}

TEST(TempLogin, HeaderRules) {
  struct Row {
    const char* head;
    int64_t length;
  };
  // -1 covers a status other than 200, a missing length and a length outside 1 to 4096. Header
  // names match in either case, and bare line feeds end lines too.
  const Row rows[] = {
      {"HTTP/1.1 200 OK\r\nContent-length: 120\r\n\r\n", 120},
      {"HTTP/1.0 200 OK\nCONTENT-LENGTH:77\n\n", 77},
      {"HTTP/1.1 401 Unauthorized\r\nContent-length: 10\r\n\r\n", -1},
      {"HTTP/1.1 200 OK\r\n\r\n", -1},
      {"HTTP/1.1 200 OK\r\nContent-length: 0\r\n\r\n", -1},
      {"HTTP/1.1 200 OK\r\nContent-length: 4096\r\n\r\n", 4096},
      {"HTTP/1.1 200 OK\r\nContent-length: 4097\r\n\r\n", -1},
      {"HTTP/1.1 200 OK\r\nContent-length: 1\r\n\r\n", 1},
      {"HTTP/1.1 200 OK\r\nContent-length: -5\r\n\r\n", -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.head);
    EXPECT_EQ(ParseTempLoginHead(r.head), r.length);
  }
  std::string line;
  size_t pos = 0;
  // "\r\n", "\r" and "\n" each end one line. The last line has 2001 characters and no line end; it
  // is cut to 1023 and the rest is dropped, or there would be more than four lines.
  const std::string block = "a\r\nb\rc\nd" + std::string(2000, 'x');
  std::vector<std::string> lines;
  while (ReadHttpLine(block, pos, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[1], "b");
  EXPECT_EQ(lines[2], "c");
  EXPECT_EQ(lines[3].size(), 1023u);
}

TEST(TempLogin, BodyScanner) {
  ElementScratch s;
  const std::string body =
      "<!-- note --><status>0</status><item name=\"value\">text</item><averyveryverylongtagname>" +
      std::string(200, 't') + "</averyveryverylongtagname><br/>";
  std::vector<std::string> tags;
  while (s.offset < body.size()) {
    // Each element is parsed into a new scratch that takes over only the offset, so text or
    // attributes of the element before cannot show up in this one.
    ElementScratch next;
    next.offset = s.offset;
    if (!ParseNextElement(body, next)) break;
    s = next;
    // The leading comment moves the offset on but yields no tag, so it is left out of the list.
    if (!s.tag.empty()) tags.push_back(s.tag + "=" + s.text + "|" + s.attributeName + "=" + s.attributeValue);
  }
  ASSERT_EQ(tags.size(), 4u);
  EXPECT_EQ(tags[0], "status=0|=");
  EXPECT_EQ(tags[1], "item=text|name=value");
  // The name is cut to 19 characters and the text to 127, yet the element is still closed
  // properly, as "br" follows as the next one.
  EXPECT_EQ(tags[2], "averyveryverylongta=" + std::string(127, 't') + "|=");
  EXPECT_EQ(tags[3], "br=|=");
}

TEST(TempLogin, BodyResults) {
  struct Row {
    const char* body;
    int32_t result;
    int32_t vport;
  };
  // Without a status the result is 0, and without a vport the port passed in, 443, is kept. Status
  // 8 is reported only when it comes after both credentials; ahead of them it gives -1. A vport
  // must lie in 1 to 65535.
  const Row rows[] = {
      {"<status>0</status><vport>5900</vport><userName>u</userName><password>p</password>", 0, 5900},
      {"<userName>u</userName><password>p</password>", 0, 443},
      {"<userName>u</userName><password>p</password><status>8</status>", 8, 443},
      {"<status>8</status><userName>u</userName><password>p</password>", -1, 443},
      {"<status>1</status>", -2, 443},
      {"<userName>u</userName>", -1, 443},
      {"<userName></userName><password>p</password>", -1, 443},
      {"<vport>0</vport><userName>u</userName><password>p</password>", -1, -1},
      {"<vport>1</vport><userName>u</userName><password>p</password>", 0, 1},
      {"<vport>65535</vport><userName>u</userName><password>p</password>", 0, 65535},
      {"<vport>65536</vport><userName>u</userName><password>p</password>", -1, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.body);
    TempLogin login = ParseTempLoginBody(r.body, 443);
    EXPECT_EQ(login.result, r.result);
    // The port counts only for a login that succeeded, so the vport column of the failing rows is
    // not compared.
    if (r.result == 0) {
      EXPECT_EQ(login.vport, r.vport);
    }
  }
}

}  // namespace
}  // namespace sorpen
