// ECMAScript RegExp ("v" flag) to std::regex over UTF-8.
// The parser follows the RegExp grammar of ECMA-262 with [UnicodeMode] and [UnicodeSetsMode]
// (https://tc39.es/ecma262/#sec-patterns) and builds a small tree; the emitter writes that tree
// back in the subset of std::regex syntax whose meaning libstdc++ shares with ECMAScript:
//  - every character class becomes explicit UTF-8 byte sequences, so a class or "." consumes
//    whole code points, and case-insensitivity is spelled out in the classes (no icase flag);
//  - ECMAScript rejects an iteration of an optional or repeated atom that matches the empty
//    string, std::regex accepts it (and reports an empty capture instead of an undefined one),
//    so such atoms are rewritten to their non-empty form or refused.
#include "keel/url/pattern/regexp.h"

#include "code_point_set.h"
#include "keel/url/pattern/code_points.h"

#include <optional>
#include <vector>

namespace keel::url::pattern {
namespace {

constexpr unsigned max_nesting = 24;
constexpr unsigned max_repeat_count = 1000;

struct Node {
    enum class Kind {
        empty,
        set,
        sequence,
        alternation,
        capture,
        repeat,
        line_start,
        line_end,
        word_boundary,
        not_word_boundary,
        lookahead,
        negative_lookahead,
    };
    Kind kind = Kind::empty;
    CodePointSet set;
    std::vector<Node> children;
    unsigned min = 0;
    std::optional<unsigned> max; // empty: unbounded
    bool greedy = true;
};

Node make(Node::Kind kind, std::vector<Node> children = {}) {
    Node node;
    node.kind = kind;
    node.children = std::move(children);
    return node;
}

Node make_set(CodePointSet set) {
    Node node;
    node.kind = Node::Kind::set;
    node.set = std::move(set);
    return node;
}

bool is_zero_width(const Node& node) {
    switch (node.kind) {
    case Node::Kind::empty:
    case Node::Kind::line_start:
    case Node::Kind::line_end:
    case Node::Kind::word_boundary:
    case Node::Kind::not_word_boundary:
    case Node::Kind::lookahead:
    case Node::Kind::negative_lookahead:
        return true;
    default:
        return false;
    }
}

bool nullable(const Node& node) {
    switch (node.kind) {
    case Node::Kind::set:
        return false;
    case Node::Kind::sequence:
        for (const Node& child : node.children) {
            if (!nullable(child)) {
                return false;
            }
        }
        return true;
    case Node::Kind::alternation:
        for (const Node& child : node.children) {
            if (nullable(child)) {
                return true;
            }
        }
        return false;
    case Node::Kind::capture:
        return nullable(node.children.front());
    case Node::Kind::repeat:
        return node.min == 0 || nullable(node.children.front());
    default:
        return true; // zero-width
    }
}

bool has_captures(const Node& node) {
    if (node.kind == Node::Kind::capture) {
        return true;
    }
    for (const Node& child : node.children) {
        if (has_captures(child)) {
            return true;
        }
    }
    return false;
}

// The node restricted to its non-empty matches, in the same order; nullopt where that has no
// simple spelling.
std::optional<Node> non_empty(const Node& node) {
    if (!nullable(node)) {
        return node;
    }
    const Node never = make_set({});
    switch (node.kind) {
    case Node::Kind::alternation: {
        Node out = make(Node::Kind::alternation);
        for (const Node& child : node.children) {
            auto reduced = non_empty(child);
            if (!reduced) {
                return std::nullopt;
            }
            out.children.push_back(std::move(*reduced));
        }
        return out;
    }
    case Node::Kind::capture: {
        auto reduced = non_empty(node.children.front());
        if (!reduced) {
            return std::nullopt;
        }
        return make(Node::Kind::capture, {std::move(*reduced)});
    }
    case Node::Kind::repeat: {
        if (node.min != 0 || nullable(node.children.front())) {
            return std::nullopt;
        }
        if (node.max && *node.max == 0) {
            return never;
        }
        Node out = node;
        out.min = 1;
        return out;
    }
    case Node::Kind::sequence: {
        // Zero-width items match only the empty string; at most one other item may remain.
        std::optional<std::size_t> consuming;
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            if (!is_zero_width(node.children[i])) {
                if (consuming) {
                    return std::nullopt;
                }
                consuming = i;
            }
        }
        if (!consuming) {
            return never;
        }
        auto reduced = non_empty(node.children[*consuming]);
        if (!reduced) {
            return std::nullopt;
        }
        Node out = node;
        out.children[*consuming] = std::move(*reduced);
        return out;
    }
    default:
        return never; // zero-width
    }
}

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

bool is_syntax_character(char32_t c) {
    return c < 0x80 && std::string_view("^$\\.*+?()[]{}|").find(static_cast<char>(c)) !=
                           std::string_view::npos;
}

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

class Parser {
public:
    Parser(std::string_view source, bool ignore_case) : s_(source), ignore_case_(ignore_case) {}

