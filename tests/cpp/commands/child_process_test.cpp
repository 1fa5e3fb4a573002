#include "commands/child_process.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "stub_program.h"
#include "temp_folder.h"

namespace quillspan::commands {
namespace {

using testing::TempFolder;
using testing::write_stub;

// True while `pid` names a process that has not ended (a zombie has ended).
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  if (text.empty()) return false;
  const auto state = text.find(") ");
  return state != std::string::npos && text[state + 2] != 'Z';
}

TEST(ChildProcess, AChildPastItsTimeLimitIsKilledWithWhatItStarted) {
  TempFolder folder;
  // Prints the pid of a grandchild that would sleep for a minute, then waits.
  const std::string stub = write_stub(folder, "slow", "sleep 60 & echo $!; wait");
  ChildRequest request{{stub}, {}, {}};
  // A busy machine may not run the shell as far as the grandchild within
  // the limit: then the limit is doubled and the child run again.
  ChildRun run;
  pid_t grandchild = 0;
  for (auto limit = std::chrono::milliseconds(300); grandchild == 0 && limit <= std::chrono::seconds(20); limit *= 2) {
    request.time_limit = limit;
    run = run_child(request);
    ASSERT_TRUE(run.failure.has_value());
    EXPECT_EQ(run.failure->stage, ChildStage::time_limit);
    grandchild = std::atoi(run.output.c_str());
  }
  ASSERT_GT(grandchild, 0) << run.output;
  // The kill is sent before run_child returns; the orphan is reaped by
  // whoever adopted it, so give that a moment.
  for (int i = 0; i < 100 && running(grandchild); ++i) usleep(20000);
  EXPECT_FALSE(running(grandchild)) << "the grandchild " << grandchild << " outlived the limit";

  // Within its limit a child runs as before.
  const ChildRun quick = run_child({{write_stub(folder, "quick", "echo done")}, {}, {}, std::chrono::seconds(60)});
  EXPECT_FALSE(quick.failure.has_value());
  EXPECT_TRUE(quick.succeeded());
  EXPECT_EQ(quick.output, "done\n");
}

TEST(ChildProcess, ProgramsAreFoundOnlyInAbsoluteFoldersOfThePath) {
  TempFolder folder;
  write_stub(folder, "planted-tool", "echo planted");
  const char* saved = std::getenv("PATH");
  const std::string old_path = saved ? saved : "";
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  // An empty entry and "." both mean the current folder to a shell.
  setenv("PATH", ("::.:" + old_path).c_str(), 1);
  EXPECT_EQ(find_on_path("planted-tool"), std::nullopt);
  const ChildRun run = run_child({{"planted-tool"}, {}, {}});
  ASSERT_TRUE(run.failure.has_value());
  EXPECT_EQ(run.failure->stage, ChildStage::start);
  EXPECT_EQ(run.failure->cause, "No such file or directory");
  EXPECT_EQ(find_on_path("sh").value_or("").front(), '/');

  setenv("PATH", (folder.path() + ":" + old_path).c_str(), 1);
  EXPECT_EQ(find_on_path("planted-tool"), folder.file("planted-tool"));
  setenv("PATH", old_path.c_str(), 1);
  std::filesystem::current_path(cwd);
}

}  // namespace
}  // namespace quillspan::commands
