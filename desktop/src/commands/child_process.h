// Runs a helper program as a child process with an argument vector (never
// through a shell), feeding its standard input and collecting its standard
// output and standard error.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillspan::commands {

struct ChildRequest {
  // argv[0] is a path, or a name looked up in the absolute folders of the
  // search path (`find_on_path`); no shell is involved: the arguments reach
  // the program exactly as given.
  std::vector<std::string> argv;
  // "NAME=value" entries that replace or extend this process's environment.
  std::vector<std::string> environment;
  // Written whole to the child's standard input, which is then closed.
  std::string_view input;
  // The child, with every process it started, is killed when it has not
  // ended after this long; zero: no limit.
  std::chrono::milliseconds time_limit{0};
};

// Where a run stopped short of the child's end.
enum class ChildStage {
  start,       // the program could not be started
  write,       // standard input could not be written (the child stopped reading)
  wait,        // the child's pipes or its end could not be waited for
  time_limit,  // the child ran past its time limit and was killed
};

struct ChildFailure {
  ChildStage stage;
  std::string cause;  // the system's description of the error
};

struct ChildRun {
  std::optional<ChildFailure> failure;  // set when the run stopped short
  int wait_status = 0;                  // as waitpid reports it
  std::string output;                   // all of standard output
  std::string errors;                   // all of standard error

  // True when the child exited on its own with status 0.
  bool succeeded() const;
};

// Starts `request.argv` with its three standard streams on pipes and, until
// the child has closed its output and ended, writes the input while reading
// both outputs, so that no pipe can fill up and stall either side. Other
// file descriptors of this process are not inherited; the child starts with
// no blocked signals, in a process group of its own. On any failure, and
// when the time limit passes, the child's process group is killed and the
// child reaped before this returns; no zombie is left.
ChildRun run_child(const ChildRequest& request);

// The first executable regular file named `program` in the folders of PATH
// that are absolute paths. Empty and relative entries (which would mean the
// current folder) are skipped, so a file planted where the program happens
// to run is never started. Nothing when there is none.
std::optional<std::string> find_on_path(const std::string& program);

}  // namespace quillspan::commands
