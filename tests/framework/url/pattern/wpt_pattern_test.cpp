// The Web Platform Tests' URL Pattern data, every case of urlpatterntestdata.json, read from
// KEEL_WPT_DIR. A case passes when construction and matching give what the data expects, read
// the way the WPT harness reads it (components the data leaves out default as the harness
// defaults them). A case whose pattern this implementation refuses as unsupported is counted
// apart; so is a call that the C++ API cannot express (an init together with a base URL string
// is a TypeError in JavaScript and a compile error here).
#include "json_text.h"

#include "keel/url/pattern/url_pattern.h"
#include "keel/url/url.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using keel::url::ComponentMatch;
using keel::url::MatchResult;
using keel::url::PatternError;
using keel::url::PatternInit;
using keel::url::PatternOptions;
using keel::url::UrlPattern;
using nlohmann::json;

struct ComponentField {
    const char* name;
    std::optional<std::string> PatternInit::*init;
    const std::string& (UrlPattern::*pattern)() const;
    ComponentMatch MatchResult::*match;
    std::string (*base_value)(const keel::url::Url&); // the URL API getter, separators cut
};

const std::array<ComponentField, 8> fields{{
    {"protocol", &PatternInit::protocol, &UrlPattern::protocol, &MatchResult::protocol,
     [](const keel::url::Url& u) { return u.scheme(); }},
    {"username", &PatternInit::username, &UrlPattern::username, &MatchResult::username,
     [](const keel::url::Url& u) { return u.username(); }},
    {"password", &PatternInit::password, &UrlPattern::password, &MatchResult::password,
     [](const keel::url::Url& u) { return u.password(); }},
    {"hostname", &PatternInit::hostname, &UrlPattern::hostname, &MatchResult::hostname,
     [](const keel::url::Url& u) { return u.hostname(); }},
    {"port", &PatternInit::port, &UrlPattern::port, &MatchResult::port,
     [](const keel::url::Url& u) { return u.port_attr(); }},
    {"pathname", &PatternInit::pathname, &UrlPattern::pathname, &MatchResult::pathname,
     [](const keel::url::Url& u) { return u.pathname(); }},
    {"search", &PatternInit::search, &UrlPattern::search, &MatchResult::search,
     [](const keel::url::Url& u) { return u.search().empty() ? "" : u.search().substr(1); }},
    {"hash", &PatternInit::hash, &UrlPattern::hash, &MatchResult::hash,
     [](const keel::url::Url& u) { return u.hash().empty() ? "" : u.hash().substr(1); }},
}};

