/*
 * Parses an ECMAScript regular expression into a tree of Node values by recursive descent, and
 * counts its capture groups. The calls go from disjunction through alternative and term to
 * quantified, with groups leading back to disjunction; bracketed classes have their own recursion
 * through character_class, class_contents and class_operand and end as one CodePointSet. All
 * methods share the cursor pos_, the nesting counter depth_ and the error slot error_. Grammar
 * methods return false after filling error_, and their callers pass that straight up to parse.
 * Syntax that is understood but not handled is reported as unsupported rather than invalid.
 */
#include "regexp_parser.h"

#include "keel/url/pattern/code_points.h"

#include <algorithm>
#include <string>

namespace keel::url::pattern {
namespace {

constexpr unsigned max_nesting = 24;
// Inclusive: "a{1000}" parses, "a{1001}" is refused as unsupported.
constexpr unsigned max_repeat_count = 1000;

CodePointSet digits() {
    return CodePointSet::range(U'0', U'9');
}

CodePointSet word_characters() {
    CodePointSet set = digits();
    set.add(U'A', U'Z');
    set.add(U'a', U'z');
    set.add(U'_', U'_');
    return set;
}

// WhiteSpace and LineTerminator of ECMA-262 (Zs as of Unicode 15).
CodePointSet white_space() {
    CodePointSet set = CodePointSet::range(0x09, 0x0D);
    for (const char32_t cp : {0x20, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF}) {
        set.add(cp, cp);
    }
    set.add(0x2000, 0x200A);
    return set;
}

CodePointSet dot() {
    CodePointSet line_terminators = CodePointSet::of(U'\n');
    line_terminators.add(U'\r', U'\r');
    line_terminators.add(0x2028, 0x2029);
    return line_terminators.complemented();
}

// The range test has to come before the narrowing cast. Without it U+0124 would shrink to 0x24 and
// pass for "$".
bool is_syntax_character(char32_t c) {
    return c < 0x80 &&
           std::string_view("^$\\.*+?()[]{}|").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that is_hex accepted. Setting bit 0x20 lowercases a letter, so 'B' becomes
// 'b' and gives 1 + 10 = 11.
unsigned hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

class Parser {
public:
    Parser(std::string_view source, bool ignore_case) : s_(source), ignore_case_(ignore_case) {}

    // The scan for named groups runs before any parsing, so such a pattern is reported as
    // unsupported wherever the group stands. Dereferencing error_ relies on each failing grammar
    // method having set it.
    PatternResult<Node> parse() {
        if (has_named_group()) {
            return unsupported_pattern("named capture groups in a regular expression");
        }
        Node root;
        if (!disjunction(root)) {
            return fail(std::move(*error_));
        }
        // alternative stops at "|", ")" or the end, and disjunction eats every "|", so leftover
        // text must start with ")". For "a)b" that is offset 1.
        if (pos_ < s_.size()) {
            return invalid_pattern("unmatched ')' in a regular expression at offset " +
                                   std::to_string(pos_));
        }
        return root;
    }

    unsigned capture_count() const { return captures_; }

private:
    bool invalid(const std::string& message) {
        error_ = PatternError::invalid(message + " in a regular expression at offset " +
                                       std::to_string(pos_));
        return false;
    }
    bool unsupported(const std::string& message) {
        error_ = PatternError::unsupported(message + " in a regular expression");
        return false;
    }

    bool at_end() const { return pos_ >= s_.size(); }
    // Yields '\0' past the end, which lets callers look ahead without a bounds check. A NUL byte
    // in the source looks the same, so the loops in alternative and class_contents ask at_end() as
    // well.
    char peek(std::size_t ahead = 0) const {
        return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0';
    }
    bool looking_at(std::string_view text) const { return s_.substr(pos_).starts_with(text); }
    bool eat(char c) {
        if (!at_end() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    char32_t next_code_point() {
        const CodePointAt at = code_point_at(s_, pos_);
        pos_ += at.length;
        return at.value;
    }

    // Case-insensitivity is settled here, while sets are built; the nodes carry no flag for it.
    CodePointSet folded(CodePointSet set) const { return ignore_case_ ? set.case_closed() : set; }

    // An unescaped "(?<" that opens neither lookbehind.
    bool has_named_group() const {
        // Skipping the character after a backslash keeps an escaped parenthesis from counting.
        // Classes need no tracking, because an unescaped "(" inside one is an error anyway.
        for (std::size_t i = 0; i < s_.size(); ++i) {
            if (s_[i] == '\\') {
                ++i;
            } else if (s_.substr(i).starts_with("(?<") && i + 3 < s_.size() && s_[i + 3] != '=' &&
                       s_[i + 3] != '!') {
                return true;
            }
        }
        return false;
    }

    // Bounds the recursion of the parser. The outermost disjunction takes one level, and each
    // group and each bracketed class, nested ones included, takes another. Callers lower depth_
    // only on success, since a failure ends the whole parse.
    bool enter() {
        if (++depth_ > max_nesting) {
            return unsupported("groups or classes nested more than " + std::to_string(max_nesting) +
                               " deep");
        }
        return true;
    }

    bool disjunction(Node& out) {
        if (!enter()) {
            return false;
        }
        std::vector<Node> alternatives;
        do {
            Node alternative;
            if (!this->alternative(alternative)) {
                return false;
            }
            alternatives.push_back(std::move(alternative));
        } while (eat('|'));
        out = alternatives.size() == 1 ? std::move(alternatives.front())
                                       : make(Node::Kind::alternation, std::move(alternatives));
        --depth_;
        return true;
    }

    // Collapses trivial sequences so that later passes see fewer node shapes: no terms give an
    // empty node, as for the right side of "a|", and one term stands for itself without a sequence
    // around it.
    bool alternative(Node& out) {
        Node sequence = make(Node::Kind::sequence);
        while (!at_end() && peek() != '|' && peek() != ')') {
            if (!term(sequence)) {
                return false;
            }
        }
        if (sequence.children.empty()) {
            out = make(Node::Kind::empty);
        } else if (sequence.children.size() == 1) {
            out = std::move(sequence.children.front());
        } else {
            out = std::move(sequence);
        }
        return true;
    }

    bool starts_quantifier() const {
        const char c = peek();
        return c == '*' || c == '+' || c == '?' || c == '{';
    }

    // Assertions bypass quantified, so a quantifier behind one has to be caught here: "^*" is an
    // error.
    bool assertion(Node::Kind kind, std::size_t length, Node& sequence) {
        pos_ += length;
        if (starts_quantifier()) {
            return invalid("nothing to repeat");
        }
        sequence.children.push_back(make(kind));
        return true;
    }

    // Reads one assertion or one atom with its quantifier and appends it to sequence. alternative
    // calls this only when input remains and the next character is neither "|" nor ")", so the
    // switch has no case for those two.
    bool term(Node& sequence) {
        const char c = peek();
        Node atom;
        switch (c) {
        case '^':
            return assertion(Node::Kind::line_start, 1, sequence);
        case '$':
            return assertion(Node::Kind::line_end, 1, sequence);
        case '\\':
            if (peek(1) == 'b') {
                return assertion(Node::Kind::word_boundary, 2, sequence);
            }
            if (peek(1) == 'B') {
                return assertion(Node::Kind::not_word_boundary, 2, sequence);
            }
            ++pos_;
            if (!atom_escape(atom)) {
                return false;
            }
            break;
        case '(':
            // The longer openers are tested before the bare "(?" further down, which would
            // otherwise report them as invalid groups. A lookahead returns early because, like the
            // other assertions, it may not be repeated.
            if (looking_at("(?=") || looking_at("(?!")) {
                const Node::Kind kind =
                    peek(2) == '=' ? Node::Kind::lookahead : Node::Kind::negative_lookahead;
                pos_ += 3;
                Node inner;
                if (!disjunction(inner)) {
                    return false;
                }
                if (!eat(')')) {
                    return invalid("unterminated group");
                }
                if (starts_quantifier()) {
                    return invalid("nothing to repeat");
                }
                sequence.children.push_back(make(kind, {std::move(inner)}));
                return true;
            }
            if (looking_at("(?<=") || looking_at("(?<!")) {
                return unsupported("lookbehind assertions");
            }
            if (looking_at("(?:")) {
                pos_ += 3;
                if (!disjunction(atom)) {
                    return false;
                }
            } else if (looking_at("(?")) {
                const char next = peek(2);
                if (next == 'i' || next == 'm' || next == 's' || next == '-') {
                    return unsupported("flag modifier groups");
                }
                return invalid("invalid group");
            } else {
                ++pos_;
                // Counted at the opening parenthesis; "(?:" and the lookaheads do not add to it,
                // but captures inside them do.
                ++captures_;
                Node inner;
                if (!disjunction(inner)) {
                    return false;
                }
                atom = make(Node::Kind::capture, {std::move(inner)});
            }
            if (!eat(')')) {
                return invalid("unterminated group");
            }
            break;
        case '[': {
            ++pos_;
            CodePointSet set;
            if (!character_class(set)) {
                return false;
            }
            atom = make_set(std::move(set));
            break;
        }
        case '.':
            ++pos_;
            atom = make_set(dot());
            break;
        case '*':
        case '+':
        case '?':
        case '{':
            return invalid("nothing to repeat");
        case '}':
        case ']':
            return invalid(std::string("lone '") + c + "'");
        default:
            // Takes a whole code point, not a byte, so that a quantifier after a multi-byte
            // character repeats all of that character.
            atom = make_set(folded(CodePointSet::of(next_code_point())));
            break;
        }
        return quantified(std::move(atom), sequence);
    }

    // Returns false without setting error_ when there is no digit, so the caller has to report
    // that or accept it.
    bool read_number(unsigned& value) {
        const std::size_t start = pos_;
        unsigned long long n = 0;
        while (peek() >= '0' && peek() <= '9') {
            // Clamping in each round keeps n from overflowing however many digits follow.
            // "99999999999" ends up as 4294967295, which the repeat limit in quantified then
            // refuses.
            n = std::min<unsigned long long>(n * 10 + static_cast<unsigned>(peek() - '0'),
                                             1ULL << 32);
            ++pos_;
        }
        value = static_cast<unsigned>(std::min<unsigned long long>(n, 0xFFFFFFFFULL));
        return pos_ > start;
    }

    // Wraps the atom in a repeat node if a quantifier follows and appends it unchanged if not. An
    // empty max means no upper bound: "{2,}" gives min 2 and no max, "{2}" gives 2 and 2, "{2,5}"
    // gives 2 and 5. "{,5}" is an error because the minimum is required.
    bool quantified(Node atom, Node& sequence) {
        unsigned min = 0;
        std::optional<unsigned> max;
        switch (peek()) {
        case '*':
            ++pos_;
            break;
        case '+':
            ++pos_;
            min = 1;
            break;
        case '?':
            ++pos_;
            max = 1;
            break;
        case '{': {
            ++pos_;
            if (!read_number(min)) {
                return invalid("incomplete quantifier");
            }
            if (eat(',')) {
                unsigned upper = 0;
                if (read_number(upper)) {
                    max = upper;
                }
            } else {
                max = min;
            }
            if (!eat('}')) {
                return invalid("incomplete quantifier");
            }
            if (max && *max < min) {
                return invalid("numbers out of order in {} quantifier");
            }
            if (min > max_repeat_count || (max && *max > max_repeat_count)) {
                return unsupported("repeat counts above " + std::to_string(max_repeat_count));
            }
            break;
        }
        default:
            sequence.children.push_back(std::move(atom));
            return true;
        }
        Node repeat = make(Node::Kind::repeat, {std::move(atom)});
        repeat.min = min;
        repeat.max = max;
        repeat.greedy = !eat('?');
        sequence.children.push_back(std::move(repeat));
        return true;
    }

    // After "\" outside a class.
    bool atom_escape(Node& atom) {
        const char c = peek();
        if (std::optional<CodePointSet> set = class_escape(c)) {
            ++pos_;
            atom = make_set(std::move(*set));
            return true;
        }
        if (c == 'p' || c == 'P') {
            return unsupported("Unicode property escapes");
        }
        if (c >= '1' && c <= '9') {
            return unsupported("backreferences");
        }
        // Patterns with named groups were turned away before parsing began, so there is no name
        // this could refer to.
        if (c == 'k') {
            return invalid("invalid named reference");
        }
        char32_t cp = 0;
        if (!character_escape(cp)) {
            return false;
        }
        atom = make_set(folded(CodePointSet::of(cp)));
        return true;
    }

    std::optional<CodePointSet> class_escape(char c) const {
        switch (c) {
        case 'd':
            return digits();
        case 'D':
            return digits().complemented();
        case 's':
            return white_space();
        case 'S':
            return white_space().complemented();
        case 'w':
            return folded(word_characters());
        case 'W':
            // Folding has to come before the complement. The complement of the word characters
            // without folding could hold case variants of them, and folding that set afterwards
            // would bring word characters back in. Digits and white space have no case, so their
            // escapes skip the folding.
            return folded(word_characters()).complemented();
        default:
            return std::nullopt;
        }
    }

    // Moves pos_ only if all count digits are present, and leaves error_ unset on failure so that
    // the caller can word the message or try something else.
    bool hex_digits(std::size_t count, unsigned& value) {
        value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!is_hex(peek(i))) {
                return false;
            }
            value = value * 16 + hex_value(peek(i));
        }
        pos_ += count;
        return true;
    }

    // "\u" escapes of unicode mode, after the "u".
    bool unicode_escape(char32_t& cp) {
        unsigned value = 0;
        if (eat('{')) {
            std::size_t digits_seen = 0;
            while (is_hex(peek())) {
                // Stops the value at 0x110000, one past the last Unicode code point. Any number of
                // digits therefore cannot wrap around to a small value, and leading zeros remain
                // allowed.
                value = std::min(value * 16 + hex_value(peek()), 0x110000U);
                ++pos_;
                ++digits_seen;
            }
            if (digits_seen == 0 || !eat('}') || value > CodePointSet::max_code_point) {
                return invalid("invalid Unicode escape");
            }
            cp = value;
            return true;
        }
        if (!hex_digits(4, value)) {
            return invalid("invalid Unicode escape");
        }
        cp = value;
        if (value >= 0xD800 && value <= 0xDBFF && looking_at("\\u")) {
            const std::size_t saved = pos_;
            pos_ += 2;
            unsigned trail = 0;
            if (hex_digits(4, trail) && trail >= 0xDC00 && trail <= 0xDFFF) {
                cp = 0x10000 + ((value - 0xD800) << 10) + (trail - 0xDC00);
            } else {
                // The second escape is not a trail surrogate, so it is put back to be read on its
                // own and the lead stands alone.
                pos_ = saved;
            }
        }
        return true;
    }

    // CharacterEscape[+UnicodeMode], after the "\".
    bool character_escape(char32_t& cp) {
        if (at_end()) {
            return invalid("'\\' at end of pattern");
        }
        const char c = peek();
        ++pos_;
        switch (c) {
        case 'f':
            cp = 0x0C;
            return true;
        case 'n':
            cp = 0x0A;
            return true;
        case 'r':
            cp = 0x0D;
            return true;
        case 't':
            cp = 0x09;
            return true;
        case 'v':
            cp = 0x0B;
            return true;
        case 'c': {
            const char letter = peek();
            if ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) {
                ++pos_;
                // The low five bits number the letters from 1 in both cases: 'J' is 74 and 'j' is
                // 106, and both give 10, a line feed.
                cp = static_cast<char32_t>(letter % 32);
                return true;
            }
            return invalid("invalid control escape");
        }
        case '0':
            // "\0" is the NUL character only if no digit follows; "\01" is refused instead of
            // being read as octal.
            if (peek() >= '0' && peek() <= '9') {
                return invalid("invalid decimal escape");
            }
            cp = 0;
            return true;
        case 'x': {
            unsigned value = 0;
            if (!hex_digits(2, value)) {
                return invalid("invalid hexadecimal escape");
            }
            cp = value;
            return true;
        }
        case 'u':
            return unicode_escape(cp);
        default:
            if (is_syntax_character(static_cast<unsigned char>(c)) || c == '/') {
                cp = static_cast<unsigned char>(c);
                return true;
            }
            // Steps back so that the reported offset is that of the character after the backslash.
            --pos_;
            return invalid("invalid escape");
        }
    }

    // After "[": a ClassSetExpression, then "]".
    bool character_class(CodePointSet& out) {
        if (!enter()) {
            return false;
        }
        const bool negated = eat('^');
        if (!class_contents(out)) {
            return false;
        }
        if (!eat(']')) {
            return invalid("unterminated character class");
        }
        // The operands were already case-folded. Complementing first would go wrong for "[^a]"
        // with ignore_case: the complement holds "A", and folding it would let "a" in again.
        if (negated) {
            out = out.complemented();
        }
        --depth_;
        return true;
    }

    // One member of a class. is_range stays false for a nested class, even one that holds just a
    // range, because the two are treated differently around set operators.
    struct Operand {
        CodePointSet set;
        bool is_range = false;
    };

    // Reads the inside of a class up to but not including "]", as either a union or a chain of one
    // set operator. "[]" returns at once and leaves out as the caller created it.
    bool class_contents(CodePointSet& out) {
        if (peek() == ']') {
            return true;
        }
        Operand first;
        if (!class_operand(first, true)) {
            return false;
        }
        // The token after the first operand decides the kind of class. A chain is evaluated from
        // left to right with the same operator throughout: "[\\w--\\d--_]" starts with the word
        // characters and removes first the digits, then the underscore.
        for (const std::string_view op : {std::string_view("&&"), std::string_view("--")}) {
            if (!looking_at(op)) {
                continue;
            }
            // A range needs its own brackets here: "[a-z&&b]" is an error, "[[a-z]&&b]" is not.
            if (first.is_range) {
                return invalid("a range cannot be an operand of a set operation");
            }
            CodePointSet result = std::move(first.set);
            while (looking_at(op)) {
                pos_ += 2;
                if (op == "&&" && peek() == '&') {
                    return invalid("invalid set operation");
                }
                Operand next;
                if (!class_operand(next, false)) {
                    return false;
                }
                result = op == "&&" ? result.intersected(next.set) : result.subtracted(next.set);
            }
            // Whatever follows the chain other than "]" ends up here, be it the other operator or
            // a further member as in "[a&&bc]".
            if (peek() != ']') {
                return invalid("set operations must not be mixed");
            }
            out = std::move(result);
            return true;
        }
        out = std::move(first.set);
        while (peek() != ']') {
            if (at_end()) {
                return invalid("unterminated character class");
            }
            // Reached once a union has begun, as in "[ab--c]", where "b" was already added when
            // the operator turns up.
            if (looking_at("&&") || looking_at("--")) {
                return invalid("set operations must not be mixed with a union");
            }
            Operand next;
            if (!class_operand(next, true)) {
                return false;
            }
            out.add(next.set);
        }
        return true;
    }

    bool class_operand(Operand& out, bool allow_range) {
        if (at_end()) {
            return invalid("unterminated character class");
        }
        if (eat('[')) {
            return character_class(out.set);
        }
        if (peek() == '\\') {
            // Class escapes return before the range check, so they cannot start a range. In
            // "[\\d-x]" the hyphen is then read as a member of its own and refused as unescaped.
            if (std::optional<CodePointSet> set = class_escape(peek(1))) {
                pos_ += 2;
                out.set = std::move(*set);
                return true;
            }
            if (peek(1) == 'p' || peek(1) == 'P') {
                return unsupported("Unicode property escapes");
            }
            if (peek(1) == 'q') {
                return unsupported("\\q{...} string alternatives");
            }
        }
        char32_t low = 0;
        if (!class_set_character(low)) {
            return false;
        }
        // A single hyphen makes a range, while a double one is left for class_contents as the
        // subtraction operator. After "--" or "&&" the caller passes allow_range as false, so a
        // hyphen there stays unread and the chain fails.
        if (allow_range && peek() == '-' && peek(1) != '-') {
            ++pos_;
            char32_t high = 0;
            if (!class_set_character(high)) {
                return false;
            }
            // Compares the bounds as written, before folding, so "[z-a]" fails with ignore_case
            // too, while "[a-a]" is accepted.
            if (high < low) {
                return invalid("range out of order in character class");
            }
            out.set = folded(CodePointSet::range(low, high));
            out.is_range = true;
            return true;
        }
        out.set = folded(CodePointSet::of(low));
        return true;
    }

    bool class_set_character(char32_t& cp) {
        if (at_end()) {
            return invalid("unterminated character class");
        }
        const char c = peek();
        if (c == '\\') {
            ++pos_;
            const char next = peek();
            // Inside a class "\b" is the backspace character; term handles it as a word boundary
            // outside of one.
            if (next == 'b') {
                ++pos_;
                cp = 0x08;
                return true;
            }
            // These punctuators may be escaped only inside a class. The remaining escapes are
            // shared with the rest of the pattern through character_escape, which refuses "\-" for
            // example.
            if (next != '\0' &&
                std::string_view("&-!#%,:;<=>@`~").find(next) != std::string_view::npos) {
                ++pos_;
                cp = static_cast<unsigned char>(next);
                return true;
            }
            return character_escape(cp);
        }
        if (std::string_view("()[]{}/-|").find(c) != std::string_view::npos) {
            return invalid(std::string("'") + c + "' must be escaped in a character class");
        }
        // A doubled punctuator is refused even where both would be plain members, as in "[!!]";
        // escaping them gets around that. An "&&" between operands does not come this far, since
        // class_contents checks for it first.
        if (peek(1) == c &&
            std::string_view("&!#$%*+,.:;<=>?@^`~").find(c) != std::string_view::npos) {
            return invalid("reserved double punctuator in a character class");
        }
        cp = next_code_point();
        return true;
    }

    std::string_view s_;
    bool ignore_case_;
    std::size_t pos_ = 0;
    unsigned depth_ = 0;
    unsigned captures_ = 0;
    std::optional<PatternError> error_;
};

} // namespace

// Each call uses its own Parser, which only views source, so the text has to stay alive for the
// length of the call. The capture count is complete only once parse has returned.
PatternResult<ParsedRegexp> parse_regexp(std::string_view source, bool ignore_case) {
    Parser parser(source, ignore_case);
    auto root = parser.parse();
    if (!root) {
        return fail(std::move(root.error()));
    }
    return ParsedRegexp{std::move(*root), parser.capture_count()};
}

} // namespace keel::url::pattern
