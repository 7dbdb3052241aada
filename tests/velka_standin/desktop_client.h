// What the window tests do as another client of the X display would: click with the pointer and
// read the clipboard. Kept apart from the tests because Xlib's macros clash with C++ headers.
#pragma once

#include <expected>
#include <string>

namespace velka::test {

// Clicks the first pointer button at (x, y) on the screen, as the user's pointer would.
std::expected<void, std::string> click_at(int x, int y);

// The X clipboard's "text/html" and plain text; each empty when the clipboard has none.
struct ClipboardContents {
  std::string html;
  std::string text;
};

// Reads the clipboard through GTK, as a pasting application does; an error without a display.
std::expected<ClipboardContents, std::string> read_clipboard();

}  // namespace velka::test
