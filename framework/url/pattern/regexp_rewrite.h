// Rewrites of a parsed regular expression that std::regex needs to match as ECMAScript does.
#pragma once

#include "regexp_tree.h"

#include <optional>

namespace keel::url::pattern {

// The node restricted to its non-empty matches, in the same order; nullopt where that has no
// simple spelling. ECMAScript rejects an empty iteration of an optional or repeated atom (the
// group stays undefined); std::regex accepts it, so such atoms are spelled with this instead.
std::optional<Node> non_empty(const Node& node);

// Collapses nested repeats that match the same strings as a single one (see the definition).
void simplify(Node& node);

} // namespace keel::url::pattern
