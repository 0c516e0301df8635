// Option scanner of the remote entry: no reordering, unknown letters returned
// as they are, several flags in one word.
#include <unistd.h>

#include <cstring>

#include "remote/remote_main.h"

namespace {
int g_position = 1;  // position inside the current grouped word
}

void RemoteGetOptReset() {
  optind = 1;
  g_position = 1;
}

int RemoteGetOpt(int argc, char** argv, const char* options) {
  optarg = nullptr;
  if (optind >= argc || !argv[optind]) return -1;
  const char* word = argv[optind];
  if (g_position == 1) {
    if (word[0] != '-' || word[1] == '\0') return -1;
    if (std::strcmp(word, "--") == 0) {
      ++optind;
      return -1;
    }
  }
  char letter = word[g_position];
  const char* spec = letter != ':' ? std::strchr(options, letter) : nullptr;
  bool takesValue = spec && spec[1] == ':';
  if (takesValue) {
    if (word[g_position + 1] != '\0') {
      optarg = const_cast<char*>(word + g_position + 1);
      ++optind;
    } else {
      ++optind;
      if (optind < argc) optarg = argv[optind++];
    }
    g_position = 1;
    return letter;
  }
  if (word[++g_position] == '\0') {
    ++optind;
    g_position = 1;
  }
  return letter;
}
