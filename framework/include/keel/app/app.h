// Building and running an application: builder, app handle and the event loop.
#pragma once

#include "keel/app/context.h"
#include "keel/app/plugin.h"
#include "keel/app/run_event.h"
#include "keel/app/window.h"
#include "keel/backend/runtime.h"
#include "keel/ipc/dispatch.h"
#include "keel/result.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <typeindex>

namespace keel {

// The framework's own version, answered to pages by the app module.
inline constexpr std::string_view framework_version = "0.1.0";

namespace detail {
struct AppState;
}

// Cheap to copy; valid for the life of the application.
class AppHandle {
public:
    explicit AppHandle(detail::AppState* state) : s_(state) {}

    // The managed state of type T, or null when none was registered.
    template <class T> T* state() const { return static_cast<T*>(state_slot(typeid(T))); }

    Window* webview_window(std::string_view label) const;
    // Ends the event loop; the process exits with `code` after the Exit run event.
    void exit(int code) const;
    // Like exit(0), then starts the application anew.
    void request_restart() const;
    std::optional<std::filesystem::path> resource_dir() const;
    const PackageInfo& package_info() const;
    const std::optional<Image>& default_window_icon() const;
    const Config& config() const;
    const acl::Authority* authority() const;
    backend::Runtime& runtime() const;
    // Builds a tray icon and keeps it registered for the life of the application.
    Result<void> add_tray(backend::TraySpec spec) const;

private:
    void* state_slot(std::type_index type) const;
    detail::AppState* s_;
};

using SetupFn = std::function<Result<void>(AppHandle&)>;
// The application's own page commands: answers a call it knows and returns true; for any other
// name returns false and leaves the call unanswered ("Command X not found").
using CommandHandler = std::function<bool(AppHandle&, ipc::Invocation&)>;
using RunEventFn = std::function<void(AppHandle&, const RunEvent&)>;
using RuntimeFactory =
    std::function<Result<std::unique_ptr<backend::Runtime>>(backend::WebServices)>;

class App {
public:
    App(App&&) noexcept;
    ~App();
    AppHandle handle() const;
    // Runs the event loop; the process ends inside this call.
    [[noreturn]] void run(RunEventFn on_event);
    // Like run(), but returns the exit status instead of ending the process (for tests).
    int run_and_return(RunEventFn on_event);

private:
    friend class Builder;
    explicit App(std::unique_ptr<detail::AppState> state);
    std::unique_ptr<detail::AppState> s_;
};

class Builder {
public:
    Builder();
    Builder(Builder&&) noexcept;
    ~Builder();

    template <class T> Builder& manage(T value) {
        return manage_slot(typeid(T), std::make_shared<T>(std::move(value)));
    }
    template <class T> Builder& manage_default() {
        return manage_slot(typeid(T), std::make_shared<T>());
    }
    Builder& plugin(Plugin p);
    Builder& invoke_handler(CommandHandler handler);
    Builder& setup(SetupFn fn);
    // The platform backend by default; tests pass a stand-in.
    Builder& runtime_factory(RuntimeFactory factory);

    Result<App> build(Context context);

private:
    Builder& manage_slot(std::type_index type, std::shared_ptr<void> value);
    std::unique_ptr<detail::AppState> s_;
};

} // namespace keel
