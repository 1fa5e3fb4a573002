// Printing a PDF's own pages: the document is opened and its pages are
// rendered away from the main thread; the main thread runs only the
// dialogs and the print operation.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillspan::platform {

// What opening the document for printing gave.
struct OpenedPdf {
  enum class Status { opened, needs_password, failed };
  Status status = Status::failed;
  int pages = 0;      // when opened
  std::string error;  // the renderer's reason when failed; may be empty
};

class PdfPrinter {
 public:
  virtual ~PdfPrinter() = default;

  // Opens the document it was made for, with `password` when given, away
  // from the main thread, and wipes the password once used; `done` runs on
  // the main thread.
  virtual void open(std::optional<std::string> password, std::function<void(OpenedPdf)> done) = 0;
  // A modal question for the document's password; nothing when cancelled.
  // `retry` says the last one was wrong.
  virtual std::optional<std::string> ask_password(bool retry) = 0;
  // A modal error message.
  virtual void show_error(const std::string& text) = 0;
  // Runs the system print dialog and the print of the opened document,
  // whose pages are rendered away from the main thread. Answers an empty
  // text, also when the user cancels, else the reason it failed.
  virtual std::string print() = 0;
};

}  // namespace quillspan::platform