std::optional<json> load_data() {
    const char* dir = std::getenv("KEEL_WPT_DIR");
    if (dir == nullptr) {
        return std::nullopt;
    }
    std::ifstream in(std::filesystem::path(dir) / "urlpattern" / "urlpatterntestdata.json",
                     std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    json data = json::parse(keel::url::testing::to_valid_json_text(text.str()), nullptr, false);
    if (data.is_discarded()) {
        return std::nullopt;
    }
    return data;
}

PatternInit init_from(const json& object) {
    PatternInit init;
    for (const ComponentField& field : fields) {
        if (object.contains(field.name) && object[field.name].is_string()) {
            init.*field.init = object[field.name].get<std::string>();
        }
    }
    if (object.contains("baseURL") && object["baseURL"].is_string()) {
        init.base_url = object["baseURL"].get<std::string>();
    }
    return init;
}

// The constructor or test/exec arguments of one case, as the C++ API takes them.
struct Call {
    std::optional<std::string> text; // otherwise `init`
    PatternInit init;
    std::optional<std::string> base;
    PatternOptions options;
    bool expressible = true;
};

Call read_call(const json& args) {
    Call call;
    if (args.empty()) {
        return call;
    }
    const json& input = args[0];
    if (input.is_string()) {
        call.text = input.get<std::string>();
    } else {
        call.init = init_from(input);
    }
    std::size_t next = 1;
    if (next < args.size() && args[next].is_string()) {
        // A base URL string goes with a pattern text only.
        call.expressible = call.text.has_value();
        call.base = args[next].get<std::string>();
        ++next;
    }
    if (next < args.size() && args[next].is_object()) {
        call.options.ignore_case = args[next].value("ignoreCase", false);
        ++next;
    }
    if (next < args.size()) {
        call.expressible = false; // e.g. options before the base URL
    }
    return call;
}

struct Outcome {
    enum class Kind { pass, fail, unsupported, not_expressible };
    Kind kind = Kind::pass;
    std::string reason;
};

Outcome failed(std::string reason) {
    return {Outcome::Kind::fail, std::move(reason)};
}

Outcome from_error(const PatternError& error, const char* when) {
    if (error.kind == PatternError::Kind::unsupported) {
        return {Outcome::Kind::unsupported, error.message};
    }
    return failed(std::string(when) + " failed: " + error.message);
}

bool contains(const json& list, const char* name) {
    if (!list.is_array()) {
        return false;
    }
    for (const json& item : list) {
        if (item == name) {
            return true;
        }
    }
    return false;
}

// The pattern string the harness expects for a component the data leaves out.
std::optional<std::string> default_expected_component(const json& entry,
                                                      const ComponentField& field) {
    const json& args = entry["pattern"];
    std::optional<std::string> base_text;
    if (!args.empty() && args[0].is_object() && args[0].contains("baseURL")) {
        base_text = args[0]["baseURL"].get<std::string>();
    } else if (args.size() > 1 && args[1].is_string()) {
        base_text = args[1].get<std::string>();
    }
    if (contains(entry.value("exactly_empty_components", json::array()), field.name)) {
        return "";
    }
    const bool is_init = !args.empty() && args[0].is_object();
    if (is_init && args[0].contains(field.name) && args[0][field.name] != "") {
        return args[0][field.name].get<std::string>();
    }
    static const std::map<std::string, std::vector<std::string>> earlier{
        {"protocol", {}},
        {"hostname", {"protocol"}},
        {"port", {"protocol", "hostname"}},
        {"username", {}},
        {"password", {}},
        {"pathname", {"protocol", "hostname", "port"}},
        {"search", {"protocol", "hostname", "port", "pathname"}},
        {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
    };
    if (is_init) {
        for (const std::string& name : earlier.at(field.name)) {
            if (args[0].contains(name)) {
                return "*";
            }
        }
    }
    const std::string_view name = field.name;
    if (base_text && name != "username" && name != "password") {
        auto base = keel::url::parse(*base_text);
        if (!base) {
            return std::nullopt; // the constructor should have failed
        }
        return field.base_value(*base);
    }
    return "*";
}

std::string show(const std::optional<std::string>& value) {
    return value ? json(*value).dump() : "undefined";
}

std::string show(const ComponentMatch& match) {
    json groups = json::object();
    for (const auto& [name, value] : match.groups) {
        groups[name] = value ? json(*value) : json(nullptr);
    }
    return json{{"input", match.input}, {"groups", groups}}.dump();
}

std::optional<std::string> compare_inputs(const MatchResult& result, const json& expected) {
    if (result.inputs.size() != expected.size()) {
        return "exec() gave " + std::to_string(result.inputs.size()) + " inputs, expected " +
               std::to_string(expected.size());
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].is_string()) {
            const auto* text = std::get_if<std::string>(&result.inputs[i]);
            if (text == nullptr || *text != expected[i].get<std::string>()) {
                return "exec() inputs[" + std::to_string(i) + "] differs";
            }
            continue;
        }
        const auto* init = std::get_if<PatternInit>(&result.inputs[i]);
        if (init == nullptr || !(*init == init_from(expected[i]))) {
            return "exec() inputs[" + std::to_string(i) + "] differs";
        }
    }
    return std::nullopt;
}

std::optional<std::string> compare_match(const json& entry, const MatchResult& result) {
    const json& expected = entry["expected_match"];
    const json inputs = expected.contains("inputs") ? expected["inputs"] : entry["inputs"];
    if (auto difference = compare_inputs(result, inputs)) {
        return difference;
    }
    for (const ComponentField& field : fields) {
        json want = expected.contains(field.name) ? expected[field.name] : json();
        if (want.is_null()) {
            // Left out: an empty input, with the "0" group a default "*" pattern captures.
            want = {{"input", ""}, {"groups", json::object()}};
            if (!contains(entry.value("exactly_empty_components", json::array()), field.name)) {
                want["groups"]["0"] = "";
            }
        }
        ComponentMatch wanted;
        wanted.input = want["input"].get<std::string>();
        for (const auto& [name, value] : want["groups"].items()) {
            wanted.groups[name] =
                value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
        }
        const ComponentMatch& got = result.*field.match;
        if (got.input != wanted.input || got.groups != wanted.groups) {
            return std::string("exec() ") + field.name + " is " + show(got) + ", expected " +
                   show(wanted);
        }
    }
    return std::nullopt;
}

