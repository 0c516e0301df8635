/*
 * Logs in to the controller by running wget once per request and reading the answers from files in
 * a private folder. WebLogin sets up the signal guard, then a Login object probes the server and
 * its certificate, posts the credentials, rewrites the cookie file and uses it to fetch the token
 * and the media port. The steps share one LoginResult: the probe's certificate outcome decides how
 * later requests name the server, and a step that fails records its error there and returns false.
 * The order is fixed, since later requests need what earlier ones left behind.
 */
#include "weblogin/web_login.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "readers/file_handle.h"
#include "weblogin/login_parse.h"
#include "weblogin/login_signals.h"
#include "weblogin/wget_runner.h"

namespace morbay {
namespace {

// Both the destructor and the signal handler remove just these names, and rmdir fails on a folder
// that still holds a file, so a new page must be added here. RememberLoginFolder keeps at most 12
// names; these are 8.
constexpr const char* kPages[] = {"login.htm",      "create.asp",       "getamisvnrevisions.asp", "cookies.txt",
                                  "getsessiontoken.asp", "getvmediacfg.asp", "logout.asp",            "form.txt"};
constexpr int kWgetSslVerifyFailed = 5;

// A private folder (mode 0700) in the working directory for the pages and
// the cookie file; removed with its files when the login is done.
class PageFolder {
 public:
  // mkdtemp fills in the X characters in place, so the name has to be a writable array. The path
  // is relative: the working directory must not change while the folder lives. On failure dir_
  // stays empty and the destructor does nothing.
  bool Create() {
    char name[] = ".morbay-XXXXXX";
    if (!::mkdtemp(name)) return false;
    dir_ = name;
    RememberLoginFolder(dir_, kPages, sizeof kPages / sizeof kPages[0]);
    return true;
  }
  // Unlinking a page that was never fetched just fails. The folder is forgotten last, so that a
  // signal during the removal still finishes it.
  ~PageFolder() {
    if (dir_.empty()) return;
    for (const char* page : kPages) ::unlink(Path(page).c_str());
    ::rmdir(dir_.c_str());
    ForgetLoginFolder();
  }
  std::string Path(const char* page) const { return dir_ + "/" + page; }

 private:
  std::string dir_;
};

// Tells whether wget left a page: without O_CREAT a missing file fails, and O_NOFOLLOW refuses a
// symbolic link in its place.
bool OpensForUpdate(const std::string& path) {
  FileHandle fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  return fd.valid();
}

// lstat looks at the entry itself, so a dangling link counts as existing too.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Reads at most limit + 1 bytes, enough to tell an over-long answer.
bool ReadFile(const std::string& path, size_t limit, std::string* out) {
  FileHandle fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return false;
  out->clear();
  char buffer[4096];
  // The size is tested before each read, and a read takes up to 4096 bytes, so out can end well
  // above limit: with 1024, a 4096-byte file arrives whole in one read. Callers must take a size
  // above limit as too long.
  while (out->size() <= limit) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) return false;
    if (got == 0) break;
    out->append(buffer, size_t(got));
  }
  return true;
}

bool WritePrivateFile(const std::string& path, const std::string& content) {
  ::unlink(path.c_str());
  // With the old file unlinked, O_EXCL makes sure this is a new one with mode 0600, not one that
  // keeps the mode wget gave it.
  FileHandle fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return false;
  size_t done = 0;
  // A write may take only part of the bytes; done marks where the next one goes on.
  while (done < content.size()) {
    ssize_t put = ::write(fd.get(), content.data() + done, content.size() - done);
    if (put <= 0) return false;
    done += size_t(put);
  }
  return true;
}

bool IsIPv6(const std::string& address) {
  in6_addr a;
  return ::inet_pton(AF_INET6, address.c_str(), &a) == 1;
}

std::string PageUrl(const std::string& host, int port, const char* page) {
  // An IPv6 address needs brackets, or its colons would run into the one before the port. Host
  // names and IPv4 addresses fail inet_pton here and go in bare.
  const bool v6 = IsIPv6(host);
  return std::string("https://") + (v6 ? "[" : "") + host + (v6 ? "]" : "") + ":" + std::to_string(port) +
         "/Applications/vornUI/" + page;
}

