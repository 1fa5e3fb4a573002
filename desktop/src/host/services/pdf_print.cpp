#include "pdf_print.h"

#include <optional>
#include <span>
#include <string>

#include <string.h>

#include "app_origin.h"
#include "document_window.h"
#include "poppler_library.h"
#include "print_layout.h"
#include "scheme_handler.h"

namespace quillspan::host::services {
namespace {

constexpr int k_password_attempts = 3;
constexpr const char* k_password_title = "Password Required";
constexpr const char* k_password_prompt = "This document is password protected. Enter its password to print it.";
constexpr const char* k_password_retry = "The password is incorrect. Enter the document's password to print it.";

constexpr const char* k_printing_flag = "quillspan-printing";
// Run in the document world once the view reports the load finished, on
// document addresses only (the documents the page hands over, each on an
// origin of its own): the first run tells the opener that the document has
// loaded (the built-in viewer never fires the load event, and the opener,
// on another origin, could not hear it anyway) and takes the opener's print
// request by message; each run answers true at the next request.
constexpr const char* k_print_script = R"JS(
if (location.protocol !== scheme + ":") return false;
return await new Promise((resolve) => {
  let state = window.__quillspanDocumentPrint;
  if (!state) {
    state = { resolve: null };
    Object.defineProperty(window, "__quillspanDocumentPrint", { value: state });
    const opener = window.__quillspanOpener;
    window.addEventListener("message", (event) => {
      if (!opener || event.source !== opener || event.data !== "quillspan:print") return;
      const answer = state.resolve;
      state.resolve = null;
      if (answer) answer(true);
    });
    if (opener) opener.postMessage("quillspan:document-loaded", openerOrigin);
  }
  state.resolve = resolve;
});)JS";

struct PrintRequest {
  WebKitWebView* view;              // owned reference
  WebKitPrintOperation* operation;  // owned reference
};

GtkWindow* window_of(WebKitWebView* view) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
}

