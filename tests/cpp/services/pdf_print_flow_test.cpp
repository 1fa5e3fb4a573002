/*
 * Runs the print flow against a fake printer that logs each step and queues its answers, then
 * compares the log with the expected conversation. Draining the queue carries a flow from opening,
 * through password questions if there are any, to printing, an error or a silent end. The last
 * test checks ownership: the flow alone must keep the printer alive while an answer is pending.
 */
#include "services/pdf_print_flow.h"

#include <gtest/gtest.h>

#include "fakes/fake_pdf_printer.h"

namespace quillspan::services {
namespace {

using Steps = std::vector<std::string>;

// set_up changes a fresh printer before the flow starts; steps is the complete log expected, so an
// extra step fails as surely as a missing one.
struct Case {
  const char* what;
  std::function<void(fakes::FakePdfPrinter&)> set_up;
  Steps steps;
};

// Each flow: what the user is asked and shown, in order, and that it always
// ends exactly once.
TEST(PdfPrintFlow, OpensAsksForThePasswordAndPrints) {
  const Case cases[] = {
      {"a plain document prints", [](auto&) {}, {"open", "print"}},
      {"a print that fails says why",
       [](auto& p) { p.print_failure = "the printer is out of paper"; },
       {"open", "print", "error: The document could not be printed: the printer is out of paper"}},
      {"no pages", [](auto& p) { p.pages = 0; }, {"open", "error: The document has no pages to print."}},
      {"an unreadable document",
       [](auto& p) { p.open_failure = "PDF document is damaged"; },
       {"open", "error: The document could not be printed: PDF document is damaged"}},
      {"an unreadable document without a reason",
       [](auto& p) { p.open_failure = "-"; },
       {"open", "error: The document could not be printed: it could not be read."}},
      {"the right password first",
       [](auto& p) {
         // Setting a password makes the first, plain open fail and leads to the question.
         p.password = "s3cret";
         p.answers = {"s3cret"};
       },
       {"open", "ask", "open with s3cret", "print"}},
      {"the right password on the third try",
       [](auto& p) {
         p.password = "s3cret";
         p.answers = {"a", "b", "s3cret"};
       },
       {"open", "ask", "open with a", "ask again", "open with b", "ask again", "open with s3cret", "print"}},
      {"three wrong passwords",
       [](auto& p) {
         p.password = "s3cret";
         // The fourth answer would be right but is never used: the flow gives up after three wrong
         // ones.
         p.answers = {"a", "b", "c", "s3cret"};
       },
       {"open", "ask", "open with a", "ask again", "open with b", "ask again", "open with c",
        "error: The document could not be printed: the password is incorrect."}},
      {"the question cancelled",
       [](auto& p) {
         p.password = "s3cret";
         // No value stands for cancelling. The flow then ends without an error message, yet still
         // reports that it has finished.
         p.answers = {"a", std::nullopt};
       },
       {"open", "ask", "open with a", "ask again"}},
      {"an empty password is a password",
       [](auto& p) {
         // An empty string is tried as a password; only the missing value above counts as
         // cancelling.
         p.password = "";
         p.answers = {""};
       },
       {"open", "ask", "open with ", "print"}},
  };
  for (const Case& c : cases) {
    auto printer = std::make_shared<fakes::FakePdfPrinter>();
    c.set_up(*printer);
    int finished = 0;
    // The flow gets a copy of the pointer, since the log is read from the printer afterwards.
    print_pdf(printer, [&finished] { ++finished; });
    EXPECT_EQ(finished, 0) << c.what << ": the open answers later";
    printer->drain();
    EXPECT_EQ(printer->steps, c.steps) << c.what;
    EXPECT_EQ(finished, 1) << c.what;
  }
}

// The flow keeps the printer until it has finished, whoever else lets go.
TEST(PdfPrintFlow, ThePrinterLivesUntilTheFlowEnds) {
  auto printer = std::make_shared<fakes::FakePdfPrinter>();
  std::weak_ptr<fakes::FakePdfPrinter> watch = printer;
  // A plain pointer into the printer, because a second shared pointer would keep it alive and
  // spoil the test.
  std::vector<std::function<void()>>* queue = &printer->main_queue;
  bool finished = false;
  // Moving hands over the only owning pointer, so from here the printer lives only as long as the
  // flow holds it.
  print_pdf(std::move(printer), [&finished] { finished = true; });
  ASSERT_FALSE(watch.expired());
  // The tasks are moved out first because the queue belongs to the printer, which may be destroyed
  // when the flow lets go of it during the loop.
  auto pending = std::move(*queue);
  for (auto& task : pending) task();
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace quillspan::services
