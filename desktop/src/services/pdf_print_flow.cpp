/*
 * Drives one print from opening the document to the final callback. Each open leads to on_opened,
 * which prints, shows an error, or asks for a password and opens again; finished runs once, at the
 * end of whichever path was taken.
 */
#include "pdf_print_flow.h"

namespace quillspan::services {
namespace {

using platform::OpenedPdf;

struct Flow : std::enable_shared_from_this<Flow> {
  std::shared_ptr<platform::PdfPrinter> printer;
  std::function<void()> finished;
  int asked = 0;  // password questions so far

  void open(std::optional<std::string> password) {
    // The callback holds its own reference, so the flow and its printer live until the answer
    // arrives, even after print_pdf has returned.
    auto self = shared_from_this();
    printer->open(std::move(password), [self](OpenedPdf opened) { self->on_opened(opened); });
  }

  void on_opened(const OpenedPdf& opened) {
    switch (opened.status) {
      case OpenedPdf::Status::opened:
        if (opened.pages < 1) {
          printer->show_error("The document has no pages to print.");
        } else if (const std::string failure = printer->print(); !failure.empty()) {
          printer->show_error("The document could not be printed: " + failure);
        }
        return finished();
      case OpenedPdf::Status::needs_password:
        if (asked < k_password_attempts) {
          // The argument is false for the first question and true for repeats. With three attempts
          // the calls pass false, true, true; a fourth request for a password ends in the error
          // below.
          std::optional<std::string> password = printer->ask_password(asked++ > 0);
          if (!password) return finished();
          return open(std::move(password));  // the printer wipes it once used
        }
        printer->show_error("The document could not be printed: the password is incorrect.");
        return finished();
      case OpenedPdf::Status::failed:
        printer->show_error("The document could not be printed: " +
                            (opened.error.empty() ? std::string("it could not be read.") : opened.error));
        return finished();
    }
  }
};

}  // namespace

void print_pdf(std::shared_ptr<platform::PdfPrinter> printer, std::function<void()> finished) {
  auto flow = std::make_shared<Flow>();
  flow->printer = std::move(printer);
  flow->finished = std::move(finished);
  flow->open(std::nullopt);
}

}  // namespace quillspan::services
