// Program start-up: the recording engine, the framework's builder with its plug-ins, state and
// handlers, the configuration, and the event loop.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "framework/app.h"

namespace velka::lib {

// Whether the application joins the user's desktop session: the program itself keeps a single
// instance and registers its URL scheme; tools and tests stay private to their process.
enum class Session { kPrivate, kDesktop };

// Steps 1 to 9 of start-up on `backend`: everything up to, not including, the event loop.
std::expected<framework::App, std::string> build_application(
    std::unique_ptr<framework::Backend> backend, std::vector<std::string> args,
    Session session = Session::kPrivate);

// Builds the application and runs its event loop; answers the process's exit code.
int run(std::vector<std::string> args);

}  // namespace velka::lib
