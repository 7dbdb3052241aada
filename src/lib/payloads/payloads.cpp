/*
 * Converts between the application's payload structs and JSON text. The to_json overloads write
 * keys in a fixed order with JsonWriter. The read functions go the other way for hotkey bindings
 * and reminders: each accepts an object or a positional array, and the first error ends the
 * reading. Hotkey kinds use one set of names in both directions, so a binding written here can be
 * read back.
 */
#include "payloads/payloads.h"

#include <map>

#include "base/json_text.h"
#include "base/try.h"
#include "payloads/json_read.h"

namespace velka::payloads {

using base::JsonWriter;
namespace errors = framework::json_errors;

// The app key is written even when the optional is empty, so a reader must look at its value, not
// at whether the key exists.
std::string to_json(const MeetingStartedPayload& payload) {
  return JsonWriter()
      .begin_object()
      .key("app")
      .optional_string(payload.app)
      .key("source")
      .string(payload.source)
      .end_object()
      .take();
}

std::string to_json(const MeetingEndedPayload& payload) {
  return JsonWriter().begin_object().key("reason").string(payload.reason).end_object().take();
}

std::string to_json(const RecordingResult& result) {
  return JsonWriter()
      .begin_object()
      .key("filePath")
      .string(result.file_path)
      .key("durationSec")
      .f64(result.duration_sec)
      .key("fileSize")
      .u64(result.file_size)
      .key("sampleRate")
      .u64(result.sample_rate)
      .end_object()
      .take();
}

namespace {

// Appends to a writer owned by the caller, which lets the single-file and the list form share one
// layout. It closes its object but does not take the text.
void write_recording_file(JsonWriter& out, const RecordingFile& file) {
  out.begin_object()
      .key("filePath")
      .string(file.file_path)
      .key("fileSize")
      .u64(file.file_size)
      .key("durationSec")
      .f64(file.duration_sec)
      .key("sampleRate")
      .u64(file.sample_rate)
      .key("modifiedMs")
      .u64(file.modified_ms)
      .end_object();
}

}  // namespace

std::string to_json(const RecordingFile& file) {
  JsonWriter out;
  write_recording_file(out, file);
  return out.take();
}

// An empty list still gives a valid document, [].
std::string to_json(const std::vector<RecordingFile>& files) {
  JsonWriter out;
  out.begin_array();
  for (const auto& file : files) write_recording_file(out, file);
  return out.end_array().take();
}

std::string to_json(const ImportTranscodeResult& result) {
  return JsonWriter()
      .begin_object()
      .key("filePath")
      .string(result.file_path)
      .key("fileSize")
      .u64(result.file_size)
      .key("mime")
      .string(result.mime)
      .key("extension")
      .string(result.extension)
      .end_object()
      .take();
}

std::string to_json(const SystemAudioSelfTest& test) {
  return JsonWriter()
      .begin_object()
      .key("available")
      .boolean(test.available)
      .key("started")
      .boolean(test.started)
      .key("permissionGranted")
      .boolean(test.permission_granted)
      .key("frames")
      .u64(test.frames)
      .key("peak")
      .f32(test.peak)
      .key("sampleRate")
      .u64(test.sample_rate)
      .key("message")
      .string(test.message)
      .key("diagnostics")
      .string(test.diagnostics)
      .end_object()
      .take();
}

// The kind goes out as its plain name, the shorter of the two forms that read_kind accepts.
std::string to_json(const HotkeyBinding& binding) {
  return JsonWriter()
      .begin_object()
      .key("kind")
      .string(hotkey_kind_name(binding.kind))
      .key("keyCode")
      .i64(binding.key_code)
      .key("mods")
      .string_array(binding.mods)
      .key("label")
      .string(binding.label)
      .end_object()
      .take();
}

// These names are part of the JSON format and also drive the parsing in hotkey_kind_from_str, so
// renaming one changes what is written and what is accepted.
std::string_view hotkey_kind_name(HotkeyKind kind) {
  switch (kind) {
    case HotkeyKind::kChord:
      return "chord";
    case HotkeyKind::kDoubleTap:
      return "double-tap";
    case HotkeyKind::kHold:
      return "hold";
  }
  // Reached only if the enum holds a value outside its enumerators. Having no default case lets
  // compilers warn when a new kind is not handled above.
  return "chord";
}

// Compares against hotkey_kind_name instead of keeping a second list of names. A new kind must be
// added to the loop's list and to the error text, or it could be written but not read.
std::expected<HotkeyKind, std::string> hotkey_kind_from_str(std::string_view name) {
  for (auto kind : {HotkeyKind::kChord, HotkeyKind::kDoubleTap, HotkeyKind::kHold}) {
    if (name == hotkey_kind_name(kind)) return kind;
  }
  return std::unexpected(errors::unknown_variant(name, "one of `chord`, `double-tap`, `hold`"));
}

namespace {

// A kind is its name, or an object whose single key is the name and whose value is null.
Read<HotkeyKind> read_kind(const nlohmann::json& value) {
  if (value.is_string()) return hotkey_kind_from_str(value.get_ref<const std::string&>());
  if (!value.is_object()) return std::unexpected(errors::invalid_type(value, "string or map"));
  // Checked before begin() is used below, because an empty object has no first member to look at.
  if (value.size() != 1) {
    return std::unexpected(errors::invalid_value("map", "map with a single key"));
  }
  // {"hold": null} gives kHold and {"hold": 1} is a type error. The name is checked before the
  // value, so an unknown name with a bad value is reported as an unknown name.
  auto kind = hotkey_kind_from_str(value.begin().key());
  if (!kind) return kind;
  if (!value.begin().value().is_null()) {
    return std::unexpected(errors::invalid_type(value.begin().value(), "unit"));
  }
  return kind;
}

// Elements only have to be strings; whether they name real modifiers is not checked here.
Read<std::vector<std::string>> read_mods(const nlohmann::json& value) {
  return read_sequence<std::string>(value, read_string);
}

// Only null gives an empty optional; an empty string is kept as a present value.
Read<std::optional<std::string>> read_optional_string(const nlohmann::json& value) {
  if (value.is_null()) return std::nullopt;
  auto text = read_string(value);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::optional<std::string>(std::move(*text));
}

// Null leaves the priority unset, which is not the same as 0.
Read<std::optional<std::uint8_t>> read_priority(const nlohmann::json& value) {
  if (value.is_null()) return std::nullopt;
  auto number = read_integer<std::uint8_t>(value, "u8");
  if (!number) return std::unexpected(std::move(number.error()));
  return std::optional<std::uint8_t>(*number);
}

// Members in the byte order of their names, as the reader visits them.
std::map<std::string, const nlohmann::json*> sorted_members(const nlohmann::json& object) {
  // The map holds pointers into the object, not copies, so the object must outlive it and stay
  // unchanged while it is in use.
  std::map<std::string, const nlohmann::json*> members;
  for (auto it = object.begin(); it != object.end(); ++it) members[it.key()] = &it.value();
  return members;
}

// Kind and keyCode are required; label and mods keep their defaults when left out, and unknown
// names are skipped.
Read<HotkeyBinding> read_binding_object(const nlohmann::json& value) {
  HotkeyBinding binding;
  bool has_kind = false;
  bool has_key_code = false;
  // The order decides which error is seen: keyCode sorts before kind, so if both are malformed,
  // keyCode is reported.
  for (const auto& [name, member] : sorted_members(value)) {
    if (name == "keyCode") {
      binding.key_code = VELKA_TRY(read_integer<std::int32_t>(*member, "i32"));
      has_key_code = true;
    } else if (name == "kind") {
      binding.kind = VELKA_TRY(read_kind(*member));
      has_kind = true;
    } else if (name == "label") {
      binding.label = VELKA_TRY(read_string(*member));
    } else if (name == "mods") {
      binding.mods = VELKA_TRY(read_mods(*member));
    }
  }
  // Flags are needed because a default kind or key code looks like a real one. If both members are
  // missing, kind is reported, since it is tested first.
  if (!has_kind) return std::unexpected(errors::missing_field("kind"));
  if (!has_key_code) return std::unexpected(errors::missing_field("keyCode"));
  return binding;
}

// Reads kind, keyCode, mods, label by position. Only the tail may be left out: two elements leave
// mods and label at their defaults, and giving a label means giving mods as well.
Read<HotkeyBinding> read_binding_array(const nlohmann::json& value) {
  if (value.size() < 2) {
    return std::unexpected(
        errors::invalid_length(value.size(), "struct HotkeyBinding with 4 elements"));
  }
  if (value.size() > 4) {
    return std::unexpected(errors::invalid_length(value.size(), "fewer elements in array"));
  }
  HotkeyBinding binding;
  binding.kind = VELKA_TRY(read_kind(value[0]));
  binding.key_code = VELKA_TRY(read_integer<std::int32_t>(value[1], "i32"));
  // The size tests guard the indexing: with three elements value[2] exists but value[3] does not.
  if (value.size() > 2) binding.mods = VELKA_TRY(read_mods(value[2]));
  if (value.size() > 3) binding.label = VELKA_TRY(read_string(value[3]));
  return binding;
}

Read<ReminderInput> read_reminder_object(const nlohmann::json& value) {
  ReminderInput reminder;
  bool has_title = false;
  // Members are visited as dueIso, notes, priority, title, so a bad due date is reported ahead of
  // a bad title.
  for (const auto& [name, member] : sorted_members(value)) {
    if (name == "dueIso") {
      reminder.due_iso = VELKA_TRY(read_optional_string(*member));
    } else if (name == "notes") {
      reminder.notes = VELKA_TRY(read_optional_string(*member));
    } else if (name == "priority") {
      reminder.priority = VELKA_TRY(read_priority(*member));
    } else if (name == "title") {
      reminder.title = VELKA_TRY(read_string(*member));
      has_title = true;
    }
  }
  // An empty title passes; only a missing one is refused.
  if (!has_title) return std::unexpected(errors::missing_field("title"));
  return reminder;
}

// Needs exactly four elements, unlike the binding array, which may be shorter: three or five are
// length errors, each with its own wording, and absent options are written as null.
Read<ReminderInput> read_reminder_array(const nlohmann::json& value) {
  if (value.size() < 4) {
    return std::unexpected(
        errors::invalid_length(value.size(), "struct ReminderInput with 4 elements"));
  }
  if (value.size() > 4) {
    return std::unexpected(errors::invalid_length(value.size(), "fewer elements in array"));
  }
  ReminderInput reminder;
  reminder.title = VELKA_TRY(read_string(value[0]));
  reminder.notes = VELKA_TRY(read_optional_string(value[1]));
  reminder.due_iso = VELKA_TRY(read_optional_string(value[2]));
  reminder.priority = VELKA_TRY(read_priority(value[3]));
  return reminder;
}

}  // namespace

// The JSON type alone picks the form. Once an object or array is chosen, its errors are final and
// the other form is not tried.
std::expected<HotkeyBinding, std::string> read_hotkey_binding(const nlohmann::json& value) {
  if (value.is_object()) return read_binding_object(value);
  if (value.is_array()) return read_binding_array(value);
  return std::unexpected(errors::invalid_type(value, "struct HotkeyBinding"));
}

// Yields either the whole list or an error, so callers do not have to deal with a partly read set
// of hotkeys.
std::expected<std::vector<HotkeyBinding>, std::string> read_hotkey_bindings(
    const nlohmann::json& value) {
  return read_sequence<HotkeyBinding>(value, read_hotkey_binding);
}

// Anything but an object or an array, null included, is a type error.
std::expected<ReminderInput, std::string> read_reminder_input(const nlohmann::json& value) {
  if (value.is_object()) return read_reminder_object(value);
  if (value.is_array()) return read_reminder_array(value);
  return std::unexpected(errors::invalid_type(value, "struct ReminderInput"));
}

}  // namespace velka::payloads
