/*
 * Wraps each page script in its own strict-mode function, so its local variables stay out of the
 * page's global scope.
 */
#include "page_scripts.h"

#include <nlohmann/json.hpp>

namespace keel::detail {

std::vector<std::string> wrap_page_scripts(const std::vector<std::string_view>& scripts,
                                           const std::string& global_name) {
    std::vector<std::string> wrapped;
    // Dumping as JSON adds quotes and escapes, so the name becomes a string literal: api turns
    // into "api".
    const auto name = nlohmann::json(global_name).dump();
    for (auto body : scripts)
        wrapped.push_back("(function (name) {\n\"use strict\";\n" + std::string(body) + "\n})(" +
                          name + ");\n");
    return wrapped;
}

} // namespace keel::detail
