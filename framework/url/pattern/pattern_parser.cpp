// https://urlpattern.spec.whatwg.org/#parse-a-pattern-string
#include "keel/url/pattern/parts.h"
#include "keel/url/pattern/tokenizer.h"

#include <algorithm>

namespace keel::url::pattern {
namespace {

// Turns the pattern string of a URL component into a list of Part values. parse_pattern_string
// tokenizes the input, then a single-use PatternParser walks the tokens from left to right: plain
// characters collect in pending_fixed_value_, while a name, a regexp, a wildcard or a braced group
// with a modifier becomes a part through add_part. Pending text is flushed ahead of such a part,
// which keeps parts_ in source order. index_ is the only cursor; the try_consume helpers move it
// on a match and leave it alone otherwise, so run can test one token type after another.
constexpr std::string_view full_wildcard_regexp_value = ".*";

// https://urlpattern.spec.whatwg.org/#pattern-parser
class PatternParser {
public:
    PatternParser(std::vector<Token> tokens, EncodingCallback encode, std::string segment_wildcard)
        : tokens_(std::move(tokens)), encode_(encode),
          segment_wildcard_regexp_(std::move(segment_wildcard)) {}

    // Needs tokens_ to finish with an end token: only the last branch consumes that one, so a
    // lookup after any other consumed token stays in bounds. Success moves parts_ out, so an
    // instance can run only once.
    PatternResult<std::vector<Part>> run(const Options& options) {
        while (index_ < tokens_.size()) {
            const Token* char_token = try_consume(TokenType::character);
            const Token* name_token = try_consume(TokenType::name);
            const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
            if (name_token != nullptr || regexp_or_wildcard != nullptr) {
                std::string prefix = char_token != nullptr ? char_token->value : "";
                // Only a character equal to options.prefix stays attached to the group after it.
                // With pathname_options, "/" before the name id gives a part with prefix "/",
                // whereas "a" before it joins the fixed text and the part has no prefix.
                if (!prefix.empty() && prefix != options.prefix) {
                    pending_fixed_value_ += prefix;
                    prefix.clear();
                }
                if (auto added = maybe_add_part_from_pending_fixed_value(); !added) {
                    return fail(std::move(added.error()));
                }
                const Token* modifier_token = try_consume_modifier();
                if (auto added =
                        add_part(prefix, name_token, regexp_or_wildcard, "", modifier_token);
                    !added) {
                    return fail(std::move(added.error()));
                }
                continue;
            }
            // The character was already consumed at the top of the loop, so it has to be used here
            // or its text would be lost.
            const Token* fixed_token = char_token;
            if (fixed_token == nullptr) {
                fixed_token = try_consume(TokenType::escaped_char);
            }
            if (fixed_token != nullptr) {
                pending_fixed_value_ += fixed_token->value;
                continue;
            }
            if (try_consume(TokenType::open) != nullptr) {
                // Braces set prefix and suffix explicitly, whatever options.prefix is. Without a
                // name, regexp or wildcard inside, this first call takes all the text and the
                // suffix stays empty, which is why add_part can look at the prefix alone in that
                // case.
                std::string prefix = consume_text();
                name_token = try_consume(TokenType::name);
                regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
                std::string suffix = consume_text();
                if (try_consume(TokenType::close) == nullptr) {
                    return invalid_pattern(unexpected_token("'}'"));
                }
                const Token* modifier_token = try_consume_modifier();
                if (auto added =
                        add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier_token);
                    !added) {
                    return fail(std::move(added.error()));
                }
                continue;
            }
            // Nothing else matched, so only the end token is acceptable; a stray modifier or
            // closing brace fails below. The flush turns trailing text such as "/foo" into the
            // last part.
            if (auto added = maybe_add_part_from_pending_fixed_value(); !added) {
                return fail(std::move(added.error()));
            }
            if (try_consume(TokenType::end) == nullptr) {
                return invalid_pattern(unexpected_token("the end of the pattern"));
            }
        }
        return std::move(parts_);
    }

private:
    // The returned pointer refers into tokens_, which must not change during the parse because run
    // holds several of these pointers at once.
    const Token* try_consume(TokenType type) {
        const Token& next = tokens_[index_];
        if (next.type != type) {
            return nullptr;
        }
        ++index_;
        return &next;
    }

    const Token* try_consume_modifier() {
        if (const Token* token = try_consume(TokenType::other_modifier)) {
            return token;
        }
        return try_consume(TokenType::asterisk);
    }

    // An asterisk right after a name is left for try_consume_modifier, where it means repetition.
    // Without a name the first asterisk is the wildcard, so "**" is a wildcard followed by a
    // zero-or-more modifier.
    const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
        const Token* token = try_consume(TokenType::regexp);
        if (name_token == nullptr && token == nullptr) {
            token = try_consume(TokenType::asterisk);
        }
        return token;
    }

    std::string consume_text() {
        std::string result;
        while (true) {
            const Token* token = try_consume(TokenType::character);
            if (token == nullptr) {
                token = try_consume(TokenType::escaped_char);
            }
            if (token == nullptr) {
                return result;
            }
            result += token->value;
        }
    }

