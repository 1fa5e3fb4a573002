#include "child_process.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quillspan::commands {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t k_read_chunk = 64 * 1024;
constexpr int k_first_unshared_fd = 3;

std::string system_error(int code) {
  return std::strerror(code);
}

// One file descriptor, closed when it goes out of scope.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~UniqueFd() { reset(); }

  int get() const { return m_fd; }
  bool open() const { return m_fd >= 0; }
  int release() { return std::exchange(m_fd, -1); }
  void reset(int fd = -1) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }

 private:
  int m_fd = -1;
};

struct Pipe {
  UniqueFd read_end, write_end;
};

// A pipe whose ends are not inherited by children (the spawn's dup2 gives the
// child its own copies).
std::optional<Pipe> make_pipe(int& error) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = errno;
    return std::nullopt;
  }
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

void set_non_blocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// A started child; killed and reaped on destruction unless already waited for.
class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : m_pid(pid) {}
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (m_pid <= 0) return;
    // The child leads its own process group: whatever it started goes too.
    kill(-m_pid, SIGKILL);
    kill(m_pid, SIGKILL);
    int status;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
  }

  // Waits for the child to end, until `deadline` when it is set; answers
  // errno on failure, ETIMEDOUT when the deadline passed first.
  int wait(int& status, std::optional<Clock::time_point> deadline) {
    constexpr auto k_poll_interval = std::chrono::milliseconds(10);
    while (true) {
      const pid_t ended = waitpid(m_pid, &status, deadline ? WNOHANG : 0);
      if (ended == m_pid) break;
      if (ended < 0 && errno != EINTR) return errno;
      if (ended == 0) {
        if (Clock::now() >= *deadline) return ETIMEDOUT;
        std::this_thread::sleep_for(k_poll_interval);
      }
    }
    const pid_t group = std::exchange(m_pid, -1);
    // Whatever the child left running in its group does not outlive it.
    kill(-group, SIGKILL);
    return 0;
  }

 private:
  pid_t m_pid;
};

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end the
// whole program. The signal is directed at the writing thread, so blocking it
// here turns it into EPIPE; a signal left pending by our own write is taken
// back before the old mask returns.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigemptyset(&m_sigpipe);
    sigaddset(&m_sigpipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    m_was_pending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &m_sigpipe, &m_old_mask);
  }
  ~SigpipeGuard() {
    if (m_raised && !m_was_pending) {
      const timespec no_wait{0, 0};
      while (sigtimedwait(&m_sigpipe, nullptr, &no_wait) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &m_old_mask, nullptr);
  }
  void note_broken_pipe() { m_raised = true; }

 private:
  sigset_t m_sigpipe, m_old_mask;
  bool m_was_pending = false;
  bool m_raised = false;
};

// This process's environment with `overrides` replacing entries of the same
// name; the strings must outlive the spawn.
std::vector<std::string> child_environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> entries(overrides);
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& own : overrides) replaced = replaced || own.substr(0, own.find('=')) == name;
    if (!replaced) entries.emplace_back(text);
  }
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the child with the three given pipe ends as its standard streams.
// Answers 0 and the pid, or the spawn's error number.
int spawn(const ChildRequest& request, const std::array<int, 3>& child_ends, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int target = 0; target < 3; ++target) posix_spawn_file_actions_adddup2(&actions, child_ends[target], target);
  posix_spawn_file_actions_addclosefrom_np(&actions, k_first_unshared_fd);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t no_signals, default_signals;
  sigemptyset(&no_signals);
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  posix_spawnattr_setsigdefault(&attributes, &default_signals);
  // A process group of its own, so that a time limit ends what it started.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> argv(request.argv);
  std::string program = argv[0];
  if (program.find('/') == std::string::npos) {
    const std::optional<std::string> found = find_on_path(program);
    if (!found) {
      posix_spawnattr_destroy(&attributes);
      posix_spawn_file_actions_destroy(&actions);
      return ENOENT;
    }
    program = *found;
  }
  std::vector<std::string> environment = child_environment(request.environment);
  auto argv_pointers = pointers_to(argv);
  auto environment_pointers = pointers_to(environment);
  const int error =
      posix_spawn(&pid, program.c_str(), &actions, &attributes, argv_pointers.data(), environment_pointers.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

// Appends what is readable on `fd` to `sink`; closes `fd` at the end of the
// stream. Answers errno for a read error, else 0.
int drain(UniqueFd& fd, std::string& sink) {
  char buffer[k_read_chunk];
  while (true) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      sink.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) {
      fd.reset();
      return 0;
    }
    if (errno == EINTR) continue;
    return errno == EAGAIN ? 0 : errno;
  }
}

