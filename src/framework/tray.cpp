#include "framework/tray.h"

namespace velka::framework {

TrayMenuItem::TrayMenuItem(std::string id, std::string text)
    : id_(std::move(id)), text_(std::move(text)) {}

std::string TrayMenuItem::text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

void TrayMenuItem::set_text(std::string text) {
  TextObserver observer;
  {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
    observer = observer_;
  }
  if (observer) observer();
}

void TrayMenuItem::observe_text(TextObserver observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

}  // namespace velka::framework
