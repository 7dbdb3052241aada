// File dialogs through GTK's file chooser (the desktop portal's when one runs), shown on the event
// loop's thread of the GTK backend.
#pragma once

#include "framework/plugins/dialog.h"

namespace velka::framework::gtk {

// Fails with plugins::kNoDisplayError when GTK has no display.
plugins::FileDialogs gtk_file_dialogs();

}  // namespace velka::framework::gtk
