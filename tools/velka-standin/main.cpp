// The stand-in build of the application, for native runs only and never installed: velka's
// start-up on the GTK backend, its pages built against the hosted-service stand-in at a fixed
// address on 127.0.0.1 (the shipped velka keeps the address compiled into its own pages), its
// updater looking for packages there and checking them against the build tree's test key.
//
//   velka-standin [--page-script FILE] [--window-script LABEL FILE]... [--open-dialog-answer PATH]
//                 [--save-dialog-answer PATH] [velka's arguments...]
//   velka-standin --service      prints the stand-in's address and public key, one a line
//
// With --page-script, FILE runs in the main window's page every half second until that window
// reports for the first time; --window-script does the same in the window LABEL, once it exists.
// A page reports by emitting "velka-standin:report" with a payload {window, key, value} ("window"
// is the reporting window's label, "main" when left out); every report prints as
// "[velka-standin] report " and the payload's JSON. With --open-dialog-answer, every open dialog
// answers PATH at once, as if the user had picked it in GTK's file chooser; --save-dialog-answer
// does the same for save dialogs. A dialog of a kind without an answer is shown.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "framework/gtk/gtk_backend.h"
#include "framework/gtk/gtk_file_dialogs.h"
#include "lib/run.h"
#include "lib/window_policy.h"
#include "velka-standin/standin_pages.h"

namespace {

namespace gtk = velka::framework::gtk;
namespace plugins = velka::framework::plugins;
using namespace std::chrono_literals;

constexpr std::string_view kReportEvent = "velka-standin:report";
constexpr std::string_view kMainWindow = "main";
constexpr int kUsage = 2;

struct WindowScript {
  std::string label;
  std::string text;
};

std::expected<std::string, std::string> read_script(const std::string& path) {
  std::ifstream file(path);
  if (!file) return std::unexpected(fmt::format("cannot read the page script {}", path));
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Removes every "--page-script FILE" and "--window-script LABEL FILE" from `args`; answers the
// scripts, or an error.
std::expected<std::vector<WindowScript>, std::string> take_window_scripts(
    std::vector<std::string>& args) {
  std::vector<WindowScript> scripts;
  for (auto it = args.begin(); it != args.end();) {
    const bool page = *it == "--page-script";
    const bool window = *it == "--window-script";
    if (!page && !window) {
      ++it;
      continue;
    }
    const auto operands = page ? 1 : 2;
    if (std::distance(it, args.end()) <= operands) {
      return std::unexpected(page ? "--page-script needs a file"
                                  : "--window-script needs a window label and a file");
    }
    auto text = read_script(*std::next(it, operands));
    if (!text) return std::unexpected(text.error());
    scripts.push_back({page ? std::string(kMainWindow) : *std::next(it), std::move(*text)});
    it = args.erase(it, std::next(it, operands + 1));
  }
  return scripts;
}

// Removes "OPTION PATH" from `args`; answers PATH (none without the option), or an error.
std::expected<std::optional<std::filesystem::path>, std::string> take_path_option(
    std::vector<std::string>& args, std::string_view option) {
  const auto it = std::ranges::find(args, option);
  if (it == args.end()) return std::nullopt;
  if (std::next(it) == args.end()) return std::unexpected(fmt::format("{} needs a path", option));
  std::filesystem::path path = *std::next(it);
  args.erase(it, std::next(it, 2));
  return path;
}

// What the file dialogs answer without being shown; a kind without an answer shows GTK's chooser.
struct DialogAnswers {
  std::optional<std::filesystem::path> open;
  std::optional<std::filesystem::path> save;
};

// GTK's file dialogs, except that a dialog of a kind with an answer gives it at once.
plugins::FileDialogs file_dialogs(DialogAnswers answers) {
  auto shown = gtk::gtk_file_dialogs();
  if (!answers.open && !answers.save) return shown;
  return [shown = std::move(shown), answers = std::move(answers)](
             const velka::framework::AppHandle& app, plugins::FileDialogRequest request,
             std::function<void(plugins::DialogResult)> done) {
    const auto& answer = request.kind == plugins::DialogKind::kOpen ? answers.open : answers.save;
    if (!answer) return shown(app, std::move(request), std::move(done));
    done(std::vector<std::filesystem::path>{*answer});
  };
}

// The window a report came from: its payload's "window", "main" when it has none.
std::string reporting_window(const std::string& payload_json) {
  const auto payload = nlohmann::json::parse(payload_json, nullptr, false);
  if (payload.is_object() && payload.contains("window") && payload["window"].is_string()) {
    return payload["window"].get<std::string>();
  }
  return std::string(kMainWindow);
}

// Runs each script in its window until that window reports, and prints every report.
class PageScripts {
 public:
  PageScripts(const velka::framework::AppHandle& app, gtk::GtkBackend& backend,
              std::vector<WindowScript> scripts)
      : app_(app) {
    app_.listen(std::string(kReportEvent), [this](const velka::framework::Event& event) {
      {
        std::lock_guard lock(mutex_);
        reported_.insert(reporting_window(event.payload_json));
      }
      fmt::print("[velka-standin] report {}\n", event.payload_json);
    });
    runner_ = std::jthread([this, &backend, scripts = std::move(scripts)](std::stop_token stop) {
      while (!stop.stop_requested()) {
        bool waiting = false;
        for (const auto& script : scripts) {
          if (reported(script.label)) continue;
          waiting = true;
          if (app_.has_window(script.label)) {
            (void)backend.evaluate_script(script.label, script.text);
          }
        }
        if (!waiting) return;
        std::this_thread::sleep_for(500ms);
      }
    });
  }

 private:
  bool reported(const std::string& label) {
    std::lock_guard lock(mutex_);
    return reported_.contains(label);
  }

  velka::framework::AppHandle app_;
  std::mutex mutex_;
  std::set<std::string> reported_;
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
  auto scripts = take_window_scripts(args);
  auto open_answer = take_path_option(args, "--open-dialog-answer");
  auto save_answer = take_path_option(args, "--save-dialog-answer");
  for (const auto* answer : {&open_answer, &save_answer}) {
    if (!*answer) {
      fmt::print(stderr, "velka-standin: {}\n", answer->error());
      return kUsage;
    }
  }
  if (!scripts) {
    fmt::print(stderr, "velka-standin: {}\n", scripts.error());
    return kUsage;
  }
  auto backend = gtk::GtkBackend::create_without_display();
  gtk::GtkBackend& gtk_backend = *backend;
  const velka::lib::PluginSettings plugins{
      {"updater",
       {{"endpoints", {VELKA_STANDIN_UPDATE_URL}}, {"pubkey", VELKA_STANDIN_UPDATER_PUBKEY}}}};
  auto app = velka::lib::build_application(
      std::move(backend), std::move(args), velka::lib::Session::kDesktop,
      file_dialogs({std::move(*open_answer), std::move(*save_answer)}),
      &velka::standin::standin_pages(), plugins);
  if (!app) {
    fmt::print(stderr, "{}\n", app.error());
    return 101;
  }
  if (auto watched = velka::lib::quit_on_signals(app->handle()); !watched) {
    fmt::print(stderr, "velka-standin: {}\n", watched.error());
  }
  if (auto display = gtk::GtkBackend::open_display(); !display) {
    fmt::print(stderr, "velka-standin: {}\n", display.error());
    return 1;
  }
  std::optional<PageScripts> page_scripts;
  if (!scripts->empty()) page_scripts.emplace(app->handle(), gtk_backend, std::move(*scripts));
  return app->run();
}
