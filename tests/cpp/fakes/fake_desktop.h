// Fakes of the clipboard, message dialogs, system shell, process control
// and image decoder: each records what it was asked and answers what the
// test set.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/image_decoder.h"
#include "platform/message_dialogs.h"
#include "platform/process_control.h"
#include "platform/system_shell.h"

namespace quillspan::fakes {

// Answers reads later, when the test calls answer_reads(), as the system's
// clipboard does.
struct FakeClipboard final : platform::Clipboard {
  std::optional<std::string> text;
  std::vector<std::function<void(std::optional<std::string>)>> pending;
  std::vector<std::string> written;

  void read_text(std::function<void(std::optional<std::string>)> done) override { pending.push_back(std::move(done)); }
  void write_text(const std::string& value) override {
    written.push_back(value);
    text = value;
  }
  void answer_reads() {
    auto waiting = std::move(pending);
    pending.clear();
    for (auto& done : waiting) done(text);
  }
};

struct FakeMessageDialogs final : platform::MessageDialogs {
  std::vector<platform::MessageRequest> shown;
  std::vector<std::function<void()>> open;

  void show_message(const platform::MessageRequest& request, std::function<void()> closed) override {
    shown.push_back(request);
    open.push_back(std::move(closed));
  }
  void close_all() {
    auto dialogs = std::move(open);
    open.clear();
    for (auto& closed : dialogs) closed();
  }
};

struct FakeSystemShell final : platform::SystemShell {
  std::vector<std::string> opened;
  std::string failure;  // the reason every open fails with, when set

  std::string open_with_default_handler(const std::string& address) override {
    opened.push_back(address);
    return failure;
  }
};

struct FakeProcessControl final : platform::ProcessControl {
  std::vector<int> exits;
  std::vector<std::string> runnable;
  std::vector<std::string> restarts;
  std::function<void()> stayed;

  void exit_now(int code) override { exits.push_back(code); }
  bool can_run(const std::string& program) const override {
    for (const auto& p : runnable)
      if (p == program) return true;
    return false;
  }
  void close_and_run(const std::string& program, std::function<void()> on_stay) override {
    restarts.push_back(program);
    stayed = std::move(on_stay);
  }
};

// Decodes the bytes "RGBA" followed by a width, a height and the pixels,
// each one byte; anything else fails as an unknown format. Files are
// looked up in `files`.
struct FakeImageDecoder final : platform::ImageDecoder {
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::vector<std::size_t> decoded_sizes;

  platform::Outcome<platform::RgbaImage> decode_bytes(std::span<const std::uint8_t> bytes) override {
    decoded_sizes.push_back(bytes.size());
    if (bytes.size() < 6 || std::string(bytes.begin(), bytes.begin() + 4) != "RGBA")
      return platform::Outcome<platform::RgbaImage>::failure("Unrecognized image file format");
    platform::RgbaImage image{bytes[4], bytes[5], {bytes.begin() + 6, bytes.end()}};
    if (image.rgba.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
      return platform::Outcome<platform::RgbaImage>::failure("Premature end of image data");
    return platform::Outcome<platform::RgbaImage>::success(std::move(image));
  }
  platform::Outcome<platform::RgbaImage> decode_file(const std::string& path) override {
    const auto it = files.find(path);
    if (it == files.end())
      return platform::Outcome<platform::RgbaImage>::failure("Failed to open file \u201c" + path +
                                                             "\u201d: No such file or directory");
    return decode_bytes(it->second);
  }
};

}  // namespace quillspan::fakes
