// Start-up time and idle memory of the program against an empty Qt Widgets
// program built the same way: from the moment the process is started to its
// first window shown, and its resident memory a second later. A third program,
// the empty one with one line of text, shows what the first text costs any Qt
// program (the font database). All carry the same probe (startup_probe.cpp);
// runs alternate between them.
//
//   bench_startup [runs]     default 15; offscreen, and on Xvfb when installed
//
// Prints per program and display the median, fastest and slowest time to
// shown, the median CPU time until shown and the median idle memory, and the
// program's figures as a share of the yardsticks'.

#include "process_stats.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
  double shownMs;
  double cpuMs;  // the process's CPU time until shown: steadier than the wall clock on a busy machine
  double idleMiB;
};

std::string folderOf(const char* path) {
  const std::string p = path;
  const auto slash = p.rfind('/');
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

// Runs `program` with the extra environment; reads its STARTUP line.
std::optional<Sample> runOnce(const std::string& program, const std::vector<std::string>& extraEnv) {
  int out[2];
  if (pipe(out) != 0) return std::nullopt;
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& extra : extraEnv)
      if (entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0) replaced = true;
    if (!replaced) envStrings.push_back(entry);
  }
  for (const std::string& extra : extraEnv) envStrings.push_back(extra);
  std::vector<char*> env;
  for (std::string& s : envStrings) env.push_back(s.data());
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  const std::int64_t startNs = yarnek::bench::monotonicNanoseconds();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return std::nullopt;
  }
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  long long shownNs = 0;
  double cpuMs = 0;
  long rssKiB = 0;
  const auto at = text.find("STARTUP ");
  if (at == std::string::npos ||
      std::sscanf(text.c_str() + at, "STARTUP shown_ns=%lld cpu_ms=%lf idle_rss_kib=%ld", &shownNs, &cpuMs,
                  &rssKiB) != 3)
    return std::nullopt;
  return Sample{double(shownNs - startNs) / 1e6, cpuMs, double(rssKiB) / 1024.0};
}

// Starts an X server of our own for the whole benchmark; its display, or nothing.
std::optional<std::string> startXvfb(pid_t& pid) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) return std::nullopt;
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const std::string fd = std::to_string(fds[1]);
  pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  return ":" + number;
}

struct Summary {
  double medianMs, fastestMs, slowestMs, medianCpuMs, medianMiB;
};

template <class Field>
double medianOf(std::vector<Sample> samples, Field field) {
  std::sort(samples.begin(), samples.end(), [&](const Sample& a, const Sample& b) { return a.*field < b.*field; });
  return samples[samples.size() / 2].*field;
}

Summary summarise(const std::vector<Sample>& samples) {
  const auto [fastest, slowest] = std::minmax_element(
      samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.shownMs < b.shownMs; });
  return {medianOf(samples, &Sample::shownMs), fastest->shownMs, slowest->shownMs, medianOf(samples, &Sample::cpuMs),
          medianOf(samples, &Sample::idleMiB)};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string folder = folderOf(argv[0]);
  constexpr int kPrograms = 3;
  const std::string programs[kPrograms] = {folder + "/bench_empty_widgets", folder + "/bench_text_widgets",
                                           folder + "/bench_startup_chat"};
  const char* names[kPrograms] = {"empty Qt Widgets", "one line of text", "yarnek-chat"};

  struct Display {
    const char* name;
    std::vector<std::string> env;
  };
  std::vector<Display> displays = {{"offscreen", {"QT_QPA_PLATFORM=offscreen"}}};
  pid_t xvfb = 0;
  if (const std::optional<std::string> display = startXvfb(xvfb))
    displays.push_back({"xvfb", {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + *display}});

  std::printf("%-18s %-10s %10s %9s %9s %8s %14s\n", "program", "display", "shown ms", "fastest", "slowest",
              "CPU ms", "idle RSS MiB");
  int failures = 0;
  for (const Display& display : displays) {
    std::vector<Sample> samples[kPrograms];
    for (int r = 0; r < runs; ++r)
      for (int p = 0; p < kPrograms; ++p)
        if (std::optional<Sample> s = runOnce(programs[p], display.env)) samples[p].push_back(*s);
    if (std::any_of(std::begin(samples), std::end(samples), [](const auto& s) { return s.empty(); })) {
      std::printf("%-18s %-10s failed\n", "", display.name);
      ++failures;
      continue;
    }
    Summary summaries[kPrograms];
    for (int p = 0; p < kPrograms; ++p) {
      const Summary& s = summaries[p] = summarise(samples[p]);
      std::printf("%-18s %-10s %10.1f %9.1f %9.1f %8.1f %14.1f\n", names[p], display.name, s.medianMs, s.fastestMs,
                  s.slowestMs, s.medianCpuMs, s.medianMiB);
    }
    const Summary& chat = summaries[kPrograms - 1];
    for (int p = 0; p < kPrograms - 1; ++p)
      std::printf("%-18s %-10s %9.0f%% %9s %9s %7.0f%% %13.0f%%\n", p == 0 ? "program / empty" : "program / text",
                  display.name, 100.0 * chat.medianMs / summaries[p].medianMs, "", "",
                  100.0 * chat.medianCpuMs / summaries[p].medianCpuMs, 100.0 * chat.medianMiB / summaries[p].medianMiB);
    std::fflush(stdout);
  }
  if (xvfb > 0) {
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
  }
  return failures == 0 ? 0 : 1;
}
