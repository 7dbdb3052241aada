/*
 * Stands in for a desktop by keeping windows as plain records in memory and running a task queue
 * as its main loop. Actions of a simulated page or user are posted to that queue and reach the
 * host from run(), while window operations change or read the records directly. Two locks divide
 * the state: mutex_ guards the windows, delivered events, cursor and callbacks, and queue_mutex_
 * guards the queue and exit code. Tasks, observers and URL openers run with neither held, so they
 * may call back into the backend.
 */
#include "framework/headless/headless_backend.h"

#include <fmt/format.h>

#include <cmath>

#include "framework/context.h"

namespace velka::framework::headless {

Monitor default_monitor() {
  return Monitor{"headless-0", {0, 0}, {1920, 1080}, 1.0, {0, 0}, {1920, 1040}};
}

HeadlessBackend::HeadlessBackend(std::vector<Monitor> monitors) : monitors_(std::move(monitors)) {}

// Returns before the host sees the call, which happens when the loop reaches the task. An empty
// origin stands for the application's own.
void HeadlessBackend::call_from_page(const std::string& label, const std::string& name,
                                     InvokeBody body, Responder responder, std::string origin) {
  if (origin.empty()) origin = std::string(kAppOrigin);
  post([this, label, name, body = std::move(body), responder, origin]() mutable {
    host_->invoke(label, origin, name, std::move(body), responder);
  });
}

void HeadlessBackend::request_close(const std::string& label) {
  post([this, label] {
    // The flag lives only for this task, so the host must set it before window_event returns. The
    // result of close() is ignored because the host may already have closed the window.
    bool prevent = false;
    host_->window_event(label, WindowEvent{WindowEventKind::kCloseRequested, &prevent});
    if (!prevent) (void)close(label);
  });
}

// The answer says whether the item was found; its action runs later on the loop.
bool HeadlessBackend::choose_tray_item(const std::string& tray_id, const std::string& item_id) {
  auto choice = trays_.choice(tray_id, item_id);
  if (!choice) return false;
  post(std::move(*choice));
  return true;
}

void HeadlessBackend::open_link_from_page(const std::string& label, const std::string& url) {
  post([this, label, url] {
    UrlOpener opener;
    {
      // The opener is copied under the lock and called outside it, so it can use methods that take
      // the same lock.
      std::lock_guard lock(mutex_);
      opener = url_opener_;
    }
    if (opener) {
      opener(label, url);
    } else {
      fmt::print(stderr, "[Window] no URL opener: dropped {}\n", url);
    }
  });
}

// Only counts the request; the recorded position stays unchanged.
Status HeadlessBackend::start_dragging(const std::string& label) {
  return with_window(label, [](WindowRecord& w) { ++w.drags; });
}

void HeadlessBackend::set_page_listening(const std::string& label, const std::string& event,
                                         bool listening) {
  (void)with_window(label, [&](WindowRecord& w) {
    if (listening) {
      w.listening.insert(event);
    } else {
      w.listening.erase(event);
    }
  });
}

void HeadlessBackend::set_url_opener(UrlOpener opener) {
  std::lock_guard lock(mutex_);
  url_opener_ = std::move(opener);
}

// Returns a copy, so later changes to the window do not show in it.
std::optional<WindowRecord> HeadlessBackend::window(const std::string& label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

std::vector<DeliveredEvent> HeadlessBackend::delivered_events() const {
  std::lock_guard lock(mutex_);
  return {delivered_.begin(), delivered_.end()};
}

// Holds one observer: a new one replaces the last, and an empty one turns observation off.
void HeadlessBackend::on_deliver(std::function<void(const DeliveredEvent&)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

void HeadlessBackend::set_cursor_position(std::optional<PhysicalPosition> position) {
  std::lock_guard lock(mutex_);
  cursor_ = position;
}

// Runs tasks in the order posted until an exit code is set and the queue is empty. Tasks run on
// the calling thread, which counts as the main thread from before on_started.
int HeadlessBackend::run(std::function<void()> on_started) {
  {
    std::lock_guard lock(queue_mutex_);
    loop_thread_ = std::this_thread::get_id();
  }
  on_started();
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(queue_mutex_);
      queue_ready_.wait(lock, [this] { return exit_code_ || !queue_.empty(); });
      // The wait ends with an empty queue only if an exit code is set. With three tasks still
      // waiting at exit(), all three run first, as do any they post.
      if (queue_.empty()) break;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs without the queue's lock, so the task can post more work or call exit().
    task();
  }
  // Nothing would run what a signal queues now. Outside the queue's lock: the watch's thread may
  // be waiting for it.
  quit_signal_watch_.reset();
  std::lock_guard lock(queue_mutex_);
  // The loop ends only with an exit code set, so there is a value to read.
  return *exit_code_;
}

void HeadlessBackend::post(std::function<void()> task) {
  {
    std::lock_guard lock(queue_mutex_);
    queue_.push_back(std::move(task));
  }
  queue_ready_.notify_one();
}

bool HeadlessBackend::on_main_thread() const { return std::this_thread::get_id() == loop_thread_; }

void HeadlessBackend::exit(int code) {
  {
    std::lock_guard lock(queue_mutex_);
    // The first code wins: exit(1) followed by exit(0) makes run() return 1.
    if (!exit_code_) exit_code_ = code;
  }
  queue_ready_.notify_one();
}

Status HeadlessBackend::on_quit_signal(QuitSignalHandler on_signal) {
  // The old watch stops before the new one starts, so the two never overlap; if starting fails, no
  // watch remains.
  quit_signal_watch_.reset();
  auto watch = QuitSignalWatch::start([this, on_signal = std::move(on_signal)](int signal) {
    // The handler is not run on the watch's own thread but queued for the loop.
    post([on_signal, signal] { on_signal(signal); });
  });
  if (!watch) return std::unexpected(watch.error());
  quit_signal_watch_ = std::move(*watch);
  return {};
}

Status HeadlessBackend::create_window(const WindowConfig& config) {
  std::lock_guard lock(mutex_);
  if (windows_.contains(config.label)) {
    return std::unexpected(fmt::format("a window with label `{}` already exists", config.label));
  }
  WindowRecord record;
  record.config = config;
  record.visible = config.visible;
  // A window created hidden never starts focused, even if its configuration asks for it.
  record.focused = config.focus && config.visible;
  record.always_on_top = config.always_on_top;
  record.size = {config.width, config.height};
  // A minimum is recorded only when both sides are given.
  if (config.min_width && config.min_height) {
    record.min_size = LogicalSize{*config.min_width, *config.min_height};
  }
  record.position = {config.x.value_or(0), config.y.value_or(0)};
  windows_.emplace(config.label, std::move(record));
  return {};
}

std::vector<std::string> HeadlessBackend::window_labels() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, record] : windows_) labels.push_back(label);
  return labels;
}

