// The recording manager: owns the audio thread and decides which recording controls are allowed.
#pragma once

#include <atomic>
#include <memory>

namespace velka::recording {

class RecordingManager {
 public:
  static std::shared_ptr<RecordingManager> create();

  // Shared with the meeting detector: true while a take is armed.
  std::shared_ptr<std::atomic<bool>> recording_active() const { return recording_active_; }

 private:
  std::shared_ptr<std::atomic<bool>> recording_active_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace velka::recording
