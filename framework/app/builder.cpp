/*
 * Collects the application's parts in a private state and turns them into an App. The build step
 * hands the runtime callbacks that hold a raw pointer to this state, which stays valid because
 * only its owning pointer moves into the App. The order matters: the runtime comes first, then the
 * permission check and the application's handler, and then the plugins, whose init functions may
 * already use the runtime. A page call later runs from the runtime's callback through the routes
 * to one of these handlers.
 */
#include "core_modules.h"
#include "page_scripts.h"
#include "permission_check.h"
#include "state.h"

#include "keel/acl/authority.h"

namespace keel {

Builder::Builder() : s_(std::make_unique<detail::AppState>()) {
    s_->factory = backend::make_platform_runtime;
}
Builder::Builder(Builder&&) noexcept = default;
Builder::~Builder() = default;

Builder& Builder::manage_slot(std::type_index type, std::shared_ptr<void> value) {
    // emplace keeps the first value stored for a type; a second one for the same type is dropped.
    s_->slots.emplace(type, std::move(value));
    return *this;
}
Builder& Builder::plugin(Plugin p) {
    s_->plugins.push_back(std::move(p));
    return *this;
}
Builder& Builder::invoke_handler(CommandHandler handler) {
    s_->app_handler = std::move(handler);
    return *this;
}
Builder& Builder::setup(SetupFn fn) {
    s_->setup = std::move(fn);
    return *this;
}
Builder& Builder::runtime_factory(RuntimeFactory factory) {
    s_->factory = std::move(factory);
    return *this;
}

Result<App> Builder::build(Context context) {
    auto state = std::move(s_);
    s_ = std::make_unique<detail::AppState>();
    state->context = std::move(context);
    auto* raw = state.get();

    backend::WebServices services;
    services.identifier = raw->context.config.identifier;
    services.assets = raw->context.assets.get();
    // The callbacks read raw->runtime, which is still null here, so they rely on being called only
    // after the factory's result has been stored below.
    services.on_call = [raw](ipc::Invocation call) {
        // Whether the page is local is worked out afresh from its URL for each call, before
        // dispatch, because the permission check relies on this flag.
        call.page.local = acl::is_local_page(call.page.url, raw->runtime->own_content_base());
        ipc::dispatch(raw->routes, std::move(call));
    };
    if (raw->context.config.app.with_global_api)
        services.user_scripts = detail::wrap_page_scripts(raw->context.page_scripts,
                                                          raw->context.config.app.global_api_name);
    services.on_window_closed = [raw](const std::string& label) {
        // Erased before the event, so a handler that looks up the closed label gets null.
        raw->windows.erase(label);
        AppHandle handle(raw);
        if (raw->on_event)
            raw->on_event(handle, RunEvent{RunEventKind::window_closed, std::nullopt, label});
        // Closing the last window ends the application with code 0. If an exit is already under
        // way, this call does nothing.
        if (raw->windows.empty())
            handle.exit(0);
    };
    auto runtime = raw->factory(std::move(services));
    if (!runtime)
        return fail("failed to create the runtime: " + runtime.error());
    raw->runtime = std::move(*runtime);

    raw->routes.check =
        detail::permission_check(raw->context.authority, raw->runtime->own_content_base());
    if (raw->app_handler)
        raw->routes.app = [raw](ipc::Invocation& call) {
            AppHandle app(raw);
            return raw->app_handler(app, call);
        };
    AppHandle handle(raw);
    // Core modules go to the front, and the emplace below keeps the first entry for a name. A
    // plugin that is also called `app` therefore cannot replace the framework's page commands.
    for (auto& module : detail::core_modules())
        raw->plugins.insert(raw->plugins.begin(), std::move(module));
    for (auto& p : raw->plugins) {
        if (p.init) {
            auto entry = raw->context.config.plugins.find(p.name);
            // A plugin without a configuration entry gets JSON null. It is static because init may
            // receive a reference to it.
            static const nlohmann::json none;
            auto r =
                p.init(handle, entry == raw->context.config.plugins.end() ? none : entry->second);
            // A failed init abandons the build, and the state is destroyed along with the runtime.
            if (!r)
                return fail("failed to initialize plugin `" + p.name + "`: " + r.error());
        }
        if (p.handler)
            raw->routes.plugins.emplace(
                p.name, [raw, h = p.handler](std::string_view command, ipc::Invocation& call) {
                    AppHandle app(raw);
                    return h(app, command, call);
                });
    }
    return App(std::move(state));
}

} // namespace keel
