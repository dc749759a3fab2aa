// The permission authority: decides every page call from the resolved grants.
#pragma once

#include <keel/acl/grants.h>
#include <keel/acl/manifest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace keel::acl {

struct LocalPage {};
struct RemotePage {
    std::string_view url; // the URL that came with the call (on the bridge, the page's origin)
};
using Page = std::variant<LocalPage, RemotePage>;

// A page is local when its URL has the scheme and host of the framework's own-content base URL
// ("app://localhost/"), or lies under that base URL. Everything else is remote, loopback included.
bool is_local_page(std::string_view url, std::string_view own_base);
Page classify_page(std::string_view url, std::string_view own_base);

struct Call {
    std::string_view command; // exactly as the page sent it
    std::string_view window;  // label of the window that holds the calling web view
    std::string_view webview; // label of the calling web view
    Page page;
};

class Decision {
public:
    static Decision allow(std::vector<const GrantEntry*> entries);
    static Decision refuse(std::string_view command);

    bool allowed() const { return allowed_; }
    // "Command <name> not allowed by ACL" when refused; empty when allowed.
    const std::string& message() const { return message_; }
    // The entries that admitted the call, in list order; empty when refused.
    const std::vector<const GrantEntry*>& entries() const { return entries_; }

private:
    bool allowed_ = false;
    std::string message_;
    std::vector<const GrantEntry*> entries_;
};

// Built once and read-only afterwards, so decide() and global_scope() may be called from any
// thread at once without a lock. Entries handed out live as long as the authority.
class Authority {
public:
    Authority(Catalogue catalogue, ResolvedGrants grants);

    // Whether the grants decide this call at all: every plugin command and every call from a
    // remote page; the application's own commands from local pages only with the app-manifest
    // flag set. A call the grants do not govern is allowed with no entries.
    bool governs(const Call& call) const;
    Decision decide(const Call& call) const;

    // The scope stored under a plugin's name, or nullptr.
    const Scope* global_scope(std::string_view plugin) const;

    const ResolvedGrants& grants() const { return grants_; }

private:
    Catalogue catalogue_; // kept for the life of the application; decisions never read it
    ResolvedGrants grants_;
};

} // namespace keel::acl
