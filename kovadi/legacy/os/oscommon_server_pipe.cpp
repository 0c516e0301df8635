// The listening end of the older stack's Unix-domain pipes: one socket in the
// pipe folder, its clients polled together.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "legacy/os/oscommon_pipe.h"
#include "legacy/os/oscommon_sys.h"
#include "legacy/os/oscommon_trace.h"

namespace {
// One cursor serves the whole process: GetReadyClient of each server pipe moves it and reduces it
// modulo its own capacity.
uint32_t g_readyPosition = 0;
}

OSCommonServerPipe::~OSCommonServerPipe() { OSCommonServerPipe::Close(); }

int OSCommonServerPipe::CreateServer(const char* name, uint32_t capacity) {
  // Counted before the checks, so that Close also cleans up after a CreateServer that failed
  // halfway.
  ++creations_;
  if (!name || std::strlen(name) > 62 || capacity == 0) {
    LEGACY_TRACE_ERROR(kTraceOsCommon, "%s: Invalid parameter passed in\n", "Create");
    return -3;
  }
  mkdir(kOSCommonPipeDirectory, 0600);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // sun_path has 108 bytes, one of them for the terminator. A 62-character name gives 15 + 2 + 62
  // = 79 characters, which fits.
  if (!OSCommonPipePath(name, serverPath_, sizeof serverPath_) || std::strlen(serverPath_) > 107) return -3;
  std::memcpy(addr.sun_path, serverPath_, std::strlen(serverPath_) + 1);
  // A socket file left by an earlier run would make bind fail with the address in use.
  unlink(serverPath_);
  delete[] clients_;
  clients_ = new (std::nothrow) OSCommonPipe*[capacity]();
  if (!clients_) return -1;
  capacity_ = capacity;
  FD_ZERO(&inUse_);
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return -1;
  // An fd_set has room only for descriptors below FD_SETSIZE; FD_SET with a larger one would write
  // outside it.
  if (fd_ >= FD_SETSIZE || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd_, int(capacity)) != 0) {
    OSCommonPipe::Close();
    return -1;
  }
  FD_SET(fd_, &inUse_);
  highestFd_ = fd_;
  return 0;
}

OSCommonPipe* OSCommonServerPipe::AcceptClient(int timeoutMs) {
  if (fd_ < 0) return nullptr;
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    // A negative time-out becomes 0, so it cannot turn into poll's endless wait. An interrupted
    // wait starts again with the full time.
    int ready = poll(&p, 1, timeoutMs > 0 ? timeoutMs : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return nullptr;
    break;
  }
  int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) {
    LEGACY_TRACE_ERROR(kTraceOsCommon, "Failed on accept() for client\n");
    return nullptr;
  }
  auto* pipe = new (std::nothrow) OSCommonPipe(client);
  if (!pipe) {
    close(client);
    return nullptr;
  }
  // From here the table owns the client. The caller gives it back through RemoveClient, which
  // deletes it.
  if (AddClient(pipe) != 0) {
    delete pipe;
    return nullptr;
  }
  return pipe;
}

// Puts the client in the first empty slot. On failure the client still belongs to the caller; a
// descriptor an fd_set cannot hold gives the same -1 as a full table.
int OSCommonServerPipe::AddClient(OSCommonPipe* client) {
  if (!client) {
    LEGACY_TRACE_ERROR(kTraceOsCommon, "pClient is NULL!\n");
    return -3;
  }
  for (uint32_t i = 0; clients_ && i < capacity_; ++i) {
    if (clients_[i]) continue;
    const int fd = client->Descriptor();
    if (fd < 0 || fd >= FD_SETSIZE) break;
    clients_[i] = client;
    FD_SET(fd, &inUse_);
    if (fd > highestFd_) {
      previousHighestFd_ = highestFd_;
      highestFd_ = fd;
    }
    return 0;
  }
  LEGACY_TRACE_ERROR(kTraceOsCommon, "No more room for new client!\n");
  return -1;
}

int OSCommonServerPipe::RemoveClient(OSCommonPipe* client) {
  if (!client) {
    LEGACY_TRACE_ERROR(kTraceOsCommon, "pClient is NULL!\n");
    return -3;
  }
  for (uint32_t i = 0; clients_ && i < capacity_; ++i) {
    if (clients_[i] != client) continue;
    clients_[i] = nullptr;
    const int fd = client->Descriptor();
    if (fd >= 0) FD_CLR(fd, &inUse_);
    if (fd == highestFd_) highestFd_ = previousHighestFd_;
    delete client;
    return 0;
  }
  LEGACY_TRACE_ERROR(kTraceOsCommon, "Failed to remove client from table\n");
  return -1;
}

// Polls each slot once without waiting, starting after the slot visited last, so a busy client
// cannot starve the others. With capacity 4 and the cursor at 2 the order is 2, 3, 0, 1. A hang-up
// also counts as ready, so the caller's read finds out about it. When no client is ready, the 10
// ms sleep keeps a calling loop from spinning.
OSCommonPipe* OSCommonServerPipe::GetReadyClient() {
  for (uint32_t visited = 0; clients_ && visited < capacity_; ++visited) {
    const uint32_t slot = g_readyPosition % capacity_;
    g_readyPosition = (slot + 1) % capacity_;
    OSCommonPipe* client = clients_[slot];
    if (!client) continue;
    pollfd p{client->Descriptor(), POLLIN, 0};
    if (poll(&p, 1, 0) > 0) return client;
  }
  OSCommonSleep(10);
  return nullptr;
}

int OSCommonServerPipe::Close() {
  if (creations_ <= 0) return 0;
  --creations_;
  OSCommonPipe::Close();
  for (uint32_t i = 0; clients_ && i < capacity_; ++i) {
    if (clients_[i]) RemoveClient(clients_[i]);
  }
  delete[] clients_;
  clients_ = nullptr;
  if (serverPath_[0]) unlink(serverPath_);
  serverPath_[0] = '\0';
  // Fails without effect while the folder still holds another socket.
  rmdir(kOSCommonPipeDirectory);
  return 0;
}
