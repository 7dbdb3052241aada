/*
 * Shows a native file chooser for each request and answers through a callback instead of a return
 * value. The function handed out by gtk_file_dialogs may be called away from the GTK thread, since
 * it only posts work; building the chooser, showing it and answering all happen in the event loop.
 * A heap-allocated PendingDialog carries the chooser and the callback from show to on_response,
 * which frees both. Cancelling is not an error: it answers with an empty list of paths.
 */
#include "framework/gtk/gtk_file_dialogs.h"

#include <gtk/gtk.h>

namespace velka::framework::gtk {

namespace {

using plugins::DialogFilter;
using plugins::DialogKind;
using plugins::DialogResult;
using plugins::FileDialogRequest;

// Owned by the "response" handler once connected. It holds the only reference kept to the chooser,
// because no parent window keeps the dialog alive.
struct PendingDialog {
  GtkFileChooserNative* chooser = nullptr;
  std::function<void(DialogResult)> done;
};

void add_filters(GtkFileChooser* chooser, const std::vector<DialogFilter>& filters) {
  for (const auto& filter : filters) {
    // The new filter has a floating reference that the chooser takes over when it is added, so
    // there is no unref here.
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      // Extensions come without a dot: "png" becomes the pattern "*.png".
      gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

void apply_default_path(GtkFileChooser* chooser, const FileDialogRequest& request) {
  if (!request.default_path) return;
  const std::filesystem::path path(*request.default_path);
  // The error_code overloads keep an unreadable path from throwing; it then simply counts as not a
  // directory.
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  // The path may name a file that does not exist yet. Saving to "/home/me/a.txt" opens "/home/me"
  // with "a.txt" filled in, while an open dialog takes only the folder.
  if (path.has_parent_path() && std::filesystem::is_directory(path.parent_path(), error)) {
    gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
  }
  if (request.kind == DialogKind::kSave && path.has_filename()) {
    gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  }
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingDialog*>(data);
  std::vector<std::filesystem::path> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* item = files; item != nullptr; item = item->next) {
      // The path copies the string, so GTK's allocation can be freed at once; g_slist_free below
      // releases only the list cells.
      paths.emplace_back(static_cast<char*>(item->data));
      g_free(item->data);
    }
    g_slist_free(files);
  }
  // The callback is moved out first so that it outlives the deleted state and runs last, when
  // nothing of this dialog is still in use.
  auto done = std::move(pending->done);
  g_object_unref(pending->chooser);
  delete pending;
  done(std::move(paths));
}

void show(FileDialogRequest request, std::function<void(DialogResult)> done) {
  if (gdk_display_get_default() == nullptr) {
    return done(std::unexpected(std::string(plugins::kNoDisplayError)));
  }
  // Saving takes precedence over the directory flag, which matters only when opening.
  const bool save = request.kind == DialogKind::kSave;
  const GtkFileChooserAction action = save                ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      request.title.c_str(), nullptr, action, save ? "_Save" : "_Open", "_Cancel");
  auto* file_chooser = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(file_chooser, request.multiple);
  gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, save);
  add_filters(file_chooser, request.filters);
  apply_default_path(file_chooser, request);
  auto* pending = new PendingDialog{chooser, std::move(done)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace

plugins::FileDialogs gtk_file_dialogs() {
  return
      [](const AppHandle& app, FileDialogRequest request, std::function<void(DialogResult)> done) {
        // The lambda is mutable so that the request and callback can be moved out of its captures;
        // the task is therefore good for one run.
        app.windows().post([request = std::move(request), done = std::move(done)]() mutable {
          show(std::move(request), std::move(done));
        });
      };
}

}  // namespace velka::framework::gtk
