#include "keel/plugins/opener.h"
#include "keel/acl/authority.h"
#include "keel/app/app.h"
#include "keel/ipc/args.h"
#include "keel/url/glob.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace keel::plugins {

namespace {

// A scope value that is not a map with a string under "url" matches nothing.
bool url_matches(const std::vector<acl::ScopeValue>& values, std::string_view url) {
    return std::any_of(values.begin(), values.end(), [url](const acl::ScopeValue& value) {
        if (!value.is_object())
            return false;
        auto pattern = value.find("url");
        return pattern != value.end() && pattern->is_string() &&
               url::glob_match(pattern->get_ref<const std::string&>(), url);
    });
}

// The optional application to open with; absent and null both mean the default one.
Result<std::optional<std::string>> application_arg(const ipc::Invocation& call) {
    auto it = call.args.find("with");
    if (it == call.args.end() || it->is_null())
        return std::optional<std::string>();
    auto named = ipc::string_arg(call, "with");
    if (!named)
        return fail(std::move(named).error());
    return std::optional<std::string>(std::move(*named));
}

void open_url(AppHandle& app, ipc::Invocation& call) {
    auto url = ipc::string_arg(call, "url");
    if (!url)
        return call.responder.reject(url.error());
    auto with = application_arg(call);
    if (!with)
        return call.responder.reject(with.error());
    const auto* authority = app.authority();
    auto allowed =
        check_open_url(authority ? authority->global_scope("opener") : nullptr, *url, *with);
    if (!allowed)
        return call.responder.reject(allowed.error());
    auto opened = app.runtime().open_url(*url);
    if (!opened)
        return call.responder.reject(opened.error());
    call.responder.resolve(nullptr);
}

void reveal_item_in_dir(AppHandle& app, ipc::Invocation& call) {
    auto path = ipc::string_arg(call, "path");
    if (!path)
        return call.responder.reject(path.error());
    const std::filesystem::path item(*path);
    // The page and this process share no working folder, so a relative path means nothing.
    if (!item.is_absolute())
        return call.responder.reject("Cannot reveal " + *path + ": the path is not absolute");
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(item, ec)))
        return call.responder.reject("Cannot reveal " + *path + ": no such file or folder");
    // A folder written with a trailing "/" is revealed in its parent like any other item.
    auto normal = item.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    // The file manager may take a while to start; the page waits, the main loop does not.
    auto responder = std::make_shared<ipc::Responder>(std::move(call.responder));
    app.runtime().reveal_item(normal.string(), [responder](Result<void> shown) {
        if (shown)
            responder->resolve(nullptr);
        else
            responder->reject(shown.error());
    });
}

bool handle(AppHandle& app, std::string_view command, ipc::Invocation& call) {
    if (command == "open_url")
        open_url(app, call);
    else if (command == "reveal_item_in_dir")
        reveal_item_in_dir(app, call);
    else
        return false;
    return true;
}

} // namespace

Plugin opener() {
    return Plugin{"opener", {}, handle};
}

Result<void> open_url_default(const AppHandle& app, const std::string& url) {
    return app.runtime().open_url(url);
}

Result<void> check_open_url(const acl::Scope* scope, std::string_view url,
                            const std::optional<std::string>& with) {
    const bool admitted = scope && !url_matches(scope->deny, url) && url_matches(scope->allow, url);
    if (admitted && !with)
        return {};
    auto refusal = "Not allowed to open url " + std::string(url);
    if (with)
        refusal += " with " + *with;
    return fail(std::move(refusal));
}

} // namespace keel::plugins
