// TCP client connection of the older stack: bounded connect, reads and
// writes that each have a deadline.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kCSocketFailed = -1;
constexpr int kCSocketTimeout = -2;
// Attempts of a write that leaves bytes behind, one second apart at most.
constexpr int kCSocketWriteAttempts = 12;

class CSocket {
 public:
  CSocket() = default;
  CSocket(const CSocket&) = delete;
  CSocket& operator=(const CSocket&) = delete;
  virtual ~CSocket();
  // 0 connected, -1 on any failure (name, socket, time-out, refused).
  virtual int Connect(const char* host, int port, uint32_t timeoutMs);
  // One read: the count of bytes that arrived first; 0 when the peer closed;
  // -1 failure; -2 nothing within the time-out.
  virtual int Read(void* buffer, size_t length, uint32_t timeoutMs);
  // length, or -1 failure, -2 when 12 attempts did not send everything.
  virtual int Write(const void* buffer, size_t length);
  virtual int Close();
  virtual bool IsOpen() const { return fd_ != -1; }

  // Reads exactly length bytes within the time-out: length, 0 when the peer
  // closed first, -1 failure, -2 time-out.
  int ReadExact(void* buffer, size_t length, uint32_t timeoutMs);
  int Port() const { return port_; }
  int Descriptor() const { return fd_; }

 protected:
  int fd_ = -1;
  int port_ = 5869;
};

// The connect wait for a time-out: whole seconds above 1000 ms.
uint32_t CSocketConnectWaitMs(uint32_t timeoutMs);
