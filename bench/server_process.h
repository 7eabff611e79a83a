#pragma once
// A yarnek-server the benchmark starts as a child process and always ends
// itself, by its PID: SIGTERM, then SIGKILL if it has not gone within a few
// seconds. Its log goes to /dev/null, so writing it costs the server the
// same whatever the benchmark's output is tied to.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace yarnek::bench {

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess() { stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts `program` with `arguments` and waits, at most `timeout`, until it
  // listens on address:port (IPv4, as /proc/net/tcp shows it). False, with
  // the child ended, when it could not start or did not listen in time.
  bool start(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& address, int port, std::chrono::milliseconds timeout);
  // Ends the child if it runs; returns how it ended, as a line for the report.
  std::string stop();

  pid_t pid() const { return pid_; }
  // False once the child has exited (then its figures are gone too).
  bool running();

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool exited_ = false;
};

}  // namespace yarnek::bench
