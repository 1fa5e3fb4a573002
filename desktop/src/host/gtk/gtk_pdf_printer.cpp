#include "gtk_pdf_printer.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <string.h>

#include "main_thread.h"
#include "print_layout.h"

namespace quillspan::host::gtk {

struct GtkPdfPrinter::Document {
  const PopplerLibrary* poppler = nullptr;
  GBytes* bytes = nullptr;  // owned
  std::mutex mutex;         // held by the one background task at work on the document
  PopplerDocument* document = nullptr;
  std::vector<std::pair<double, double>> sizes;  // each page's size, written before `open` answers
  std::atomic<bool> cancelled{false};

  ~Document() {
    if (document) g_object_unref(document);
    g_bytes_unref(bytes);
  }
};

namespace {

using Document = GtkPdfPrinter::Document;
using platform::OpenedPdf;

constexpr const char* k_password_title = "Password Required";
constexpr const char* k_password_prompt = "This document is password protected. Enter its password to print it.";
constexpr const char* k_password_retry = "The password is incorrect. Enter the document's password to print it.";

// Runs `task` on a thread of its own while it holds the document.
bool in_background(const std::shared_ptr<Document>& document, std::function<void()> task) {
  try {
    std::thread([document, task = std::move(task)] {
      std::lock_guard<std::mutex> hold(document->mutex);
      task();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

bool is_encrypted_error(const PopplerLibrary& poppler, const GError* error) {
  return error && error->domain == poppler.error_quark() && error->code == POPPLER_ERROR_ENCRYPTED;
}

// On the background thread: opens the document and reads its page sizes.
OpenedPdf open_document(Document& d, const char* password) {
  if (d.document) g_clear_object(&d.document);
  d.sizes.clear();
  GError* error = nullptr;
  d.document = d.poppler->document_new_from_bytes(d.bytes, password, &error);
  OpenedPdf opened;
  if (d.document) {
    opened.status = OpenedPdf::Status::opened;
    opened.pages = d.poppler->document_get_n_pages(d.document);
    for (int index = 0; index < opened.pages && !d.cancelled; ++index) {
      double width = 0, height = 0;
      if (PopplerPage* page = d.poppler->document_get_page(d.document, index)) {
        d.poppler->page_get_size(page, &width, &height);
        g_object_unref(page);
      }
      d.sizes.emplace_back(width, height);
    }
  } else if (is_encrypted_error(*d.poppler, error)) {
    opened.status = OpenedPdf::Status::needs_password;
  } else if (error) {
    opened.error = error->message;
  }
  g_clear_error(&error);
  return opened;
}

// One print operation; the handlers get a pointer to it, and the page
// drawn in the background a share of it.
struct Printing {
  std::shared_ptr<Document> document;
  GtkPrintOperation* operation = nullptr;  // owned
  bool running = true;                     // main thread only
  bool page_in_flight = false;             // main thread only

  ~Printing() { g_object_unref(operation); }
};

std::pair<double, double> size_of(const Document& d, gint index) {
  return index >= 0 && std::size_t(index) < d.sizes.size() ? d.sizes[std::size_t(index)]
                                                           : std::pair<double, double>{0, 0};
}

// Each page on paper turned its own way: landscape pages print landscape.
void on_request_page_setup(GtkPrintOperation*, GtkPrintContext*, gint index, GtkPageSetup* setup, gpointer data) {
  const auto [width, height] = size_of(*static_cast<std::shared_ptr<Printing>*>(data)->get()->document, index);
  gtk_page_setup_set_orientation(
      setup, is_landscape_page(width, height) ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
}

// On the main thread, once the page is drawn: the operation may go on.
void page_drawn(Printing& printing) {
  printing.page_in_flight = false;
  if (printing.running) gtk_print_operation_draw_page_finish(printing.operation);
}

// The operation waits (deferred drawing) while a background thread draws
// the page, scaled into the printable area and centred, straight onto the
// printer's surface, which nothing else touches meanwhile.
void on_draw_page(GtkPrintOperation* operation, GtkPrintContext* context, gint index, gpointer data) {
  std::shared_ptr<Printing> printing = *static_cast<std::shared_ptr<Printing>*>(data);
  const auto [width, height] = size_of(*printing->document, index);
  const PageFit fit =
      fit_page_to_area(width, height, gtk_print_context_get_width(context), gtk_print_context_get_height(context));
  if (fit.scale <= 0) return;  // nothing to draw: the page stays blank
  cairo_t* cr = gtk_print_context_get_cairo_context(context);
  gtk_print_operation_set_defer_drawing(operation);
  printing->page_in_flight = true;
  std::shared_ptr<Document> document = printing->document;
  auto draw = [printing, cr, index, fit]() mutable {
    Document& d = *printing->document;
    if (!d.cancelled) {
      if (PopplerPage* page = d.poppler->document_get_page(d.document, index)) {
        cairo_save(cr);
        cairo_translate(cr, fit.offset_x, fit.offset_y);
        cairo_scale(cr, fit.scale, fit.scale);
        d.poppler->page_render_for_printing(page, cr);
        cairo_restore(cr);
        g_object_unref(page);
      }
    }
    // The main thread keeps the last share: the operation is let go there.
    run_on_main_thread([printing = std::move(printing)] { page_drawn(*printing); });
  };
  if (!in_background(document, std::move(draw))) page_drawn(*printing);
}

}  // namespace

GtkPdfPrinter::GtkPdfPrinter(const PopplerLibrary& poppler, GBytes* bytes, GtkWindow* parent)
    : m_document(std::make_shared<Document>()), m_parent(parent) {
  m_document->poppler = &poppler;
  m_document->bytes = g_bytes_ref(bytes);
}

GtkPdfPrinter::~GtkPdfPrinter() {
  m_document->cancelled = true;
}

void GtkPdfPrinter::open(std::optional<std::string> password, std::function<void(OpenedPdf)> done) {
  auto document = m_document;
  auto task = [document, password = std::move(password), done]() mutable {
    const OpenedPdf opened = open_document(*document, password ? password->c_str() : nullptr);
    if (password) explicit_bzero(password->data(), password->size());
    run_on_main_thread([done = std::move(done), opened] { done(opened); });
  };
  if (!in_background(m_document, std::move(task)))
    done(OpenedPdf{OpenedPdf::Status::failed, 0, "no thread could be started to read it."});
}

std::optional<std::string> GtkPdfPrinter::ask_password(bool retry) {
  GtkWidget* dialog = gtk_dialog_new_with_buttons(k_password_title, m_parent,
                                                  GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                  "_Cancel", GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  GtkWidget* area = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(area), 12);
  gtk_box_set_spacing(GTK_BOX(area), 8);
  GtkWidget* label = gtk_label_new(retry ? k_password_retry : k_password_prompt);
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
  gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_PASSWORD);
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_container_add(GTK_CONTAINER(area), label);
  gtk_container_add(GTK_CONTAINER(area), entry);
  gtk_widget_show_all(dialog);
  std::optional<std::string> password;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) password.emplace(gtk_entry_get_text(GTK_ENTRY(entry)));
  // The entry is emptied before the dialog goes away.
  gtk_entry_set_text(GTK_ENTRY(entry), "");
  gtk_widget_destroy(dialog);
  return password;
}

void GtkPdfPrinter::show_error(const std::string& text) {
  GtkWidget* dialog =
      gtk_message_dialog_new(m_parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Print");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

std::string GtkPdfPrinter::print() {
  auto printing = std::make_shared<Printing>();
  printing->document = m_document;
  printing->operation = gtk_print_operation_new();
  GtkPrintOperation* operation = printing->operation;
  gtk_print_operation_set_n_pages(operation, gint(m_document->sizes.size()));
  gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
  gtk_print_operation_set_embed_page_setup(operation, TRUE);
  // The operation runs to its end inside gtk_print_operation_run, so the
  // handlers' data may live on this stack.
  g_signal_connect(operation, "request-page-setup", G_CALLBACK(on_request_page_setup), &printing);
  g_signal_connect(operation, "draw-page", G_CALLBACK(on_draw_page), &printing);
  GError* error = nullptr;
  const GtkPrintOperationResult result =
      gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, m_parent, &error);
  // No further page is started. A page still being drawn (the operation
  // ended early) holds the printer's surface: wait for it before GTK lets
  // that surface go.
  printing->running = false;
  m_document->cancelled = true;
  if (printing->page_in_flight) std::lock_guard<std::mutex> drawn(m_document->mutex);
  std::string failure;
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR) failure = error ? error->message : "unknown error";
  g_clear_error(&error);
  return failure;
}

}  // namespace quillspan::host::gtk
