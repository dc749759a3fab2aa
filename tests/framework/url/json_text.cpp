#include "json_text.h"

#include "keel/url/percent_encoding.h"

#include <optional>

namespace keel::url::testing {
namespace {

// The code unit of a "\uXXXX" escape that starts at text[i], if there is one.
std::optional<unsigned> escaped_unit(std::string_view text, std::size_t i) {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u')
        return std::nullopt;
    unsigned value = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const char c = text[k];
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

bool is_high(unsigned u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low(unsigned u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

std::string to_valid_json_text(std::string_view raw) {
    const std::string text = utf8_lossy(raw);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out.push_back(text[i++]);
            continue;
        }
        const auto unit = escaped_unit(text, i);
        if (!unit) {
            out.append(text, i, 2); // any other escape, "\\" included, stays as it is
            i += 2;
            continue;
        }
        if (is_high(*unit)) {
            const auto next = escaped_unit(text, i + 6);
            if (next && is_low(*next)) {
                out.append(text, i, 12);
                i += 12;
                continue;
            }
        }
        if (is_high(*unit) || is_low(*unit))
            out += "\\uFFFD";
        else
            out.append(text, i, 6);
        i += 6;
    }
    return out;
}

} // namespace keel::url::testing
