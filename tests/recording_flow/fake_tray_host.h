// A tray host on a private D-Bus session bus, for running the real application's tray: it plays
// the StatusNotifierWatcher that AppIndicator registers its icon with, reads the icon's menu and
// chooses its entries by label, as a user's click on the desktop's tray would.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string>

namespace velka::test {

class FakeTrayHost {
 public:
  // Starts the bus and the watcher; programs started afterwards find the bus in
  // DBUS_SESSION_BUS_ADDRESS, which this sets for the test's process.
  static std::expected<std::unique_ptr<FakeTrayHost>, std::string> start();
  ~FakeTrayHost();
  FakeTrayHost(const FakeTrayHost&) = delete;
  FakeTrayHost& operator=(const FakeTrayHost&) = delete;

  // The labels of the first registered icon's menu, joined with "|"; empty while none registered.
  std::string menu_labels();
  // Chooses the entry labelled `label` once the menu shows it, waiting up to `timeout`.
  std::expected<void, std::string> choose(const std::string& label,
                                          std::chrono::milliseconds timeout);

  // The bus, the watcher and the registered icons (public for the bus's C callbacks).
  struct State;

 private:
  explicit FakeTrayHost(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace velka::test
