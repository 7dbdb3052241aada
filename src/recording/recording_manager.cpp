#include "recording/recording_manager.h"

namespace velka::recording {

std::shared_ptr<RecordingManager> RecordingManager::create() {
  return std::make_shared<RecordingManager>();
}

}  // namespace velka::recording
