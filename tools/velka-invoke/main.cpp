// Runs commands through the application's real dispatcher on the headless backend.
//
//   velka-invoke NAME [JSON]   one call
//   velka-invoke -             lines from standard input: "NAME JSON" or "sleep SECONDS"
//
// Prints one line per call: "ok " + the JSON answer, "ok bytes N" for raw bytes, or "err " + the
// error text; every event the application emits prints as "event NAME JSON".
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

#include "framework/headless/runner.h"
#include "run.h"

namespace {

using velka::framework::CommandResponse;
namespace headless = velka::framework::headless;

constexpr int kMalformedInput = 2;

std::mutex output_mutex;

void print_line(const std::string& line) {
  std::lock_guard lock(output_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string describe(const CommandResponse& response) {
  if (const auto* json = std::get_if<velka::framework::JsonAnswer>(&response)) {
    return "ok " + json->text;
  }
  if (const auto* bytes = std::get_if<velka::framework::BytesAnswer>(&response)) {
    return fmt::format("ok bytes {}", bytes->bytes.size());
  }
  const auto& error = std::get<velka::framework::ErrorAnswer>(response).json;
  const auto parsed = nlohmann::json::parse(error, nullptr, false);
  return "err " + (parsed.is_string() ? parsed.get<std::string>() : error);
}

struct Call {
  std::string name;
  nlohmann::json body;
};

std::optional<Call> parse_call(const std::string& name, const std::string& json_text) {
  if (name.empty()) return std::nullopt;
  auto body = json_text.empty() ? nlohmann::json::object()
                                : nlohmann::json::parse(json_text, nullptr, false);
  if (body.is_discarded()) return std::nullopt;
  return Call{name, std::move(body)};
}

// Runs the lines of `input` in order; false on the first malformed line.
bool run_script(headless::Runner& runner, std::istream& input) {
  std::string line;
  int number = 0;
  while (std::getline(input, line)) {
    ++number;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const auto space = line.find(' ');
    const std::string head = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (head == "sleep") {
      char* end = nullptr;
      const double seconds = std::strtod(rest.c_str(), &end);
      if (rest.empty() || *end != '\0' || !(seconds >= 0)) {
        fmt::print(stderr, "velka-invoke: line {}: malformed sleep\n", number);
        return false;
      }
      std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
      continue;
    }
    auto call = parse_call(head, rest);
    if (!call) {
      fmt::print(stderr, "velka-invoke: line {}: expected NAME JSON\n", number);
      return false;
    }
    print_line(describe(runner.invoke(call->name, call->body)));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fmt::print(stderr, "usage: velka-invoke NAME [JSON] | velka-invoke -\n");
    return kMalformedInput;
  }
  auto backend = std::make_unique<headless::HeadlessBackend>();
  headless::HeadlessBackend& backend_ref = *backend;
  backend_ref.on_deliver([](const headless::DeliveredEvent& event) {
    print_line(fmt::format("event {} {}", event.name, event.payload_json));
  });
  auto app = velka::lib::build_application(std::move(backend), {argv[0]});
  if (!app) {
    fmt::print(stderr, "{}\n", app.error());
    return 101;
  }
  headless::Runner runner(std::move(*app), backend_ref);

  bool well_formed = true;
  if (std::string(argv[1]) == "-") {
    well_formed = run_script(runner, std::cin);
  } else if (auto call = parse_call(argv[1], argc == 3 ? argv[2] : "")) {
    print_line(describe(runner.invoke(call->name, call->body)));
  } else {
    fmt::print(stderr, "velka-invoke: the arguments are not valid JSON\n");
    well_formed = false;
  }
  runner.stop();
  return well_formed ? 0 : kMalformedInput;
}
