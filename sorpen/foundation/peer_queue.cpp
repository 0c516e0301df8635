/*
 * Asks the kernel's socket diagnostics over netlink how many bytes wait in the receive queue at
 * the other end of a TCP connection. It reads both addresses of the given descriptor, swaps them
 * to name the peer's socket, sends one request and reads one answer. The kernel can look up only
 * its own sockets, so a peer on another host ends in -1.
 */
#include "foundation/peer_queue.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sorpen {

namespace {

// Fills port and words for a diagnostics id, both left in network byte order as the kernel expects
// them there. An IPv4 address takes the first word and leaves the other three zero; other families
// return false.
bool AddressOf(const sockaddr_storage& address, uint16_t& port, uint32_t (&words)[4]) {
  std::memset(words, 0, sizeof words);
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    port = in.sin_port;
    std::memcpy(words, &in.sin_addr, sizeof in.sin_addr);
    return true;
  }
  if (address.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    port = in6.sin6_port;
    std::memcpy(words, &in6.sin6_addr, sizeof in6.sin6_addr);
    return true;
  }
  return false;
}

}  // namespace

int64_t LocalPeerUnread(int fd) {
  sockaddr_storage mine{}, theirs{};
  socklen_t mineLength = sizeof mine, theirsLength = sizeof theirs;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &mineLength) != 0 ||
      getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &theirsLength) != 0 || mine.ss_family != theirs.ss_family)
    return -1;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = uint8_t(mine.ss_family);
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  // The peer's socket: its source is our destination and the other way round.
  inet_diag_sockid& id = message.request.id;
  if (!AddressOf(theirs, id.idiag_sport, id.idiag_src) || !AddressOf(mine, id.idiag_dport, id.idiag_dst)) return -1;
  // The peer's cookie is not known here; this value makes the kernel match without comparing it.
  id.idiag_cookie[0] = id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

  const int diag = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (diag < 0) return -1;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  int64_t unread = -1;
  if (sendto(diag, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
      ssize_t(sizeof message)) {
    alignas(nlmsghdr) char answer[1024];
    ssize_t n;
    do n = recv(diag, answer, sizeof answer, 0);
    while (n < 0 && errno == EINTR);
    const auto* reply = reinterpret_cast<const nlmsghdr*>(answer);
    // When no socket matches, the kernel answers with an error message, which fails the type check
    // and leaves unread at -1. The length check comes before the cast so that idiag_rqueue lies
    // within the received message.
    if (n > 0 && NLMSG_OK(reply, size_t(n)) && reply->nlmsg_type == SOCK_DIAG_BY_FAMILY &&
        reply->nlmsg_len >= NLMSG_LENGTH(sizeof(inet_diag_msg)))
      unread = int64_t(static_cast<const inet_diag_msg*>(NLMSG_DATA(reply))->idiag_rqueue);
  }
  close(diag);
  return unread;
}

}  // namespace sorpen
