/*
 * Classifies single header lines by comparing text, ignoring case for the protocol name, the field
 * name and the coding.
 */
#include "file_export/head_line.h"

#include <algorithm>
#include <cctype>

namespace brix {

namespace {

// `prefix` in lower case.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    // The size test must come first: std::equal reads prefix.size() characters of text without a
    // bound.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char lower, char c) {
               // Without the cast, a byte above 0x7F could reach std::tolower as a negative value,
               // which is undefined.
               return std::tolower(static_cast<unsigned char>(c)) == lower;
           });
}

} // namespace

bool starts_head(std::string_view line) {
    return starts_with_nocase(line, "http/");
}

bool ends_head(std::string_view line) {
    return line == "\r\n" || line == "\n";
}

std::optional<bool> names_chunked(std::string_view line) {
    constexpr std::string_view field = "transfer-encoding:";
    if (!starts_with_nocase(line, field)) {
        return std::nullopt;
    }
    const std::string_view value = line.substr(field.size());
    // Tries every position, so "Transfer-Encoding: gzip, Chunked" gives true and
    // "Transfer-Encoding: gzip" false.
    for (size_t i = 0; i < value.size(); ++i) {
        if (starts_with_nocase(value.substr(i), "chunked")) {
            return true;
        }
    }
    return false;
}

} // namespace brix
