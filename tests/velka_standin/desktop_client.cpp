/*
 * Clicking uses a short-lived X connection of its own, while reading asks the clipboard's owner
 * for HTML and then text through GTK.
 */
#include "velka_standin/desktop_client.h"

#include <gtk/gtk.h>
// After GTK: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace velka::test {

std::expected<void, std::string> click_at(int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::unexpected("no X display");
  // Screen -1 means the one the pointer is on; the move comes first because button events carry no
  // position.
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  // Closing also flushes the queued events to the server.
  XCloseDisplay(display);
  return {};
}

std::expected<ClipboardContents, std::string> read_clipboard() {
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("GTK cannot open the display");
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  ClipboardContents read;
  if (GtkSelectionData* data =
          gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern_static_string("text/html"))) {
    gint length = 0;
    const guchar* bytes = gtk_selection_data_get_data_with_length(data, &length);
    // A failed retrieval gives length -1, which would become a huge size in the cast.
    if (bytes != nullptr && length > 0) {
      read.html.assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    }
    gtk_selection_data_free(data);
  }
  // GTK converts the text to UTF-8 in a new string that the caller frees.
  if (gchar* text = gtk_clipboard_wait_for_text(clipboard)) {
    read.text = text;
    g_free(text);
  }
  return read;
}

}  // namespace velka::test
