#include "app/secret_words.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "base/strutil.h"
#include "common/secret_args.h"
#include "frontend/subcommands.h"
#include "legacy/kovadixt.h"
#include "remote/remote_main.h"

namespace {

// A subcommand whose option `secret` carries a password or PIN. `options`
// is its argument table as a getopt option string (the union of the local,
// pass-through, remote and older tables of that word); with an `action`,
// the options follow that word (kinletpartition create ...).
struct SecretOption {
  const char* subcommand;
  const char* action;
  const char* options;
  char secret;
};
constexpr SecretOption kSecretOptions[] = {
    {"remoteimage", nullptr, "cdu:p:l:s", 'p'},
    {"sslcertupload", nullptr, "f:k:t:e:p:", 'p'},
    {"sslkeyupload", nullptr, "f:k:t:e:p:", 'p'},
    {"kinletpartition", "create", "e:o:i:n:t:s:u:p:f:", 'p'},
};
// config, local and older: -f -g -o -i take values, the value is the first
// word that is no option; it is a secret when -o names a secret object.
constexpr char kConfigOptions[] = "f:g:o:i:pcsw";

struct OptionValue {
  char letter;
  KovadiSecretWord at;
};

struct ScannedWords {
  std::vector<OptionValue> values;
  std::vector<int> positionals;
};

// The words from `from` on as getopt_long reads them for an argtable2 table:
// options anywhere among the other words, "--" ends them, a value glued to
// its letter or in the next word; the word at `positional` counts as no
// option. A scanner that stops at the first other word (the older engine)
// sees a part of the same values and the same first positional word.
ScannedWords Scan(int argc, char** argv, int from, const char* options, int positional = -1) {
  ScannedWords out;
  for (int i = from; i < argc; ++i) {
    const char* word = argv[i];
    if (i == positional || word[0] != '-' || word[1] == '\0') {
      out.positionals.push_back(i);
      continue;
    }
    if (std::strcmp(word, "--") == 0) {
      for (++i; i < argc; ++i) out.positionals.push_back(i);
      break;
    }
    if (word[1] == '-') continue;  // a long option: these tables have none
    for (size_t at = 1; word[at] != '\0'; ++at) {
      const char* spec = word[at] != ':' ? std::strchr(options, word[at]) : nullptr;
      if (spec == nullptr || spec[1] != ':') continue;
      if (word[at + 1] != '\0') {
        out.values.push_back({word[at], {i, at + 1}});
      } else if (i + 1 < argc) {
        ++i;
        out.values.push_back({word[at], {i, 0}});
      }
      break;
    }
  }
  return out;
}

void FindConfigValue(int argc, char** argv, int subcommand, std::vector<KovadiSecretWord>* found) {
  const ScannedWords words =
      Scan(argc, argv, subcommand + 1, kConfigOptions, KovadiCfgNegativeValueWord(argc, argv, subcommand + 1));
  bool secret = false;
  for (const OptionValue& v : words.values)
    if (v.letter == 'o' && qel::IsSecretObjectName(argv[v.at.index] + v.at.offset)) secret = true;
  if (secret && !words.positionals.empty()) found->push_back({words.positionals.front(), 0});
}

void FindSubcommandSecrets(int argc, char** argv, int subcommand, std::vector<KovadiSecretWord>* found) {
  if (subcommand <= 0 || subcommand >= argc) return;
  const char* word = argv[subcommand];
  if (StrEqualNoCase(word, "config")) {
    FindConfigValue(argc, argv, subcommand, found);
    return;
  }
  for (const SecretOption& form : kSecretOptions) {
    if (!StrEqualNoCase(word, form.subcommand)) continue;
    int from = subcommand + 1;
    if (form.action != nullptr) {
      if (from >= argc || std::strcmp(argv[from], form.action) != 0) return;
      ++from;
    }
    for (const OptionValue& v : Scan(argc, argv, from, form.options).values)
      if (v.letter == form.secret) found->push_back(v.at);
    return;
  }
}

}  // namespace

std::vector<KovadiSecretWord> KovadiFindSecretWords(int argc, char** argv) {
  std::vector<KovadiSecretWord> found;
  if (argc < 2 || argv == nullptr) return found;
  std::vector<int> subcommands;
  bool remote = false;
  // Both global scanners may read a remote command line: the newer path's
  // and the older engine's, each with its own idea of where the subcommand is.
  for (const char* options : {kRemoteOptions, kKovadixtOptions}) {
    RemoteGetOptReset();
    bool hasRemote = false;
    std::vector<KovadiSecretWord> passwords;
    for (int c; (c = RemoteGetOpt(argc, argv, options)) != -1;) {
      if (c == 'r') hasRemote = true;
      if (c == 'p' && optarg != nullptr)
        passwords.push_back({optind - 1, size_t(optarg - argv[optind - 1])});
    }
    if (!hasRemote) continue;
    remote = true;
    found.insert(found.end(), passwords.begin(), passwords.end());
    subcommands.push_back(optind);
  }
  RemoteGetOptReset();
  if (!remote) subcommands.push_back(StrEqual(argv[1], "-d") ? 2 : 1);
  for (int subcommand : subcommands) FindSubcommandSecrets(argc, argv, subcommand, &found);
  std::sort(found.begin(), found.end(), [](const KovadiSecretWord& a, const KovadiSecretWord& b) {
    return a.index != b.index ? a.index < b.index : a.offset < b.offset;
  });
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

void KovadiWipeSecretWords(int argc, char** argv) {
  // Every word is found before any is wiped: a wiped word would read as an
  // empty one to the scanners.
  for (const KovadiSecretWord& word : KovadiFindSecretWords(argc, argv)) qel::WipeArg(argv[word.index], word.offset);
}
