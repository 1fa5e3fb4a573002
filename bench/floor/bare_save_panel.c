// The save panel's floor: a bare GTK program that shows the same file panel
// the editor shows for a save (overwrite confirmation on, a suggested name)
// and prints, in epoch milliseconds, when it answered:
//   answered <ms> <response>
// bench/export/desktop-press.mjs drives it as it drives the editor's panel,
// so that the toolkit's own time from the confirming key to the answer is
// measured apart from the program's.
#include <gtk/gtk.h>
#include <stdio.h>
#include <time.h>

static double epoch_ms(void) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

static void on_response(GtkDialog* dialog, int response, gpointer data) {
  (void)data;
  printf("answered %.1f %d\n", epoch_ms(), response);
  fflush(stdout);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  gtk_main_quit();
}

static gboolean show_panel(gpointer data) {
  (void)data;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(NULL, NULL, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, NULL);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), "document.pdf");
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), NULL);
  gtk_window_present(GTK_WINDOW(dialog));
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  g_idle_add(show_panel, NULL);
  gtk_main();
  return 0;
}
