// export_probe: the real export request checks, one request per line.
// In:  {"url": "...", "name": "..."}
// Out: {"ok": true, "href": "<the URL the provider would download>"} or {"message": "..."};
//      {"error": "..."} for a line that is not such an object. The origin is taken as passed.
#include "file_export/export_provider.h"
#include "file_export/export_request.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

nlohmann::json answer(const std::string& line) {
    auto request = nlohmann::json::parse(line, nullptr, false);
    if (!request.is_object() || !request.contains("url") || !request["url"].is_string() ||
        !request.contains("name") || !request["name"].is_string())
        return {{"error", "expected {\"url\": string, \"name\": string}"}};
    auto url = brix::validate_export_request(request["url"].get<std::string>(),
                                             request["name"].get<std::string>());
    if (!url)
        return {{"message", url.error()}};
    const brix::ExportProvider provider(std::move(*url));
    return {{"ok", true}, {"href", provider.url().href()}};
}

} // namespace

int main(int argc, char**) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: export_probe < requests.jsonl\n");
        return 2;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty())
            continue;
        std::cout << answer(line).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                  << '\n'
                  << std::flush;
    }
    return 0;
}
