// Records that travel to the pages as command answers or event payloads, and the two structured
// command arguments.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace velka::payloads {

struct MeetingStartedPayload {
  std::optional<std::string> app;
  std::string source;
};

struct MeetingEndedPayload {
  std::string reason;
};

// Holds the same first four facts as RecordingFile, but with duration_sec before file_size. A
// positional brace list written for one type therefore puts values in the wrong fields of the
// other.
struct RecordingResult {
  std::string file_path;
  double duration_sec = 0;
  std::uint64_t file_size = 0;
  std::uint32_t sample_rate = 0;
};

struct RecordingFile {
  std::string file_path;
  std::uint64_t file_size = 0;
  double duration_sec = 0;
  std::uint32_t sample_rate = 0;
  std::uint64_t modified_ms = 0;
};

struct ImportTranscodeResult {
  std::string file_path;
  std::uint64_t file_size = 0;
  std::string mime;
  std::string extension;
};

// Nothing in the type ties the three flags together, so a reader has to test each one instead of
// inferring one from another.
struct SystemAudioSelfTest {
  bool available = false;
  bool started = false;
  bool permission_granted = false;
  std::uint64_t frames = 0;
  float peak = 0;
  std::uint32_t sample_rate = 0;
  std::string message;
  std::string diagnostics;
};

enum class HotkeyKind { kChord, kDoubleTap, kHold };

// A default-constructed binding is a chord with key code 0, no mods and an empty label; no field
// marks it as unset.
struct HotkeyBinding {
  HotkeyKind kind = HotkeyKind::kChord;
  std::int32_t key_code = 0;
  std::vector<std::string> mods;
  std::string label;
  // Compares all four fields, with mods element by element in order: {"a", "b"} and {"b", "a"}
  // make unequal bindings, and so does a different label alone.
  bool operator==(const HotkeyBinding&) const = default;
};

// An empty optional is distinct from an empty string or a priority of 0, so presence has to be
// tested before the content.
struct ReminderInput {
  std::string title;
  std::optional<std::string> notes;
  std::optional<std::string> due_iso;
  std::optional<std::uint8_t> priority;
};

std::string to_json(const MeetingStartedPayload& payload);
std::string to_json(const MeetingEndedPayload& payload);
std::string to_json(const RecordingResult& result);
std::string to_json(const RecordingFile& file);
std::string to_json(const std::vector<RecordingFile>& files);
std::string to_json(const ImportTranscodeResult& result);
std::string to_json(const SystemAudioSelfTest& test);
std::string to_json(const HotkeyBinding& binding);

// "chord", "double-tap", "hold".
std::string_view hotkey_kind_name(HotkeyKind kind);
// The kind named exactly `name`, or the variant error listing the three names.
std::expected<HotkeyKind, std::string> hotkey_kind_from_str(std::string_view name);

// Failure comes back as the error string, so the result must be tested before it is dereferenced.
std::expected<HotkeyBinding, std::string> read_hotkey_binding(const nlohmann::json& value);
std::expected<std::vector<HotkeyBinding>, std::string> read_hotkey_bindings(
    const nlohmann::json& value);
std::expected<ReminderInput, std::string> read_reminder_input(const nlohmann::json& value);

}  // namespace velka::payloads
