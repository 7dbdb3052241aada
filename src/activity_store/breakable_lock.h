// A value behind a mutex that breaks for good when a holder leaves by exception: from then on
// nobody gets the value again, so half-made changes are never seen.
#pragma once

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace velka::activity_store {

template <typename T>
class BreakableLock {
 public:
  // Exclusive access to the value; leaving its scope by exception breaks the lock.
  class Guard {
   public:
    Guard(Guard&&) noexcept = default;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_on_entry_) {
        owner_->broken_ = true;
      }
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class BreakableLock;
    explicit Guard(BreakableLock& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_on_entry_(std::uncaught_exceptions()) {}

    BreakableLock* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_on_entry_;
  };

  template <typename... Args>
  explicit BreakableLock(Args&&... args) : value_(std::forward<Args>(args)...) {}
  BreakableLock(const BreakableLock&) = delete;
  BreakableLock& operator=(const BreakableLock&) = delete;

  // Waits for the value; nothing once the lock is broken.
  std::optional<Guard> lock() {
    Guard guard(*this);
    if (broken_) return std::nullopt;
    return std::optional<Guard>(std::move(guard));
  }

  bool broken() const {
    std::lock_guard lock(mutex_);
    return broken_;
  }

 private:
  mutable std::mutex mutex_;
  bool broken_ = false;  // guarded by mutex_
  T value_;
};

}  // namespace velka::activity_store
