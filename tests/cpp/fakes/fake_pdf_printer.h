// A PDF printer whose document answers the test sets: which passwords open
// it, its page count, or a failure; the user's password answers in order;
// the print's result. Opens answer later, when the test runs the queued
// main-thread work, as the real backend's background thread does.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/pdf_printer.h"

namespace quillspan::fakes {

struct FakePdfPrinter final : platform::PdfPrinter {
  std::optional<std::string> password;  // the document's password, when protected
  int pages = 1;
  std::string open_failure;                        // when set, every open fails with it (empty reason: "-")
  std::deque<std::optional<std::string>> answers;  // the user's answers to the password question
  std::string print_failure;

  std::vector<std::string> steps;  // what happened, in order
  std::vector<std::function<void()>> main_queue;

  void open(std::optional<std::string> given, std::function<void(platform::OpenedPdf)> done) override {
    steps.push_back("open" + (given ? " with " + *given : std::string()));
    platform::OpenedPdf opened;
    if (!open_failure.empty()) {
      opened.status = platform::OpenedPdf::Status::failed;
      opened.error = open_failure == "-" ? "" : open_failure;
    } else if (password && given != password) {
      opened.status = platform::OpenedPdf::Status::needs_password;
    } else {
      opened.status = platform::OpenedPdf::Status::opened;
      opened.pages = pages;
    }
    main_queue.push_back([done = std::move(done), opened] { done(opened); });
  }
  std::optional<std::string> ask_password(bool retry) override {
    steps.push_back(retry ? "ask again" : "ask");
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void show_error(const std::string& text) override { steps.push_back("error: " + text); }
  std::string print() override {
    steps.push_back("print");
    return print_failure;
  }

  // Runs the queued main-thread work until none is left.
  void drain() {
    while (!main_queue.empty()) {
      auto queue = std::move(main_queue);
      main_queue.clear();
      for (auto& task : queue) task();
    }
  }
};

}  // namespace quillspan::fakes
