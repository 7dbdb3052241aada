// A backend without a display: windows are records, pages are the tests. Calls from a "page" go
// through the same path as a real web view's; delivered events are recorded and observable.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "framework/backend.h"
#include "framework/tray_recorded.h"

namespace velka::framework::headless {

struct WindowRecord {
  WindowConfig config;
  bool visible = true;
  bool minimized = false;
  bool focused = false;
  bool always_on_top = false;
  LogicalSize size;
  std::optional<LogicalSize> min_size;
  LogicalPosition position;
  std::set<std::string> listening;  // events the window's page listens to
  int drags = 0;                    // start_dragging calls
};

struct DeliveredEvent {
  std::optional<std::string> target;  // nullopt: every window
  std::string name;
  std::string payload_json;
};

// One 1920 x 1080 primary monitor at scale 1.
Monitor default_monitor();

class HeadlessBackend final : public Backend {
 public:
  static constexpr std::size_t kDeliveredEventsKept = 4096;

  explicit HeadlessBackend(std::vector<Monitor> monitors = {default_monitor()});

  // Page side: calls command `name` as a page of window `label` served from `origin`.
  void call_from_page(const std::string& label, const std::string& name, InvokeBody body,
                      Responder responder, std::string origin = {});
  // A page of window `label` opens `url` outside its web view (a link with target "_blank").
  void open_link_from_page(const std::string& label, const std::string& url);
  std::optional<WindowRecord> window(const std::string& label) const;
  std::vector<DeliveredEvent> delivered_events() const;
  // Called for every delivered event, on the emitting thread.
  void on_deliver(std::function<void(const DeliveredEvent&)> observer);
  void set_cursor_position(std::optional<PhysicalPosition> position);
  const RecordedTrays& trays() const { return trays_; }
  // The user chooses `item_id` in the menu of tray `tray_id`; false when there is no such item.
  bool choose_tray_item(const std::string& tray_id, const std::string& item_id);

  void attach(PageHost* host) override { host_ = host; }
  int run(std::function<void()> on_started) override;
  void post(std::function<void()> task) override;
  bool on_main_thread() const override;
  void exit(int code) override;
  // Watches the signals through framework::QuitSignalWatch, which only one backend of the process
  // can hold at a time.
  Status on_quit_signal(QuitSignalHandler on_signal) override;

  Status create_window(const WindowConfig& config) override;
  std::vector<std::string> window_labels() const override;
  Status show(const std::string& label) override;
  Status hide(const std::string& label) override;
  Status close(const std::string& label) override;
  Status minimize(const std::string& label) override;
  Status unminimize(const std::string& label) override;
  Status set_focus(const std::string& label) override;
  Status set_always_on_top(const std::string& label, bool on_top) override;
  Status set_size(const std::string& label, LogicalSize size) override;
  Status set_min_size(const std::string& label, std::optional<LogicalSize> size) override;
  Status set_position(const std::string& label, LogicalPosition position) override;
  Status set_physical_position(const std::string& label, PhysicalPosition position) override;
  std::expected<bool, std::string> is_visible(const std::string& label) const override;
  std::expected<bool, std::string> is_minimized(const std::string& label) const override;
  std::expected<double, std::string> scale_factor(const std::string& label) const override;
  std::expected<PhysicalSize, std::string> inner_size(const std::string& label) const override;
  std::expected<PhysicalPosition, std::string> outer_position(
      const std::string& label) const override;
  std::expected<std::optional<Monitor>, std::string> current_monitor(
      const std::string& label) const override;
  std::optional<Monitor> primary_monitor() const override;
  std::vector<Monitor> available_monitors() const override;
  std::optional<PhysicalPosition> cursor_position() const override;
  void request_close(const std::string& label) override;
  Status start_dragging(const std::string& label) override;
  void set_page_listening(const std::string& label, const std::string& event,
                          bool listening) override;
  void set_url_opener(UrlOpener opener) override;
  void deliver_event(const std::optional<std::string>& target, const std::string& name,
                     const std::string& payload_json) override;
  Status create_tray(TrayIconConfig config) override { return trays_.add(std::move(config)); }

 private:
  // Runs `change` on window `label` under the lock; an unknown label fails.
  template <typename F>
  Status with_window(const std::string& label, F&& change);
  // Answers `read(record)` for window `label` under the lock; an unknown label fails.
  template <typename F>
  auto read_window(const std::string& label, F&& read) const
      -> std::expected<decltype(read(std::declval<const WindowRecord&>())), std::string>;
  const Monitor* monitor_of(const WindowRecord& record) const;
  double scale_of(const WindowRecord& record) const;

  PageHost* host_ = nullptr;
  std::vector<Monitor> monitors_;
  mutable std::mutex mutex_;
  std::map<std::string, WindowRecord> windows_;
  std::deque<DeliveredEvent> delivered_;  // the most recent kDeliveredEventsKept
  std::function<void(const DeliveredEvent&)> observer_;
  std::optional<PhysicalPosition> cursor_;
  UrlOpener url_opener_;
  RecordedTrays trays_;

  std::mutex queue_mutex_;
  std::condition_variable queue_ready_;
  std::deque<std::function<void()>> queue_;
  std::optional<int> exit_code_;
  std::thread::id loop_thread_;

  // Last: its thread posts to the queue until it is destroyed.
  std::unique_ptr<QuitSignalWatch> quit_signal_watch_;
};

}  // namespace velka::framework::headless
