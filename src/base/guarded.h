// A value behind a mutex that breaks ("poisons") for good when a holder leaves its access by an
// exception: from then on nobody gets the value again, so half-made changes are never seen.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace velka::base {

template <typename T>
class Guarded {
 public:
  // Exclusive access to the value; leaving its scope by an exception breaks the lock.
  class Access {
   public:
    Access(Access&& other) noexcept = default;
    Access& operator=(Access&&) = delete;
    ~Access() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_) {
        owner_->broken_.store(true);
      }
    }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class Guarded;
    Access(Guarded* owner, std::unique_lock<std::mutex> lock)
        : owner_(owner), lock_(std::move(lock)), exceptions_at_entry_(std::uncaught_exceptions()) {}
    Guarded* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  template <typename... Args>
  explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  // Waits for the value, held until the access ends; nullopt once the lock is broken.
  std::optional<Access> lock() {
    std::unique_lock lock(mutex_);
    if (broken_.load()) return std::nullopt;
    return Access(this, std::move(lock));
  }

  bool broken() const { return broken_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> broken_{false};
  T value_;
};

}  // namespace velka::base
