// "dialog": native file choosers and a message box, modal to the calling
// window. Each answers when the user closes it.
#include <filesystem>

#include "shell/app.h"
#include "shell/plugins/plugins.h"
#include "shell/shell_window.h"

namespace shell {
namespace {

// Lives on the heap from the moment the chooser is shown until its response, which answers the
// reply and frees both.
struct PendingChooser {
  GtkFileChooserNative* chooser;
  Reply reply;
  bool multiple;
};

// Takes ownership of a GLib string and frees it after copying; null becomes an empty string.
std::string take_string(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

// Without "filters" the chooser shows everything. Each filter must have "extensions", since at()
// throws when the key is missing, while a missing name becomes empty. Extensions come without a
// dot: "png" becomes the pattern "*.png".
void add_filters(GtkFileChooser* chooser, const nlohmann::json& options) {
  if (!options.contains("filters")) return;
  for (const auto& f : options.at("filters")) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.value("name", "").c_str());
    for (const auto& ext : f.at("extensions")) {
      gtk_file_filter_add_pattern(filter, ("*." + ext.get<std::string>()).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// An existing directory becomes the starting folder in every mode. Otherwise, saving splits the
// path, so "/tmp/out/report.txt" starts in "/tmp/out" and proposes "report.txt", and a bare
// "report.txt" only sets the proposed name. Opening selects the file itself.
void set_default_path(GtkFileChooser* chooser, const std::string& path, bool saving) {
  if (path.empty()) return;
  const std::filesystem::path p(path);
  if (std::filesystem::is_directory(p)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
  } else if (saving) {
    if (p.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
    gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
  } else {
    gtk_file_chooser_set_filename(chooser, path.c_str());
  }
}

void on_chooser_response(GtkNativeDialog*, gint response, gpointer data) {
  auto* pending = static_cast<PendingChooser*>(data);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(pending->chooser);
  // Cancelling or closing the chooser is not an error: the page gets null.
  if (response != GTK_RESPONSE_ACCEPT) {
    pending->reply.ok(nullptr);
  } else if (pending->multiple) {
    // With several files allowed the answer is an array, even when just one was chosen.
    nlohmann::json paths = nlohmann::json::array();
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    // take_string frees each name here, so only the list's own cells are left to free.
    for (GSList* it = files; it; it = it->next) paths.push_back(take_string(static_cast<gchar*>(it->data)));
    g_slist_free(files);
    pending->reply.ok(paths);
  } else {
    pending->reply.ok(take_string(gtk_file_chooser_get_filename(chooser)));
  }
  // This reference, held since run_chooser created the native chooser, is what kept it alive while
  // it was open.
  g_object_unref(pending->chooser);
  delete pending;
}

// Shows the chooser and returns at once; on_chooser_response gives the answer later. "directory"
// and "multiple" count only when opening, so a save always yields a single path.
void run_chooser(GtkWindow* parent, const nlohmann::json& options, bool saving, Reply reply) {
  const bool directory = !saving && options.value("directory", false);
  const bool multiple = !saving && options.value("multiple", false);
  const GtkFileChooserAction action = saving      ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = options.value("title", saving ? "Save" : "Open");
  GtkFileChooserNative* native = gtk_file_chooser_native_new(title.c_str(), parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  // When saving, GTK asks the user before an existing file is chosen.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, saving);
  add_filters(chooser, options);
  set_default_path(chooser, options.value("defaultPath", ""), saving);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  auto* pending = new PendingChooser{native, std::move(reply), multiple};
  g_signal_connect(native, "response", G_CALLBACK(on_chooser_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

// "message" is required and "title" optional, both read from the arguments themselves, not from
// "options" as the choosers do.
void show_message(GtkWindow* parent, const nlohmann::json& args, Reply reply) {
  const std::string text = args.at("message").get<std::string>();
  // The text goes through "%s" so that a percent sign in it is shown as written and not taken as a
  // format.
  GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                          text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), args.value("title", "Tolmo").c_str());
  auto* pending = new Reply(std::move(reply));
  // The OK button and closing the box both arrive here, and both answer null. The box must be
  // destroyed by hand, as a response alone does not do it.
  g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
                     auto* r = static_cast<Reply*>(data);
                     r->ok(nullptr);
                     delete r;
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   pending);
  gtk_widget_show(box);
}

class DialogPlugin final : public Plugin {
 public:
  explicit DialogPlugin(App& app) : app_(app) {}
  std::string_view name() const override { return "dialog"; }

  void invoke(std::string_view op, const CommandCall& call, Reply reply) override {
    ShellWindow* w = app_.window(call.window_label);
    // Without a live calling window the dialog opens with no parent.
    GtkWindow* parent = w && !w->destroyed() ? w->gtk_window() : nullptr;
    const nlohmann::json options = call.args.value("options", nlohmann::json::object());
    if (op == "open" || op == "save") {
      run_chooser(parent, options, op == "save", std::move(reply));
    } else if (op == "message") {
      show_message(parent, call.args, std::move(reply));
    } else {
      reply.fail(call.name + " is not available");
    }
  }

 private:
  App& app_;
};

}  // namespace

std::unique_ptr<Plugin> make_dialog_plugin(App& app) { return std::make_unique<DialogPlugin>(app); }

}  // namespace shell
