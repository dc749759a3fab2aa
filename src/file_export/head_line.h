// Facts about single lines of an HTTP/1.1 response head, as libcurl's header callback gets
// them (each with its line ending).
#pragma once

#include <optional>
#include <string_view>

namespace brix {

// The status line that starts a head ("HTTP/1.1 200 OK").
bool starts_head(std::string_view line);

// The empty line that ends a head.
bool ends_head(std::string_view line);

// For a Transfer-Encoding field: whether it names the chunked coding. None for other lines.
std::optional<bool> names_chunked(std::string_view line);

} // namespace brix
