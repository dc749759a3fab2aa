// Part list to regular expression and to pattern string.
// https://urlpattern.spec.whatwg.org/#converting-part-lists-to-regular-expressions
#include "keel/url/pattern/code_points.h"
#include "keel/url/pattern/parts.h"

namespace keel::url::pattern {
namespace {

constexpr std::string_view full_wildcard_regexp_value = ".*";

// https://urlpattern.spec.whatwg.org/#convert-a-modifier-to-a-string
std::string_view modifier_string(Modifier modifier) {
    switch (modifier) {
    case Modifier::zero_or_more:
        return "*";
    case Modifier::optional:
        return "?";
    case Modifier::one_or_more:
        return "+";
    case Modifier::none:
        break;
    }
    return "";
}

bool starts_with_ascii_digit(std::string_view text) {
    return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

bool starts_with_name_code_point(std::string_view text) {
    // Asks whether the text could continue a name, not start one, because it would stand directly
    // behind an existing name.
    return !text.empty() && is_valid_name_code_point(code_point_at(text, 0).value, false);
}

std::string escape(std::string_view input, std::string_view specials) {
    std::string result;
    result.reserve(input.size());
    // Going byte by byte is enough: the special characters are ASCII, and no byte of a multi-byte
    // UTF-8 sequence is.
    for (const char c : input) {
        if (specials.find(c) != std::string_view::npos) {
            result += '\\';
        }
        result += c;
    }
    return result;
}

} // namespace

std::string segment_wildcard_regexp(const Options& options) {
    // With delimiter "/" this is "[^\/]+?", a lazy run of at least one character that stays within
    // a segment. An empty delimiter gives "[^]+?", which in ECMAScript accepts any character.
    return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

std::string escape_regexp_string(std::string_view input) {
    return escape(input, ".+*?^${}()[]|/\\");
}

std::string escape_pattern_string(std::string_view input) {
    return escape(input, "+*?:{}()\\");
}

// Builds an expression anchored at both ends. Each part other than fixed text adds one name and
// one capturing group in the same step, so names and captures stay in the same order.
GeneratedRegexp generate_regular_expression(const std::vector<Part>& parts,
                                            const Options& options) {
    GeneratedRegexp out;
    std::string& result = out.source;
    result = "^";
    for (const Part& part : parts) {
        const std::string_view modifier = modifier_string(part.modifier);
        if (part.type == PartType::fixed_text) {
            if (part.modifier == Modifier::none) {
                result += escape_regexp_string(part.value);
            } else {
                // The non-capturing group makes the modifier cover the whole text instead of its
                // last character.
                result += "(?:" + escape_regexp_string(part.value) + ")";
                result += modifier;
            }
            continue;
        }
        out.names.push_back(part.name);
        std::string regexp_value = part.value;
        if (part.type == PartType::segment_wildcard) {
            regexp_value = segment_wildcard_regexp(options);
        } else if (part.type == PartType::full_wildcard) {
            regexp_value = full_wildcard_regexp_value;
        }
        const bool repeats =
            part.modifier == Modifier::zero_or_more || part.modifier == Modifier::one_or_more;
        if (part.prefix.empty() && part.suffix.empty()) {
            if (!repeats) {
                result += "(" + regexp_value + ")";
                result += modifier;
            } else {
                // The capture goes around the repetition. With the modifier outside, the group
                // would hold only the last repetition.
                result += "((?:" + regexp_value + ")";
                result += modifier;
                result += ")";
            }
            continue;
        }
        const std::string prefix = escape_regexp_string(part.prefix);
        const std::string suffix = escape_regexp_string(part.suffix);
        if (!repeats) {
            // Prefix and suffix sit inside the optional group but outside the capture. An optional
            // segment with prefix "/" gives "(?:\/([^\/]+?))?", so the slash may be missing only
            // together with the value.
            result += "(?:" + prefix + "(" + regexp_value + ")" + suffix + ")";
            result += modifier;
            continue;
        }
        // The prefix and suffix separate repetitions but do not surround the first and last.
        result += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix +
                  "(?:" + regexp_value + "))*)" + suffix + ")";
        // The expression above demands one occurrence, which is all that "+" needs; "*" makes the
        // whole of it optional. With prefix "/" and a segment wildcard, "/a/b" captures "a/b".
        if (part.modifier == Modifier::zero_or_more) {
            result += "?";
        }
    }
    result += "$";
    return out;
}

// Writes the parts back as pattern text. Most of the work is deciding where braces are needed so
// that neighbouring parts do not run together when the text is parsed again.
std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options) {
    std::string result;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const Part& part = parts[index];
        const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
        const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
        if (part.type == PartType::fixed_text) {
            if (part.modifier == Modifier::none) {
                result += escape_pattern_string(part.value);
                continue;
            }
            result += "{" + escape_pattern_string(part.value) + "}";
            result += modifier_string(part.modifier);
            continue;
        }
        // A written name cannot start with a digit, so a leading digit marks a group that got a
        // number instead of a name. Such numbers are not printed.
        const bool custom_name = !starts_with_ascii_digit(part.name);
        // Only the option's prefix character attaches to a group without braces; other prefixes
        // and all suffixes have to be enclosed.
        bool needs_grouping =
            !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
        if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
            part.modifier == Modifier::none && next != nullptr && next->prefix.empty() &&
            next->suffix.empty()) {
            if (next->type == PartType::fixed_text) {
                // ":name" followed by text that could continue the name.
                needs_grouping = starts_with_name_code_point(next->value);
            } else {
                // An unnamed group is printed without a name, so its "(" or "*" right after
                // ":name" would be read as belonging to that name.
                needs_grouping = starts_with_ascii_digit(next->name);
            }
        }
        // Text ending in "/" before a group with no prefix would lose its slash to the group when
        // "/" is the prefix option. Braces keep them apart, as in "/{:id}".
        if (!needs_grouping && part.prefix.empty() && previous != nullptr &&
            previous->type == PartType::fixed_text && !options.prefix.empty() &&
            !previous->value.empty() && previous->value.back() == options.prefix[0]) {
            needs_grouping = true;
        }
        if (needs_grouping) {
            result += "{";
        }
        result += escape_pattern_string(part.prefix);
        if (custom_name) {
            result += ":" + part.name;
        }
        if (part.type == PartType::regexp) {
            result += "(" + part.value + ")";
        } else if (part.type == PartType::segment_wildcard && !custom_name) {
            result += "(" + segment_wildcard_regexp(options) + ")";
        } else if (part.type == PartType::full_wildcard) {
            // A bare "*" directly after a group without a modifier would be read as that group's
            // modifier, so there the wildcard is spelled "(.*)". A named wildcard is spelled out
            // as well.
            if (!custom_name &&
                (previous == nullptr || previous->type == PartType::fixed_text ||
                 previous->modifier != Modifier::none || needs_grouping || !part.prefix.empty())) {
                result += "*";
            } else {
                result += "(" + std::string(full_wildcard_regexp_value) + ")";
            }
        }
        // Ends the name before a suffix that could extend it: name "id" with suffix "s" is written
        // "{:id\s}". A name character is never escaped by the next call, so the backslash is not
        // doubled.
        if (part.type == PartType::segment_wildcard && custom_name &&
            starts_with_name_code_point(part.suffix)) {
            result += "\\";
        }
        result += escape_pattern_string(part.suffix);
        if (needs_grouping) {
            result += "}";
        }
        // The modifier follows the closing brace, so it applies to prefix, value and suffix
        // together.
        result += modifier_string(part.modifier);
    }
    return result;
}

} // namespace keel::url::pattern
