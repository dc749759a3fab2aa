#include <keel/acl/authority.h>

#include <keel/ipc/messages.h>
#include <keel/url/glob.h>
#include <keel/url/url.h>

#include <algorithm>
#include <optional>

namespace keel::acl {

namespace {

constexpr std::string_view plugin_prefix = "plugin:";

bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [label](const std::string& p) { return url::glob_match(p, label); });
}

// The calling page, with a remote page's URL parsed at most once however many entries test it.
class PageMatcher {
public:
    explicit PageMatcher(const Page& page) : remote_(std::get_if<RemotePage>(&page)) {}

    // A local entry fits only a local page, a remote entry only a remote page.
    bool same_kind(const GrantContext& context) const {
        return (remote_ != nullptr) == std::holds_alternative<RemotePattern>(context);
    }

    // For a context of the page's own kind: whether a remote pattern admits the page's URL.
    bool admits(const GrantContext& context) {
        const auto* pattern = std::get_if<RemotePattern>(&context);
        if (pattern == nullptr) {
            return true;
        }
        if (!url_) {
            url_.emplace(url::parse(remote_->url));
        }
        return url_->has_value() && pattern->matches(**url_);
    }

private:
    const RemotePage* remote_;
    std::optional<Result<url::Url>> url_;
};

// Cheapest test first: the kind of page, then a glob over a short label, then the URL.
bool entry_fits(const GrantEntry& entry, const Call& call, PageMatcher& page) {
    return page.same_kind(entry.context) &&
           (any_matches(entry.webviews, call.webview) || any_matches(entry.windows, call.window)) &&
           page.admits(entry.context);
}

const std::vector<GrantEntry>* find(const CommandTable& table, std::string_view command) {
    const auto found = table.find(command);
    return found == table.end() ? nullptr : &found->second;
}

} // namespace

Decision Decision::allow(std::vector<const GrantEntry*> entries) {
    Decision decision;
    decision.allowed_ = true;
    decision.entries_ = std::move(entries);
    return decision;
}

Decision Decision::refuse(std::string_view command) {
    Decision decision;
    decision.message_ = ipc::not_allowed_message(command);
    return decision;
}

Authority::Authority(Catalogue catalogue, ResolvedGrants grants)
    : catalogue_(std::move(catalogue)), grants_(std::move(grants)) {}

bool Authority::governs(const Call& call) const {
    return call.command.starts_with(plugin_prefix) ||
           std::holds_alternative<RemotePage>(call.page) || grants_.app_manifest;
}

Decision Authority::decide(const Call& call) const {
    if (!governs(call)) {
        return Decision::allow({});
    }
    PageMatcher page(call.page);
    if (const auto* denied = find(grants_.denied, call.command)) {
        if (std::any_of(denied->begin(), denied->end(),
                        [&](const GrantEntry& entry) { return entry_fits(entry, call, page); })) {
            return Decision::refuse(call.command);
        }
    }
    const auto* allowed = find(grants_.allowed, call.command);
    if (allowed == nullptr) {
        return Decision::refuse(call.command);
    }
    std::vector<const GrantEntry*> kept;
    for (const GrantEntry& entry : *allowed) {
        if (entry_fits(entry, call, page)) {
            kept.push_back(&entry);
        }
    }
    if (kept.empty()) {
        return Decision::refuse(call.command);
    }
    return Decision::allow(std::move(kept));
}

const Scope* Authority::global_scope(std::string_view plugin) const {
    const auto found = grants_.global_scopes.find(plugin);
    return found == grants_.global_scopes.end() ? nullptr : &found->second;
}

} // namespace keel::acl
