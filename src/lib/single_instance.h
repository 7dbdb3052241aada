// A later start of the program hands its command line to the running instance.
#pragma once

#include <string>
#include <vector>

#include "framework/app.h"

namespace velka::lib {

// In the running instance, on the event loop's thread: the deep-link plug-in takes the arguments
// (a single "velka:" link reaches the pages), then the main window comes forward. The working
// directory is not used.
void single_instance_handler(const framework::AppHandle& app, const std::vector<std::string>& args,
                             const std::string& cwd);

}  // namespace velka::lib
