/*
 * Builds a GTK application around the test pages and lets a second thread drive it. The
 * constructor sets the data directory, creates the backend and builds the app with callbacks that
 * record what happens; run() then keeps the event loop on the calling thread while the scenario
 * runs on its own. Pages answer through the "report" command, which fills Reports, and the
 * scenario takes the values from there. Reports has its own lock, while opened links and refused
 * closes share the fixture's mutex.
 */
#include "framework_gtk/fixture_app.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <thread>

#include "base/json_text.h"
#include "config/capability_json.h"

namespace velka::tests {

const framework::EmbeddedAssetTable& bridge_page_assets();

namespace {

using nlohmann::json;
using namespace velka::framework;

Context fixture_context() {
  Context context;
  context.config.product_name = "velka";
  context.config.version = "0.1.28";
  context.config.identifier = "com.quillmoor.velka-gui-test";
  WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.width = 450;
  main.height = 800;
  main.min_width = 320;
  main.min_height = 400;
  main.drag_drop_enabled = false;
  main.background_throttling = BackgroundThrottling::kDisabled;
  context.config.windows.push_back(main);
  context.package = {"velka", *SemVer::parse("0.1.28")};
  // The empty deleter is needed because the table is not owned here: releasing the last pointer
  // must not delete it, and the table must outlive the context.
  context.assets = std::shared_ptr<const EmbeddedAssetTable>(&bridge_page_assets(),
                                                             [](const EmbeddedAssetTable*) {});
  context.access =
      std::make_shared<const AccessTable>(*AccessTable::from_capability(config::kCapabilityJson));
  return context;
}

// The fixture's own commands: "report" {key, value: JSON text}, "echo" (answers its arguments)
// and "reverse_bytes" (answers the raw bytes it was given, reversed).
bool fixture_commands(Reports& reports, CommandCall& call) {
  if (call.name == "report") {
    // Throws if the call came with raw bytes. The reported value is JSON text inside a JSON
    // string, so it is parsed once more below.
    const auto& args = std::get<json>(call.body);
    reports.put(args.at("key").get<std::string>(),
                json::parse(args.at("value").get<std::string>()));
    call.responder.respond(JsonAnswer{"null"});
    return true;
  }
  if (call.name == "echo") {
    call.responder.respond(JsonAnswer{std::get<json>(call.body).dump()});
    return true;
  }
  if (call.name == "reverse_bytes") {
    const auto* bytes = std::get_if<Bytes>(&call.body);
    // Returns true after rejecting: the command was recognized and has had its answer.
    if (bytes == nullptr) return call.responder.reject("expected raw bytes"), true;
    call.responder.respond(BytesAnswer{Bytes(bytes->rbegin(), bytes->rend())});
    return true;
  }
  // No name matched and nothing was answered, which the caller learns from false.
  return false;
}

}  // namespace

void Reports::put(const std::string& key, json value) {
  {
    std::lock_guard lock(mutex_);
    values_[key].push_back(std::move(value));
  }
  // Wakes every waiter, since each may be waiting for a different key, and does so after the lock
  // is released so that they can take it.
  changed_.notify_all();
}

std::optional<json> Reports::take(const std::string& key, std::chrono::seconds timeout) {
  std::unique_lock lock(mutex_);
  // The condition is tested before any waiting, so a timeout of zero just looks once. Looking up
  // an unknown key adds an empty list, which does no harm.
  if (!changed_.wait_for(lock, timeout, [&] { return !values_[key].empty(); })) {
    return std::nullopt;
  }
  json value = std::move(values_[key].front());
  // Takes the oldest value first; several reports under one key queue up.
  values_[key].erase(values_[key].begin());
  return value;
}

FixtureApp::FixtureApp(const std::filesystem::path& data_home) {
  // Must come before the backend is created so that it starts with this directory; the 1 replaces
  // an inherited value.
  setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  auto backend = gtk::GtkBackend::create();
  if (!backend) {
    ADD_FAILURE() << backend.error();
    return;
  }
  // A plain pointer, because build() below takes over ownership of the backend.
  backend_ = backend->get();
  backend_->set_url_opener([this](const std::string& label, const std::string& url) {
    std::lock_guard lock(mutex_);
    opened_links_.push_back({label, url});
  });
  Builder builder;
  builder.invoke_handler(
      [this](const AppHandle&, CommandCall call) { return fixture_commands(reports_, call); });
  builder.on_window_event(
      [this](const AppHandle&, const std::string& label, const WindowEvent& event) {
        if (event.kind != WindowEventKind::kCloseRequested) return;
        // Like the application's policy: "main" stays open, other windows close.
        std::lock_guard lock(mutex_);
        if (label == "main") {
          *event.prevent_close = true;
          kept_open_.push_back(label);
        }
      });
  auto app = builder.build(fixture_context(), std::move(*backend));
  if (!app) {
    ADD_FAILURE() << app.error();
    return;
  }
  app_.emplace(std::move(*app));
}

int FixtureApp::run(const std::function<void(FixtureApp&)>& scenario) {
  // The constructor failed, so the scenario is not run; -1 sets this apart from the normal exit
  // code 0.
  if (!app_) return -1;
  // The thread can use `scenario` by reference because join() ends it before run() returns. The
  // exit call follows even when a failed ASSERT made the scenario return early.
  std::thread driver([this, &scenario] {
    scenario(*this);
    app().exit(0);
  });
  const int code = app_->run();
  driver.join();
  return code;
}

std::optional<json> FixtureApp::eval_and_take(const std::string& label, const std::string& script,
                                              const std::string& key) {
  // If the script was not sent, no report can follow, so this returns at once instead of waiting
  // out the timeout.
  if (auto sent = backend_->evaluate_script(label, script); !sent) {
    ADD_FAILURE() << sent.error();
    return std::nullopt;
  }
  return reports_.take(key);
}

std::vector<OpenedLink> FixtureApp::opened_links() const {
  std::lock_guard lock(mutex_);
  return opened_links_;
}

std::vector<std::string> FixtureApp::kept_open() const {
  std::lock_guard lock(mutex_);
  return kept_open_;
}

}  // namespace velka::tests
