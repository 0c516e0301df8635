// A host program for libnevrim.so: loads it with dlopen, finds the ten
// functions by their plain names and runs the operations named on the
// command line, printing one JSON line per operation. Records are read with
// this program's own offsets. After every operation it checks that the
// management stand-in has no handle open.
//
//   nevrim_host discover | info BDF | driver BDF | name BDF | log BDF ID |
//               erase BDF TYPE | shutdown BDF | update BDF PATH | release-empty ...
//   (BDF is bus:device.function in hexadecimal; update takes "-" for a null
//   path, "@N" for a path of N characters, and BDF "-" for a null BDF)
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/byteorder.h"

namespace {

using Discover = uint32_t (*)(unsigned*, void***);
using DeleteDrives = uint32_t (*)(unsigned, void***);
using ByBdf = uint32_t (*)(const uint8_t*, void*);
using GetLogPage = uint32_t (*)(const uint8_t*, unsigned short, void*, unsigned*);
using DeleteLogPage = uint32_t (*)(void*);
using Erase = uint32_t (*)(const uint8_t*, uint32_t);
using Shutdown = uint32_t (*)(const uint8_t*);
using Update = uint32_t (*)(const uint8_t*, char*);

// Calls the library as an outside program would, with nothing of its headers. The program binds
// every symbol into a Library first, then walks its arguments, where each operation fills its
// buffers with a marker, makes the call, prints the result and hands any memory back through the
// library's own delete functions. A status returned by the library is only printed and does not
// change the exit code. Exit code 2 means a load or usage error and 3 a pointer or handle that was
// not released; either one ends the walk.
struct Library {
  void* handle = nullptr;
  Discover discover = nullptr;
  DeleteDrives deleteDrives = nullptr;
  ByBdf driverInfo = nullptr, driveInfo = nullptr, deviceName = nullptr;
  GetLogPage getLogPage = nullptr;
  DeleteLogPage deleteLogPage = nullptr;
  Erase erase = nullptr;
  Shutdown shutdown = nullptr;
  Update update = nullptr;
  int (*openHandles)() = nullptr;
};

// T comes from the field passed as out, so the symbol is cast to that field's signature. Nothing
// checks that the signature fits the exported function, so the aliases above must be kept in step
// with the library.
template <typename T>
bool Bind(void* lib, const char* name, T& out) {
  out = reinterpret_cast<T>(dlsym(lib, name));
  if (!out) std::fprintf(stderr, "nevrim_host: %s not exported\n", name);
  return out != nullptr;
}

std::string Json(const uint8_t* p, size_t n) {
  std::string out = "\"";
  for (size_t i = 0; i < n && p[i]; ++i) {
    const unsigned char c = p[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

std::string Hex(const uint8_t* p, size_t n) {
  std::string out = "\"";
  char b[3];
  // Zeros do not end the output here, so padding and bytes after a terminator can be compared too.
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    out += b;
  }
  return out + "\"";
}

bool ParseBdf(const char* text, uint8_t bdf[3]) {
  unsigned bus, dev, fn;
  char end;
  // The trailing %c catches leftover text: "0a:00.1" converts three values, 10, 0 and 1, while
  // "0a:00.1x" converts four and is refused. The limit of 255 only keeps each value within its
  // byte.
  if (std::sscanf(text, "%x:%x.%x%c", &bus, &dev, &fn, &end) != 3 || bus > 255 || dev > 255 || fn > 255)
    return false;
  bdf[0] = uint8_t(bus), bdf[1] = uint8_t(dev), bdf[2] = uint8_t(fn);
  return true;
}

std::string DiscoveryJson(const uint8_t* r) {
  char head[512];
  std::snprintf(head, sizeof head,
                "{\"bdf\":\"%02x:%02x.%x\",\"ssvid\":%u,\"ssdid\":%u,\"vid\":%u,\"did\":%u,\"pad\":%u,"
                "\"one\":%u,\"ver_lo\":%u,\"ver_hi\":%u,\"devcap\":%u,",
                r[8], r[9], r[10], qel::GetLe16(r), qel::GetLe16(r + 2), qel::GetLe16(r + 4),
                qel::GetLe16(r + 6), r[11], qel::GetLe32(r + 12), qel::GetLe16(r + 16),
                qel::GetLe16(r + 18), qel::GetLe32(r + 20));
  // The model takes bytes 24 to 63 and the serial number 64 to 83, which ends the 84-byte record.
  // The raw dump repeats the whole record so that every byte can be checked.
  return head + std::string("\"model\":") + Json(r + 24, 40) + ",\"serial\":" + Json(r + 64, 20) +
         ",\"raw\":" + Hex(r, 84) + "}";
}

int RunDiscover(const Library& lib) {
  unsigned count = 0xDEAD;
  void** array = reinterpret_cast<void**>(uintptr_t(1));  // must be left alone or set
  const uint32_t rc = lib.discover(&count, &array);
  std::string drives;
  // Three outcomes are told apart: the pointer was not touched, was set to null, or was set to an
  // array. Only the last may be read and released.
  const bool arraySet = array != reinterpret_cast<void**>(uintptr_t(1));
  for (unsigned i = 0; arraySet && array && i < count; ++i) {
    if (!drives.empty()) drives += ",";
    drives += DiscoveryJson(static_cast<const uint8_t*>(array[i]));
  }
  std::printf("{\"op\":\"discover\",\"status\":%u,\"count\":%u,\"array\":\"%s\",\"drives\":[%s]}\n", rc,
              count, !arraySet ? "unwritten" : array ? "set" : "null", drives.c_str());
  if (arraySet && array) {
    lib.deleteDrives(count, &array);
    // The delete function gets the address of the pointer because it has to clear it as well as
    // free the memory.
    if (array) {
      std::printf("{\"error\":\"array pointer kept after NVMEDeleteDrives\"}\n");
      return 3;
    }
  }
  return 0;
}

int RunInfo(const Library& lib, const uint8_t* bdf) {
  uint8_t inv[36];
  // Bytes that the library leaves alone show up as a5 in the raw dump. The fields fill the buffer
  // exactly: 8 bytes of text, a 64-bit capacity and five 32-bit values make 36.
  std::memset(inv, 0xA5, sizeof inv);
  const uint32_t rc = lib.driveInfo(bdf, inv);
  std::printf("{\"op\":\"info\",\"status\":%u,\"fr\":%s,\"capacity\":%llu,\"speed\":%u,\"width\":%u,"
              "\"cur_speed\":%u,\"cur_width\":%u,\"form\":%u,\"raw\":%s}\n",
              rc, Json(inv, 8).c_str(), (unsigned long long)qel::GetLe64(inv + 8), qel::GetLe32(inv + 16),
              qel::GetLe32(inv + 20), qel::GetLe32(inv + 24), qel::GetLe32(inv + 28),
              qel::GetLe32(inv + 32), Hex(inv, 36).c_str());
  return 0;
}

int RunDriver(const Library& lib, const uint8_t* bdf) {
  // The driver name takes the first 256 bytes and the version the 32 after them.
  uint8_t info[288] = {};
  const uint32_t rc = lib.driverInfo(bdf, info);
  std::printf("{\"op\":\"driver\",\"status\":%u,\"name\":%s,\"version\":%s}\n", rc,
              Json(info, 256).c_str(), Json(info + 256, 32).c_str());
  return 0;
}

int RunName(const Library& lib, const uint8_t* bdf) {
  uint8_t name[10];
  // If the call writes nothing, the printed name is ten X characters.
  std::memset(name, 'X', sizeof name);
  const uint32_t rc = lib.deviceName(bdf, name);
  std::printf("{\"op\":\"name\",\"status\":%u,\"name\":%s}\n", rc, Json(name, 10).c_str());
  return 0;
}

int RunLog(const Library& lib, const uint8_t* bdf, unsigned id) {
  // A one-element array serves as the pointer slot: the library stores the page's address in it,
  // and the delete function can clear it through the same argument. The value 1 marks a slot that
  // was never written.
  uint8_t* page[1] = {reinterpret_cast<uint8_t*>(uintptr_t(1))};
  unsigned length = 0xDEAD;
  const uint32_t rc = lib.getLogPage(bdf, (unsigned short)id, page, &length);
  const bool written = page[0] != reinterpret_cast<uint8_t*>(uintptr_t(1));
  // The length is used only when there is a page, since it may still hold its preset value
  // otherwise.
  std::string bytes = written && page[0] ? Hex(page[0], length) : "\"\"";
  std::printf("{\"op\":\"log\",\"status\":%u,\"pointer\":\"%s\",\"length\":%u,\"data\":%s}\n", rc,
              !written ? "unwritten" : page[0] ? "set" : "null", length, bytes.c_str());
  if (written && page[0]) {
    lib.deleteLogPage(page);
    if (page[0]) {
      std::printf("{\"error\":\"page pointer kept after NVMEDeleteLogPage\"}\n");
      return 3;
    }
  }
  return 0;
}

// The library beside the program's own lib directory (a sanitizer's dlopen
// wrapper hides the program's RUNPATH), else by its bare name.
std::string LibraryPath() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "libnevrim.so";
  // readlink adds no terminating zero, so the string is built from the returned length.
  std::string dir(exe, size_t(n));
  // Cuts the program's name off, so /a/bin/nevrim_host leads to /a/bin/../lib/libnevrim.so.
  dir.resize(dir.rfind('/'));
  return dir + "/../lib/libnevrim.so";
}

}  // namespace

int main(int argc, char** argv) {
  Library lib;
  // RTLD_NOW resolves the library's functions at load time, so a missing one is reported here and
  // not in the middle of an operation.
  lib.handle = dlopen(LibraryPath().c_str(), RTLD_NOW);
  if (!lib.handle) {
    std::fprintf(stderr, "nevrim_host: %s\n", dlerror());
    return 2;
  }
  bool ok = Bind(lib.handle, "NVMEDiscoverDrives", lib.discover) &&
            Bind(lib.handle, "NVMEDeleteDrives", lib.deleteDrives) &&
            Bind(lib.handle, "NVMEGetDriverInfo", lib.driverInfo) &&
            Bind(lib.handle, "NVMEGetLogPage", lib.getLogPage) &&
            Bind(lib.handle, "NVMEDeleteLogPage", lib.deleteLogPage) &&
            Bind(lib.handle, "NVMEGetDriveInfo", lib.driveInfo) &&
            Bind(lib.handle, "NVMEGetDriveDeviceName", lib.deviceName) &&
            Bind(lib.handle, "NVMEEraseDrive", lib.erase) &&
            Bind(lib.handle, "NVMEShutdownDrive", lib.shutdown) &&
            Bind(lib.handle, "NVMEUpdateFirmware", lib.update) &&
            Bind(lib.handle, "vmksim_OpenHandleCount", lib.openHandles);
  if (!ok) return 2;
  int result = 0;
  // Each operation moves i past its own arguments, so the next round starts at the next
  // operation's name.
  for (int i = 1; i < argc && result == 0; ++i) {
    const std::string op = argv[i];
    uint8_t bdfBytes[3] = {};
    const uint8_t* bdf = bdfBytes;
    // Runs only once the operation's name has matched, so i moves at most once per operation. If
    // it fails, no later name matches and the last branch reports the argument that i has reached.
    auto needBdf = [&]() {
      if (i + 1 >= argc) return false;
      const char* text = argv[++i];
      if (std::strcmp(text, "-") == 0) {
        bdf = nullptr;
        return true;
      }
      return ParseBdf(text, bdfBytes);
    };
    if (op == "discover") {
      result = RunDiscover(lib);
    } else if (op == "release-empty") {
      // Handing back nothing is accepted and changes nothing.
      void** none = nullptr;
      uint8_t* page[1] = {nullptr};
      const uint32_t drives = lib.deleteDrives(0, &none);
      const uint32_t log = lib.deleteLogPage(page);
      std::printf("{\"op\":\"release-empty\",\"drives\":%u,\"log\":%u,\"pointers\":\"%s\"}\n", drives,
                  log, none == nullptr && page[0] == nullptr ? "null" : "changed");
    } else if (op == "info" && needBdf()) {
      result = RunInfo(lib, bdf);
    } else if (op == "driver" && needBdf()) {
      result = RunDriver(lib, bdf);
    } else if (op == "name" && needBdf()) {
      result = RunName(lib, bdf);
    } else if (op == "log" && needBdf() && i + 1 < argc) {
      // Base 0 accepts both decimal and 0x numbers.
      result = RunLog(lib, bdf, unsigned(std::strtoul(argv[++i], nullptr, 0)));
    } else if (op == "erase" && needBdf() && i + 1 < argc) {
      const uint32_t rc = lib.erase(bdf, uint32_t(std::strtoul(argv[++i], nullptr, 0)));
      std::printf("{\"op\":\"erase\",\"status\":%u}\n", rc);
    } else if (op == "shutdown" && needBdf()) {
      std::printf("{\"op\":\"shutdown\",\"status\":%u}\n", lib.shutdown(bdf));
    } else if (op == "update" && needBdf() && i + 1 < argc) {
      std::string path = argv[++i];
      // "@300" becomes a path of 300 letters, which spares the command line long arguments.
      if (path[0] == '@') path = std::string(std::strtoul(path.c_str() + 1, nullptr, 10), 'f');
      // The library takes a non-const char pointer, so it gets a writable, terminated copy.
      std::vector<char> text(path.begin(), path.end());
      text.push_back('\0');
      const uint32_t rc = lib.update(bdf, path == "-" ? nullptr : text.data());
      std::printf("{\"op\":\"update\",\"status\":%u}\n", rc);
    } else {
      std::fprintf(stderr, "nevrim_host: bad operation at \"%s\"\n", argv[i]);
      result = 2;
      break;
    }
    // This also runs after an operation that failed, because error paths must close their handles
    // too.
    const int open = lib.openHandles();
    if (open != 0) {
      std::printf("{\"error\":\"%d management handles left open\"}\n", open);
      result = 3;
    }
    // Lines already printed survive if the next operation crashes.
    std::fflush(stdout);
  }
  dlclose(lib.handle);
  return result;
}
