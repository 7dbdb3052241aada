// The stand-in build of the application, for native runs only and never installed: velka's
// start-up on the GTK backend, its pages built against the hosted-service stand-in at a fixed
// address on 127.0.0.1 (the shipped velka keeps the address compiled into its own pages), its
// updater looking for packages there and checking them against the build tree's test key.
//
//   velka-standin [--page-script FILE] [velka's arguments...]
//   velka-standin --service      prints the stand-in's address and public key, one a line
//
// With --page-script, FILE runs in the main window's page every half second until the page
// reports for the first time. A page reports by emitting "velka-standin:report" with a payload
// {key, value}; every report prints as "[velka-standin] report " and the payload's JSON.
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "framework/gtk/gtk_backend.h"
#include "framework/gtk/gtk_file_dialogs.h"
#include "lib/run.h"
#include "velka-standin/standin_pages.h"

namespace {

namespace gtk = velka::framework::gtk;
using namespace std::chrono_literals;

constexpr std::string_view kReportEvent = "velka-standin:report";
constexpr int kUsage = 2;

// Removes "--page-script FILE" from `args`; answers the file's text, or an error.
std::expected<std::optional<std::string>, std::string> take_page_script(
    std::vector<std::string>& args) {
  for (auto it = args.begin(); it != args.end(); ++it) {
    if (*it != "--page-script") continue;
    if (std::next(it) == args.end()) return std::unexpected("--page-script needs a file");
    const std::string path = *std::next(it);
    args.erase(it, std::next(it, 2));
    std::ifstream file(path);
    if (!file) return std::unexpected(fmt::format("cannot read the page script {}", path));
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  return std::nullopt;
}

// Runs a script in the main page until the page reports, and prints every report.
class PageScript {
 public:
  PageScript(const velka::framework::AppHandle& app, gtk::GtkBackend& backend, std::string script)
      : app_(app) {
    app_.listen(std::string(kReportEvent), [this](const velka::framework::Event& event) {
      reported_ = true;
      fmt::print("[velka-standin] report {}\n", event.payload_json);
    });
    runner_ = std::jthread([this, &backend, script = std::move(script)](std::stop_token stop) {
      while (!stop.stop_requested() && !reported_) {
        if (app_.has_window("main")) (void)backend.evaluate_script("main", script);
        std::this_thread::sleep_for(500ms);
      }
    });
  }

 private:
  velka::framework::AppHandle app_;
  std::atomic<bool> reported_ = false;
  std::jthread runner_;
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() == 2 && args[1] == "--service") {
    fmt::print("{}\n{}\n", VELKA_STANDIN_URL, VELKA_STANDIN_PUBLIC_KEY);
    return 0;
  }
  auto script = take_page_script(args);
  if (!script) {
    fmt::print(stderr, "velka-standin: {}\n", script.error());
    return kUsage;
  }
  auto backend = gtk::GtkBackend::create_without_display();
  gtk::GtkBackend& gtk_backend = *backend;
  const velka::lib::PluginSettings plugins{
      {"updater",
       {{"endpoints", {VELKA_STANDIN_UPDATE_URL}}, {"pubkey", VELKA_STANDIN_UPDATER_PUBKEY}}}};
  auto app = velka::lib::build_application(std::move(backend), std::move(args),
                                           velka::lib::Session::kDesktop, gtk::gtk_file_dialogs(),
                                           &velka::standin::standin_pages(), plugins);
  if (!app) {
    fmt::print(stderr, "{}\n", app.error());
    return 101;
  }
  if (auto display = gtk::GtkBackend::open_display(); !display) {
    fmt::print(stderr, "velka-standin: {}\n", display.error());
    return 1;
  }
  std::optional<PageScript> page_script;
  if (*script) page_script.emplace(app->handle(), gtk_backend, std::move(**script));
  return app->run();
}
