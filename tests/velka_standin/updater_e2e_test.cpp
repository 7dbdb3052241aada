// The stand-in build under an X display updates itself: its update manifest, served by the
// stand-in on 127.0.0.1, offers a package that is a copy of the build signed with the build tree's
// test key. The signed-in window shows "Update available", downloads and installs with progress,
// shows "Update ready" and, on "Restart now", runs again as the installed file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "shell/shell_test_support.h"
#include "support/pulse_test_support.h"
#include "velka_standin/page_run.h"
#include "velka_standin/standin_service.h"

namespace velka::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kPublicObjects[] = "/storage/v1/object/public/";
constexpr char kOfferedVersion[] = "1000.0.0";
constexpr char kStartupLine[] = "[Window] Positioned at";

// Signs in through the harness's client and opens the home page, which starts signed in; then
// follows the update banner from the offer to "Update ready", reports, and restarts.
constexpr std::string_view kUpdateScript = R"js(
if (window.__VELKA_BRIDGE__ && !window.__velkaUpdateCheck) {
  window.__velkaUpdateCheck = true;
  const banner = () => document.querySelector('[data-testid="update-banner"]');
  const until = async (what, condition, ms) => {
    for (const end = Date.now() + ms; Date.now() < end; ) {
      const value = condition();
      if (value) return value;
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    throw new Error("timed out waiting for " + what);
  };
  const button = (label) =>
    [...banner().querySelectorAll("button")].find((b) => b.textContent === label);
  (async () => {
    const harness = await import("/gui-harness/upload-harness.js");
    try {
      if (!sessionStorage.getItem("velka-update-check")) {
        const signIn = await harness.serviceClient.auth.signInWithPassword({
          email: "ada@example.com",
          password: "correct-horse",
        });
        if (signIn.error) throw signIn.error;
        sessionStorage.setItem("velka-update-check", "signed in");
        location.href = "/";
        return;
      }
      const titles = [];
      const watch = new MutationObserver(() => {
        const title = banner()?.querySelector("p")?.textContent;
        if (title && titles.at(-1) !== title) titles.push(title);
      });
      watch.observe(document.body, { subtree: true, childList: true, characterData: true });
      await until("the offer", () => banner()?.dataset.status === "available", 60000);
      const offer = banner().textContent;
      button("Install").click();
      await until("Update ready", () => {
        // A failed download or install hides the banner.
        if (!banner()) throw new Error("the banner closed after: " + titles.join(" | "));
        return banner().dataset.status === "ready";
      }, 120000);
      watch.disconnect();
      await harness.report("result", { offer, titles, shown: banner().textContent });
      button("Restart now").click();
    } catch (error) {
      const message = String(error && error.message ? error.message : error);
      await harness.report("result", { error: message });
    }
  })();
}
)js";

