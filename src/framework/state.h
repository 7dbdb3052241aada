// Application state keyed by type: at most one value per type, shared by reference count.
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace velka::framework {

// Readable name of a type, for error texts.
std::string type_name(const std::type_info& type);

class StateRegistry {
 public:
  // Stores `value` unless a value of type T is already managed; answers whether it was stored.
  template <typename T>
  bool manage(std::shared_ptr<T> value) {
    std::unique_lock lock(mutex_);
    return values_.try_emplace(std::type_index(typeid(T)), std::move(value)).second;
  }

  template <typename T>
  std::shared_ptr<T> try_get() const {
    std::shared_lock lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

// The error a command answers when the state one of its parameters needs is not managed.
std::string state_not_managed_error(const std::type_info& type, std::string_view key,
                                    std::string_view command);

}  // namespace velka::framework
