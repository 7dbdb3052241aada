// The desktop program: the application on the GTK backend, with GTK's file dialogs. The plug-ins
// read the command line themselves.
#include <fmt/format.h>

#include <cstdio>

#include "framework/gtk/gtk_backend.h"
#include "framework/gtk/gtk_file_dialogs.h"
#include "lib/run.h"
#include "lib/window_policy.h"

int main(int argc, char** argv) {
  // Log lines go out whole as they are written, also when standard output is a file or a pipe.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  namespace gtk = velka::framework::gtk;
  namespace lib = velka::lib;
  // The display is opened once the application is built: a later start hands its arguments to
  // the running instance while building, so it needs no display of its own.
  auto app = lib::build_application(gtk::GtkBackend::create_without_display(), {argv, argv + argc},
                                    lib::Session::kDesktop, gtk::gtk_file_dialogs());
  if (!app) {
    fmt::print(stderr, "{}\n", app.error());
    return 101;
  }
  if (auto watched = lib::quit_on_signals(app->handle()); !watched) {
    fmt::print(stderr, "velka: {}\n", watched.error());
  }
  if (auto display = gtk::GtkBackend::open_display(); !display) {
    fmt::print(stderr, "velka: {}\n", display.error());
    return 1;
  }
  return app->run();
}
