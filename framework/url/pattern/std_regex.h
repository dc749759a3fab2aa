// Compiling and running std::regex within bounds: its compiler and matcher recurse (per term and
// per input byte), and its matcher backtracks without limit. Large jobs run on a helper thread
// with a stack sized for them, and every match has a step budget (see component.h).
#pragma once

#include "keel/url/pattern/component.h"

#include <memory>
#include <regex>
#include <string>
#include <string_view>

namespace keel::url::pattern {

// ECMAScript grammar, classic locale, no flags. `original` names the expression in messages.
PatternResult<std::shared_ptr<const std::regex>> compile_std_regex(const std::string& source,
                                                                   const std::string& original);

// regex_match over the whole input; the values of groups 1 to group_count.
PatternResult<std::optional<GroupValues>>
run_std_regex(const std::regex& expression, std::string_view input, std::size_t group_count);

} // namespace keel::url::pattern
