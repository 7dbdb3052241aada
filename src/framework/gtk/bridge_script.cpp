/*
 * Builds the JavaScript texts the host runs in a page: the bridge itself, and the short scripts
 * that settle a call or deliver an event. In the page, `invoke` files a promise under a fresh id
 * and posts the call; the host's `settle` script later finds that id, removes it and resolves or
 * rejects the promise. `listen` registers an event with the host once and adds handlers after that
 * has succeeded; removing the last handler tells the host to stop. Host scripts enter through the
 * receiver object, so its name and argument order must match on both sides.
 */
#include "framework/gtk/bridge_script.h"

#include <fmt/format.h>

#include "base/json_text.h"
#include "framework/context.h"

namespace velka::framework::gtk {

namespace {

// Runs at document start in the top frame of the application's pages. Calls go to the native
// side as JSON texts {token, id, cmd, args | bytes}, raw bytes as base64; answers and events come
// back through the receiver object. A bytes answer comes as the name of a parcel that the page
// fetches once from the application's own scheme.
constexpr std::string_view kBridgeBody = R"js(
(function (origin, label, token, channel, receiverName, parcelPath) {
  "use strict";
  if (window.location.origin !== origin || window.__VELKA_BRIDGE__) return;
  const handler = window.webkit.messageHandlers[channel];
  const fetchParcel = window.fetch.bind(window);
  const pending = new Map();
  const listeners = new Map();  // event -> {handlers: Set, ready: Promise}
  const page = Array.from(crypto.getRandomValues(new Uint32Array(2)), (n) => n.toString(36)).join("");
  let nextCall = 0;

  function toBase64(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  async function openParcel(name) {
    const response = await fetchParcel(origin + parcelPath + name, { cache: "no-store" });
    if (!response.ok) throw "the answer's bytes are gone";
    return response.arrayBuffer();
  }

  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      const id = page + ":" + ++nextCall;
      let message;
      try {
        const call = { token, id, cmd: String(cmd) };
        if (args instanceof ArrayBuffer) {
          call.bytes = toBase64(new Uint8Array(args));
        } else if (ArrayBuffer.isView(args)) {
          call.bytes = toBase64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength));
        } else {
          call.args = args === undefined ? {} : args;
        }
        message = JSON.stringify(call);
      } catch (error) {
        reject(String(error));
        return;
      }
      pending.set(id, { resolve, reject });
      handler.postMessage(message);
    });
  }

  function settle(id, ok, value, parcel) {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    if (!ok) call.reject(value);
    else if (!parcel) call.resolve(value);
    else openParcel(value).then(call.resolve, (error) => call.reject(String(error)));
  }

  function dispatch(event, payload) {
    const entry = listeners.get(event);
    if (!entry) return;
    for (const registration of Array.from(entry.handlers)) {
      try {
        registration.handler({ event, payload });
      } catch (error) {
        console.error("[bridge] listener of " + event + " failed:", error);
      }
    }
  }

  async function listen(event, handler) {
    if (typeof handler !== "function") throw "listen needs a handler function";
    let entry = listeners.get(event);
    if (!entry) {
      entry = { handlers: new Set(), ready: invoke("plugin:event|listen", { event }) };
      listeners.set(event, entry);
      entry.ready.catch(() => {
        if (listeners.get(event) === entry) listeners.delete(event);
      });
    }
    await entry.ready;
    const registration = { handler };
    entry.handlers.add(registration);
    return function unlisten() {
      if (!entry.handlers.delete(registration) || entry.handlers.size > 0) return;
      if (listeners.get(event) !== entry) return;
      listeners.delete(event);
      invoke("plugin:event|unlisten", { event }).catch(() => {});
    };
  }

  Object.defineProperty(window, receiverName, {
    value: Object.freeze({ settle, dispatch }),
  });
  Object.defineProperty(window, "__VELKA_BRIDGE__", {
    value: Object.freeze({ label, invoke, listen }),
    enumerable: true,
  });
})
)js";

}  // namespace

// The body is a function expression in parentheses, and this appends its call. The arguments are
// matched by position, so their order must stay origin, label, token, channel, receiver name,
// parcel path. The body goes in as an argument of the format, not as the format itself, so its
// many braces are left alone.
std::string bridge_script(const std::string& label, const std::string& token) {
  return fmt::format("{}({}, {}, {}, {}, {}, {});\n", kBridgeBody, base::json_quote(kAppOrigin),
                     base::json_quote(label), base::json_quote(token),
                     base::json_quote(kBridgeChannel), base::json_quote(kBridgeReceiver),
                     base::json_quote(kParcelPath));
}

std::string settle_script(const std::string& call_id, CommandResponse response,
                          const std::function<std::string(Bytes)>& park) {
  const std::string id = base::json_quote(call_id);
  if (const auto* json = std::get_if<JsonAnswer>(&response)) {
    // The answer's text stands in the script unquoted, as a JavaScript expression, so it must be
    // valid JSON. For id "a1:7" and answer null the script is
    // `__VELKA_BRIDGE_RECEIVER__.settle("a1:7", true, null, false)`.
    return fmt::format("{}.settle({}, true, {}, false)", kBridgeReceiver, id, json->text);
  }
  if (auto* bytes = std::get_if<BytesAnswer>(&response)) {
    // `park` runs before the script exists, so the bytes are handed over before the page can ask
    // for their name. The last `true` makes the page fetch the value as a parcel rather than take
    // it as the answer.
    return fmt::format("{}.settle({}, true, {}, true)", kBridgeReceiver, id,
                       base::json_quote(park(std::move(bytes->bytes))));
  }
  // Only the error is left of the three alternatives; a new kind of answer needs its own branch
  // above, or `std::get` throws here.
  return fmt::format("{}.settle({}, false, {}, false)", kBridgeReceiver, id,
                     std::get<ErrorAnswer>(response).json);
}

// The event name is quoted here, but the payload must already be JSON text.
std::string dispatch_script(const std::string& event, const std::string& payload_json) {
  return fmt::format("{}.dispatch({}, {})", kBridgeReceiver, base::json_quote(event), payload_json);
}

}  // namespace velka::framework::gtk
