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

#include "regexp_parser.h"
#include "regexp_rewrite.h"

#include <optional>
#include <string>

namespace keel::url::pattern {
namespace {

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

    bool emit_plain_repeat(const Node& atom, unsigned min, std::optional<unsigned> max, bool greedy,
                           std::size_t copies, Text& out) {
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
    auto parsed = parse_regexp(source, ignore_case);
    if (!parsed) {
        return fail(std::move(parsed.error()));
    }
    simplify(parsed->root);
    auto text = Emitter(false).run(parsed->root);
    if (!text) {
        return fail(std::move(text.error()));
    }
    auto ascii_text = Emitter(true).run(parsed->root);
    if (!ascii_text) {
        return fail(std::move(ascii_text.error()));
    }
    return TranslatedRegexp{std::move(*text), std::move(*ascii_text), parsed->capture_count};
}

} // namespace keel::url::pattern
