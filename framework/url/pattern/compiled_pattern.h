// The compiled form a UrlPattern shares between its copies.
#pragma once

#include "keel/url/pattern/component.h"

#include <array>

namespace keel::url::pattern {

enum ComponentIndex : std::size_t {
    protocol_index,
    username_index,
    password_index,
    hostname_index,
    port_index,
    pathname_index,
    search_index,
    hash_index,
    component_count,
};

struct CompiledPattern {
    std::array<Component, component_count> components;
};

} // namespace keel::url::pattern
