// acl_probe: the shell's real permission decisions and origin gate, one JSON line at a time.
//
//   acl_probe             reads one JSON object per line on standard input and answers each
//                         with one line:
//     {"command": C, "window": W, "webview": V, "url": U}   a call from the remote page at U
//     {"command": C, "window": W, "webview": V, "local": true}   a call from the start page
//         -> {"allowed": true} or {"allowed": false, "message": M}
//     {"gate": true, "window": W, "url": U}   the window W showing the page at U
//         -> {"allowed_origin": true|false}
//     anything else -> {"error": M}
//   acl_probe --settings  prints the built-in settings as one JSON object.
//
// "webview" may be left out: the framework names a window's web view after the window.
#include "config/context.h"
#include "file_export/origin_gate.h"
#include "stand_in_window.h"

#include <brix/settings.h>

#include <keel/acl/authority.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <iostream>
#include <string>

namespace {

using nlohmann::json;

json settings() {
    return {{"MAKER_HOST", brix::MAKER_HOST},
            {"STORAGE_HOST", brix::STORAGE_HOST},
            {"REMOTE_APP_URL", brix::REMOTE_APP_URL},
            {"DOWNLOAD_PAGE_URL", brix::DOWNLOAD_PAGE_URL},
            {"UPDATE_FEED_URL", brix::UPDATE_FEED_URL},
            {"MAKER_ORIGIN_PATTERN", brix::MAKER_ORIGIN_PATTERN}};
}

// The text under `key`, or nothing when it is missing or not a string.
const std::string* text(const json& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

bool flag(const json& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_boolean() && it->get<bool>();
}

json gate(const json& row) {
    const auto* window = text(row, "window");
    const auto* url = text(row, "url");
    if (!window || !url)
        return {{"error", "a gate row needs \"window\" and \"url\" strings"}};
    return {{"allowed_origin", brix::allowed_origin(brix::test::window_at(*window, *url))}};
}

json decide(const keel::acl::Authority& authority, const json& row) {
    const auto* command = text(row, "command");
    const auto* window = text(row, "window");
    const auto* webview = text(row, "webview");
    const auto* url = text(row, "url");
    const bool local = flag(row, "local");
    if (!command || !window)
        return {{"error", "a call row needs \"command\" and \"window\" strings"}};
    if (local == (url != nullptr))
        return {{"error", "a call row needs either \"local\": true or a \"url\" string"}};
    keel::acl::Page page = local ? keel::acl::Page{keel::acl::LocalPage{}}
                                 : keel::acl::Page{keel::acl::RemotePage{*url}};
    auto decision =
        authority.decide(keel::acl::Call{*command, *window, webview ? *webview : *window, page});
    if (decision.allowed())
        return {{"allowed", true}};
    return {{"allowed", false}, {"message", decision.message()}};
}

json answer(const keel::acl::Authority& authority, const std::string& line) {
    auto row = json::parse(line, nullptr, false);
    if (row.is_discarded() || !row.is_object())
        return {{"error", "not a JSON object"}};
    if (flag(row, "gate"))
        return gate(row);
    return decide(authority, row);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--settings") == 0) {
        std::cout << settings().dump() << '\n';
        return 0;
    }
    if (argc > 1) {
        std::cerr << "usage: acl_probe [--settings] < rows\n";
        return 2;
    }
    auto context = brix::build_context(brix::builtin_assets());
    if (!context || !context->authority) {
        std::cerr << "acl_probe: the application context could not be built: "
                  << (context ? "it has no permission authority" : context.error()) << '\n';
        return 1;
    }
    for (std::string line; std::getline(std::cin, line);)
        std::cout << answer(*context->authority, line).dump() << std::endl;
    return 0;
}
