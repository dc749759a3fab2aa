// The shell's tray: the menu it builds, what each choice does, and the image fallbacks.
#include "config/context.h"
#include "shell/setup.h"
#include "shell/tray.h"

#include "fake_runtime.h"

#include <brix/assets.h>
#include <brix/settings.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using keel::testing::FakeBackend;

// The parts of a menu item the tests compare. The defaulted equality lets a whole menu be checked
// as one vector, so a missing, extra or reordered item fails too.
struct Item {
    std::string id;
    std::string text;
    bool enabled;
    bool operator==(const Item&) const = default;
};

std::vector<Item> items_of(const keel::backend::TraySpec& tray) {
    std::vector<Item> items;
    for (const auto& item : tray.menu)
        items.push_back({item.id, item.text, item.enabled});
    return items;
}

std::vector<std::uint8_t> tray_png() {
    return {brix::assets::tray_png.begin(), brix::assets::tray_png.end()};
}

// Builds the real application context on the stand-in backend and runs it once.
class TrayApp : public ::testing::Test {
protected:
    // Each call builds a fresh context, so a test can change its own (version, window icon) before
    // handing it to run() without touching other cases.
    keel::Context context() {
        auto built = brix::build_context(brix::builtin_assets());
        EXPECT_TRUE(built) << built.error();
        return std::move(*built);
    }

    // Returns the application's exit status, or -1 when the build fails and nothing ran. The
    // runtime factory takes the current `backend`, so a test that swaps or configures the backend
    // must do so before this call.
    int run(keel::SetupFn setup, std::optional<keel::Context> custom = std::nullopt) {
        keel::Builder builder;
        builder.runtime_factory(keel::testing::fake_runtime(backend));
        builder.setup(std::move(setup));
        auto app = builder.build(custom ? std::move(*custom) : context());
        EXPECT_TRUE(app) << app.error();
        if (!app)
            return -1;
        // An exit request without a code is stored as -1, which keeps it apart from an explicit
        // exit with 0.
        return app->run_and_return([this](keel::AppHandle&, const keel::RunEvent& event) {
            if (event.kind == keel::RunEventKind::exit_requested)
                exit_requests.push_back(event.code.value_or(-1));
        });
    }

    // Runs the setup step, then `choose` with the logs of the start-up cleared.
    int run_and_choose(std::function<void()> choose) {
        // The fake runtime calls this hook after the ready work, so the navigate request made by
        // the setup is already recorded. Clearing here leaves only what the choice causes. The
        // recorded trays stay, because choose() looks up the menu handler in them.
        backend->while_running = [this, choose] {
            backend->window_requests.clear();
            backend->posted = 0;
            choose();
        };
        return run(brix::setup_app);
    }

    // Shared with the runtime, so the records can still be read after run() returns. Tests that
    // loop over cases replace it to start each case with empty records.
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::vector<int> exit_requests;
};

TEST_F(TrayApp, MenuHasTheFourItemsInOrderWithTheirTextsAndStates) {
    // Sampled inside the loop, since a count read after run() would also reflect the teardown. A
    // remaining -1 would mean the hook never ran.
    int live_while_running = -1;
    backend->while_running = [&] { live_while_running = backend->live_trays; };
    EXPECT_EQ(run(brix::setup_app), 0);

    ASSERT_EQ(backend->trays.size(), 1u);
    const auto& tray = backend->trays[0];
    EXPECT_EQ(tray.id, "brix-tray");
    EXPECT_EQ(items_of(tray), (std::vector<Item>{
                                  {"version", "BRIX 0.4.2", false},
                                  {"updates", "Check for Updates\xE2\x80\xA6", true},
                                  {"open", "Open BRIX", true},
                                  {"quit", "Quit BRIX", true},
                              }));
    // size() counts bytes: 17 for "Check for Updates" plus 3 for the UTF-8 ellipsis make 20. Three
    // plain dots would also give 20, so the text comparison above is what tells them apart.
    EXPECT_EQ(tray.menu[1].text.size(), 20u);
    EXPECT_TRUE(tray.on_menu_event);
    EXPECT_EQ(live_while_running, 1) << "the tray stays registered while the application runs";
}

