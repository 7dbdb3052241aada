// The web context every window's web view belongs to: it serves the embedded asset table under
// the application's scheme and keeps website data (local storage and the rest) in a folder.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "framework/assets.h"

namespace velka::framework::gtk {

class PageServer {
 public:
  // Website data goes under `data_dir`, or nowhere (an ephemeral session) without one.
  PageServer(std::shared_ptr<const EmbeddedAssetTable> assets,
             const std::optional<std::filesystem::path>& data_dir);
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  WebKitWebContext* context() const { return context_; }

 private:
  static void serve(WebKitURISchemeRequest* request, gpointer self);

  std::shared_ptr<const EmbeddedAssetTable> assets_;
  WebKitWebContext* context_ = nullptr;
};

}  // namespace velka::framework::gtk