// Reverse resolution to a registered name, cut at its first dot.
bool ShortHostName(const std::string& address, std::string* name) {
  addrinfo hints{};
  // Only a numeric address is accepted, so no forward lookup takes place.
  hints.ai_flags = AI_NUMERICHOST;
  addrinfo* ai = nullptr;
  if (::getaddrinfo(address.c_str(), nullptr, &hints, &ai) != 0) return false;
  char host[NI_MAXHOST];
  // NI_NAMEREQD makes an unregistered address fail instead of coming back as its own digits.
  const int r = ::getnameinfo(ai->ai_addr, ai->ai_addrlen, host, sizeof host, nullptr, 0, NI_NAMEREQD);
  ::freeaddrinfo(ai);
  if (r != 0 || address == host) return false;
  *name = host;
  // Without a dot find gives npos, which min turns into the size, so nothing is erased. "ctl7.lab"
  // becomes "ctl7"; a leading dot leaves an empty name, which is refused.
  name->erase(std::min(name->find('.'), name->size()));
  return !name->empty();
}

class Login {
 public:
  Login(const LoginRequest& request, const std::function<std::string()>& askWord)
      : request_(request), askWord_(askWord) {}

  LoginResult Run() {
    if (!folder_.Create()) return Fail(7, "");
    if (!Probe()) return result_;
    if (!CreateSession()) return result_;
    // Once a session exists it is logged out on every path.
    if (FetchToken()) FetchMediaPort();
    // The exit status is dropped, so a failed logout does not change the outcome already in
    // result_.
    Get("RPC/WEBSES/logout.asp", "logout.asp", true);
    return result_;
  }

 private:
  // Only the error fields are set: a media port failure still returns the token fetched before it.
  // Steps call this with a comma and false, to record the error and stop in one statement.
  LoginResult Fail(int errorClass, std::string text) {
    result_.errorClass = errorClass;
    result_.text = std::move(text);
    return result_;
  }

  std::vector<std::string> Options(const char* page) const {
    std::vector<std::string> args = WgetCommonOptions();
    args.push_back("-O");
    args.push_back(folder_.Path(page));
    return args;
  }

  // Adds the URL as well as the certificate option, so one call completes a request. A checked
  // certificate is matched against the host in the URL, hence the short name there and the plain
  // address otherwise.
  void AddCertificateOptions(std::vector<std::string>* args, const char* remotePage) const {
    if (result_.certVerified) {
      args->push_back("--ca-certificate=" + request_.certPath);
      args->push_back(PageUrl(result_.shortHost, request_.port, remotePage));
    } else {
      args->push_back("--no-check-certificate");
      args->push_back(PageUrl(request_.address, request_.port, remotePage));
    }
  }

  bool Probe() {
    std::vector<std::string> first = Options("login.htm");
    first.insert(first.end(), {"--keep-session-cookies", "--no-check-certificate",
                               PageUrl(request_.address, request_.port, "login.htm")});
    // The status is ignored: this unchecked request only shows whether the server delivers the
    // page, and the file is the evidence.
    RunWget(first);
    const std::string page = folder_.Path("login.htm");
    if (!OpensForUpdate(page)) return Fail(7, ""), false;
    ::unlink(page.c_str());
    // The first page must be gone, or it would pass for the answer of the second request.
    if (Exists(page)) return Fail(7, ""), false;

    std::string host;
    if (request_.certValidate) {
      if (!ShortHostName(request_.address, &host))
        return Fail(9, "Could not resolve IP Address. Please register Tovik in DNS. "), false;
    }
    std::vector<std::string> second = Options("login.htm");
    second.push_back("--keep-session-cookies");
    if (request_.certValidate) {
      second.push_back("--ca-certificate=" + request_.certPath);
      second.push_back(PageUrl(host, request_.port, "login.htm"));
    } else {
      second.push_back("--no-check-certificate");
      second.push_back(PageUrl(request_.address, request_.port, "login.htm"));
    }
    const int status = RunWget(second);
    // The question also comes without certValidate, when the second page is missing. A yes leaves
    // certVerified false, so the later requests go to the address with --no-check-certificate.
    if (status == kWgetSslVerifyFailed || !OpensForUpdate(page)) {
      std::printf("Server Certificate Verification failed.\nEnter \"Yes\" to Continue or Any other key to quit.  ");
      std::fflush(stdout);
      if (::strcasecmp(askWord_().c_str(), "YES") != 0)
        return Fail(9, "Quiting since Certificate Validation failed. "), false;
    } else if (request_.certValidate) {
      result_.certVerified = true;
      result_.shortHost = host;
    }
    ::unlink(page.c_str());
    return true;
  }

