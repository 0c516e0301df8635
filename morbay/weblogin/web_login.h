// The web login: five page requests through wget that yield the session
// token and the media ports, then a logout. The pages live in a private
// temporary folder that is removed on every path.
#pragma once

#include <functional>
#include <string>

namespace morbay {

struct LoginRequest {
  std::string address;     // IPv4 or IPv6, numeric
  int port = 443;
  std::string user;
  std::string password;
  bool certValidate = false;
  std::string certPath;
  bool secureMedia = false;  // media port for TLS
};

struct LoginResult {
  int errorClass = 0;        // 0: logged in; else a PrintError class
  std::string text;
  std::string token;
  int cdPort = 0;
  int fdPort = 0;
  bool certVerified = false;   // -S and the web server's certificate passed
  std::string shortHost;       // the name the certificate was checked for
};

// askWord reads one word from the user (the certificate question).
LoginResult WebLogin(const LoginRequest& request, const std::function<std::string()>& askWord);

}  // namespace morbay
