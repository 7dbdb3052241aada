/*
 * Drives the notification and dialog plug-ins through commands on a headless application, with
 * callbacks in place of the desktop's notifier and file pickers. A command's options pass the
 * plug-in's checks and reach a callback, which records what it got and supplies the result; the
 * tests then compare both the record and the answer text. A mutex guards the records, so the
 * callbacks may run on another thread than the test.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "framework/plugins/dialog.h"
#include "framework/plugins/notification.h"
#include "plugins/plugin_test_support.h"

namespace velka::framework::plugins {
namespace {

using test::answer_text;

TEST(NotificationPlugin, ShowsThroughTheNotifierAndAnswersGranted) {
  // Both are declared before app and so outlive it; the callback holds references to them.
  std::mutex mutex;
  std::vector<Notification> shown;
  framework::Builder builder;
  builder.plugin(std::make_unique<NotificationPlugin>([&](const Notification& n) {
    std::lock_guard lock(mutex);
    shown.push_back(n);
    // The title works as the switch for a failure. The notification is recorded first, so a failed
    // one is in shown as well.
    if (n.title == "fail") return std::expected<void, std::string>(std::unexpected("no daemon"));
    return std::expected<void, std::string>{};
  }));
  test::RunningApp app(builder, test::plugin_test_context());

  EXPECT_EQ(
      answer_text(app.invoke("plugin:notification|notify",
                             {{"options", {{"title", "Meeting"}, {"body", "Zoom started"}}}})),
      "null");
  EXPECT_EQ(
      answer_text(app.invoke("plugin:notification|notify", {{"options", {{"title", "fail"}}}})),
      "<error: no daemon>");
  // This call and the next are refused before the notifier runs, so shown holds just "Meeting" and
  // "fail" in the end.
  EXPECT_EQ(answer_text(app.invoke("plugin:notification|notify", {{"options", {{"body", "x"}}}})),
            "<error: a notification needs a title>");
  EXPECT_EQ(answer_text(app.invoke("plugin:notification|notify",
                                   {{"options", {{"title", "t"}, {"body", 3}}}})),
            "<error: body must be a string>");
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Meeting");
    EXPECT_EQ(shown[0].body, "Zoom started");
    // The options named no icon, and the field stays unset rather than becoming an empty string.
    EXPECT_FALSE(shown[0].icon);
  }
  EXPECT_EQ(answer_text(app.invoke("plugin:notification|is_permission_granted", {})), "true");
  // Answers are compared as JSON text, so a string keeps its quotes.
  EXPECT_EQ(answer_text(app.invoke("plugin:notification|request_permission", {})), "\"granted\"");
  EXPECT_EQ(answer_text(app.invoke("plugin:notification|permission_state", {})), "\"granted\"");
}

// Runs the dialog plug-in with a picker that answers at once with next_answer_. A test sets that
// before a call and reads requests_ and picked_ afterwards. It must not hold mutex_ during a call,
// because the callbacks take it too.
class DialogTest : public ::testing::Test {
 protected:
  DialogTest() {
    framework::Builder builder;
    builder.plugin(std::make_unique<DialogPlugin>(
        [this](const AppHandle&, FileDialogRequest request,
               std::function<void(DialogResult)> done) {
          DialogResult answer;
          {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            // Copied under the lock but handed over after its release: done() may lead to the
            // second callback, which locks the same non-recursive mutex.
            answer = next_answer_;
          }
          done(std::move(answer));
        },
        [this](const AppHandle&, const std::filesystem::path& path, DialogKind kind) {
          // The tests expect one call for each picked path, in order, and none after a cancel or a
          // failure.
          std::lock_guard lock(mutex_);
          picked_.emplace_back(path, kind);
        }));
    app_.emplace(builder, test::plugin_test_context());
  }

  std::mutex mutex_;
  DialogResult next_answer_;
  std::vector<FileDialogRequest> requests_;
  std::vector<std::pair<std::filesystem::path, DialogKind>> picked_;
  // Declared last, so it is destroyed first, while the state its callbacks use still exists.
  std::optional<test::RunningApp> app_;
};

TEST_F(DialogTest, PickedFilesAreAnsweredAndReportedToTheApplication) {
  // The quotes in the second name check the escaping: they have to appear as \" in the JSON
  // answer.
  next_answer_ = std::vector<std::filesystem::path>{"/home/u/a.m4a", "/home/u/b \"c\".wav"};
  EXPECT_EQ(answer_text(app_->invoke(
                "plugin:dialog|open",
                {{"options",
                  {{"title", "Import"},
                   {"multiple", true},
                   {"filters", {{{"name", "Audio"}, {"extensions", {"m4a", "wav"}}}}}}}})),
            R"(["/home/u/a.m4a","/home/u/b \"c\".wav"])");
  // The save request asks for multiple too, yet the picker must see false and the answer is one
  // string instead of an array.
  next_answer_ = std::vector<std::filesystem::path>{"/home/u/out.txt"};
  EXPECT_EQ(
      answer_text(app_->invoke("plugin:dialog|save",
                               {{"options", {{"defaultPath", "notes.txt"}, {"multiple", true}}}})),
      R"("/home/u/out.txt")");

  std::lock_guard lock(mutex_);
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_EQ(requests_[0].title, "Import");
  EXPECT_TRUE(requests_[0].multiple);
  ASSERT_EQ(requests_[0].filters.size(), 1u);
  EXPECT_EQ(requests_[0].filters[0].extensions, (std::vector<std::string>{"m4a", "wav"}));
  EXPECT_EQ(requests_[1].kind, DialogKind::kSave);
  EXPECT_FALSE(requests_[1].multiple) << "a save dialog picks one file";
  EXPECT_EQ(requests_[1].default_path, "notes.txt");
  const std::vector<std::pair<std::filesystem::path, DialogKind>> expected{
      {"/home/u/a.m4a", DialogKind::kOpen},
      {"/home/u/b \"c\".wav", DialogKind::kOpen},
      {"/home/u/out.txt", DialogKind::kSave}};
  EXPECT_EQ(picked_, expected);
}

TEST_F(DialogTest, ACancelAnswersNullAndAFailureItsText) {
  // An empty list stands for a cancel and is answered with null, not with an empty array.
  next_answer_ = std::vector<std::filesystem::path>{};
  EXPECT_EQ(answer_text(app_->invoke("plugin:dialog|open", {})), "null");
  next_answer_ = std::unexpected("file dialogs need a display");
  // Options given as null count as left out, so the call still reaches the picker and answers with
  // its error.
  EXPECT_EQ(answer_text(app_->invoke("plugin:dialog|open", {{"options", nullptr}})),
            "<error: file dialogs need a display>");
  // next_answer_ still holds the display error, so this different text shows that the option is
  // checked before the picker is asked.
  EXPECT_EQ(answer_text(app_->invoke("plugin:dialog|open", {{"options", {{"multiple", "yes"}}}})),
            "<error: invalid dialog option `multiple`>");
  std::lock_guard lock(mutex_);
  EXPECT_TRUE(picked_.empty());
}

}  // namespace
}  // namespace velka::framework::plugins
