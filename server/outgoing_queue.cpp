#include "server/outgoing_queue.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace yarnek::server {
namespace {
constexpr int kPacketsPerWrite = 64;
}  // namespace

void OutgoingQueue::append(const QByteArray& bytes, SessionId origin) {
  // An empty array would add a packet and a run that size_ does not show.
  if (bytes.isEmpty()) return;
  packets_.push_back(bytes);
  size_ += bytes.size();
  if (!runs_.empty() && runs_.back().origin == origin) {
    runs_.back().bytes += bytes.size();
  } else {
    runs_.push_back({origin, bytes.size()});
  }
}

int OutgoingQueue::writeTo(int fd, const Credit& credit) {
  while (!isEmpty()) {
    std::array<iovec, kPacketsPerWrite> pieces;
    std::size_t count = 0;
    qsizetype offered = 0;
    for (auto it = packets_.begin(); it != packets_.end() && count < pieces.size(); ++it, ++count) {
      const qsizetype skip = count == 0 ? frontOffset_ : 0;
      pieces[count].iov_base = const_cast<char*>(it->constData() + skip);
      pieces[count].iov_len = static_cast<std::size_t>(it->size() - skip);
      offered += it->size() - skip;
    }
    msghdr message{};
    message.msg_iov = pieces.data();
    message.msg_iovlen = count;
    // A client that went away must not kill the server with SIGPIPE.
    const ssize_t written = ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : errno;
    }
    written_ += written;
    consume(written, credit);
    if (written < offered) return 0;  // the socket is full
  }
  return 0;
}

qsizetype OutgoingQueue::bytesFrom(SessionId origin) const {
  qsizetype bytes = 0;
  for (const Run& run : runs_) {
    if (run.origin == origin) bytes += run.bytes;
  }
  return bytes;
}

qsizetype OutgoingQueue::copyFront(char* out, qsizetype max) const {
  qsizetype copied = 0;
  for (auto it = packets_.begin(); it != packets_.end() && copied < max; ++it) {
    const qsizetype skip = it == packets_.begin() ? frontOffset_ : 0;
    const qsizetype piece = std::min(it->size() - skip, max - copied);
    std::copy_n(it->constData() + skip, piece, out + copied);
    copied += piece;
  }
  return copied;
}

void OutgoingQueue::markWritten(qsizetype bytes, const Credit& credit) {
  written_ += bytes;
  consume(bytes, credit);
}

void OutgoingQueue::clear(const Credit& credit) { consume(size_, credit); }

// Expects no more than size_ bytes. With packets of 10 and 20 bytes and an offset of 4, consuming
// 10 finishes the first with 6 and leaves the offset at 4 in the second.
void OutgoingQueue::consume(qsizetype bytes, const Credit& credit) {
  size_ -= bytes;
  qsizetype left = bytes;
  while (left > 0) {
    const qsizetype inFront = packets_.front().size() - frontOffset_;
    if (left < inFront) {
      frontOffset_ += left;
      break;
    }
    left -= inFront;
    packets_.pop_front();
    frontOffset_ = 0;
  }
  left = bytes;
  while (left > 0) {
    Run& run = runs_.front();
    const qsizetype taken = std::min(left, run.bytes);
    // The run is still in use after this call, so the callback must not write or clear this queue.
    credit(run.origin, taken);
    run.bytes -= taken;
    left -= taken;
    if (run.bytes == 0) runs_.pop_front();
  }
}

}  // namespace yarnek::server
