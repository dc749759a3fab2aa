#pragma once

#include "keel/backend/runtime.h"
#include "keel/result.h"
#include "keel/url/url.h"

#include <memory>
#include <string>

namespace keel {

// A window with its web view, looked up by label through the app handle.
class Window {
public:
    Window(std::string label, std::unique_ptr<backend::WindowImpl> impl)
        : label_(std::move(label)), impl_(std::move(impl)) {}

    const std::string& label() const { return label_; }
    Result<void> show() { return impl_->show(); }
    Result<void> unminimize() { return impl_->unminimize(); }
    Result<void> set_focus() { return impl_->set_focus(); }
    Result<void> navigate(const url::Url& url) { return impl_->navigate(url.href()); }
    Result<std::string> url() const { return impl_->url(); }

private:
    std::string label_;
    std::unique_ptr<backend::WindowImpl> impl_;
};

} // namespace keel
