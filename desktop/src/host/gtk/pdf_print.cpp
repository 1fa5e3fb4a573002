#include "pdf_print.h"

#include <optional>
#include <span>
#include <string>

#include <string.h>

#include "host/app_origin.h"
#include "document_window.h"
#include "gtk_pdf_printer.h"
#include "poppler_library.h"
#include "print_layout.h"
#include "scheme_handler.h"
#include "services/pdf_print_flow.h"

namespace quillspan::host::services {
namespace {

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

void finish_request(PrintRequest* request) {
  end_printing(request->view);
  if (request->operation) g_object_unref(request->operation);
  g_object_unref(request->view);
  delete request;
}

void on_data_ready(GObject* source, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<PrintRequest*>(data);
  gsize length = 0;
  GError* error = nullptr;
  guchar* bytes = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, &error);
  g_clear_error(&error);
  GtkWindow* parent = window_of(request->view);
  WebKitURIResponse* response = webkit_web_resource_get_response(WEBKIT_WEB_RESOURCE(source));
  const char* mime = response ? webkit_uri_response_get_mime_type(response) : nullptr;
  if (!bytes || !is_printable_pdf(mime ? mime : "", std::span<const std::uint8_t>(bytes, length))) {
    g_free(bytes);
    run_webkit_print(request->view, request->operation);
    return finish_request(request);
  }
  GBytes* contents = g_bytes_new_take(bytes, length);
  std::string missing;
  const gtk::PopplerLibrary* poppler = gtk::poppler_library(&missing);
  if (!poppler) {
    g_bytes_unref(contents);
    show_message(parent, "The document could not be printed: " + missing);
    return finish_request(request);
  }
  // The window's next print waits until this one has ended.
  auto printer = std::make_shared<gtk::GtkPdfPrinter>(*poppler, contents, parent);
  g_bytes_unref(contents);
  ::quillspan::services::print_pdf(std::move(printer), [request] { finish_request(request); });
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
