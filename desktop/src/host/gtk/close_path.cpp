#include "close_path.h"

#include <iostream>
#include <utility>

namespace quillspan::host {
namespace {

constexpr const char* k_state_key = "quillspan-close-path";
// A web process that has not answered a close request for this long is
// taken as hung: with no unsaved work, the next close request closes the
// window without it, so the user can always get out.
constexpr gint64 k_unanswered_close_us = 5 * G_USEC_PER_SEC;
// How long a page with unsaved work has to show its own question before
// the host asks in its place. An idle page asks within a fraction of it.
constexpr guint k_page_answer_ms = 2000;

constexpr const char* k_busy_question = "Quillspan is busy. Close it anyway and lose your unsaved changes?";
constexpr const char* k_wait_label = "_Wait";
constexpr const char* k_close_anyway_label = "_Close Anyway";

struct ClosePath {
  GtkWindow* window = nullptr;  // null once destroyed
  WebKitWebView* view = nullptr;
  bool waiting = false;
  bool question_shown = false;
  bool unsaved = false;           // the page's last word on its work
  bool leave_confirmed = false;   // the page's question was answered "leave"
  bool unanswered_close = false;  // WebKit gave up on the page and said "close" for it
  gint64 asked_at = 0;
  guint answer_timer = 0;
  GtkWidget* busy_dialog = nullptr;
  std::function<void()> instead;
  std::function<void()> stayed;
};

ClosePath* state_of(WebKitWebView* view) {
  return static_cast<ClosePath*>(g_object_get_data(G_OBJECT(view), k_state_key));
}

void stop_answer_timer(ClosePath* state) {
  if (state->answer_timer) g_source_remove(state->answer_timer);
  state->answer_timer = 0;
}

void dismiss_busy_dialog(ClosePath* state) {
  if (GtkWidget* dialog = std::exchange(state->busy_dialog, nullptr)) gtk_widget_destroy(dialog);
}

// The close goes ahead: the waiting request's action, or the window goes.
void finish_close(ClosePath* state) {
  stop_answer_timer(state);
  dismiss_busy_dialog(state);
  std::function<void()> instead = std::exchange(state->instead, {});
  state->stayed = {};
  state->waiting = false;
  if (instead) {
    instead();
    return;
  }
  if (state->window) gtk_widget_destroy(GTK_WIDGET(state->window));
}

void on_busy_response(GtkDialog*, int response, gpointer data) {
  auto* state = static_cast<ClosePath*>(data);
  dismiss_busy_dialog(state);
  // Anything but "close anyway" (Wait, Escape, the dialog's own close)
  // waits: the request stays with the page, which asks once it is free.
  if (response == GTK_RESPONSE_ACCEPT) finish_close(state);
}

void show_busy_dialog(ClosePath* state) {
  if (state->busy_dialog || !state->window) {
    if (state->busy_dialog) gtk_window_present(GTK_WINDOW(state->busy_dialog));
    return;
  }
  GtkWidget* dialog =
      gtk_message_dialog_new(state->window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", k_busy_question);
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), k_wait_label, GTK_RESPONSE_CANCEL, k_close_anyway_label,
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  state->busy_dialog = dialog;
  g_signal_connect(dialog, "response", G_CALLBACK(on_busy_response), state);
  gtk_window_present(GTK_WINDOW(dialog));
}

gboolean on_answer_overdue(gpointer data) {
  auto* state = static_cast<ClosePath*>(data);
  state->answer_timer = 0;
  if (state->waiting && state->unsaved && !state->question_shown) {
    std::cerr << "quillspan: the editor did not answer the close request; asking whether to close anyway\n";
    show_busy_dialog(state);
  }
  return G_SOURCE_REMOVE;
}

// With unsaved work, a close request the page leaves unanswered for a
// moment gets the host's question.
void await_page_answer(ClosePath* state) {
  if (!state->unsaved || state->question_shown) return;
  if (state->busy_dialog) {
    gtk_window_present(GTK_WINDOW(state->busy_dialog));
    return;
  }
  if (!state->answer_timer) state->answer_timer = g_timeout_add(k_page_answer_ms, on_answer_overdue, state);
}

// The view agreed to close: no unsaved work, the user chose to leave, or
// WebKit stopped waiting for a page that did not answer.
void on_view_close(WebKitWebView* view, gpointer) {
  ClosePath* state = state_of(view);
  if (!state) return;
  if (state->unsaved && !state->leave_confirmed) {
    // Only the page's own "leave", or the user's "close anyway", drops
    // unsaved work; WebKit's word for a busy page does not.
    state->unanswered_close = true;
    return;
  }
  finish_close(state);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  ClosePath* state = state_of(view);
  if (state && !state->unsaved && state->waiting && !state->question_shown &&
      g_get_monotonic_time() - state->asked_at > k_unanswered_close_us) {
    std::cerr << "quillspan: the editor did not answer the close request; closing the window\n";
    return FALSE;  // let GTK destroy the window
  }
  request_close(view);
  return TRUE;  // the view's "close" signal destroys the window
}

void on_window_destroyed(GtkWidget*, gpointer data) {
  auto* state = static_cast<ClosePath*>(data);
  stop_answer_timer(state);
  state->busy_dialog = nullptr;  // destroyed with its parent
  state->window = nullptr;
}

// A new page starts with no unsaved work; it says so when that changes.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  if (ClosePath* state = state_of(view)) state->leave_confirmed = false;
  set_unsaved_work(view, false);
}

// The page's work went with its process.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
  set_unsaved_work(view, false);
}

}  // namespace