void show_message(GtkWindow* parent, const std::string& text) {
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Print");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// Asks for the document's password in a modal dialog over `parent`; nothing
// when cancelled. The entry is emptied before the dialog goes away.
std::optional<std::string> ask_password(GtkWindow* parent, bool retry) {
  GtkWidget* dialog = gtk_dialog_new_with_buttons(k_password_title, parent,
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
  gtk_entry_set_text(GTK_ENTRY(entry), "");
  gtk_widget_destroy(dialog);
  return password;
}

bool is_encrypted_error(const PopplerLibrary& poppler, const GError* error) {
  return error && error->domain == poppler.error_quark() && error->code == POPPLER_ERROR_ENCRYPTED;
}

// Opens `bytes` with poppler, asking for the password of a protected
// document (a few attempts). Nothing when the user cancels or the document
// cannot be opened; the latter is shown to the user.
PopplerDocument* open_document(const PopplerLibrary& poppler, GBytes* bytes, GtkWindow* parent) {
  GError* error = nullptr;
  PopplerDocument* document = poppler.document_new_from_bytes(bytes, nullptr, &error);
  for (int attempt = 0; !document && is_encrypted_error(poppler, error) && attempt < k_password_attempts; ++attempt) {
    g_clear_error(&error);
    std::optional<std::string> password = ask_password(parent, attempt > 0);
    if (!password) return nullptr;
    document = poppler.document_new_from_bytes(bytes, password->c_str(), &error);
    explicit_bzero(password->data(), password->size());
  }
  if (!document) {
    const bool locked = is_encrypted_error(poppler, error);
    show_message(parent, locked ? "The document could not be printed: the password is incorrect."
                                : std::string("The document could not be printed: ") +
                                      (error ? error->message : "it could not be read."));
  }
  g_clear_error(&error);
  return document;
}

// What the print operation's handlers are given: the document and the
// library's functions.
struct PrintedDocument {
  const PopplerLibrary* poppler;
  PopplerDocument* document;
};

void page_size(const PrintedDocument& printed, int index, double* width, double* height) {
  *width = 0;
  *height = 0;
  PopplerPage* page = printed.poppler->document_get_page(printed.document, index);
  if (!page) return;
  printed.poppler->page_get_size(page, width, height);
  g_object_unref(page);
}

// Each page on paper turned its own way: landscape pages print landscape.
void on_request_page_setup(GtkPrintOperation*, GtkPrintContext*, gint index, GtkPageSetup* setup, gpointer data) {
  double width = 0;
  double height = 0;
  page_size(*static_cast<const PrintedDocument*>(data), index, &width, &height);
  gtk_page_setup_set_orientation(
      setup, is_landscape_page(width, height) ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
}

// Draws one page scaled into the printable area, centred.
void on_draw_page(GtkPrintOperation*, GtkPrintContext* context, gint index, gpointer data) {
  const auto& printed = *static_cast<const PrintedDocument*>(data);
  PopplerPage* page = printed.poppler->document_get_page(printed.document, index);
  if (!page) return;
  double width = 0;
  double height = 0;
  printed.poppler->page_get_size(page, &width, &height);
  const PageFit fit =
      fit_page_to_area(width, height, gtk_print_context_get_width(context), gtk_print_context_get_height(context));
  if (fit.scale > 0) {
    cairo_t* cr = gtk_print_context_get_cairo_context(context);
    cairo_save(cr);
    cairo_translate(cr, fit.offset_x, fit.offset_y);
    cairo_scale(cr, fit.scale, fit.scale);
    printed.poppler->page_render_for_printing(page, cr);
    cairo_restore(cr);
  }
  g_object_unref(page);
}

void print_document(const PopplerLibrary& poppler, PopplerDocument* document, GtkWindow* parent) {
  const int pages = poppler.document_get_n_pages(document);
  if (pages < 1) {
    show_message(parent, "The document has no pages to print.");
    return;
  }
  GtkPrintOperation* operation = gtk_print_operation_new();
  gtk_print_operation_set_n_pages(operation, pages);
  gtk_print_operation_set_unit(operation, GTK_UNIT_POINTS);
  gtk_print_operation_set_embed_page_setup(operation, TRUE);
  // The operation runs to its end inside gtk_print_operation_run, so the
  // handlers' data may live on this stack.
  PrintedDocument printed{&poppler, document};
  g_signal_connect(operation, "request-page-setup", G_CALLBACK(on_request_page_setup), &printed);
  g_signal_connect(operation, "draw-page", G_CALLBACK(on_draw_page), &printed);
  GError* error = nullptr;
  const GtkPrintOperationResult result =
      gtk_print_operation_run(operation, GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG, parent, &error);
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
    show_message(parent,
                 std::string("The document could not be printed: ") + (error ? error->message : "unknown error"));
  }
  g_clear_error(&error);
  g_object_unref(operation);
}

// One print of a window at a time: the print dialog runs a nested main
// loop, in which another request of the same window would start a second.
bool begin_printing(WebKitWebView* view) {
  if (g_object_get_data(G_OBJECT(view), k_printing_flag)) return false;
  g_object_set_data(G_OBJECT(view), k_printing_flag, GINT_TO_POINTER(1));
  return true;
}

void end_printing(WebKitWebView* view) {
  g_object_set_data(G_OBJECT(view), k_printing_flag, nullptr);
}

void run_webkit_print(WebKitWebView* view, WebKitPrintOperation* operation) {
  WebKitPrintOperation* own = operation ? nullptr : webkit_print_operation_new(view);
  webkit_print_operation_run_dialog(operation ? operation : own, window_of(view));
  if (own) g_object_unref(own);
}

void on_data_ready(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<PrintRequest*>(data);
  gsize length = 0;
  GError* error = nullptr;
  guchar* bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, &error);
  GtkWindow* parent = window_of(request->view);
  WebKitURIResponse* response = webkit_web_resource_get_response(WEBKIT_WEB_RESOURCE(source));
  const char* mime = response ? webkit_uri_response_get_mime_type(response) : nullptr;
  if (bytes && is_printable_pdf(mime ? mime : "", std::span<const std::uint8_t>(bytes, length))) {
    GBytes* contents = g_bytes_new_take(bytes, length);
    std::string missing;
    if (const PopplerLibrary* poppler = poppler_library(&missing); !poppler) {
      show_message(parent, "The document could not be printed: " + missing);
    } else if (PopplerDocument* document = open_document(*poppler, contents, parent)) {
      print_document(*poppler, document, parent);
      g_object_unref(document);
    }
    g_bytes_unref(contents);
  } else {
    g_free(bytes);
    run_webkit_print(request->view, request->operation);
  }
  g_clear_error(&error);
  end_printing(request->view);
  if (request->operation) g_object_unref(request->operation);
  g_object_unref(request->view);
  delete request;
}

void arm_document_print(WebKitWebView* view);

// The document asked for a print: print it, then wait for the next request.
void on_print_requested(GObject* source, GAsyncResult* result, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(source);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(view, result, &error);
  const bool requested = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  // An error means the document went away (closed or navigated): nothing to wait for.
  const bool gone = error != nullptr;
  g_clear_error(&error);
  if (!requested) return;
  if (!start_pdf_print(view, nullptr) && begin_printing(view)) {
    run_webkit_print(view, nullptr);
    end_printing(view);
  }
  if (!gone) arm_document_print(view);
}

void arm_document_print(WebKitWebView* view) {
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "scheme", g_variant_new_string(std::string(kDocumentScheme).c_str()));
  g_variant_builder_add(&arguments, "{sv}", "openerOrigin", g_variant_new_string(std::string(kAppOrigin).c_str()));
  webkit_web_view_call_async_javascript_function(view, k_print_script, -1, g_variant_builder_end(&arguments),
                                                 k_document_world, nullptr, nullptr, on_print_requested, nullptr);
}

}  // namespace

bool start_pdf_print(WebKitWebView* view, WebKitPrintOperation* operation) {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
  const char* mime = response ? webkit_uri_response_get_mime_type(response) : nullptr;
  // The type decides here; the header is checked once the bytes are read.
  if (!mime || !is_pdf_type(mime)) return false;
  if (!begin_printing(view)) return true;
  auto* request = new PrintRequest{WEBKIT_WEB_VIEW(g_object_ref(view)),
                                   operation ? WEBKIT_PRINT_OPERATION(g_object_ref(operation)) : nullptr};
  webkit_web_resource_get_data(resource, nullptr, on_data_ready, request);
  return true;
}

void install_document_print(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* loaded, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_FINISHED) arm_document_print(loaded);
                   }),
                   nullptr);
}

}  // namespace quillspan::host::services
