// The audio thread's command channel (unbounded, one consumer) and one-answer reply channels.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace velka::recording {

namespace detail {

template <typename T>
struct Queue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> items;
  bool sender_open = true;
  bool receiver_open = true;
};

}  // namespace detail

template <typename T>
class Receiver;

template <typename T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::Queue<T>> queue) : queue_(std::move(queue)) {}
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender&&) noexcept = default;
  ~Sender() { close(); }

  // False when the receiver has gone; the item is dropped then.
  bool send(T item) {
    std::lock_guard lock(queue_->mutex);
    if (!queue_->receiver_open) return false;
    queue_->items.push_back(std::move(item));
    queue_->ready.notify_one();
    return true;
  }

 private:
  void close() {
    if (!queue_) return;
    std::lock_guard lock(queue_->mutex);
    queue_->sender_open = false;
    queue_->ready.notify_all();
  }
  std::shared_ptr<detail::Queue<T>> queue_;
};

template <typename T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::Queue<T>> queue) : queue_(std::move(queue)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  ~Receiver() {
    if (!queue_) return;
    std::lock_guard lock(queue_->mutex);
    queue_->receiver_open = false;
    queue_->items.clear();
  }

  // The next item, waiting for it; nullopt once the sender has gone and the queue is empty.
  std::optional<T> receive() {
    std::unique_lock lock(queue_->mutex);
    queue_->ready.wait(lock, [&] { return !queue_->items.empty() || !queue_->sender_open; });
    if (queue_->items.empty()) return std::nullopt;
    T item = std::move(queue_->items.front());
    queue_->items.pop_front();
    return item;
  }

 private:
  std::shared_ptr<detail::Queue<T>> queue_;
};

template <typename T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto queue = std::make_shared<detail::Queue<T>>();
  return {Sender<T>(queue), Receiver<T>(queue)};
}

// A reply: exactly one answer, or none when the replying side is dropped first.
template <typename T>
using ReplySender = Sender<T>;

template <typename T>
class ReplyReceiver {
 public:
  explicit ReplyReceiver(Receiver<T> receiver) : receiver_(std::move(receiver)) {}
  // The answer, waiting for it; nullopt when the replying side was dropped without one.
  std::optional<T> wait() { return receiver_.receive(); }

 private:
  Receiver<T> receiver_;
};

template <typename T>
std::pair<ReplySender<T>, ReplyReceiver<T>> make_reply() {
  auto [sender, receiver] = make_channel<T>();
  return {std::move(sender), ReplyReceiver<T>(std::move(receiver))};
}

}  // namespace velka::recording