// Finds the window and applies `change` with mutex_ held, so `change` must not call methods that
// lock it. An unknown label gives an error and `change` does not run.
template <typename F>
Status HeadlessBackend::with_window(const std::string& label, F&& change) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::unexpected(fmt::format("window `{}` not found", label));
  change(it->second);
  return {};
}

// The reading counterpart of with_window, under the same lock and rule. Its result type follows
// from what `read` returns.
template <typename F>
auto HeadlessBackend::read_window(const std::string& label, F&& read) const
    -> std::expected<decltype(read(std::declval<const WindowRecord&>())), std::string> {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::unexpected(fmt::format("window `{}` not found", label));
  return read(it->second);
}

Status HeadlessBackend::show(const std::string& label) {
  return with_window(label, [](WindowRecord& w) { w.visible = true; });
}
// Hiding also takes the focus away, and show() does not give it back.
Status HeadlessBackend::hide(const std::string& label) {
  return with_window(label, [](WindowRecord& w) {
    w.visible = false;
    w.focused = false;
  });
}
// Removes the record without telling the host; request_close is the path that asks first.
Status HeadlessBackend::close(const std::string& label) {
  std::lock_guard lock(mutex_);
  if (windows_.erase(label) == 0)
    return std::unexpected(fmt::format("window `{}` not found", label));
  return {};
}
Status HeadlessBackend::minimize(const std::string& label) {
  return with_window(label, [](WindowRecord& w) { w.minimized = true; });
}
Status HeadlessBackend::unminimize(const std::string& label) {
  return with_window(label, [](WindowRecord& w) { w.minimized = false; });
}
Status HeadlessBackend::set_focus(const std::string& label) {
  std::lock_guard lock(mutex_);
  // Checked before anything changes, so an unknown label leaves the focus where it was. Otherwise
  // the loop leaves exactly one window focused.
  if (!windows_.contains(label))
    return std::unexpected(fmt::format("window `{}` not found", label));
  for (auto& [other, record] : windows_) record.focused = other == label;
  return {};
}
Status HeadlessBackend::set_always_on_top(const std::string& label, bool on_top) {
  return with_window(label, [on_top](WindowRecord& w) { w.always_on_top = on_top; });
}
Status HeadlessBackend::set_size(const std::string& label, LogicalSize size) {
  return with_window(label, [size](WindowRecord& w) {
    w.size = size;
    // Each side is raised to the minimum separately: with a minimum of 400 by 300, asking for 200
    // by 500 gives 400 by 500.
    if (w.min_size) {
      w.size.width = std::max(w.size.width, w.min_size->width);
      w.size.height = std::max(w.size.height, w.min_size->height);
    }
  });
}
// Does not enlarge a window that is already smaller; the minimum takes effect at the next
// set_size.
Status HeadlessBackend::set_min_size(const std::string& label, std::optional<LogicalSize> size) {
  return with_window(label, [size](WindowRecord& w) { w.min_size = size; });
}
Status HeadlessBackend::set_position(const std::string& label, LogicalPosition position) {
  return with_window(label, [position](WindowRecord& w) { w.position = position; });
}
Status HeadlessBackend::set_physical_position(const std::string& label, PhysicalPosition position) {
  return with_window(label, [this, position](WindowRecord& w) {
    // Records hold logical positions, so the physical one is divided by the scale of the monitor
    // the window is on before the move: 300, 100 at scale 2 is stored as 150, 50.
    const double scale = scale_of(w);
    w.position = {position.x / scale, position.y / scale};
  });
}

