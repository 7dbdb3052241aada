// The assistant's switches, hotkeys, activity queries, bar window and text insertion.
#include "commands/args.h"
#include "commands/bodies.h"
#include "framework/try.h"

namespace velka::lib::commands {

Reply activity_status(const AppHandle&, const CommandCall& call) { return not_implemented(call); }

Reply activity_set_enabled(const AppHandle&, const CommandCall& call) {
  Args args(call);
  VELKA_TRY(args.boolean("enabled"));
  VELKA_TRY(args.optional_bool("captureText"));
  VELKA_TRY(args.optional_bool("brimwatchEnabled"));
  return not_implemented(call);
}

Reply activity_set_dictation_enabled(const AppHandle&, const CommandCall& call) {
  VELKA_TRY(Args(call).boolean("enabled"));
  return not_implemented(call);
}

Reply activity_set_hotkeys(const AppHandle&, const CommandCall& call) {
  Args args(call);
  VELKA_TRY(args.hotkey_list("hud"));
  VELKA_TRY(args.hotkey_list("dictation"));
  VELKA_TRY(args.optional_hotkey_list("field"));
  return not_implemented(call);
}

Reply activity_hotkey_status(const AppHandle&, const CommandCall& call) {
  return not_implemented(call);
}

Reply activity_set_hotkey_trigger(const AppHandle&, const CommandCall& call) {
  VELKA_TRY(Args(call).i32("trigger"));
  return not_implemented(call);
}

Reply activity_search(const AppHandle&, const CommandCall& call) {
  Args args(call);
  VELKA_TRY(args.text("query"));
  VELKA_TRY(args.optional_i64("limit"));
  return not_implemented(call);
}

Reply activity_recent(const AppHandle&, const CommandCall& call) {
  Args args(call);
  VELKA_TRY(args.optional_i64("minutes"));
  VELKA_TRY(args.optional_i64("limit"));
  return not_implemented(call);
}

Reply activity_get_snapshots(const AppHandle&, const CommandCall& call) {
  VELKA_TRY(Args(call).id_list("ids"));
  return not_implemented(call);
}

Reply activity_app_usage(const AppHandle&, const CommandCall& call) {
  VELKA_TRY(Args(call).optional_i64("hours"));
  return not_implemented(call);
}

Reply activity_list_candidates(const AppHandle&, const CommandCall& call) {
  VELKA_TRY(Args(call).optional_text("status"));
  return not_implemented(call);
}

Reply activity_add_candidate(const AppHandle&, const CommandCall& call) {
  Args args(call);
  VELKA_TRY(args.text("text"));
  VELKA_TRY(args.boolean("durable"));
  VELKA_TRY(args.text("dedupeKey"));
  return not_implemented(call);
}

Reply activity_set_candidate_status(const AppHandle&, const CommandCall& call) {
  Args args(call);
  VELKA_TRY(args.i64("id"));
  VELKA_TRY(args.text("status"));
  return not_implemented(call);
}

Reply activity_overlay_dismiss(const AppHandle&, const CommandCall& call) {
  return not_implemented(call);
}

Reply activity_overlay_focus(const AppHandle&, const CommandCall& call) {
  return not_implemented(call);
}

Reply activity_overlay_set_height(const AppHandle&, const CommandCall& call) {
  VELKA_TRY(Args(call).f64("height"));
  return not_implemented(call);
}

namespace {

Reply insert_text_args_then_not_implemented(const CommandCall& call) {
  Args args(call);
  VELKA_TRY(args.text("text"));
  VELKA_TRY(args.optional_bool("dismiss"));
  VELKA_TRY(args.optional_i32("replaceMode"));
  return not_implemented(call);
}

}  // namespace

void activity_insert_text(const AppHandle&, CommandCall call) {
  answer(call, insert_text_args_then_not_implemented(call));
}

}  // namespace velka::lib::commands
