// url_probe: one JSON object per line in, one per line out.
//   default: {"input": "...", "base": null | "..."} -> {"failure": true} or the URL API's
//   attributes
//   --form:  {"input": "..."} -> {"pairs": [[name, value], ...]}
// A line that is not such an object gets {"error": "..."}; the probe never stops early.
#include "json_text.h"

#include "keel/url/form_urlencoded.h"
#include "keel/url/url.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>
#include <string_view>

namespace {

using nlohmann::json;

json url_answer(const json& request) {
    const auto& input = request.at("input").get_ref<const std::string&>();
    const auto base = request.find("base");
    const bool has_base = base != request.end() && !base->is_null();
    auto parsed = has_base ? keel::url::parse(input, base->get_ref<const std::string&>())
                           : keel::url::parse(input);
    if (!parsed)
        return json{{"failure", true}};
    const auto& url = *parsed;
    return json{
        {"href", url.href()},         {"protocol", url.protocol()}, {"username", url.username()},
        {"password", url.password()}, {"host", url.host_attr()},    {"hostname", url.hostname()},
        {"port", url.port_attr()},    {"pathname", url.pathname()}, {"search", url.search()},
        {"hash", url.hash()},
    };
}

json form_answer(const json& request) {
    json pairs = json::array();
    for (const auto& [name, value] :
         keel::url::parse_form_urlencoded(request.at("input").get_ref<const std::string&>()))
        pairs.push_back(json::array({name, value}));
    return json{{"pairs", std::move(pairs)}};
}

} // namespace

int main(int argc, char** argv) {
    const bool form = argc > 1 && std::string_view(argv[1]) == "--form";
    std::ios::sync_with_stdio(false);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        json answer;
        const json request = json::parse(keel::url::testing::to_valid_json_text(line), nullptr,
                                         /*allow_exceptions=*/false);
        if (!request.is_object() || !request.contains("input") || !request["input"].is_string() ||
            (!form && request.contains("base") && !request["base"].is_null() &&
             !request["base"].is_string()))
            answer = json{{"error", "expected an object with a string \"input\""}};
        else
            answer = form ? form_answer(request) : url_answer(request);
        std::cout << answer.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    }
    return 0;
}
