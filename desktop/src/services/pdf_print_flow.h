// The print of a PDF document window: opening it (asking for the password of
// a protected document, a few attempts), the checks, the print and the
// texts the user is shown, over the platform's printer.
#pragma once

#include <functional>
#include <memory>

#include "platform/pdf_printer.h"

namespace quillspan::services {

inline constexpr int k_password_attempts = 3;

// Opens and prints through `printer`, then calls `finished` on the main
// thread (also after a cancel or an error the user was shown). `printer`
// is kept alive until then.
void print_pdf(std::shared_ptr<platform::PdfPrinter> printer, std::function<void()> finished);

}  // namespace quillspan::services
