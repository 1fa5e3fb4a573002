// The PDF printer over poppler-glib and GtkPrintOperation. The document is
// opened, and each page drawn onto the printer's surface, on a background
// thread (one poppler call on the document at a time); the main thread runs
// the dialogs and the print operation, which waits for each page (deferred
// drawing). A slow or hostile page thus never freezes the window, and a
// cancelled print draws no further page.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/pdf_printer.h"
#include "poppler_library.h"

namespace quillspan::host::gtk {

class GtkPdfPrinter final : public platform::PdfPrinter {
 public:
  // Prints `bytes` (a reference is taken) with the dialogs over `parent`.
  GtkPdfPrinter(const PopplerLibrary& poppler, GBytes* bytes, GtkWindow* parent);
  ~GtkPdfPrinter() override;

  void open(std::optional<std::string> password, std::function<void(platform::OpenedPdf)> done) override;
  std::optional<std::string> ask_password(bool retry) override;
  void show_error(const std::string& text) override;
  std::string print() override;

  struct Document;  // shared with the background threads

 private:
  std::shared_ptr<Document> m_document;
  GtkWindow* m_parent;
};

}  // namespace quillspan::host::gtk
