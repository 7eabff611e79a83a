#include "server/net/tls_socket_bio.h"

#include <openssl/bio.h>

#include <sys/socket.h>

#include <cerrno>

namespace yarnek::server {
namespace {

struct Socket {
  int fd;
  bool ended = false;  // the client closed its side: OpenSSL asks, to tell an end from a wait
};

Socket& socketOf(BIO* bio) { return *static_cast<Socket*>(BIO_get_data(bio)); }

bool isWait(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

extern "C" int writeSocket(BIO* bio, const char* data, size_t size, size_t* written) {
  BIO_clear_retry_flags(bio);
  const ssize_t sent = ::send(socketOf(bio).fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent >= 0) {
    *written = static_cast<size_t>(sent);
    return 1;
  }
  if (isWait(errno)) BIO_set_retry_write(bio);
  return 0;
}

extern "C" int readSocket(BIO* bio, char* data, size_t size, size_t* read) {
  BIO_clear_retry_flags(bio);
  const ssize_t got = ::recv(socketOf(bio).fd, data, size, MSG_DONTWAIT);
  if (got > 0) {
    *read = static_cast<size_t>(got);
    return 1;
  }
  if (got == 0) {
    socketOf(bio).ended = true;
  } else if (isWait(errno)) {
    BIO_set_retry_read(bio);
  }
  return 0;
}

extern "C" long controlSocket(BIO* bio, int command, long, void*) {
  switch (command) {
    case BIO_CTRL_FLUSH:
      return 1;  // nothing is held here
    case BIO_CTRL_EOF:
      return socketOf(bio).ended ? 1 : 0;
    default:
      return 0;
  }
}

extern "C" int destroySocket(BIO* bio) {
  delete static_cast<Socket*>(BIO_get_data(bio));
  BIO_set_data(bio, nullptr);
  return 1;
}

BIO_METHOD* socketMethod() {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "yarnek socket");
    if (made == nullptr) return made;
    BIO_meth_set_write_ex(made, writeSocket);
    BIO_meth_set_read_ex(made, readSocket);
    BIO_meth_set_ctrl(made, controlSocket);
    BIO_meth_set_destroy(made, destroySocket);
    return made;
  }();
  return method;
}

}  // namespace

BIO* newSocketBio(int fd) {
  BIO_METHOD* method = socketMethod();
  if (method == nullptr) return nullptr;
  BIO* bio = BIO_new(method);
  if (bio == nullptr) return nullptr;
  BIO_set_data(bio, new Socket{fd});
  BIO_set_init(bio, 1);
  return bio;
}

}  // namespace yarnek::server