std::expected<bool, std::string> HeadlessBackend::is_visible(const std::string& label) const {
  return read_window(label, [](const WindowRecord& w) { return w.visible; });
}
std::expected<bool, std::string> HeadlessBackend::is_minimized(const std::string& label) const {
  return read_window(label, [](const WindowRecord& w) { return w.minimized; });
}

// Finds the monitor holding the window's top left corner, converting the logical position with
// each candidate's own scale. The right and bottom edges are exclusive: on a monitor 1920 wide
// starting at 0, x = 1919 is inside and 1920 is not. A window outside all monitors counts as on
// the first, and null means there are none. The pointer refers into monitors_.
const Monitor* HeadlessBackend::monitor_of(const WindowRecord& record) const {
  for (const auto& monitor : monitors_) {
    const double scale = monitor.scale_factor;
    const double px = record.position.x * scale;
    const double py = record.position.y * scale;
    if (px >= monitor.position.x && py >= monitor.position.y &&
        px < monitor.position.x + static_cast<double>(monitor.size.width) &&
        py < monitor.position.y + static_cast<double>(monitor.size.height)) {
      return &monitor;
    }
  }
  return monitors_.empty() ? nullptr : &monitors_.front();
}

double HeadlessBackend::scale_of(const WindowRecord& record) const {
  const Monitor* monitor = monitor_of(record);
  return monitor ? monitor->scale_factor : 1.0;
}

std::expected<double, std::string> HeadlessBackend::scale_factor(const std::string& label) const {
  return read_window(label, [this](const WindowRecord& w) { return scale_of(w); });
}

std::expected<PhysicalSize, std::string> HeadlessBackend::inner_size(
    const std::string& label) const {
  return read_window(label, [this](const WindowRecord& w) {
    // Rounded to whole pixels: a width of 801 at scale 1.25 is 1001.25 and gives 1001.
    const double scale = scale_of(w);
    return PhysicalSize{static_cast<std::uint32_t>(std::lround(w.size.width * scale)),
                        static_cast<std::uint32_t>(std::lround(w.size.height * scale))};
  });
}

std::expected<PhysicalPosition, std::string> HeadlessBackend::outer_position(
    const std::string& label) const {
  return read_window(label, [this](const WindowRecord& w) {
    const double scale = scale_of(w);
    return PhysicalPosition{static_cast<std::int32_t>(std::lround(w.position.x * scale)),
                            static_cast<std::int32_t>(std::lround(w.position.y * scale))};
  });
}

// An unknown label is an error, while a known window with no monitors configured gives an empty
// value.
std::expected<std::optional<Monitor>, std::string> HeadlessBackend::current_monitor(
    const std::string& label) const {
  return read_window(label, [this](const WindowRecord& w) {
    const Monitor* monitor = monitor_of(w);
    return monitor ? std::optional<Monitor>(*monitor) : std::nullopt;
  });
}

// The first monitor in the list counts as the primary one.
std::optional<Monitor> HeadlessBackend::primary_monitor() const {
  return monitors_.empty() ? std::nullopt : std::optional<Monitor>(monitors_.front());
}

std::vector<Monitor> HeadlessBackend::available_monitors() const { return monitors_; }

std::optional<PhysicalPosition> HeadlessBackend::cursor_position() const {
  std::lock_guard lock(mutex_);
  return cursor_;
}

void HeadlessBackend::deliver_event(const std::optional<std::string>& target,
                                    const std::string& name, const std::string& payload_json) {
  std::function<void(const DeliveredEvent&)> observer;
  DeliveredEvent event{target, name, payload_json};
  {
    std::lock_guard lock(mutex_);
    delivered_.push_back(event);
    // Keeps a bounded history by dropping the oldest event once the limit is passed.
    if (delivered_.size() > kDeliveredEventsKept) delivered_.pop_front();
    observer = observer_;
  }
  // Called on the delivering thread after the lock is released, so the observer can read
  // delivered_events(), which already includes this event.
  if (observer) observer(event);
}

}  // namespace velka::framework::headless
