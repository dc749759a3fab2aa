/*
 * Converts between form-encoded text and an ordered list of name and value pairs. Parsing cuts the
 * raw input first and decodes each half afterwards, so an encoded "&" or "=" stays data.
 */
#include "keel/url/form_urlencoded.h"
#include "keel/url/percent_encoding.h"

#include <algorithm>

namespace keel::url {
namespace {

std::string decode_component(std::string_view bytes) {
    std::string plus_as_space(bytes);
    // This must come before percent-decoding: "a+b%2Bc" becomes "a b+c", with the encoded plus
    // kept.
    std::replace(plus_as_space.begin(), plus_as_space.end(), '+', ' ');
    return utf8_lossy(percent_decode(plus_as_space));
}

} // namespace

FormPairs parse_form_urlencoded(std::string_view input) {
    FormPairs out;
    std::size_t start = 0;
    while (start <= input.size()) {
        auto end = input.find('&', start);
        if (end == std::string_view::npos)
            end = input.size();
        const auto bytes = input.substr(start, end - start);
        start = end + 1;
        if (bytes.empty())
            continue;
        const auto eq = bytes.find('=');
        const auto name = bytes.substr(0, eq);
        // Only the first "=" separates, so "a=b=c" gives "a" and "b=c"; with no "=" the whole
        // piece is the name.
        const auto value = eq == std::string_view::npos ? std::string_view{} : bytes.substr(eq + 1);
        out.emplace_back(decode_component(name), decode_component(value));
    }
    return out;
}

std::string serialize_form_urlencoded(const FormPairs& pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        if (!out.empty())
            out.push_back('&');
        out += utf8_percent_encode(name, EncodeSet::form_urlencoded, true);
        out.push_back('=');
        out += utf8_percent_encode(value, EncodeSet::form_urlencoded, true);
    }
    return out;
}

} // namespace keel::url
