/*
 * Splits a URL pattern string into tokens in one pass from left to right. Each round of the loop
 * in run reads the code point at index_, picks a token type by it and either adds one token, which
 * moves index_ past the text consumed, or stops with an error. Names and regular expression groups
 * scan ahead with positions of their own and touch index_ only once their extent is known.
 * Malformed text ends the run under the strict policy; otherwise it becomes an invalid_char token
 * and scanning goes on behind it.
 */
#include "keel/url/pattern/tokenizer.h"

#include "keel/url/pattern/code_points.h"

namespace keel::url::pattern {
namespace {

// https://urlpattern.spec.whatwg.org/#tokenizer
// Positions are byte offsets into the UTF-8 input; the standard counts code points, which
// differs only in scale because every position lies on a code point boundary.
class Tokenizer {
public:
    Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

    PatternResult<std::vector<Token>> run() {
        while (index_ < input_.size()) {
            seek_and_get_next_code_point(index_);
            if (code_point_ == U'*') {
                add_token_with_default_position_and_length(TokenType::asterisk);
                continue;
            }
            if (code_point_ == U'+' || code_point_ == U'?') {
                add_token_with_default_position_and_length(TokenType::other_modifier);
                continue;
            }
            if (code_point_ == U'\\') {
                if (next_index_ == input_.size()) {
                    if (!process_error(next_index_, index_, "a pattern cannot end with '\\'")) {
                        return fail(error_);
                    }
                    continue;
                }
                // The value leaves out the backslash but the token's position keeps it: `\:` at
                // offset 0 gives the value ":" at position 0, and index_ moves to 2.
                const std::size_t escaped_index = next_index_;
                get_next_code_point();
                add_token_with_default_length(TokenType::escaped_char, next_index_, escaped_index);
                continue;
            }
            if (code_point_ == U'{') {
                add_token_with_default_position_and_length(TokenType::open);
                continue;
            }
            if (code_point_ == U'}') {
                add_token_with_default_position_and_length(TokenType::close);
                continue;
            }
            if (code_point_ == U':') {
                if (!tokenize_name()) {
                    return fail(error_);
                }
                continue;
            }
            if (code_point_ == U'(') {
                if (!tokenize_regexp()) {
                    return fail(error_);
                }
                continue;
            }
            // A ')' outside a group has no branch above, so it ends up here as an ordinary
            // character.
            add_token_with_default_position_and_length(TokenType::character);
        }
        // The closing token has an empty value and sits at the input's length, so even an empty
        // input yields one token.
        add_token_with_default_length(TokenType::end, index_, index_);
        // A member is not moved from implicitly, hence the std::move; it leaves tokens_ spent, so
        // a Tokenizer serves for one run.
        return std::move(tokens_);
    }

private:
    bool tokenize_name() {
        std::size_t name_position = next_index_;
        const std::size_t name_start = name_position;
        while (name_position < input_.size()) {
            seek_and_get_next_code_point(name_position);
            // The flag tells the check whether this is the name's first code point.
            if (!is_valid_name_code_point(code_point_, name_position == name_start)) {
                break;
            }
            name_position = next_index_;
        }
        // The rejected code point has already moved next_index_, so the end is taken from
        // name_position. In ":id/" the name runs from 1 to 3 and the '/' is read again by run.
        // With no name, the error token covers just the ':'.
        if (name_position <= name_start) {
            return process_error(name_start, index_, "':' must be followed by a group name");
        }
        add_token_with_default_length(TokenType::name, name_position, name_start);
        return true;
    }