void install_close_path(GtkWindow* window, WebKitWebView* view) {
  auto* state = new ClosePath{};
  state->window = window;
  state->view = view;
  g_object_set_data_full(G_OBJECT(view), k_state_key, state, [](gpointer p) {
    auto* closing = static_cast<ClosePath*>(p);
    stop_answer_timer(closing);
    delete closing;
  });
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), view);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), state);
}

void request_close(WebKitWebView* view, std::function<void()> instead, std::function<void()> stayed) {
  ClosePath* state = state_of(view);
  if (!state) {
    if (instead) instead();
    return;
  }
  if (state->waiting) {
    // The newer request takes over; the older one is told it will not
    // close. The page is not asked twice: its answer to the first request
    // settles both.
    if (instead) state->instead = std::move(instead);
    if (stayed) {
      if (auto previous = std::exchange(state->stayed, std::move(stayed))) previous();
    }
    await_page_answer(state);
    return;
  }
  state->waiting = true;
  state->leave_confirmed = false;
  state->unanswered_close = false;
  state->asked_at = g_get_monotonic_time();
  state->instead = std::move(instead);
  state->stayed = std::move(stayed);
  await_page_answer(state);
  // Runs the page's before-unload handler; WebKit emits "close" when the
  // page may go, at once when it has no handler or its process is gone,
  // and after a short wait when the page is too busy to answer.
  webkit_web_view_try_close(view);
}

void answer_close_question(WebKitWebView* view, bool leave) {
  ClosePath* state = state_of(view);
  if (!state) return;
  state->question_shown = false;
  if (leave) {
    state->leave_confirmed = true;
    // WebKit, having stopped waiting for the page, does not say "close"
    // again when the late answer is "leave".
    if (state->waiting && state->unanswered_close) finish_close(state);
    return;
  }
  if (!state->waiting) return;
  stop_answer_timer(state);
  dismiss_busy_dialog(state);
  state->waiting = false;
  state->instead = {};
  if (auto stayed = std::exchange(state->stayed, {})) stayed();
}

void mark_close_question_shown(WebKitWebView* view, bool shown) {
  ClosePath* state = state_of(view);
  if (!state) return;
  state->question_shown = shown;
  if (!shown) return;
  // The page asks for itself now: the host's question is not needed.
  stop_answer_timer(state);
  dismiss_busy_dialog(state);
}

void set_unsaved_work(WebKitWebView* view, bool unsaved) {
  ClosePath* state = state_of(view);
  if (!state) return;
  state->unsaved = unsaved;
  if (unsaved) return;
  stop_answer_timer(state);
  dismiss_busy_dialog(state);
  // A close that WebKit already agreed to for the page goes ahead once
  // nothing is left to lose.
  if (state->waiting && state->unanswered_close) finish_close(state);
}

}  // namespace quillspan::host
