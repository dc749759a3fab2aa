#pragma once

#include "keel/ipc/dispatch.h"

#include <memory>
#include <string>

namespace keel::acl {
class Authority;
}

namespace keel::detail {

// Decides every page call before it reaches a handler; refusals carry the page-facing text.
decltype(ipc::Routes::check) permission_check(std::shared_ptr<const acl::Authority> authority,
                                              std::string own_content_base);

} // namespace keel::detail
