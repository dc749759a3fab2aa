/*
 * Compiles the pattern text of one URL component and matches input against the result. Compilation
 * parses the text into parts, generates a regular expression from them, translates it, and then
 * picks a shape. Literals and fixed text followed by a plain wildcard are matched by comparing
 * strings, while the remaining patterns go through std::regex. That last shape has two
 * expressions, one built at once for ASCII input and one built when the first non-ASCII input
 * arrives. Executing and testing share one matcher and differ in whether group values are
 * collected.
 */
#include "keel/url/pattern/component.h"

#include "keel/url/pattern/code_points.h"
#include "keel/url/pattern/regexp.h"
#include "std_regex.h"

#include <algorithm>
#include <array>

namespace keel::url::pattern {
namespace {

char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// The translated expression folds ASCII letters only; the direct matcher does the same.
bool text_equals(std::string_view a, std::string_view b, bool ignore_case) {
    if (!ignore_case) {
        return a == b;
    }
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

// What "." does not match: LF, CR, U+2028 and U+2029.
bool has_line_terminator(std::string_view text) {
    return text.find_first_of("\n\r") != std::string_view::npos ||
           text.find("\xE2\x80\xA8") != std::string_view::npos ||
           text.find("\xE2\x80\xA9") != std::string_view::npos;
}

void choose_shape(const std::vector<Part>& parts, Component& component) {
    const auto plain_text = [](const Part& part) {
        return part.type == PartType::fixed_text && part.modifier == Modifier::none;
    };
    // An empty part list passes all_of and becomes a literal with empty text, so parts.back()
    // below always has an element to return.
    if (std::all_of(parts.begin(), parts.end(), plain_text)) {
        component.shape = Component::Shape::literal;
        for (const Part& part : parts) {
            component.text += part.value;
        }
        return;
    }
    const Part& last = parts.back();
    const bool trailing_wildcard = last.type == PartType::full_wildcard &&
                                   last.modifier == Modifier::none && last.suffix.empty();
    if (trailing_wildcard && (parts.size() == 1 || (parts.size() == 2 && plain_text(parts[0])))) {
        component.shape = Component::Shape::prefixed_wildcard;
        // The wildcard's own prefix must also be present in the input, so it joins the text: fixed
        // text "/files" and prefix "/" give "/files/".
        component.text = (parts.size() == 2 ? parts[0].value : "") + last.prefix;
    }
}

// Matches `input`; with `collect` false the group values are left out.
PatternResult<std::optional<GroupValues>> run(const Component& component, std::string_view input,
                                              bool collect) {
    const std::size_t groups = collect ? component.group_names.size() : 0;
    switch (component.shape) {
    case Component::Shape::literal:
        if (!text_equals(input, component.text, component.ignore_case)) {
            return std::optional<GroupValues>();
        }
        return std::optional<GroupValues>(GroupValues{});
    case Component::Shape::prefixed_wildcard: {
        // substr clamps to the input's length. Input "/a" against text "/files/" gives head "/a"
        // and an empty rest, and the size test in text_equals then rejects it.
        const std::string_view head = input.substr(0, component.text.size());
        const std::string_view rest = input.substr(head.size());
        // The wildcard stands for ".*", which stops at line terminators, so a rest that contains
        // one must fail here as it would in the expression.
        if (!text_equals(head, component.text, component.ignore_case) ||
            has_line_terminator(rest)) {
            return std::optional<GroupValues>();
        }
        GroupValues values;
        // The wildcard is the one capturing part this shape can have, so a single value lines up
        // with the group names.
        if (groups > 0) {
            values.emplace_back(std::string(rest));
        }
        return std::optional<GroupValues>(std::move(values));
    }
    case Component::Shape::expression:
        break;
    }
    // The limit applies to the expression shape alone. Exceeding it is reported as an error, so
    // callers can tell it from a plain mismatch.
    if (input.size() > max_expression_input) {
        return unsupported_pattern(
            "an input of " + std::to_string(input.size()) + " bytes is longer than the " +
            std::to_string(max_expression_input) + " that this pattern's matcher takes");
    }
    const std::regex* expression = component.ascii_expression.get();
    if (!is_ascii(input)) {
        auto deferred = component.expression->get();
        // An expression that cannot be compiled for non-ASCII input shows up here, at match time,
        // although compile_component succeeded.
        if (!deferred) {
            return fail(std::move(deferred.error()));
        }
        expression = *deferred;
    }
    return run_std_regex(*expression, input, groups);
}

} // namespace

PatternResult<const std::regex*> DeferredRegex::get() const {
    // Concurrent first callers wait for one compilation. Its outcome is kept either way, so after
    // a failure later calls return a copy of the same error instead of compiling again.
    std::call_once(once_, [this] {
        auto compiled = compile_std_regex(source_, original_);
        if (compiled) {
            regex_ = std::move(*compiled);
        } else {
            error_ = std::move(compiled.error());
        }
    });
    if (error_) {
        return fail(*error_);
    }
    return regex_.get();
}

PatternResult<Component> compile_component(std::string_view input, EncodingCallback encode,
                                           const Options& options) {
    auto parts = parse_pattern_string(input, options, encode);
    if (!parts) {
        return fail(std::move(parts.error()));
    }
    GeneratedRegexp generated = generate_regular_expression(*parts, options);
    // Translating validates the expression, as RegExpCreate does, whatever the matcher used.
    auto translated = translate_regexp(generated.source, options.ignore_case);
    if (!translated) {
        return fail(std::move(translated.error()));
    }
    // The generator adds one capturing group per name. A regexp part such as "a(b)" brings a
    // second capture with no name, which would shift the values of the groups after it.
    if (translated->capture_count != generated.names.size()) {
        return unsupported_pattern("capture groups inside a regular expression group");
    }
    Component component;
    component.pattern_string = generate_pattern_string(*parts, options);
    // generated.source is moved from here, after translation has read it; later steps use
    // component.regexp_source.
    component.regexp_source = std::move(generated.source);
    component.group_names = std::move(generated.names);
    component.has_regexp_groups = std::any_of(parts->begin(), parts->end(), [](const Part& part) {
        return part.type == PartType::regexp;
    });
    component.ignore_case = options.ignore_case;
    choose_shape(*parts, component);
    if (component.shape == Component::Shape::expression) {
        auto ascii_expression =
            compile_std_regex(translated->ascii_source, component.regexp_source);
        if (!ascii_expression) {
            return fail(std::move(ascii_expression.error()));
        }
        component.ascii_expression = std::move(*ascii_expression);
        // A std::once_flag cannot be copied, so the deferred expression sits behind a shared
        // pointer. Copies of the component then share one compilation.
        component.expression = std::make_shared<const DeferredRegex>(std::move(translated->source),
                                                                     component.regexp_source);
    }
    return component;
}

PatternResult<std::optional<GroupValues>> exec_component(const Component& component,
                                                         std::string_view input) {
    return run(component, input, true);
}

PatternResult<bool> test_component(const Component& component, std::string_view input) {
    auto result = run(component, input, false);
    if (!result) {
        return fail(std::move(result.error()));
    }
    return result->has_value();
}

bool protocol_component_matches_special_scheme(const Component& protocol) {
    static constexpr std::array<std::string_view, 6> special{"ftp",   "file", "http",
                                                             "https", "ws",   "wss"};
    // One matching scheme is enough, so "http{s}?" counts as special. A scheme whose match fails
    // with an error counts as not matching.
    return std::any_of(special.begin(), special.end(), [&](std::string_view scheme) {
        auto result = test_component(protocol, scheme);
        return result && *result;
    });
}

} // namespace keel::url::pattern
