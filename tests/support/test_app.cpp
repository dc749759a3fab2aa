/*
 * Turns a plain description of a test application into a keel context, builds the grants and the
 * authority that go with it, compresses page content, and runs the application under a test's
 * control. The run uses two threads: the event loop stays on the caller's thread while the test
 * body runs on a second one, which ends the loop when it is done.
 */
#include "test_app.h"

#include <brotli/encode.h>

#include <iterator>
#include <thread>
#include <utility>

namespace brix::test {

keel::Context test_context(TestApp app) {
    keel::Context context;
    context.config.identifier = std::move(app.identifier);
    context.config.app.with_global_api = true;
    context.config.app.global_api_name = std::move(app.api_name);
    keel::WindowConfig main;
    main.title = std::move(app.title);
    main.width = app.width;
    main.height = app.height;
    main.x = app.x;
    main.y = app.y;
    // "main" is placed first and the extra windows follow in the caller's order.
    context.config.app.windows = {std::move(main)};
    context.config.app.windows.insert(context.config.app.windows.end(),
                                      std::make_move_iterator(app.more_windows.begin()),
                                      std::make_move_iterator(app.more_windows.end()));
    context.assets = std::make_unique<keel::assets::AssetProvider>(
        keel::assets::AssetProvider::Table{{"/index.html", app.page}});
    context.page_scripts = std::move(app.page_scripts);
    context.authority = authority_of({});
    return context;
}

keel::Result<keel::acl::ResolvedGrants>
grants_for_main(std::vector<std::string> commands, std::vector<keel::acl::ContextText> contexts) {
    keel::acl::ResolvedGrants grants;
    grants.app_manifest = true;
    // The grant names the window "main", so calls from a window under another label are not
    // covered by it.
    auto granted = keel::acl::add_grant(
        grants.allowed,
        keel::acl::Grant{std::move(commands), std::move(contexts), {"main"}, {}, std::nullopt});
    if (!granted) {
        return keel::fail(granted.error());
    }
    return grants;
}

std::shared_ptr<const keel::acl::Authority> authority_of(keel::acl::ResolvedGrants grants) {
    return std::make_shared<const keel::acl::Authority>(keel::acl::Catalogue{}, std::move(grants));
}

std::vector<std::uint8_t> brotli(std::string_view text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    // `size` goes in as the buffer's capacity and comes back as the number of bytes written, which
    // the resize then trims to.
    size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE,
                          text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                          out.data());
    out.resize(size);
    return out;
}

int run_driven(keel::App& app, const std::function<void(keel::AppHandle)>& drive) {
    std::thread driver;
    int code = app.run_and_return([&](keel::AppHandle& handle, const keel::RunEvent& e) {
        if (e.kind != keel::RunEventKind::ready)
            return;
        // `drive` is captured by reference, which holds because the thread is joined before this
        // function returns; `handle` is copied because the callback's reference may not outlive
        // the callback.
        driver = std::thread([&drive, handle] {
            drive(handle);
            // Posted after `drive` returns, so the exit is requested through the runtime and not
            // directly from the driver thread.
            handle.runtime().post([handle] { handle.exit(0); });
        });
    });
    // If the loop ended without a ready event, no thread was started and there is nothing to join.
    // Destroying a joinable std::thread would terminate the process.
    if (driver.joinable())
        driver.join();
    return code;
}

} // namespace brix::test
