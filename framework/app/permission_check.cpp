/*
 * Builds the function that the routes use to check a page call against the permission set. The
 * closure shares ownership of the authority, so it can outlive the caller's pointer. It returns
 * nullopt to let a call through and a message to refuse it.
 */
#include "permission_check.h"

#include "keel/acl/authority.h"
#include "keel/ipc/messages.h"

namespace keel::detail {

decltype(ipc::Routes::check) permission_check(std::shared_ptr<const acl::Authority> authority,
                                              std::string own_content_base) {
    // Without a permission set nothing is granted.
    return [authority = std::move(authority), base = std::move(own_content_base)](
               const ipc::Invocation& call) -> std::optional<std::string> {
        if (!authority)
            return ipc::not_allowed_message(call.command);
        // Relies on the local flag having been set before dispatch; with the flag unset, the call
        // is judged by its page URL as remote.
        acl::Page page = call.page.local ? acl::Page{acl::LocalPage{}}
                                         : acl::Page{acl::RemotePage{call.page.url}};
        auto decision = authority->decide(
            acl::Call{call.command, call.window_label.value_or(""), call.webview_label, page});
        if (decision.allowed())
            return std::nullopt;
        return decision.message();
    };
}

} // namespace keel::detail
