// Unix-domain stream connections of the older stack: the client pipe with
// timed reads and writes, and its listening counterpart.
#pragma once

#include <sys/select.h>

#include <cstddef>
#include <cstdint>

constexpr const char* kOSCommonPipeDirectory = "/var/run/qelsvc";
constexpr size_t kOSCommonPipeNameMax = 64;
// Time allowed for each write to the service.
constexpr uint32_t kOSCommonPipeWriteTimeoutMs = 5000;
// Wake-ups that bring no byte (the peer closed) before a read gives up.
constexpr int kOSCommonPipeEmptyWakeups = 11;

class OSCommonPipe {
 public:
  OSCommonPipe() = default;
  explicit OSCommonPipe(int fd) : fd_(fd) {}
  OSCommonPipe(const OSCommonPipe&) = delete;
  OSCommonPipe& operator=(const OSCommonPipe&) = delete;
  virtual ~OSCommonPipe();
  // Connects to the service of that name; 0, -1 failure, -3 a name too long.
  virtual int Create(const char* name);
  virtual int Close();
  // Count of bytes read; -1 failure, -2 time-out, -3 bad arguments, 0 when the
  // peer closed before sending anything.
  virtual int Read(void* buffer, size_t length, uint32_t timeoutMs);
  // length, or -1 failure, -2 time-out, -3 bad arguments.
  virtual int Write(const void* buffer, size_t length);
  int Descriptor() const { return fd_; }

 protected:
  int fd_ = -1;
};

// "%s/.%s" with the pipe directory; false when it does not fit.
bool OSCommonPipePath(const char* name, char* out, size_t size);

class OSCommonServerPipe : public OSCommonPipe {
 public:
  OSCommonServerPipe() = default;
  ~OSCommonServerPipe() override;
  int Close() override;
  int CreateServer(const char* name, uint32_t capacity);
  OSCommonPipe* AcceptClient(int timeoutMs);
  int AddClient(OSCommonPipe* client);
  int RemoveClient(OSCommonPipe* client);
  OSCommonPipe* GetReadyClient();
  void SetUserValue(uint32_t value) { userValue_ = value; }
  uint32_t GetUserValue() const { return userValue_; }

 private:
  uint32_t userValue_ = 0;
  uint32_t capacity_ = 1;
  OSCommonPipe** clients_ = nullptr;
  int highestFd_ = -1;
  int previousHighestFd_ = -1;
  fd_set inUse_{};
  int creations_ = 0;
  char serverPath_[128] = {};
};
