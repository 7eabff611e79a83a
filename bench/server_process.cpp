/*
 * Spawns the server with its standard streams on /dev/null, then polls until the kernel's socket
 * table shows the listener, the child exits or time runs out. The child's life is kept in three
 * fields: start() sets the PID, running() reaps without blocking and keeps the wait status, and
 * stop() signals, waits and forgets the PID. Once exited_ is set, the PID is neither waited for
 * nor signalled again, since the system may reuse it.
 */
#include "server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace yarnek::bench {
namespace {

// /proc/net/tcp writes the local address as the 32-bit word in host order,
// in hex, then the port; state 0A is LISTEN.
bool listensOn(const std::string& address, int port) {
  in_addr parsed{};
  if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) return false;
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "%08X:%04X", parsed.s_addr, unsigned(port));
  std::FILE* table = std::fopen("/proc/net/tcp", "r");
  if (!table) return false;
  char line[512];
  bool found = false;
  while (!found && std::fgets(line, sizeof line, table)) {
    char local[64] = {}, remote[64] = {};
    unsigned state = 0;
    // The table's heading has no number before a colon, so it converts nothing and is passed over.
    if (std::sscanf(line, " %*d: %63s %63s %X", local, remote, &state) == 3) {
      found = state == 0x0A && std::strcmp(local, wanted) == 0;
    }
  }
  std::fclose(table);
  return found;
}

}  // namespace

bool ServerProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& address, int port, std::chrono::milliseconds timeout) {
  stop();
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of words, which must stay unchanged until the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(spawned));
    return false;
  }
  pid_ = child;
  exited_ = false;

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    // Asked before the table is read, so a child already gone is not taken for started because
    // another process holds the port.
    if (!running()) {
      std::fprintf(stderr, "%s ended before it listened (%s)\n", program.c_str(), stop().c_str());
      return false;
    }
    if (listensOn(address, port)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::fprintf(stderr, "%s did not listen on %s:%d in time\n", program.c_str(), address.c_str(), port);
  stop();
  return false;
}

bool ServerProcess::running() {
  if (pid_ <= 0 || exited_) return false;
  // With WNOHANG this gives 0 while the child lives; the call that gives its PID also reaps it.
  if (waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
  return !exited_;
}

std::string ServerProcess::stop() {
  if (pid_ <= 0) return "not started";
  if (running()) {
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (running()) {
      kill(pid_, SIGKILL);
      if (waitpid(pid_, &status_, 0) == pid_) exited_ = true;
    }
  }
  // Only the PID is forgotten: status_ is still needed for the text below.
  pid_ = -1;
  char how[64];
  if (WIFSIGNALED(status_)) std::snprintf(how, sizeof how, "ended by signal %d", WTERMSIG(status_));
  else std::snprintf(how, sizeof how, "exit status %d", WEXITSTATUS(status_));
  return how;
}

}  // namespace yarnek::bench