Outcome run_case(const json& entry) {
    const Call construct = read_call(entry["pattern"]);
    const json expected_obj = entry.value("expected_obj", json::object());
    if (!construct.expressible) {
        return {Outcome::Kind::not_expressible, "constructor arguments"};
    }
    auto pattern = construct.text
                       ? UrlPattern::create(*construct.text, construct.base, construct.options)
                       : UrlPattern::create(construct.init, construct.options);
    if (expected_obj == "error") {
        if (pattern) {
            return failed("construction succeeded, expected an error");
        }
        if (pattern.error().kind == PatternError::Kind::unsupported) {
            return {Outcome::Kind::unsupported, pattern.error().message};
        }
        return {};
    }
    if (!pattern) {
        return from_error(pattern.error(), "construction");
    }
    for (const ComponentField& field : fields) {
        const std::optional<std::string> want =
            expected_obj.contains(field.name)
                ? std::optional(expected_obj[field.name].get<std::string>())
                : default_expected_component(entry, field);
        const std::string& got = ((*pattern).*field.pattern)();
        if (!want || got != *want) {
            return failed(std::string("pattern ") + field.name + " is " + json(got).dump() +
                          ", expected " + show(want));
        }
    }
    if (!entry.contains("expected_match")) {
        return {};
    }
    const Call match = read_call(entry.value("inputs", json::array()));
    if (!match.expressible) {
        return {Outcome::Kind::not_expressible, "test()/exec() arguments"};
    }
    auto result = match.text ? pattern->exec(*match.text, match.base) : pattern->exec(match.init);
    auto tested = match.text ? pattern->test(*match.text, match.base) : pattern->test(match.init);
    if (!result) {
        return from_error(result.error(), "exec()");
    }
    if (!tested) {
        return from_error(tested.error(), "test()");
    }
    const json& expected = entry["expected_match"];
    if (*tested != expected.is_object()) {
        return failed("test() gave " + std::string(*tested ? "true" : "false"));
    }
    if (!expected.is_object()) {
        return result->has_value() ? failed("exec() matched, expected null") : Outcome{};
    }
    if (!result->has_value()) {
        return failed("exec() gave null");
    }
    if (auto difference = compare_match(entry, **result)) {
        return failed(*difference);
    }
    return {};
}

TEST(UrlPatternWpt, EveryCaseOfUrlPatternTestData) {
    const auto data = load_data();
    if (!data) {
        GTEST_SKIP() << "urlpattern/urlpatterntestdata.json not found (set KEEL_WPT_DIR to the "
                        "WPT data folder)";
    }
    int passed = 0;
    int unsupported = 0;
    int not_expressible = 0;
    int failures = 0;
    for (const json& entry : *data) {
        const Outcome outcome = run_case(entry);
        const std::string name = "pattern " + entry["pattern"].dump() + " inputs " +
                                 entry.value("inputs", json()).dump();
        switch (outcome.kind) {
        case Outcome::Kind::pass:
            ++passed;
            break;
        case Outcome::Kind::unsupported:
            ++unsupported;
            std::cout << "unsupported: " << name << ": " << outcome.reason << "\n";
            break;
        case Outcome::Kind::not_expressible:
            ++not_expressible;
            std::cout << "not expressible in the C++ API (" << outcome.reason << "): " << name
                      << "\n";
            break;
        case Outcome::Kind::fail:
            ++failures;
            ADD_FAILURE() << name << ": " << outcome.reason;
            break;
        }
    }
    std::cout << "urlpatterntestdata.json: " << data->size() << " cases, " << passed << " passed, "
              << failures << " failed, " << unsupported << " unsupported, " << not_expressible
              << " not expressible\n";
    EXPECT_EQ(failures, 0);
}

} // namespace
