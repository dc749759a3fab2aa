// The tree a regular expression parses into: the few constructs the translation to std::regex
// needs, with character classes already reduced to code point sets.
#pragma once

#include "code_point_set.h"

#include <optional>
#include <vector>

namespace keel::url::pattern {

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

Node make(Node::Kind kind, std::vector<Node> children = {});
Node make_set(CodePointSet set);

// Matches only the empty string: an assertion, a lookahead, or nothing.
bool is_zero_width(const Node& node);
// Can match the empty string.
bool nullable(const Node& node);
bool has_captures(const Node& node);
// Structurally equal.
bool same(const Node& a, const Node& b);

} // namespace keel::url::pattern