// The inode of a path, or of the running image behind /proc/PID/exe.
ino_t inode_of(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST(StandinBuildUpdater, InstallsASignedCopyOfItselfAndRestartsAsIt) {
  const auto address = standin_address(VELKA_STANDIN_EXECUTABLE);
  ASSERT_TRUE(address) << address.error();
  auto standin =
      StandinService::start(VELKA_SOURCE_DIR, *address, {"ada@example.com:correct-horse"});
  ASSERT_TRUE(standin) << standin.error();

  // The manifest's place is the build's update address: a public object of the stand-in.
  const std::string manifest_url = VELKA_STANDIN_UPDATE_URL;
  const auto objects_at = manifest_url.find(kPublicObjects);
  ASSERT_NE(objects_at, std::string::npos) << manifest_url;
  const std::string manifest_object = manifest_url.substr(objects_at + sizeof kPublicObjects - 1);
  const std::string bucket = manifest_object.substr(0, manifest_object.find('/'));
  const std::string package_object = bucket + "/velka-standin-" + kOfferedVersion;

  const auto signature = testing::run_program(
      {"node", std::string(VELKA_SOURCE_DIR) + "/tools/velka-standin/update-key.mjs", "sign",
       VELKA_STANDIN_UPDATE_KEY_DIR, VELKA_STANDIN_EXECUTABLE});
  ASSERT_TRUE(signature) << "signing the package failed";
  const json manifest = {{"version", kOfferedVersion},
                         {"notes", "A copy of the stand-in build"},
                         {"pub_date", "2026-01-02T00:00:00Z"},
                         {"platforms",
                          {{"linux-x86_64",
                            {{"url", address->url + kPublicObjects + package_object},
                             {"signature", signature->substr(0, signature->find('\n'))}}}}}};
  const std::string package = read_bytes(VELKA_STANDIN_EXECUTABLE);
  for (const auto& [method, path, body, type] :
       {std::tuple{"POST", std::string("/buckets"), json{{"id", bucket}, {"public", true}}.dump(),
                   "application/json"},
        std::tuple{"PUT", "/objects/" + package_object, package, "application/octet-stream"},
        std::tuple{"PUT", "/objects/" + manifest_object, manifest.dump(), "application/json"}}) {
    const auto sent = standin->control_send(method, path, body, type);
    ASSERT_TRUE(sent) << sent.error();
  }

  // The app replaces the file it runs from: a copy of the build, never the build itself.
  TempHome home;
  const fs::path installed = home.path() / "app" / "velka-standin";
  fs::create_directories(installed.parent_path());
  fs::copy_file(VELKA_STANDIN_EXECUTABLE, installed);
  const ino_t copied = inode_of(installed);
  auto app = PageRun::start(installed, home.path(), std::string(kUpdateScript));
  ASSERT_TRUE(app) << app.error();
  const fs::path running = fs::path("/proc") / std::to_string(app->process().pid()) / "exe";
  ASSERT_TRUE(app->process().line_after(kStartupLine, 60s)) << app->process().transcript();

  const auto result = app->report("result", 240s);
  ASSERT_TRUE(result) << result.error();
  ASSERT_FALSE(result->contains("error")) << result->dump();
  EXPECT_EQ(result->at("offer"), std::string("Update availableVersion ") + kOfferedVersion +
                                     " is ready to install.Install");
  const auto titles = result->at("titles").get<std::vector<std::string>>();
  ASSERT_GE(titles.size(), 3u) << result->dump();
  EXPECT_EQ(titles.front(), "Update available");
  EXPECT_EQ(titles.back(), "Update ready");
  std::vector<std::string> downloading(titles.begin() + 1, titles.end() - 1);
  ASSERT_FALSE(downloading.empty()) << result->dump();
  EXPECT_EQ(downloading.back(), "Downloading update… 100%");
  int last_pct = -1;
  for (const auto& title : downloading) {
    ASSERT_TRUE(title.starts_with("Downloading update… ")) << title;
    const int pct = std::stoi(title.substr(std::string("Downloading update… ").size()));
    EXPECT_GT(pct, last_pct) << result->dump();
    last_pct = pct;
  }
  EXPECT_EQ(result->at("shown"), "Update readyRestart Velka to finish updating.Restart now");

  // Installed: the package stands at the app's path as a new file, byte for byte.
  EXPECT_NE(inode_of(installed), copied);
  EXPECT_TRUE(read_bytes(installed) == package) << "the installed file is not the package";
  // "Restart now": the process starts again from the installed file.
  ASSERT_TRUE(app->process().line_after(kStartupLine, 60s))
      << "no start after the restart; the app wrote:\n"
      << app->process().transcript();
  EXPECT_EQ(inode_of(running), inode_of(installed));
  // Signed in as before, the new process looks for an update again.
  int checks = 0;
  for (int i = 0; i < 300 && checks < 2; ++i) {
    std::this_thread::sleep_for(100ms);
    const auto requests = standin->control_get("/requests");
    ASSERT_TRUE(requests) << requests.error();
    checks = 0;
    for (const auto& request : json::parse(*requests)) {
      checks += request.at("path") == kPublicObjects + manifest_object ? 1 : 0;
    }
  }
  EXPECT_EQ(checks, 2) << "the restarted app did not check for an update";
}

}  // namespace
}  // namespace velka::test
