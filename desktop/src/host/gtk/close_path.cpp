#include "close_path.h"

#include <iostream>
#include <utility>

namespace quillspan::host {
namespace {

constexpr const char* k_state_key = "quillspan-close-path";
// A web process that has not answered a close request for this long is
// taken as hung: the next close request closes the window without it, so
// the user can always get out.
constexpr gint64 k_unanswered_close_us = 5 * G_USEC_PER_SEC;

struct ClosePath {
  GtkWindow* window = nullptr;
  bool waiting = false;
  bool question_shown = false;
  gint64 asked_at = 0;
  std::function<void()> instead;
  std::function<void()> stayed;
};

ClosePath* state_of(WebKitWebView* view) {
  return static_cast<ClosePath*>(g_object_get_data(G_OBJECT(view), k_state_key));
}

// The view agreed to close (no unsaved work, or the user chose to leave).
void on_view_close(WebKitWebView* view, gpointer) {
  ClosePath* state = state_of(view);
  if (!state) return;
  std::function<void()> instead = std::exchange(state->instead, {});
  state->stayed = {};
  state->waiting = false;
  if (instead) {
    instead();
    return;
  }
  gtk_widget_destroy(GTK_WIDGET(state->window));
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);
  ClosePath* state = state_of(view);
  if (state && state->waiting && !state->question_shown &&
      g_get_monotonic_time() - state->asked_at > k_unanswered_close_us) {
    std::cerr << "quillspan: the editor did not answer the close request; closing the window\n";
    return FALSE;  // let GTK destroy the window
  }
  request_close(view);
  return TRUE;  // the view's "close" signal destroys the window
}

}  // namespace

void install_close_path(GtkWindow* window, WebKitWebView* view) {
  auto* state = new ClosePath{};
  state->window = window;
  g_object_set_data_full(G_OBJECT(view), k_state_key, state, [](gpointer p) { delete static_cast<ClosePath*>(p); });
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), view);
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
    return;
  }
  state->waiting = true;
  state->asked_at = g_get_monotonic_time();
  state->instead = std::move(instead);
  state->stayed = std::move(stayed);
  // Runs the page's before-unload handler; WebKit emits "close" when the
  // page may go, at once when it has no handler or its process is gone.
  webkit_web_view_try_close(view);
}

void answer_close_question(WebKitWebView* view, bool leave) {
  ClosePath* state = state_of(view);
  if (!state) return;
  state->question_shown = false;
  if (leave || !state->waiting) return;
  state->waiting = false;
  state->instead = {};
  if (auto stayed = std::exchange(state->stayed, {})) stayed();
}

void mark_close_question_shown(WebKitWebView* view, bool shown) {
  if (ClosePath* state = state_of(view)) state->question_shown = shown;
}

}  // namespace quillspan::host