// Moves the input into the child and both outputs out of it until all three
// streams are closed. Sets `run.failure` on an error.
void exchange(UniqueFd& input, UniqueFd& output, UniqueFd& errors, std::string_view data,
              std::optional<Clock::time_point> deadline, ChildRun& run) {
  SigpipeGuard guard;
  std::size_t written = 0;
  if (data.empty()) input.reset();
  while (input.open() || output.open() || errors.open()) {
    std::array<pollfd, 3> watched{{{input.get(), POLLOUT, 0}, {output.get(), POLLIN, 0}, {errors.get(), POLLIN, 0}}};
    int wait_ms = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) {
        run.failure = ChildFailure{ChildStage::time_limit, "the program ran past its time limit"};
        return;
      }
      wait_ms = static_cast<int>(std::min<long long>(left, 1000 * 60));
    }
    const int ready = poll(watched.data(), watched.size(), wait_ms);
    if (ready == 0) continue;
    if (ready < 0) {
      if (errno == EINTR) continue;
      run.failure = ChildFailure{ChildStage::wait, system_error(errno)};
      return;
    }
    if (input.open() && watched[0].revents) {
      const ssize_t n = ::write(input.get(), data.data() + written, data.size() - written);
      if (n < 0 && errno != EAGAIN && errno != EINTR) {
        if (errno == EPIPE) guard.note_broken_pipe();
        run.failure = ChildFailure{ChildStage::write, system_error(errno)};
        return;
      }
      if (n > 0) written += static_cast<std::size_t>(n);
      if (written == data.size()) input.reset();
    }
    const std::array<std::pair<UniqueFd*, std::string*>, 2> readers{{{&output, &run.output}, {&errors, &run.errors}}};
    for (std::size_t i = 0; i < readers.size(); ++i) {
      auto [fd, sink] = readers[i];
      if (!fd->open() || !watched[i + 1].revents) continue;
      if (const int error = drain(*fd, *sink)) {
        run.failure = ChildFailure{ChildStage::wait, system_error(error)};
        return;
      }
    }
  }
}

}  // namespace

bool ChildRun::succeeded() const {
  return !failure && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
}

ChildRun run_child(const ChildRequest& request) {
  ChildRun run;
  int error = 0;
  auto input = make_pipe(error);
  auto output = input ? make_pipe(error) : std::nullopt;
  auto errors = output ? make_pipe(error) : std::nullopt;
  if (!errors) {
    run.failure = ChildFailure{ChildStage::start, system_error(error)};
    return run;
  }
  pid_t pid = -1;
  error = request.argv.empty()
              ? EINVAL
              : spawn(request, {input->read_end.get(), output->write_end.get(), errors->write_end.get()}, pid);
  if (error != 0) {
    run.failure = ChildFailure{ChildStage::start, system_error(error)};
    return run;
  }
  ChildProcess child(pid);
  input->read_end.reset();
  output->write_end.reset();
  errors->write_end.reset();
  for (int fd : {input->write_end.get(), output->read_end.get(), errors->read_end.get()}) set_non_blocking(fd);

  std::optional<Clock::time_point> deadline;
  if (request.time_limit.count() > 0) deadline = Clock::now() + request.time_limit;
  exchange(input->write_end, output->read_end, errors->read_end, request.input, deadline, run);
  if (run.failure) return run;  // the child is killed and reaped by its guard
  if (const int wait_error = child.wait(run.wait_status, deadline))
    run.failure = wait_error == ETIMEDOUT ? ChildFailure{ChildStage::time_limit, "the program ran past its time limit"}
                                          : ChildFailure{ChildStage::wait, system_error(wait_error)};
  return run;
}

std::optional<std::string> find_on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path || program.empty() || program.find('/') != std::string::npos) return std::nullopt;
  std::string_view rest(path);
  while (true) {
    const auto colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty() && folder.front() == '/') {
      std::string candidate(folder);
      candidate.append("/").append(program);
      struct stat info {};
      if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

}  // namespace quillspan::commands
