// A window backend without a display: it only remembers the address it shows.
#pragma once

#include "keel/app/window.h"
#include "keel/backend/runtime.h"

#include <memory>
#include <optional>
#include <string>

namespace brix::test {

class StandInWindow : public keel::backend::WindowImpl {
public:
    // No address: the current address cannot be obtained.
    explicit StandInWindow(std::optional<std::string> address) : address_(std::move(address)) {}

    keel::Result<void> show() override { return {}; }
    keel::Result<void> unminimize() override { return {}; }
    keel::Result<void> set_focus() override { return {}; }
    keel::Result<void> navigate(const std::string& url) override {
        address_ = url;
        return {};
    }
    keel::Result<std::string> url() const override {
        if (!address_)
            return keel::fail("the web view has no address");
        return *address_;
    }

private:
    std::optional<std::string> address_;
};

inline keel::Window window_at(std::string label, std::optional<std::string> address) {
    return keel::Window(std::move(label), std::make_unique<StandInWindow>(std::move(address)));
}

} // namespace brix::test
