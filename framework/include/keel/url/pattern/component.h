// One compiled component of a URL pattern and its matcher.
// https://urlpattern.spec.whatwg.org/#component
#pragma once

#include "keel/url/pattern/error.h"
#include "keel/url/pattern/parts.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace keel::url::pattern {

// std::regex's matcher recurses once or more per input byte. Inputs up to inline_match_limit
// bytes are matched on the caller's thread (about 0.5 MiB of stack at worst for ordinary
// patterns); longer ones on a helper thread with a stack sized for them, up to
// max_expression_input bytes. Matching a longer input is an `unsupported` error. Components
// that are fixed text, or fixed text followed by a "*" wildcard, never use std::regex and take
// input of any length.
inline constexpr std::size_t inline_match_limit = 256;
inline constexpr std::size_t max_expression_input = 8192;

// Some expressions make any backtracking matcher, JavaScript's included, take exponential time
// on inputs they do not match. A match that needs more than this many steps of std::regex is
// abandoned with an `unsupported` error (tens of milliseconds of matching).
inline constexpr std::size_t max_match_steps = 10'000'000;

// A std::regex compiled on first use, once, from any thread.
class DeferredRegex {
public:
    DeferredRegex(std::string source, std::string original)
        : source_(std::move(source)), original_(std::move(original)) {}
    PatternResult<const std::regex*> get() const;

private:
    std::string source_;
    std::string original_; // the ECMAScript source, for messages
    mutable std::once_flag once_;
    mutable std::shared_ptr<const std::regex> regex_;
    mutable std::optional<PatternError> error_;
};

struct Component {
    std::string pattern_string;
    std::string regexp_source; // the ECMAScript expression the standard generates
    std::vector<std::string> group_names;
    bool has_regexp_groups = false;

    // How the component is matched.
    enum class Shape {
        literal,           // input == text
        prefixed_wildcard, // input starts with text; the rest (no line terminator) is group 0
        expression,        // std::regex
    };
    Shape shape = Shape::expression;
    std::string text;
    bool ignore_case = false;
    // Inputs that reach std::regex are nearly always ASCII (URL canonicalization makes them so),
    // so the expression for other UTF-8 input is compiled only when one arrives.
    std::shared_ptr<const std::regex> ascii_expression;
    std::shared_ptr<const DeferredRegex> expression;
};

// https://urlpattern.spec.whatwg.org/#compile-a-component
PatternResult<Component> compile_component(std::string_view input, EncodingCallback encode,
                                           const Options& options);

// Group values in group-name order; nullopt for a group that took no part in the match.
using GroupValues = std::vector<std::optional<std::string>>;

// RegExpBuiltinExec of the component's expression: nullopt when the input does not match.
PatternResult<std::optional<GroupValues>> exec_component(const Component& component,
                                                         std::string_view input);
// Whether it matches, without collecting the groups.
PatternResult<bool> test_component(const Component& component, std::string_view input);

// https://urlpattern.spec.whatwg.org/#protocol-component-matches-a-special-scheme
bool protocol_component_matches_special_scheme(const Component& protocol);

} // namespace keel::url::pattern
