// The assistant's switches, hotkeys, activity queries, bar window and text insertion.
#include <algorithm>

#include "activity_store/queries.h"
#include "assistant/brimwatch_window.h"
#include "assistant/hotkey_registry.h"
#include "assistant/switches.h"
#include "assistant/text_insertion.h"
#include "base/clock.h"
#include "base/try.h"
#include "lib/commands/args.h"
#include "lib/commands/bodies.h"

namespace velka::lib::commands {

namespace {

namespace store = activity_store;

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kHourMs = 3'600'000;

// Milliseconds since the Unix epoch on the application's managed clock (the real one unless a
// test manages another), the sub-millisecond part cut.
std::int64_t now_ms(const AppHandle& app) {
  const auto managed = app.try_state<base::Clock>();
  const auto clock = managed ? managed : base::real_clock();
  return static_cast<std::int64_t>(base::unix_millis(clock->wall_now()));
}

// `value` clamped to [low, high], or `fallback` when absent.
std::int64_t clamped_or(std::optional<std::int64_t> value, std::int64_t low, std::int64_t high,
                        std::int64_t fallback) {
  return value ? std::clamp(*value, low, high) : fallback;
}

std::expected<std::shared_ptr<store::ActivityStore>, std::string> activity_store(
    const AppHandle& app) {
  if (auto found = app.try_state<store::ActivityStore>()) return found;
  return std::unexpected("activity store not initialized");
}

std::expected<std::shared_ptr<assistant::ActivityFlags>, std::string> activity_flags(
    const AppHandle& app) {
  if (auto found = app.try_state<assistant::ActivityFlags>()) return found;
  return std::unexpected("activity flags not initialized");
}

template <typename Rows>
Reply rows_reply(const std::expected<Rows, std::string>& rows) {
  if (!rows) return std::unexpected(rows.error());
  return json_reply(store::to_json(*rows));
}

}  // namespace

Reply activity_status(const AppHandle& app, const CommandCall&) {
  const auto flags = VELKA_TRY(activity_flags(app));
  return json_reply(assistant::flags_json(*flags));
}

Reply activity_set_enabled(const AppHandle& app, const CommandCall& call) {
  Args args(call);
  assistant::EnabledChange change;
  change.enabled = VELKA_TRY(args.boolean("enabled"));
  change.capture_text = VELKA_TRY(args.optional_bool("captureText"));
  change.brimwatch_enabled = VELKA_TRY(args.optional_bool("brimwatchEnabled"));
  const auto flags = VELKA_TRY(activity_flags(app));
  assistant::set_enabled(app, *flags, change);
  return null_reply();
}

Reply activity_set_dictation_enabled(const AppHandle& app, const CommandCall& call) {
  const bool enabled = VELKA_TRY(Args(call).boolean("enabled"));
  const auto flags = VELKA_TRY(activity_flags(app));
  assistant::set_dictation_enabled(app, *flags, enabled);
  return null_reply();
}

Reply activity_set_hotkeys(const AppHandle& app, const CommandCall& call) {
  Args args(call);
  auto hud = VELKA_TRY(args.hotkey_list("hud"));
  auto dictation = VELKA_TRY(args.hotkey_list("dictation"));
  auto field = VELKA_TRY(args.optional_hotkey_list("field"));
  const auto slots = VELKA_TRY(
      assistant::set_hotkeys(app, std::move(hud), std::move(dictation), std::move(field)));
  return json_reply(assistant::hotkey_status_json(slots));
}

Reply activity_hotkey_status(const AppHandle& app, const CommandCall&) {
  return json_reply(assistant::hotkey_status_json(assistant::hotkey_registry_snapshot(app)));
}

Reply activity_set_hotkey_trigger(const AppHandle& app, const CommandCall& call) {
  const std::int32_t trigger = VELKA_TRY(Args(call).i32("trigger"));
  if (auto set = assistant::set_hotkey_trigger(app, trigger); !set) {
    return std::unexpected(std::move(set.error()));
  }
  return null_reply();
}

Reply activity_search(const AppHandle& app, const CommandCall& call) {
  Args args(call);
  const std::string query = VELKA_TRY(args.text("query"));
  const std::int64_t limit = clamped_or(VELKA_TRY(args.optional_i64("limit")), 1, 50, 20);
  const auto activity = VELKA_TRY(activity_store(app));
  return rows_reply(store::search_snapshots(*activity, query, limit));
}

Reply activity_recent(const AppHandle& app, const CommandCall& call) {
  Args args(call);
  const auto minutes = VELKA_TRY(args.optional_i64("minutes"));
  const std::int64_t limit = clamped_or(VELKA_TRY(args.optional_i64("limit")), 1, 200, 40);
  const auto activity = VELKA_TRY(activity_store(app));
  const std::int64_t window = clamped_or(minutes, 1, 1440, 180) * kMinuteMs;
  return rows_reply(store::recent_snapshots(*activity, now_ms(app) - window, limit));
}

Reply activity_get_snapshots(const AppHandle& app, const CommandCall& call) {
  const auto ids = VELKA_TRY(Args(call).id_list("ids"));
  const auto activity = VELKA_TRY(activity_store(app));
  return rows_reply(store::get_snapshots(*activity, ids));
}

Reply activity_app_usage(const AppHandle& app, const CommandCall& call) {
  const auto hours = VELKA_TRY(Args(call).optional_i64("hours"));
  const auto activity = VELKA_TRY(activity_store(app));
  const std::int64_t window = clamped_or(hours, 1, 720, 24) * kHourMs;
  return rows_reply(store::app_usage_since(*activity, now_ms(app) - window));
}

Reply activity_list_candidates(const AppHandle& app, const CommandCall& call) {
  const auto status = VELKA_TRY(Args(call).optional_text("status"));
  const auto activity = VELKA_TRY(activity_store(app));
  return rows_reply(store::list_candidates(*activity, status));
}

Reply activity_add_candidate(const AppHandle& app, const CommandCall& call) {
  Args args(call);
  const std::string text = VELKA_TRY(args.text("text"));
  const bool durable = VELKA_TRY(args.boolean("durable"));
  const std::string dedupe_key = VELKA_TRY(args.text("dedupeKey"));
  const auto activity = VELKA_TRY(activity_store(app));
  return bool_reply(
      VELKA_TRY(store::insert_candidate(*activity, now_ms(app), text, durable, dedupe_key)));
}

Reply activity_set_candidate_status(const AppHandle& app, const CommandCall& call) {
  Args args(call);
  const std::int64_t id = VELKA_TRY(args.i64("id"));
  const std::string status = VELKA_TRY(args.text("status"));
  const auto activity = VELKA_TRY(activity_store(app));
  if (auto set = store::set_candidate_status(*activity, id, status); !set) {
    return std::unexpected(std::move(set.error()));
  }
  return null_reply();
}

Reply activity_overlay_dismiss(const AppHandle& app, const CommandCall&) {
  assistant::brimwatch_window_reset(app);
  return null_reply();
}

Reply activity_overlay_focus(const AppHandle& app, const CommandCall&) {
  assistant::brimwatch_window_place(app);
  return null_reply();
}

Reply activity_overlay_set_height(const AppHandle& app, const CommandCall& call) {
  const double height = VELKA_TRY(Args(call).f64("height"));
  assistant::brimwatch_window_set_height(app, height);
  return null_reply();
}

namespace {

std::expected<assistant::InsertRequest, std::string> read_insert_request(const CommandCall& call) {
  Args args(call);
  assistant::InsertRequest request;
  request.text = VELKA_TRY(args.text("text"));
  request.dismiss = VELKA_TRY(args.optional_bool("dismiss")).value_or(true);
  request.replace_mode = VELKA_TRY(args.optional_i32("replaceMode")).value_or(0);
  return request;
}

}  // namespace

void activity_insert_text(const AppHandle& app, CommandCall call) {
  auto request = read_insert_request(call);
  if (!request) return answer(call, std::unexpected(std::move(request.error())));
  assistant::insert_text(
      app, std::move(*request), [call](std::expected<bool, std::string> inserted) {
        answer(call,
               inserted ? bool_reply(*inserted) : std::unexpected(std::move(inserted.error())));
      });
}

}  // namespace velka::lib::commands
