#include "shell/start_failure_dialog.h"

#include <gtk/gtk.h>

#include "lib/unicode_text.h"

namespace shell {

void show_start_failure(const std::string& reason) {
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE,
                                             "Tolmo cannot start");
  // The reason names paths, which may hold any bytes; a label takes UTF-8,
  // and secondary text (not markup) is shown as it is.
  const std::string shown = lib::utf8_lossy(reason);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", shown.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Tolmo cannot start");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace shell
