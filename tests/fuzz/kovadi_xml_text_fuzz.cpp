// The XML text routines of the remote path: tag extraction and the
// unescaping of command output, on any text; escaping and unescaping
// give the text back.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/xml_http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const char* answer = text.c_str();
  char value[64];
  for (const char* name : {"RC", "SID", "STATE", "CMDRC"}) {
    const std::string open = std::string("<") + name + ">", close = std::string("</") + name + ">";
    if (xmlHttpExtractTag(answer, value, sizeof value, open.c_str(), close.c_str()) == 0 &&
        std::strlen(value) >= sizeof value)
      std::abort();
  }
  std::vector<char> output(std::strlen(answer) + 1);
  if (xmlHttpExtractTag(answer, output.data(), output.size(), "<CMDOUTPUT>", "</CMDOUTPUT>") == 0) {
    std::vector<char> plain(std::strlen(output.data()) + 1);
    xmlHttpRestoreSpecialCharacters(output.data(), plain.data());
  }
  std::vector<char> escaped(std::strlen(answer) * 6 + 8);
  xmlHttpConvertSpecialCharacters(answer, escaped.data(), escaped.size());
  std::vector<char> back(std::strlen(escaped.data()) + 1);
  xmlHttpRestoreSpecialCharacters(escaped.data(), back.data());
  if (std::strcmp(back.data(), answer) != 0) std::abort();
  return 0;
}
