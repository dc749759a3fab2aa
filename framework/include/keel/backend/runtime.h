// The platform backend: one implementation per platform (gtk/ on Linux). The application layer
// talks only to these interfaces, so it runs without a display against a stand-in backend.
#pragma once

#include "keel/app/config.h"
#include "keel/app/image.h"
#include "keel/assets/provider.h"
#include "keel/backend/file_drag.h"
#include "keel/ipc/invocation.h"
#include "keel/result.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace keel::backend {

class WindowImpl {
public:
    virtual ~WindowImpl() = default;
    virtual Result<void> show() = 0;
    virtual Result<void> unminimize() = 0;
    virtual Result<void> set_focus() = 0;
    virtual Result<void> navigate(const std::string& url) = 0;
    // The address of the top-level page shown in the window's web view.
    virtual Result<std::string> url() const = 0;
};

struct MenuItemSpec {
    std::string id;
    std::string text;
    bool enabled = true;
};

struct TraySpec {
    std::string id;
    std::vector<MenuItemSpec> menu;
    std::function<void(const std::string& item_id)> on_menu_event;
    std::optional<Image> icon;
    bool icon_is_template = false;
};

class TrayImpl {
public:
    virtual ~TrayImpl() = default;
};

// What the backend's web views need from the application layer.
struct WebServices {
    std::string identifier; // names the persistent website-data folder
    const assets::AssetProvider* assets = nullptr;
    std::function<void(ipc::Invocation)> on_call; // every page call, on the main thread
    std::vector<std::string> user_scripts;        // top-level frame, before the page's own scripts
    std::function<void(const std::string& label)> on_window_closed;
};

class Runtime {
public:
    virtual ~Runtime() = default;
    // The base of the application's own content, e.g. "keel://localhost/".
    virtual std::string own_content_base() const = 0;
    virtual Result<std::unique_ptr<WindowImpl>> create_window(const WindowConfig& config,
                                                              const std::string& start_url,
                                                              const std::optional<Image>& icon) = 0;
    virtual Result<std::unique_ptr<TrayImpl>> create_tray(TraySpec spec) = 0;
    // Runs the event loop; on_ready runs once, inside it. Returns when quit() was called.
    virtual void run(std::function<void()> on_ready) = 0;
    virtual void quit() = 0;
    // Runs f on the main thread (soon, not inside this call).
    virtual void post(std::function<void()> f) = 0;
    // Opens a URL with the system's default application for it.
    virtual Result<void> open_url(const std::string& url) = 0;
    // Shows an existing file or folder (absolute path) selected in the desktop's file manager.
    // `done` runs exactly once, on the main thread, when the request has been handed over.
    virtual void reveal_item(const std::string& /*path*/, std::function<void(Result<void>)> done) {
        done(fail("revealing files is not supported on this platform"));
    }
    // Whether this display can carry file-promise drags.
    virtual bool file_drag_supported() const { return false; }
    // Starts a file-promise drag from the window; refused unless a mouse button is held at that
    // moment. Callable from any thread: the start is handed to the main thread and waited for.
    virtual Result<void> start_file_drag(FileDragSpec) {
        return fail("file drags are not supported on this platform");
    }
};

// Provided by the linked platform backend.
Result<std::unique_ptr<Runtime>> make_platform_runtime(WebServices services);

} // namespace keel::backend
