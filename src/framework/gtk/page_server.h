// The web context every window's web view belongs to: it serves the embedded asset table and the
// pages' parcels (bytes answers, once each) under the application's scheme and keeps website data
// (local storage and the rest) in a folder.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/assets.h"
#include "framework/command.h"

namespace velka::framework::gtk {

class PageServer {
 public:
  // The bytes answer `name` that the page of `view` is owed, handed over once.
  using ParcelSource =
      std::function<std::optional<Bytes>(WebKitWebView* view, const std::string& name)>;

  // Website data goes under `data_dir`, or nowhere (an ephemeral session) without one. A page
  // fetches its parcels from `parcels`.
  PageServer(std::shared_ptr<const EmbeddedAssetTable> assets,
             const std::optional<std::filesystem::path>& data_dir, ParcelSource parcels);
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  WebKitWebContext* context() const { return context_; }

 private:
  static void serve(WebKitURISchemeRequest* request, gpointer self);

  std::shared_ptr<const EmbeddedAssetTable> assets_;
  ParcelSource parcels_;
  WebKitWebContext* context_ = nullptr;
};

}  // namespace velka::framework::gtk