    std::string unexpected_token(const char* wanted) const {
        const Token& token = tokens_[index_];
        return "expected " + std::string(wanted) + " at offset " + std::to_string(token.index) +
               (token.type == TokenType::end ? " (the pattern ends)"
                                             : ", found '" + token.value + "'");
    }

    // Hands the whole collected run to the encoder in one call instead of character by character.
    // Empty text adds no part.
    Result<void, PatternError> maybe_add_part_from_pending_fixed_value() {
        if (pending_fixed_value_.empty()) {
            return {};
        }
        auto encoded = encode_(pending_fixed_value_);
        if (!encoded) {
            return fail(std::move(encoded.error()));
        }
        pending_fixed_value_.clear();
        parts_.push_back(
            Part{PartType::fixed_text, std::move(*encoded), Modifier::none, {}, {}, {}});
        return {};
    }

    static Modifier modifier_of(const Token* token) {
        if (token == nullptr) {
            return Modifier::none;
        }
        if (token->value == "?") {
            return Modifier::optional;
        }
        if (token->value == "*") {
            return Modifier::zero_or_more;
        }
        return Modifier::one_or_more;
    }

    Result<void, PatternError> add_part(const std::string& prefix, const Token* name_token,
                                        const Token* regexp_or_wildcard, const std::string& suffix,
                                        const Token* modifier_token) {
        const Modifier modifier = modifier_of(modifier_token);
        if (name_token == nullptr && regexp_or_wildcard == nullptr && modifier == Modifier::none) {
            // A plain "{text}" group merges with the fixed text around it.
            pending_fixed_value_ += prefix;
            return {};
        }
        // Earlier fixed text has to enter parts_ before the part built below, or the order of the
        // pattern would be lost.
        if (auto added = maybe_add_part_from_pending_fixed_value(); !added) {
            return added;
        }
        if (name_token == nullptr && regexp_or_wildcard == nullptr) {
            // "{text}?" and the like: fixed text with a modifier stands on its own.
            if (prefix.empty()) {
                return {};
            }
            auto encoded = encode_(prefix);
            if (!encoded) {
                return fail(std::move(encoded.error()));
            }
            parts_.push_back(Part{PartType::fixed_text, std::move(*encoded), modifier, {}, {}, {}});
            return {};
        }
        std::string regexp_value;
        if (regexp_or_wildcard == nullptr) {
            regexp_value = segment_wildcard_regexp_;
        } else if (regexp_or_wildcard->type == TokenType::asterisk) {
            regexp_value = full_wildcard_regexp_value;
        } else {
            regexp_value = regexp_or_wildcard->value;
        }
        PartType type = PartType::regexp;
        // The type follows from the regexp text, not from the token, so a group written as a
        // regexp with the value ".*" becomes the same full_wildcard as a bare asterisk. For both
        // wildcards the type says everything, so the text is dropped.
        if (regexp_value == segment_wildcard_regexp_) {
            type = PartType::segment_wildcard;
            regexp_value.clear();
        } else if (regexp_value == full_wildcard_regexp_value) {
            type = PartType::full_wildcard;
            regexp_value.clear();
        }
        std::string name;
        if (name_token != nullptr) {
            name = name_token->value;
        } else {
            // Only unnamed groups advance the counter: a group named id followed by two wildcards
            // yields the names "id", "0" and "1".
            name = std::to_string(next_numeric_name_++);
        }
        if (std::any_of(parts_.begin(), parts_.end(),
                        [&](const Part& part) { return part.name == name; })) {
            return invalid_pattern("duplicate group name '" + name + "'");
        }
        auto encoded_prefix = encode_(prefix);
        if (!encoded_prefix) {
            return fail(std::move(encoded_prefix.error()));
        }
        auto encoded_suffix = encode_(suffix);
        if (!encoded_suffix) {
            return fail(std::move(encoded_suffix.error()));
        }
        parts_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                              std::move(*encoded_prefix), std::move(*encoded_suffix)});
        return {};
    }

    std::vector<Token> tokens_;
    EncodingCallback encode_;
    std::string segment_wildcard_regexp_;
    std::vector<Part> parts_;
    std::string pending_fixed_value_;
    std::size_t index_ = 0;
    unsigned next_numeric_name_ = 0;
};

} // namespace

Options default_options() {
    return {};
}

Options hostname_options() {
    return Options{".", "", false};
}

// With "/" as the prefix, a slash directly before a group is stored in the same Part as the group
// and its modifier, instead of in the fixed text.
Options pathname_options() {
    return Options{"/", "/", false};
}

PatternResult<std::vector<Part>>
parse_pattern_string(std::string_view input, const Options& options, EncodingCallback encode) {
    auto tokens = tokenize(input, TokenizePolicy::strict);
    if (!tokens) {
        return fail(std::move(tokens.error()));
    }
    return PatternParser(std::move(*tokens), encode, segment_wildcard_regexp(options)).run(options);
}

} // namespace keel::url::pattern
