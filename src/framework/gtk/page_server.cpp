/*
 * Creates the WebKit context for the application's pages and answers their requests under the
 * application's scheme from memory. The constructor sets up website data storage and registers
 * serve, which WebKit then calls for each request with the server as its user data. Addresses
 * under the parcel prefix go to the parcel callback and the rest to the embedded assets. Every
 * path through serve ends in exactly one call to fail or finish, so no request is left waiting.
 */
#include "framework/gtk/page_server.h"

#include <fmt/format.h>

#include <string>

#include "framework/asset_protocol.h"
#include "framework/context.h"
#include "framework/gtk/bridge_script.h"
#include "framework/gtk/small_read_stream.h"

namespace velka::framework::gtk {

namespace {

// The caller owns the returned manager. Without a directory, or when it cannot be created, the
// manager is ephemeral and keeps website data in memory only, so pages still load.
WebKitWebsiteDataManager* data_manager_for(const std::optional<std::filesystem::path>& dir) {
  if (dir) {
    std::error_code error;
    // An existing directory is not an error here.
    std::filesystem::create_directories(*dir, error);
    if (!error) {
      // Replacing the mode, rather than adding to it, drops access for group and others: 0755
      // becomes 0700.
      std::filesystem::permissions(*dir, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, error);
      const std::string data = dir->string();
      const std::string cache = (*dir / "cache").string();
      return webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                             "base-cache-directory", cache.c_str(), nullptr);
    }
    fmt::print(stderr, "[Window] cannot create {}: {}; website data is not kept\n", dir->string(),
               error.message());
  }
  return webkit_website_data_manager_new_ephemeral();
}

// WebKit copies the error, so it is freed here.
void fail(WebKitURISchemeRequest* request, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Answers `request` with `body` (handed to GLib without a copy).
void finish(WebKitURISchemeRequest* request, Bytes body, const std::string& content_type) {
  // The bytes move to the heap because WebKit reads the stream after this function has returned.
  // The free function gets the Bytes object as its user data, not the data pointer, and deletes it
  // when the last GBytes reference goes.
  auto* owned = new Bytes(std::move(body));
  const gsize size = owned->size();
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), size, [](gpointer data) { delete static_cast<Bytes*>(data); }, owned);
  GInputStream* stream = small_read_stream_new(bytes);
  // Each object is released here once the next has been built on it, leaving this function with no
  // references of its own.
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

PageServer::PageServer(std::shared_ptr<const EmbeddedAssetTable> assets,
                       const std::optional<std::filesystem::path>& data_dir, ParcelSource parcels)
    : assets_(std::move(assets)), parcels_(std::move(parcels)) {
  WebKitWebsiteDataManager* data = data_manager_for(data_dir);
  context_ = webkit_web_context_new_with_website_data_manager(data);
  // The context holds its own reference to the data manager.
  g_object_unref(data);
  const std::string scheme(kAppScheme);
  // The context stores a bare pointer to this server and has no destroy notification, so the
  // server must stay at the same address and outlive any request the context can still dispatch.
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), &PageServer::serve, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Pages under a secure scheme count as secure contexts, which some web APIs require; CORS
  // enabling lets cross-origin requests address the scheme.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

PageServer::~PageServer() { g_object_unref(context_); }

void PageServer::serve(WebKitURISchemeRequest* request, gpointer self) {
  const auto* server = static_cast<PageServer*>(self);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  // Without an asset table everything is refused, parcels included.
  if (!is_app_address(uri) || !server->assets_) return fail(request, "not found: " + uri);
  const std::string parcel_prefix = fmt::format("{}{}", kAppOrigin, kParcelPath);
  // Parcels are matched before assets, so a missing parcel fails here and is never looked up as an
  // asset. The name is whatever follows the prefix, and the web view tells the callback which page
  // is asking.
  if (uri.starts_with(parcel_prefix)) {
    auto parcel = server->parcels_(webkit_uri_scheme_request_get_web_view(request),
                                   uri.substr(parcel_prefix.size()));
    if (!parcel) return fail(request, "no such parcel: " + uri);
    return finish(request, std::move(*parcel), "application/octet-stream");
  }
  auto served = resolve_asset(*server->assets_, uri);
  if (!served) return fail(request, served.error());
  finish(request, std::move(served->bytes), served->content_type);
}

}  // namespace velka::framework::gtk