TEST_F(TrayApp, VersionItemShowsTheFullSemanticVersion) {
    struct Case {
        const char* version;
        const char* text;
    };
    // The cases cover a plain version, a pre-release, build metadata, and both together; no suffix
    // may be dropped from the text.
    for (auto c : {Case{"0.4.2", "BRIX 0.4.2"}, Case{"1.0.0-beta.2", "BRIX 1.0.0-beta.2"},
                   Case{"2.3.4+build.7", "BRIX 2.3.4+build.7"},
                   Case{"10.20.30-rc.1+exp.sha.5114f85", "BRIX 10.20.30-rc.1+exp.sha.5114f85"}}) {
        backend = std::make_shared<FakeBackend>();
        auto custom = context();
        auto version = keel::url::parse_semver(c.version);
        ASSERT_TRUE(version) << c.version;
        custom.package.version = *version;
        // Calls setup_tray directly, so the result depends on the context's package version and
        // not on the other steps of setup_app.
        run([](keel::AppHandle& app) { return brix::setup_tray(app); }, std::move(custom));
        ASSERT_EQ(backend->trays.size(), 1u);
        EXPECT_EQ(backend->trays[0].menu.at(0).text, c.text);
        EXPECT_FALSE(backend->trays[0].menu.at(0).enabled);
    }
}

TEST_F(TrayApp, BuiltInImageIsUsedAsATemplate) {
    run(brix::setup_app);
    ASSERT_EQ(backend->trays.size(), 1u);
    const auto& tray = backend->trays[0];
    ASSERT_TRUE(tray.icon);
    EXPECT_EQ(tray.icon->width, 158u);
    EXPECT_EQ(tray.icon->height, 72u);
    // Four bytes per pixel: 158 * 72 * 4 = 45504.
    EXPECT_EQ(tray.icon->rgba.size(), 158u * 72u * 4u);
    EXPECT_TRUE(tray.icon_is_template);
}

TEST_F(TrayApp, UndecodableImageFallsBackToTheWindowIconInItsOwnColours) {
    auto png = tray_png();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
    };
    // The inputs fail in different ways: no data, a valid start that breaks off, a wrong
    // signature, and a complete file in which a single checksum byte is wrong.
    std::vector<Case> cases = {
        {"empty", {}},
        {"truncated", std::vector<std::uint8_t>(png.begin(), png.begin() + png.size() / 2)},
        {"not a PNG", std::vector<std::uint8_t>(png.size(), 0x5A)},
        {"bad header CRC", png},
    };
    // The offset follows from the PNG layout: 8 signature bytes, 4 for the length, 4 for the chunk
    // type and 13 of IHDR data put the CRC at bytes 29 to 32.
    cases.back().data[29] ^= 0xFF; // inside the IHDR chunk's CRC
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backend = std::make_shared<FakeBackend>();
        auto ctx = context();
        // Taken before the context is moved into run(), because the expectations below still need
        // it.
        auto window_icon = ctx.default_window_icon;
        ASSERT_TRUE(window_icon);
        run([&](keel::AppHandle& app) { return brix::setup_tray(app, c.data); }, std::move(ctx));
        ASSERT_EQ(backend->trays.size(), 1u);
        const auto& tray = backend->trays[0];
        ASSERT_TRUE(tray.icon);
        EXPECT_EQ(tray.icon->width, window_icon->width);
        EXPECT_EQ(tray.icon->height, window_icon->height);
        EXPECT_EQ(tray.icon->rgba, window_icon->rgba);
        // A template image is recoloured by the platform from its alpha channel, so the flag must
        // be off for the window icon to keep its colours.
        EXPECT_FALSE(tray.icon_is_template);
    }
}

TEST_F(TrayApp, UndecodableImageAndNoWindowIconGiveAnIconWithoutImage) {
    auto ctx = context();
    // Removes the fallback as well, so neither image source is left. The tray must still be
    // created with its full menu.
    ctx.default_window_icon.reset();
    std::vector<std::uint8_t> garbage(64, 0x01);
    run([&](keel::AppHandle& app) { return brix::setup_tray(app, garbage); }, std::move(ctx));
    ASSERT_EQ(backend->trays.size(), 1u);
    EXPECT_FALSE(backend->trays[0].icon);
    EXPECT_FALSE(backend->trays[0].icon_is_template);
    EXPECT_EQ(backend->trays[0].menu.size(), 4u);
}

TEST_F(TrayApp, TrayFailureStopsTheSetupBeforeTheWindowIsNavigated) {
    backend->tray_failure = "no status area on this desktop";
    // Empty until the setup function has run, which separates "never called" from "called and
    // failed".
    std::optional<keel::Result<void>> setup_result;
    int status = run([&](keel::AppHandle& app) {
        // The result is kept for the checks below and also returned, so that the application sees
        // the failure and ends with status 101.
        auto r = brix::setup_app(app);
        setup_result = r;
        return r;
    });
    ASSERT_TRUE(setup_result);
    ASSERT_FALSE(*setup_result);
    EXPECT_NE(setup_result->error().find("no status area on this desktop"), std::string::npos)
        << setup_result->error();
    EXPECT_EQ(status, 101);
    EXPECT_EQ(backend->windows, std::vector<std::string>{"main"});
    // The streamed front() is evaluated only when the expectation fails, and then the list has an
    // entry.
    EXPECT_TRUE(backend->window_requests.empty()) << backend->window_requests.front();
}

