// The application context, built from the configuration compiled into the binary.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "framework/context.h"

namespace velka::lib {

// Builds the context around `assets`. Fails only if the built-in configuration is malformed.
std::expected<framework::Context, std::string> build_app_context(
    std::shared_ptr<const framework::EmbeddedAssetTable> assets);

// The 32 x 32 RGBA window icon: the brand mark on a dark square.
framework::Image brand_window_icon();

}  // namespace velka::lib
