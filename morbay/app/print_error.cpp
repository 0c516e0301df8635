/*
 * Prints the message for an error class on standard output and maps the class to an exit code,
 * flushing before it returns. Class 6 is a warning and gives -1, which is no exit code. Class 3
 * also prints the usage text, while class 8 reports a command-line error without it.
 */
#include "app/print_error.h"

#include <cstdio>

#include "app/options.h"

namespace morbay {

// Command-line errors (3, 8) and the temporary-file failure (7) exit with
// their class, so a failure never looks like success.
int PrintError(int errorClass, const std::string& text) {
  const char* t = text.c_str();
  int code;
  switch (errorClass) {
    case 1:
      std::printf("Error (%d): Unable to connect to the Server : %s\n", errorClass, t);
      std::printf("Please check your network/proxy settings \n");
      code = 111;
      break;
    case 3:
      std::printf("Error (%d): Command line Error : %s \n", errorClass, t);
      PrintUsage();
      code = 3;
      break;
    case 5:
      std::printf("Error (%d): %s\n", errorClass, t);
      code = 122;
      break;
    case 6:
      std::printf("Warning (%d): - %s ", errorClass, t);
      code = -1;
      break;
    case 7:
      // The message of this class is fixed; the caller's text is not printed.
      std::printf("Error (%d):Could not connect to Server or  Insufficient privilege to create temporary files in "
                  "the current folder.You might not have administrator privileges or the current folder is "
                  "Read-only.\n",
                  errorClass);
      code = 7;
      break;
    case 8:
      std::printf("Error (%d): Command line Error : %s \n", errorClass, t);
      code = 8;
      break;
    case 9:
      std::printf("%s \n", t);
      code = 113;
      break;
    default:
      std::printf(" %d Error Unknown: %s\n", errorClass, t);
      code = 133;
      break;
  }
  std::fflush(stdout);
  return code;
}

}  // namespace morbay
