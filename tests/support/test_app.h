// A keel application set up for a test or benchmark that runs it in a real window: its own
// content is one page, the page API is on, and the "main" window's calls are granted.
#pragma once

#include "keel/acl/authority.h"
#include "keel/app/app.h"
#include "keel/page/scripts.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brix::test {

// Every member has a default, so a caller names only what it needs.
struct TestApp {
    std::string identifier{};
    // The "main" window.
    std::string title = "app";
    double width = 800, height = 600;
    std::optional<double> x{}, y{};
    std::vector<keel::WindowConfig> more_windows{};
    // The Brotli-compressed /index.html; it must outlive the application.
    std::span<const std::uint8_t> page{};
    std::vector<std::string_view> page_scripts = {keel::page::core_js};
    // The page API is window[api_name].
    std::string api_name = "__T__";
};

// The context of `app`. No grants: the application's own commands from its own pages are not
// governed.
keel::Context test_context(TestApp app);

// The grants of an app manifest that allows `commands` to the "main" window from `contexts`.
keel::Result<keel::acl::ResolvedGrants>
grants_for_main(std::vector<std::string> commands,
                std::vector<keel::acl::ContextText> contexts = {keel::acl::LocalContext{}});

// The authority that judges by `grants` alone (no catalogue of permissions).
std::shared_ptr<const keel::acl::Authority> authority_of(keel::acl::ResolvedGrants grants);

// `text` compressed as own content is stored.
std::vector<std::uint8_t> brotli(std::string_view text);

// Runs `app` until `drive`, started on a thread of its own once the application is ready, has
// returned; the exit code.
int run_driven(keel::App& app, const std::function<void(keel::AppHandle)>& drive);

} // namespace brix::test