TEST_F(TrayApp, SetupSendsTheMainWindowToTheRemoteApplicationAfterTheTray) {
    run(brix::setup_app);
    ASSERT_EQ(backend->trays.size(), 1u);
    // Comparing the whole list also shows that creating the tray sends no window request of its
    // own.
    EXPECT_EQ(backend->window_requests,
              std::vector<std::string>{"main navigate " + std::string(brix::REMOTE_APP_URL)});
}

TEST_F(TrayApp, QuitExitsWithStatusZero) {
    int status = run_and_choose([&] { backend->choose("quit"); });
    EXPECT_EQ(status, 0);
    // One request with an explicit 0; a request without a code would appear here as -1.
    EXPECT_EQ(exit_requests, std::vector<int>{0});
    EXPECT_EQ(backend->quit_calls, 1);
    EXPECT_TRUE(backend->window_requests.empty());
    EXPECT_TRUE(backend->opened_urls.empty());
}

TEST_F(TrayApp, OpenShowsUnminimizesAndFocusesTheMainWindowInThatOrder) {
    run_and_choose([&] { backend->choose("open"); });
    // The navigate request from the start-up is not listed because run_and_choose cleared it
    // before the choice.
    EXPECT_EQ(backend->window_requests,
              (std::vector<std::string>{"main show", "main unminimize", "main set_focus"}));
    EXPECT_EQ(backend->quit_calls, 0);
    EXPECT_TRUE(backend->opened_urls.empty());
}

TEST_F(TrayApp, OpenGoesOnAfterARequestFails) {
    // The fake window records a request before failing it, so the expected list equals that of a
    // successful run. A handler that stopped at the first error would leave a shorter list.
    // "set_focus" is not tried, as no request follows it.
    for (const char* failing : {"show", "unminimize"}) {
        SCOPED_TRACE(failing);
        backend = std::make_shared<FakeBackend>();
        backend->failing_requests = {failing};
        run_and_choose([&] { backend->choose("open"); });
        EXPECT_EQ(backend->window_requests,
                  (std::vector<std::string>{"main show", "main unminimize", "main set_focus"}));
    }
}

TEST_F(TrayApp, UpdatesOpensTheDownloadPageInTheDefaultBrowserOnly) {
    run_and_choose([&] { backend->choose("updates"); });
    EXPECT_EQ(backend->opened_urls, std::vector<std::string>{std::string(brix::DOWNLOAD_PAGE_URL)});
    // Nothing else: no window request, no exit, and no background work such as an update check.
    EXPECT_TRUE(backend->window_requests.empty());
    EXPECT_EQ(backend->quit_calls, 0);
    EXPECT_EQ(backend->posted, 0);
}

TEST_F(TrayApp, UpdatesIgnoresAnOpenerFailure) {
    backend->open_url_failure = "no browser";
    // Choosing twice shows that the handler still works after a failure. Failed attempts are
    // recorded too, hence two URLs.
    int status = run_and_choose([&] {
        backend->choose("updates");
        backend->choose("updates");
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(backend->opened_urls.size(), 2u);
    EXPECT_EQ(backend->quit_calls, 0);
}

TEST_F(TrayApp, IdsThatDifferInAnyWayDoNothing) {
    // Near misses in case, surrounding white space and length, the empty id, the id of the
    // disabled version item, and the tray's own id. The match has to be exact.
    for (const char* id : {"Quit", "QUIT", "quit ", " quit", "", "Open", "open\n", "UPDATES",
                           "update", "version", "brix-tray"}) {
        SCOPED_TRACE(std::string("id \"") + id + "\"");
        backend = std::make_shared<FakeBackend>();
        // Belongs to the fixture and not to the backend, so replacing the backend does not empty
        // it.
        exit_requests.clear();
        run_and_choose([&] { backend->choose(id); });
        EXPECT_TRUE(exit_requests.empty());
        EXPECT_EQ(backend->quit_calls, 0);
        EXPECT_TRUE(backend->window_requests.empty());
        EXPECT_TRUE(backend->opened_urls.empty());
        EXPECT_EQ(backend->posted, 0);
    }
}

} // namespace
