// A FileDialogs that answers with prepared choices and records each panel.
#pragma once

#include <deque>

#include "platform/file_dialogs.h"

namespace quillspan::commands::testing {

using platform::ChosenLocation;
using platform::FileDialogs;
using platform::FileFilter;

// For an open panel default_name is empty, and for a save panel multiple is false.
struct PanelRecord {
  bool save;
  bool multiple;
  FileFilter filter;
  std::string default_name;
};

// Answers are used up in the order they were queued, one for each panel, so a test must queue them
// before it calls the command.
class FakeFileDialogs final : public FileDialogs {
 public:
  std::deque<std::vector<ChosenLocation>> open_answers;
  std::deque<std::optional<ChosenLocation>> save_answers;
  std::vector<PanelRecord> panels;

  std::vector<ChosenLocation> choose_open(const FileFilter& filter, bool multiple) override {
    // Recorded before the answer is looked up, so a cancelled panel counts as shown.
    panels.push_back({false, multiple, filter, ""});
    // Copied before the pop, which destroys the front element. An empty queue answers as a
    // cancelled panel does.
    auto answer = open_answers.empty() ? std::vector<ChosenLocation>{} : open_answers.front();
    if (!open_answers.empty()) open_answers.pop_front();
    return answer;
  }

  std::optional<ChosenLocation> choose_save(const FileFilter& filter, const std::string& default_name) override {
    panels.push_back({true, false, filter, default_name});
    // A queued nullopt and an empty queue both read as a cancel.
    auto answer = save_answers.empty() ? std::nullopt : save_answers.front();
    if (!save_answers.empty()) save_answers.pop_front();
    return answer;
  }
};

}  // namespace quillspan::commands::testing
