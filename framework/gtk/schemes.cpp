// The two private schemes: own content ("keel://localhost/...") served from the asset
// provider, and page calls ("keel-ipc://localhost/<command>") sent by the page API's invoke.
#include "keel/assets/resolve.h"
#include "keel/url/percent_encoding.h"
#include "runtime.h"

#include <libsoup/soup.h>

#include <string_view>

namespace keel::gtk {

namespace {

constexpr std::string_view invoke_header = "Keel-Invoke";
// 64 MiB, checked while the body is read, so at most one buffer more than this is collected.
constexpr size_t max_call_body = 64u << 20;

// A non-empty allow_origin marks the answer to a page call: it names the one origin that may read
// it and keeps the answer out of caches. Own content passes none. The caller keeps its reference
// to body.
void respond(WebKitURISchemeRequest* request, guint status, const std::string& content_type,
             GBytes* body, const std::string& allow_origin = {}) {
    auto stream = adopt(g_memory_input_stream_new_from_bytes(body));
    auto response = adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
    webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
    auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    if (!content_type.empty())
        soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    if (!allow_origin.empty()) {
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", allow_origin.c_str());
        soup_message_headers_append(headers, "Vary", "Origin");
        soup_message_headers_append(headers, "Cache-Control", "no-store");
    }
    // The response takes ownership of the headers.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void respond_json(WebKitURISchemeRequest* request, guint status, const nlohmann::json& value,
                  const std::string& origin) {
    // Invalid UTF-8 in a string becomes the replacement character; by default dump would throw and
    // the call would get no answer.
    auto text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    auto* bytes = g_bytes_new(text.data(), text.size());
    respond(request, status, "application/json", bytes, origin);
    g_bytes_unref(bytes);
}

void on_own_content(WebKitURISchemeRequest* request, gpointer data) {
    auto& runtime = *static_cast<GtkRuntime*>(data);
    const gchar* path = webkit_uri_scheme_request_get_path(request);
    const auto* provider = runtime.services().assets;
    // A missing provider takes the same failure path as a missing asset: the load fails with the
    // message instead of showing a page.
    auto asset = provider ? assets::resolve_request(*provider, path ? path : "")
                          : Result<assets::Asset>(fail("no built-in content"));
    if (!asset) {
        GErrorPtr error(g_error_new_literal(g_quark_from_static_string("keel-assets"), 404,
                                            asset.error().c_str()));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    auto* bytes = g_bytes_new(asset->bytes.data(), asset->bytes.size());
    respond(request, 200, asset->media_type, bytes);
    g_bytes_unref(bytes);
}

// Returns an empty string for a request without a body. When too_large is set, the text is only
// the part read so far and must not be parsed.
std::string read_body(WebKitURISchemeRequest* request, bool& too_large) {
    std::string body;
    auto stream = adopt(webkit_uri_scheme_request_get_http_body(request));
    if (!stream)
        return body;
    char buffer[16384];
    for (;;) {
        gssize n = g_input_stream_read(stream.get(), buffer, sizeof buffer, nullptr, nullptr);
        if (n <= 0)
            break;
        body.append(buffer, static_cast<size_t>(n));
        if (body.size() > max_call_body) {
            too_large = true;
            break;
        }
    }
    return body;
}

// Checks a page call in stages and answers at once when one fails: origin, verb and header, size,
// JSON. What passes becomes an Invocation, answered through its responder. Refusals after the
// origin check echo the origin, so the page can read the reason.
void on_call(WebKitURISchemeRequest* request, gpointer data) {
    auto& runtime = *static_cast<GtkRuntime*>(data);
    auto* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const char* origin_header = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    std::string origin = origin_header ? origin_header : "";
    std::string_view verb = method ? method : "";

    // The engine sets Origin for every CORS-mode request; page script cannot forge it.
    if (origin.empty() || origin == "null") {
        // With no origin to echo, the answer goes out without the CORS headers.
        respond_json(request, 403, "the call carries no origin", {});
        return;
    }
    // A preflight names the custom header but does not carry it, so it is answered before the
    // header test below.
    if (verb == "OPTIONS") {
        auto* empty = g_bytes_new(nullptr, 0);
        respond(request, 204, {}, empty, origin);
        g_bytes_unref(empty);
        return;
    }
    // headers cannot be null here, as a non-empty origin was read from it. A plain HTML form post
    // cannot set the custom header.
    if (verb != "POST" || !soup_message_headers_get_one(headers, invoke_header.data())) {
        respond_json(request, 403, "not a page call", origin);
        return;
    }
    bool too_large = false;
    auto body = read_body(request, too_large);
    if (too_large) {
        respond_json(request, 413, "the call's arguments are too large", origin);
        return;
    }
    // The parser is told not to throw: bad text comes back discarded. No body means {}, while [1]
    // or null parses and is still refused.
    nlohmann::json args =
        body.empty() ? nlohmann::json::object() : nlohmann::json::parse(body, nullptr, false);
    if (args.is_discarded() || !args.is_object()) {
        respond_json(request, 400, "the call's arguments are not a JSON object", origin);
        return;
    }
    const gchar* path = webkit_uri_scheme_request_get_path(request);
    std::string_view command_path = path ? path : "";
    if (!command_path.empty() && command_path.front() == '/')
        command_path.remove_prefix(1);

    ipc::Invocation call;
    // The path "/save%20as" gives the command "save as".
    call.command = url::percent_decode(command_path);
    call.args = std::move(args);
    // A view that is no longer registered leaves both labels unset.
    if (const auto* labels = runtime.labels_of(webkit_uri_scheme_request_get_web_view(request))) {
        call.webview_label = labels->webview;
        call.window_label = labels->window;
    }
    // Built from the Origin header, so this is the page's origin with a slash and not its full
    // address.
    call.page.url = origin + "/";
    // The request must stay alive until the answer. Copies of the lambda share the one reference
    // taken here, and the last copy to go drops it.
    auto held = retain(request);
    call.responder = ipc::Responder(
        [held = std::shared_ptr<WebKitURISchemeRequest>(held.release(), GObjectUnref{}),
         origin](bool ok, const nlohmann::json& value) {
            respond_json(held.get(), ok ? 200 : 400, value, origin);
        });
    runtime.services().on_call(std::move(call));
}

} // namespace

// Needs the context to exist. Both handlers get the runtime's address, so the runtime must stay in
// place as long as requests can arrive.
void register_schemes(GtkRuntime& runtime) {
    auto* context = runtime.context();
    webkit_web_context_register_uri_scheme(context, own_scheme, on_own_content, &runtime, nullptr);
    webkit_web_context_register_uri_scheme(context, ipc_scheme, on_call, &runtime, nullptr);
    auto* security = webkit_web_context_get_security_manager(context);
    // Own content is local and secure: remote pages can neither fetch nor frame it.
    webkit_security_manager_register_uri_scheme_as_local(security, own_scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, own_scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, ipc_scheme);
    // Lets pages call this scheme across origins under the CORS rules, with the Origin header that
    // on_call checks.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ipc_scheme);
}

} // namespace keel::gtk