  bool CreateSession() {
    // The password travels in a private file, never on a command line.
    const std::string form = "WEBVAR_USERNAME=" + FormEncode(request_.user) +
                             "&WEBVAR_PASSWORD=" + FormEncode(request_.password) + "&WEBVAR_ISVTMLOGIN=0";
    const std::string formFile = folder_.Path("form.txt");
    if (!WritePrivateFile(formFile, form)) return Fail(7, ""), false;
    std::vector<std::string> args = Options("create.asp");
    args.insert(args.end(), {"--post-file=" + formFile, "--keep-session-cookies", "--save-cookies",
                             folder_.Path("cookies.txt")});
    AddCertificateOptions(&args, "RPC/WEBSES/create.asp");
    // The form is unlinked before the status is looked at, so the password leaves the disk after a
    // failed request too.
    const int status = RunWget(args);
    ::unlink(formFile.c_str());
    if (status != 0) return Fail(1, request_.address), false;
    std::string cookies, answer;
    // Read before the rewrite, which keeps the start of this file and then replaces it under the
    // same name.
    if (!ReadFile(folder_.Path("cookies.txt"), kMaxAnswer, &cookies)) return Fail(1, "No cookies are genrated.."), false;
    if (!OpensForUpdate(folder_.Path("create.asp")) || !ReadFile(folder_.Path("create.asp"), kMaxAnswer, &answer))
      return Fail(1, "No create.asp file found"), false;
    std::string cookie, rewritten;
    ParseError e = ParseSessionCookie(answer, &cookie);
    if (e.ok()) e = RewriteCookieFile(cookies, cookie, &rewritten);
    if (!e.ok()) return Fail(e.errorClass, e.text), false;
    if (IsIPv6(request_.address)) FixIPv6CookieDomain(request_.address, &rewritten);
    if (!WritePrivateFile(folder_.Path("cookies.txt"), rewritten)) {
      std::printf("Unable to open the file for wrinting..\n");
      return Fail(1, "No cookies are genrated.."), false;
    }
    return true;
  }

  int Get(const char* remotePage, const char* page, bool withCookies) {
    std::vector<std::string> args = Options(page);
    if (withCookies) args.insert(args.end(), {"--load-cookies", folder_.Path("cookies.txt")});
    AddCertificateOptions(&args, remotePage);
    return RunWget(args);
  }

  bool FetchToken() {
    if (Get("RPC/getsessiontoken.asp", "getsessiontoken.asp", true) != 0)
      return Fail(1, "Unable to create SessionToken.asp"), false;
    std::string answer;
    if (!ReadFile(folder_.Path("getsessiontoken.asp"), kMaxAnswer, &answer))
      return Fail(1, " Cannot get the SessionToken Info "), false;
    ParseError e = ParseSessionToken(answer, &result_.token);
    if (!e.ok()) return Fail(e.errorClass, e.text), false;
    return true;
  }

  bool FetchMediaPort() {
    // A failed request is not reported here but by the read or the parser below.
    Get("RPC/getvmediacfg.asp", "getvmediacfg.asp", true);
    std::string answer;
    if (!ReadFile(folder_.Path("getvmediacfg.asp"), kMaxAnswer, &answer))
      return Fail(1, "Unable to get the VMedia Configurations"), false;
    ParseError e = ParseMediaPort(answer, request_.secureMedia, &result_.cdPort);
    if (!e.ok()) return Fail(e.errorClass, e.text), false;
    result_.fdPort = result_.cdPort + 1;
    return true;
  }

  // References, not copies: the request and the callback must outlive the Login.
  const LoginRequest& request_;
  const std::function<std::string()>& askWord_;
  PageFolder folder_;
  LoginResult result_;
};

}  // namespace

LoginResult WebLogin(const LoginRequest& request, const std::function<std::string()>& askWord) {
  // A signal that ends the run meanwhile removes the folder and ends wget.
  LoginSignals stops;
  // The temporary Login dies at the end of this statement, before stops does, so the folder is
  // removed while the signal handler is still in place.
  return Login(request, askWord).Run();
}

}  // namespace morbay
