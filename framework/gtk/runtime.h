// The GTK 3 / WebKitGTK backend.
#pragma once

#include "gobject_ptr.h"
#include "keel/backend/runtime.h"

#include <webkit2/webkit2.h>

#include <map>
#include <string>

namespace keel::gtk {

// Pages get own content under the first scheme and send calls to the second; register_schemes ties
// each to its handler.
inline constexpr const char* own_scheme = "keel";
inline constexpr const char* ipc_scheme = "keel-ipc";

// The names a page call is tagged with, so its handler can tell which view and window sent it.
struct ViewLabels {
    std::string webview;
    std::string window;
};

class GtkRuntime final : public backend::Runtime {
public:
    explicit GtkRuntime(backend::WebServices services);
    ~GtkRuntime() override;

    std::string own_content_base() const override {
        return std::string(own_scheme) + "://localhost/";
    }
    Result<std::unique_ptr<backend::WindowImpl>>
    create_window(const WindowConfig& config, const std::string& start_url,
                  const std::optional<Image>& icon) override;
    Result<std::unique_ptr<backend::TrayImpl>> create_tray(backend::TraySpec spec) override;
    void run(std::function<void()> on_ready) override;
    void quit() override;
    void post(std::function<void()> f) override;
    Result<void> open_url(const std::string& url) override;
    void reveal_item(const std::string& path,
                     std::function<void(Result<void>)> done) override; // file_manager.cpp
    bool file_drag_supported() const override;
    Result<void> start_file_drag(backend::FileDragSpec spec) override; // drag_out.cpp

    // Used by the scheme handlers and windows.
    const backend::WebServices& services() const { return services_; }
    WebKitWebContext* context() const { return context_.get(); }
    // Registering a view again replaces its labels. The map holds bare pointers and no reference,
    // so a view must be forgotten when it goes: a new one could reuse the address.
    void register_view(WebKitWebView* view, ViewLabels labels) { views_[view] = std::move(labels); }
    void forget_view(WebKitWebView* view) { views_.erase(view); }
    // Null for an unknown view; the pointer holds until that view is forgotten.
    const ViewLabels* labels_of(WebKitWebView* view) const;
    void window_closed(const std::string& label);

private:
    Result<void> begin_file_drag(backend::FileDragSpec spec);
    backend::WebServices services_;
    // Declared after services_ because its initialiser reads the identifier from there.
    GObjectPtr<WebKitWebContext> context_;
    std::map<WebKitWebView*, ViewLabels> views_;
    // Null until run; quit does nothing before then.
    GMainLoop* loop_ = nullptr;
};

void register_schemes(GtkRuntime& runtime);

} // namespace keel::gtk
