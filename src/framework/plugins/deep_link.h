// Deep links: the application's URL schemes, registered with the desktop through a desktop entry,
// and the links the program is started with, passed to the pages.
#pragma once

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.h"

namespace velka::framework::plugins {

inline constexpr std::string_view kNewUrlEvent = "deep-link://new-url";

// Where the desktop looks for a handler of each scheme.
struct SchemeRegistration {
  std::filesystem::path applications_dir;  // the desktop entry goes here
  std::string desktop_id;                  // file name of the entry, ".desktop" included
  std::string name;                        // the entry's Name
  std::filesystem::path executable;        // started with the link as its one argument
  std::vector<std::string> schemes;
};

// The text of the desktop entry that hands links of `registration.schemes` to the executable.
std::expected<std::string, std::string> desktop_entry(const SchemeRegistration& registration);

// Writes the desktop entry, then makes it the default handler of each scheme with xdg-mime when
// that tool is on PATH; stops at the first failure.
std::expected<void, std::string> register_schemes(const SchemeRegistration& registration);

// The plug-in's state, managed by the application: the configured schemes and the current link.
class DeepLinks {
 public:
  explicit DeepLinks(std::vector<std::string> schemes) : schemes_(std::move(schemes)) {}

  const std::vector<std::string>& schemes() const { return schemes_; }
  // A command line of exactly the program and one absolute URL of a configured scheme: that URL,
  // normalised, becomes the current link and is answered.
  std::optional<std::string> accept(const std::vector<std::string>& args);
  // accept(), then "deep-link://new-url" with the link to every page.
  void handle_command_line(const AppHandle& app, const std::vector<std::string>& args);
  std::optional<std::string> current() const;

  // Registers every scheme for this executable in the user's applications folder
  // ($XDG_DATA_HOME/applications).
  std::expected<void, std::string> register_all(const AppHandle& app) const;

 private:
  const std::vector<std::string> schemes_;
  mutable std::mutex mutex_;
  std::optional<std::string> current_;
};

// Settings {"desktop": {"schemes": [...]}}. Reads the program's own command line while the
// application is built; serves "plugin:deep-link|get_current".
class DeepLinkPlugin final : public Plugin {
 public:
  std::string name() const override { return "deep-link"; }
  std::expected<void, std::string> initialize(const AppHandle& app,
                                              const nlohmann::json& settings) override;
};

}  // namespace velka::framework::plugins
