#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace keel::detail {

// Each page script is a function body that receives the global API object's name as `name`.
std::vector<std::string> wrap_page_scripts(const std::vector<std::string_view>& scripts,
                                           const std::string& global_name);

} // namespace keel::detail
