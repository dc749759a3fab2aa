// libFuzzer target for the URL layer. The first line of the input is parsed as a URL (alone and
// against a base); the rest is fed to every API setter. Beyond "no crash, no sanitizer report"
// it checks the standard's idempotence: a parsed URL's href parses back to the same href.
#include "keel/url/form_urlencoded.h"
#include "keel/url/glob.h"
#include "keel/url/semver.h"
#include "keel/url/url.h"
#include "keel/url/uuid.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

void check_round_trip(const keel::url::Url& url) {
    const std::string href = url.href();
    auto again = keel::url::parse(href);
    require(again.has_value());
    require(again->href() == href);
}

void exercise_setters(const keel::url::Url& url, std::string_view value) {
    using Setter = void (keel::url::Url::*)(std::string_view);
    static constexpr Setter setters[] = {
        &keel::url::Url::set_protocol, &keel::url::Url::set_username, &keel::url::Url::set_password,
        &keel::url::Url::set_host,     &keel::url::Url::set_hostname, &keel::url::Url::set_port,
        &keel::url::Url::set_pathname, &keel::url::Url::set_search,   &keel::url::Url::set_hash,
    };
    for (auto setter : setters) {
        auto copy = url;
        (copy.*setter)(value);
        // The standard's protocol setter may turn a special URL into a file URL without
        // re-reading its host and path ("localhost", a "C|" segment), which the parser then
        // reads differently; that is the standard's own gap, not the parser's.
        const bool became_file = url.scheme() != "file" && copy.scheme() == "file";
        if (!became_file)
            check_round_trip(copy);
    }
    auto copy = url;
    if (copy.set_href(value))
        check_round_trip(copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto newline = text.find('\n');
    const auto input = text.substr(0, newline);
    const auto rest =
        newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);

    static const auto base = *keel::url::parse("https://user:pass@example.com:8080/a/b?q#f");
    static const auto file_base = *keel::url::parse("file:///C:/dir/file");
    for (auto parsed : {keel::url::parse(input), keel::url::parse(input, base),
                        keel::url::parse(input, file_base)}) {
        if (!parsed)
            continue;
        check_round_trip(*parsed);
        (void)parsed->origin().serialize();
        exercise_setters(*parsed, rest);
    }

    const auto pairs = keel::url::parse_form_urlencoded(text);
    const auto serialized = keel::url::serialize_form_urlencoded(pairs);
    require(keel::url::serialize_form_urlencoded(keel::url::parse_form_urlencoded(serialized)) ==
            serialized);

    (void)keel::url::glob_match(input, rest);
    if (auto uuid = keel::url::parse_uuid(text))
        require(keel::url::parse_uuid(keel::url::format(*uuid)).has_value());
    if (auto version = keel::url::parse_semver(text))
        require(keel::url::format(*version) == text);
    return 0;
}
