// The application on the headless backend as the desktop program runs it (single instance, URL
// scheme), driven over standard input for the handover tests:
//   state      prints "main visible=V minimized=M focused=F"
//   hide       hides and minimises "main"
//   invoke NAME JSON   calls a command as the main window's page and prints its answer
//   quit       chooses the tray's Quit item
// Prints "ready PID" once running and "event NAME PAYLOAD" for every event sent to the pages.
#include <fmt/format.h>
#include <unistd.h>

#include <iostream>
#include <mutex>

#include "framework/headless/runner.h"
#include "lib/run.h"

namespace {

namespace headless = velka::framework::headless;

std::mutex output_mutex;

void say(const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::cout << line << std::endl;
}

std::string describe(const velka::framework::CommandResponse& response) {
  if (const auto* json = std::get_if<velka::framework::JsonAnswer>(&response)) return json->text;
  return "error " + std::get<velka::framework::ErrorAnswer>(response).json;
}

}  // namespace

int main(int argc, char** argv) {
  auto backend = std::make_unique<headless::HeadlessBackend>();
  headless::HeadlessBackend& windows = *backend;
  windows.on_deliver([](const headless::DeliveredEvent& event) {
    say(fmt::format("event {} {}", event.name, event.payload_json));
  });
  auto app = velka::lib::build_application(std::move(backend), {argv, argv + argc},
                                           velka::lib::Session::kDesktop);
  if (!app) {
    std::cerr << app.error() << std::endl;
    return 101;
  }
  headless::Runner runner(std::move(*app), windows);
  say(fmt::format("ready {}", ::getpid()));

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "state") {
      const auto main = windows.window("main");
      say(fmt::format("main visible={} minimized={} focused={}", main->visible, main->minimized,
                      main->focused));
    } else if (line == "hide") {
      (void)windows.minimize("main");
      (void)windows.hide("main");
      say("hidden");
    } else if (line.starts_with("invoke ")) {
      const auto space = line.find(' ', 7);
      const auto body = nlohmann::json::parse(line.substr(space + 1));
      say("answer " + describe(runner.invoke(line.substr(7, space - 7), body)));
    } else if (line == "quit") {
      windows.choose_tray_item("velka-tray", "tray_quit");
      return runner.wait_for_exit();
    }
  }
  return runner.stop(3);
}