    PatternResult<Node> parse() {
        if (has_named_group()) {
            return unsupported_pattern("named capture groups in a regular expression");
        }
        Node root;
        if (!disjunction(root)) {
            return fail(std::move(*error_));
        }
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

    CodePointSet folded(CodePointSet set) const {
        return ignore_case_ ? set.case_closed() : set;
    }

    // An unescaped "(?<" that opens neither lookbehind.
    bool has_named_group() const {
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

    bool enter() {
        if (++depth_ > max_nesting) {
            return unsupported("groups or classes nested more than " +
                               std::to_string(max_nesting) + " deep");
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

    bool assertion(Node::Kind kind, std::size_t length, Node& sequence) {
        pos_ += length;
        if (starts_quantifier()) {
            return invalid("nothing to repeat");
        }
        sequence.children.push_back(make(kind));
        return true;
    }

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
            if (looking_at("(?=") || looking_at("(?!")) {
                const Node::Kind kind = peek(2) == '=' ? Node::Kind::lookahead
                                                       : Node::Kind::negative_lookahead;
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
            atom = make_set(folded(CodePointSet::of(next_code_point())));
            break;
        }
        return quantified(std::move(atom), sequence);
    }

    bool read_number(unsigned& value) {
        const std::size_t start = pos_;
        unsigned long long n = 0;
        while (peek() >= '0' && peek() <= '9') {
            n = std::min<unsigned long long>(n * 10 + static_cast<unsigned>(peek() - '0'),
                                             1ULL << 32);
            ++pos_;
        }
        value = static_cast<unsigned>(std::min<unsigned long long>(n, 0xFFFFFFFFULL));
        return pos_ > start;
    }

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
            return folded(word_characters()).complemented();
        default:
            return std::nullopt;
        }
    }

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
                cp = static_cast<char32_t>(letter % 32);
                return true;
            }
            return invalid("invalid control escape");
        }
        case '0':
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
        if (negated) {
            out = out.complemented();
        }
        --depth_;
        return true;
    }

    struct Operand {
        CodePointSet set;
        bool is_range = false;
    };

    bool class_contents(CodePointSet& out) {
        if (peek() == ']') {
            return true;
        }
        Operand first;
        if (!class_operand(first, true)) {
            return false;
        }
        for (const std::string_view op : {std::string_view("&&"), std::string_view("--")}) {
            if (!looking_at(op)) {
                continue;
            }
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
        if (allow_range && peek() == '-' && peek(1) != '-') {
            ++pos_;
            char32_t high = 0;
            if (!class_set_character(high)) {
                return false;
            }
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
            if (next == 'b') {
                ++pos_;
                cp = 0x08;
                return true;
            }
            if (next != '\0' && std::string_view("&-!#%,:;<=>@`~").find(next) !=
                                    std::string_view::npos) {
                ++pos_;
                cp = static_cast<unsigned char>(next);
                return true;
            }
            return character_escape(cp);
        }
        if (std::string_view("()[]{}/-|").find(c) != std::string_view::npos) {
            return invalid(std::string("'") + c + "' must be escaped in a character class");
        }
        if (peek(1) == c && std::string_view("&!#$%*+,.:;<=>?@^`~").find(c) !=
                                std::string_view::npos) {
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

class Emitter {
public:
    explicit Emitter(bool ascii_only) : ascii_only_(ascii_only) {}

    struct Text {
        std::string text;
        bool atomic = false; // takes a quantifier without a group
    };

    PatternResult<std::string> run(const Node& root) {
        Text out;
        if (!emit(root, 1, out)) {
            return fail(std::move(*error_));
        }
        return std::move(out.text);
    }

private:
    bool unsupported(const std::string& message) {
        error_ = PatternError::unsupported(message);
        return false;
    }

    // std::regex compiles one state per term and copies counted repeats; its compiler and
    // matcher recurse over them, so the size is bounded.
    bool count(std::size_t size, std::size_t copies) {
        weight_ += size * copies;
        if (weight_ > max_regexp_size) {
            return unsupported("a regular expression this large");
        }
        return true;
    }

    static std::string grouped(const Text& text) {
        return text.atomic ? text.text : "(?:" + text.text + ")";
    }

    bool emit(const Node& node, std::size_t copies, Text& out) {
        switch (node.kind) {
        case Node::Kind::empty:
            out = {"", false};
            return true;
        case Node::Kind::set: {
            const CodePointSet::Spelling spelling =
                ascii_only_ ? node.set.intersected(CodePointSet::range(0, 0x7F)).spell_utf8()
                            : node.set.spell_utf8();
            out = {spelling.text, spelling.atomic};
            return count(spelling.text.size(), copies);
        }
        case Node::Kind::sequence: {
            std::string text;
            for (const Node& child : node.children) {
                Text part;
                if (!emit(child, copies, part)) {
                    return false;
                }
                text += part.text;
            }
            out = {std::move(text), false};
            return true;
        }
        case Node::Kind::alternation: {
            std::string text = "(?:";
            for (std::size_t i = 0; i < node.children.size(); ++i) {
                Text part;
                if (!emit(node.children[i], copies, part)) {
                    return false;
                }
                text += (i == 0 ? "" : "|") + part.text;
            }
            out = {text + ")", true};
            return count(node.children.size() + 3, copies);
        }
        case Node::Kind::capture: {
            Text inner;
            if (!emit(node.children.front(), copies, inner)) {
                return false;
            }
            out = {"(" + inner.text + ")", true};
            return count(2, copies);
        }
        case Node::Kind::repeat:
            return emit_repeat(node, copies, out);
        case Node::Kind::line_start:
            out = {"^", false};
            return true;
        case Node::Kind::line_end:
            out = {"$", false};
            return true;
        case Node::Kind::word_boundary:
            out = {"\\b", false};
            return true;
        case Node::Kind::not_word_boundary:
            out = {"\\B", false};
            return true;
        case Node::Kind::lookahead:
        case Node::Kind::negative_lookahead: {
            Text inner;
            if (!emit(node.children.front(), copies, inner)) {
                return false;
            }
            const char* open = node.kind == Node::Kind::lookahead ? "(?=" : "(?!";
            out = {open + inner.text + ")", false};
            return count(4, copies);
        }
        }
        return false;
    }

    static std::string quantifier(unsigned min, std::optional<unsigned> max, bool greedy) {
        std::string text;
        if (min == 0 && !max) {
            text = "*";
        } else if (min == 1 && !max) {
            text = "+";
        } else if (min == 0 && max == 1U) {
            text = "?";
        } else if (max && *max == min) {
            text = "{" + std::to_string(min) + "}";
        } else {
            text = "{" + std::to_string(min) + "," + (max ? std::to_string(*max) : "") + "}";
        }
        return greedy ? text : text + "?";
    }

    bool emit_plain_repeat(const Node& atom, unsigned min, std::optional<unsigned> max,
                           bool greedy, std::size_t copies, Text& out) {
        if (max && *max == 0) {
            if (has_captures(atom)) {
                return unsupported("a capture group repeated zero times");
            }
            out = {"", false};
            return true;
        }
        const std::size_t factor = max ? *max : static_cast<std::size_t>(min) + 1;
        Text inner;
        if (!emit(atom, copies * factor, inner)) {
            return false;
        }
        out = {grouped(inner) + quantifier(min, max, greedy), false};
        return count(4, copies);
    }

    bool emit_repeat(const Node& node, std::size_t copies, Text& out) {
        const Node& atom = node.children.front();
        if (!nullable(atom) || (node.max && *node.max == node.min)) {
            return emit_plain_repeat(atom, node.min, node.max, node.greedy, copies, out);
        }
        // Iterations past the minimum must not be empty.
        if (has_captures(atom) && (!node.max || *node.max > 1 || node.min > 0)) {
            return unsupported("a repeated capture group that can match the empty string");
        }
        const std::optional<Node> reduced = non_empty(atom);
        if (!reduced) {
            return unsupported(
                "an optional or repeated sub-expression that can match the empty string");
        }
        std::optional<unsigned> extra;
        if (node.max) {
            extra = *node.max - node.min;
        }
        Text tail;
        if (!emit_plain_repeat(*reduced, 0, extra, node.greedy, copies, tail)) {
            return false;
        }
        if (node.min == 0) {
            out = std::move(tail);
            return true;
        }
        Text head;
        if (!emit_plain_repeat(atom, node.min, node.min, true, copies, head)) {
            return false;
        }
        out = {head.text + tail.text, false};
        return true;
    }

    bool ascii_only_;
    std::size_t weight_ = 0;
    std::optional<PatternError> error_;
};

} // namespace

PatternResult<TranslatedRegexp> translate_regexp(std::string_view source, bool ignore_case) {
    Parser parser(source, ignore_case);
    auto root = parser.parse();
    if (!root) {
        return fail(std::move(root.error()));
    }
    auto text = Emitter(false).run(*root);
    if (!text) {
        return fail(std::move(text.error()));
    }
    auto ascii_text = Emitter(true).run(*root);
    if (!ascii_text) {
        return fail(std::move(ascii_text.error()));
    }
    return TranslatedRegexp{std::move(*text), std::move(*ascii_text), parser.capture_count()};
}

} // namespace keel::url::pattern
