// Inserting the assistant's text into the focused field of another application: two attempts on
// the blocking pool. This platform offers no way in, so both report false.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "framework/app.h"

namespace velka::assistant {

using InsertAttempt = std::function<bool(std::string text, std::int32_t replace_mode)>;

// Drops the text; false at once.
bool insert_text_attempt1(std::string text, std::int32_t replace_mode);
// Waits 140 ms, drops the text; false.
bool insert_text_attempt2(std::string text, std::int32_t replace_mode);

struct InsertRequest {
  std::string text;
  bool dismiss = true;
  std::int32_t replace_mode = 0;
};

struct InsertAttempts {
  InsertAttempt first = insert_text_attempt1;
  InsertAttempt second = insert_text_attempt2;
};

// Runs on a runtime worker: a blank text answers false at once; otherwise the bar is reset (when
// asked to dismiss) and 120 ms pass, then the attempts run on the blocking pool one after the
// other until one succeeds, each logged. `done` gets whether the text went in, or the runtime's
// description of an attempt that failed to complete.
void insert_text(const framework::AppHandle& app, InsertRequest request,
                 std::function<void(std::expected<bool, std::string>)> done,
                 InsertAttempts attempts = {});

}  // namespace velka::assistant
