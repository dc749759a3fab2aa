/*
 * Builds the nodes of a regular expression tree and answers questions about them. The two makers
 * set just the fields their kind uses and leave the rest at their defaults; the queries change
 * nothing and recurse through the children. A capture or repeat must hold a child, since nullable
 * reads the first one unchecked.
 */
#include "regexp_tree.h"

namespace keel::url::pattern {

Node make(Node::Kind kind, std::vector<Node> children) {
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

// Judges the node's own kind and not its children, so a sequence made up of assertions gives
// false.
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
        // `(?:a*)+` has min 1 but is nullable through its child, while `a{2}` is not.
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

bool same(const Node& a, const Node& b) {
    // Fields a kind does not use stay at their defaults, so comparing them all suits every kind;
    // `a*` and `a*?` differ in greedy alone.
    if (a.kind != b.kind || a.min != b.min || a.max != b.max || a.greedy != b.greedy ||
        !(a.set == b.set) || a.children.size() != b.children.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.children.size(); ++i) {
        if (!same(a.children[i], b.children[i])) {
            return false;
        }
    }
    return true;
}

} // namespace keel::url::pattern
