#include "regexp_rewrite.h"

namespace keel::url::pattern {
namespace {

// The set T of `T*`, `T+`, `T*?` or `T+?`; null for anything else.
const CodePointSet* star_or_plus_of_set(const Node& node) {
    if (node.kind == Node::Kind::repeat && !node.max && node.min <= 1 &&
        node.children.front().kind == Node::Kind::set) {
        return &node.children.front().set;
    }
    return nullptr;
}

bool is_greedy_star(const Node& node) {
    return node.kind == Node::Kind::repeat && node.min == 0 && !node.max && node.greedy;
}

} // namespace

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

// Rewrites that keep every match, and what every capture group takes, but spare std::regex (as
// any backtracking matcher) the exponentially many ways of splitting one text that nested
// repeats offer when a match fails. Both apply where the standard's generator nests wildcards
// ("**", ":name*" without a delimiter, "/**").
//  - A greedy unbounded repeat of `T*`, `T+`, `T*?` or `T+?` (T one set) matches exactly the
//    strings of T of some least length, longest first; it becomes that single repeat of T.
//  - `T* (?: t1 .. tn T*)*`, greedy, with every ti a subset of T: the star adds no string the
//    first T* does not take, and the longest is still tried first; it becomes `T*`.
// Neither holds anything that captures.
void simplify(Node& node) {
    for (Node& child : node.children) {
        simplify(child);
    }
    if (node.kind == Node::Kind::repeat && !node.max && node.greedy) {
        const Node& inner = node.children.front();
        if (const CodePointSet* set = star_or_plus_of_set(inner)) {
            Node collapsed = make(Node::Kind::repeat, {make_set(*set)});
            collapsed.min = node.min > 0 && inner.min == 1 ? node.min : 0;
            node = std::move(collapsed);
        }
        return;
    }
    if (node.kind != Node::Kind::sequence) {
        return;
    }
    for (std::size_t i = 0; i + 1 < node.children.size(); ++i) {
        const Node& first = node.children[i];
        const Node& star = node.children[i + 1];
        const CodePointSet* set = star_or_plus_of_set(first);
        if (set == nullptr || !is_greedy_star(first) || !is_greedy_star(star)) {
            continue;
        }
        const Node& body = star.children.front();
        if (body.kind != Node::Kind::sequence || !same(body.children.back(), first)) {
            continue;
        }
        bool covered = true;
        for (std::size_t j = 0; j + 1 < body.children.size(); ++j) {
            const Node& piece = body.children[j];
            covered =
                covered && piece.kind == Node::Kind::set && piece.set.subtracted(*set).empty();
        }
        if (covered) {
            node.children.erase(node.children.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
    }
    if (node.children.size() == 1) {
        Node only = std::move(node.children.front());
        node = std::move(only);
    }
}

} // namespace keel::url::pattern