    // Returns false only when a strict-policy error was raised.
    bool tokenize_regexp() {
        // Starts at 1 for the '(' that run has already read. Character classes get no special
        // treatment, so an unescaped ')' inside brackets counts as well.
        int depth = 1;
        std::size_t regexp_position = next_index_;
        const std::size_t regexp_start = regexp_position;
        const char* error = nullptr;
        while (regexp_position < input_.size() && error == nullptr) {
            seek_and_get_next_code_point(regexp_position);
            // Testing for ASCII first means that the code points handled below are one byte long,
            // which the `regexp_position + 1` checks rely on.
            if (code_point_ >= 0x80) {
                error = "a regular expression group must be ASCII";
            } else if (regexp_position == regexp_start && code_point_ == U'?') {
                error = "a regular expression group cannot start with '?'";
            } else if (code_point_ == U'\\') {
                if (regexp_position + 1 == input_.size()) {
                    error = "a regular expression group cannot end with '\\'";
                    break;
                }
                // The escaped code point is consumed together with its backslash, so `\(` and `\)`
                // leave depth alone.
                get_next_code_point();
                if (code_point_ >= 0x80) {
                    error = "a regular expression group must be ASCII";
                    break;
                }
                regexp_position = next_index_;
            } else if (code_point_ == U')') {
                regexp_position = next_index_;
                if (--depth == 0) {
                    break;
                }
            } else {
                if (code_point_ == U'(') {
                    ++depth;
                    if (regexp_position + 1 == input_.size()) {
                        error = "unbalanced '(' in a regular expression group";
                        break;
                    }
                    // Only non-capturing forms "(?...)" may nest.
                    const std::size_t temporary_position = next_index_;
                    get_next_code_point();
                    if (code_point_ != U'?') {
                        error = "a group nested in a regular expression must start with '(?'";
                        break;
                    }
                    // The look at '?' was only a peek; going back lets the loop read it as the
                    // next code point.
                    next_index_ = temporary_position;
                }
                regexp_position = next_index_;
            }
        }
        if (error != nullptr) {
            // Passing regexp_start as the next position makes the lenient token just the "(", and
            // the text after it is tokenized afresh as ordinary pattern.
            return process_error(regexp_start, index_, error);
        }
        if (depth != 0) {
            return process_error(regexp_start, index_, "unbalanced '(' in a pattern");
        }
        // regexp_position is past the closing ')', which the 1 takes off. For "(a(?:b))" it is 8
        // and regexp_start is 1, so the length is 6 and the value "a(?:b)".
        const std::size_t regexp_length = regexp_position - regexp_start - 1;
        if (regexp_length == 0) {
            return process_error(regexp_start, index_, "a regular expression group is empty");
        }
        add_token(TokenType::regexp, regexp_position, regexp_start, regexp_length);
        return true;
    }

    // Callers make sure that next_index_ is below the input's size before reading.
    void get_next_code_point() {
        const CodePointAt at = code_point_at(input_, next_index_);
        code_point_ = at.value;
        next_index_ += at.length;
    }

    void seek_and_get_next_code_point(std::size_t index) {
        next_index_ = index;
        get_next_code_point();
    }

    void add_token(TokenType type, std::size_t next_position, std::size_t value_position,
                   std::size_t value_length) {
        // The recorded position is index_, where the token starts with its ':', '(' or backslash,
        // and not value_position. It must be stored before index_ moves on. The value is copied,
        // so tokens do not depend on the input staying alive.
        tokens_.push_back(
            Token{type, index_, std::string(input_.substr(value_position, value_length))});
        index_ = next_position;
    }

    void add_token_with_default_length(TokenType type, std::size_t next_position,
                                       std::size_t value_position) {
        add_token(type, next_position, value_position, next_position - value_position);
    }

    void add_token_with_default_position_and_length(TokenType type) {
        // Holds only while next_index_ is just behind the code point at index_, as it is right
        // after run's own read.
        add_token_with_default_length(type, next_index_, index_);
    }

    // https://urlpattern.spec.whatwg.org/#process-a-tokenizing-error
    bool process_error(std::size_t next_position, std::size_t value_position, const char* message) {
        // The offset in the message is the start of the offending token, not the place where
        // scanning stopped. A true result means that a token was added and the caller can carry
        // on.
        if (policy_ == TokenizePolicy::strict) {
            error_ = PatternError::invalid(std::string(message) + " (at offset " +
                                           std::to_string(index_) + ")");
            return false;
        }
        add_token_with_default_length(TokenType::invalid_char, next_position, value_position);
        return true;
    }

    std::string_view input_;
    TokenizePolicy policy_;
    std::vector<Token> tokens_;
    // Start of the token being read; next_index_ is where the next code point will be decoded and
    // may run ahead of it.
    std::size_t index_ = 0;
    std::size_t next_index_ = 0;
    char32_t code_point_ = 0;
    PatternError error_;
};

} // namespace

PatternResult<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy) {
    return Tokenizer(input, policy).run();
}

} // namespace keel::url::pattern
