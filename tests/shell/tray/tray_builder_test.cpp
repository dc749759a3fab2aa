// The framework's tray API: what it refuses before the platform sees it, what it hands on, and
// PNG decoding into straight-alpha RGBA.
#include "keel/app/app.h"
#include "keel/app/tray.h"

#include "fake_runtime.h"

#include <brix/assets.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(TrayMenuItem, RefusesAnEmptyIdAndTextThatIsNotUtf8) {
    struct Case {
        // A std::string and not a char pointer, so that a text can hold a zero byte.
        std::string id;
        std::string text;
        bool ok;
    };
    // The refused texts include a sequence cut short and bytes that cannot occur in UTF-8. The
    // last one is valid UTF-8 but holds a zero byte and is refused all the same; its length of 10
    // is written out because the constructor would otherwise stop at that byte.
    for (const auto& c : std::vector<Case>{
             {"a", "Plain", true},
             {"a", "", true},
             {"a", "\xE2\x80\xA6 \xF0\x9F\x98\x80", true},
             {"", "Text", false},
             {"a", "cut \xE2\x80", false},
             {"a", "\xC0\xAF", false},
             {"a", "lone \xFF", false},
             {"a", std::string("nul\0inside", 10), false},
         }) {
        SCOPED_TRACE("id \"" + c.id + "\" text \"" + c.text + "\"");
        auto item = keel::MenuItem::create(c.id, c.text, true);
        EXPECT_EQ(static_cast<bool>(item), c.ok);
        if (item) {
            EXPECT_EQ(item->id(), c.id);
            EXPECT_EQ(item->text(), c.text);
        }
    }
}

TEST(TrayMenu, RefusesTwoItemsWithTheSameId) {
    auto item = [](const char* id) { return *keel::MenuItem::create(id, id, true); };
    EXPECT_TRUE(keel::Menu::create({item("a"), item("b")}));
    // A menu without items is allowed.
    EXPECT_TRUE(keel::Menu::create({}));
    auto twice = keel::Menu::create({item("a"), item("b"), item("a")});
    ASSERT_FALSE(twice);
    // The message must name the repeated id, so that the caller can tell which item to change.
    EXPECT_NE(twice.error().find("`a`"), std::string::npos) << twice.error();
}

// Runs an application on the stand-in backend with `setup` as its setup step.
int run_with(std::shared_ptr<keel::testing::FakeBackend> backend, keel::SetupFn setup) {
    // The backend is shared with the caller, which can still inspect what it recorded after the
    // application is gone. Gives the exit status of the run, or -1 when the application could not
    // be built.
    keel::Builder builder;
    builder.runtime_factory(keel::testing::fake_runtime(backend));
    builder.setup(std::move(setup));
    auto app = builder.build(keel::Context{});
    EXPECT_TRUE(app) << app.error();
    return app ? app->run_and_return([](keel::AppHandle&, const keel::RunEvent&) {}) : -1;
}

TEST(TrayBuilder, HandsItsPartsToThePlatformAndRoutesChoicesWithTheAppHandle) {
    auto backend = std::make_shared<keel::testing::FakeBackend>();
    std::vector<std::string> chosen;
    keel::Image icon{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
    // Runs inside the application's run, when the tray from the setup step exists. It captures the
    // shared pointer by reference, so the backend does not hold a reference to itself.
    backend->while_running = [&] {
        backend->choose("second");
        backend->choose("first");
    };
    // The menu handler is called after this setup function has returned, so what it captures by
    // reference must belong to the test and not to the setup function.
    run_with(backend, [&](keel::AppHandle& app) {
        auto menu = keel::Menu::create({*keel::MenuItem::create("first", "First", true),
                                        *keel::MenuItem::create("second", "Second", false)});
        keel::TrayBuilder tray("tray-id");
        tray.menu(std::move(*menu))
            .icon(icon)
            .icon_as_template(true)
            .on_menu_event([&](keel::AppHandle& handle, const keel::MenuEvent& event) {
                chosen.push_back(event.id);
                // The lookup of an unknown window must answer null, which shows that the handle
                // reaches a live application.
                EXPECT_EQ(handle.webview_window("none"), nullptr); // a usable handle
            });
        // The result of building the tray becomes the result of the setup step.
        return tray.build(app);
    });
    ASSERT_EQ(backend->trays.size(), 1u);
    const auto& spec = backend->trays[0];
    EXPECT_EQ(spec.id, "tray-id");
    ASSERT_EQ(spec.menu.size(), 2u);
    EXPECT_EQ(spec.menu[0].id, "first");
    EXPECT_TRUE(spec.menu[0].enabled);
    EXPECT_EQ(spec.menu[1].text, "Second");
    EXPECT_FALSE(spec.menu[1].enabled);
    ASSERT_TRUE(spec.icon);
    EXPECT_EQ(spec.icon->rgba, icon.rgba);
    EXPECT_TRUE(spec.icon_is_template);
    // The choices arrive in the order they were made, which is the reverse of the menu order, so a
    // handler given positions or a fixed item would be noticed.
    EXPECT_EQ(chosen, (std::vector<std::string>{"second", "first"}));
    // The application is a local of run_with and has been destroyed by now, and the tray must have
    // gone with it.
    EXPECT_EQ(backend->live_trays, 0) << "dropped when the application ends";
}

TEST(TrayBuilder, RefusesBadTraysBeforeThePlatformSeesThem) {
    struct Case {
        const char* name;
        std::string id;
        std::optional<keel::Image> icon;
    };
    // A 2 by 2 image needs 2 * 2 * 4 = 16 bytes, so 15 is one short. The 0 by 0 image has matching
    // data but no pixels to show.
    for (const auto& c : std::vector<Case>{
             {"no id", "", std::nullopt},
             {"empty icon", "t", keel::Image{0, 0, {}}},
             {"short pixel data", "t", keel::Image{2, 2, std::vector<std::uint8_t>(15)}},
         }) {
        SCOPED_TRACE(c.name);
        auto backend = std::make_shared<keel::testing::FakeBackend>();
        // Stays empty if the setup step does not run, which keeps that apart from a tray that was
        // refused.
        std::optional<keel::Result<void>> built;
        int status = run_with(backend, [&](keel::AppHandle& app) {
            keel::TrayBuilder tray(c.id);
            if (c.icon)
                tray.icon(*c.icon);
            built = tray.build(app);
            // Reports success although the tray was refused, so that the run ends with status 0
            // and the refusal is judged from the stored result.
            return keel::Result<void>{};
        });
        EXPECT_EQ(status, 0);
        ASSERT_TRUE(built);
        EXPECT_FALSE(*built);
        // Nothing may have been handed to the backend, so the refusal came from the framework
        // itself.
        EXPECT_TRUE(backend->trays.empty());
    }
}

TEST(TrayBuilder, PassesOnThePlatformsFailure) {
    auto backend = std::make_shared<keel::testing::FakeBackend>();
    backend->tray_failure = "no tray here";
    std::optional<keel::Result<void>> built;
    run_with(backend, [&](keel::AppHandle& app) {
        built = keel::TrayBuilder("t").build(app);
        return keel::Result<void>{};
    });
    ASSERT_TRUE(built);
    ASSERT_FALSE(*built);
    // The platform's text must come through unchanged, with nothing added in front.
    EXPECT_EQ(built->error(), "no tray here");
    EXPECT_EQ(backend->live_trays, 0);
}

TEST(ImageFromPng, DecodesTheTrayImageToStraightAlphaRgba) {
    auto image = keel::image_from_png(brix::assets::tray_png);
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ(image->width, 158u);
    ASSERT_EQ(image->height, 72u);
    // Four bytes a pixel without padding between rows, 45504 in all.
    ASSERT_EQ(image->rgba.size(), 158u * 72u * 4u);
    int transparent = 0, opaque = 0, partial = 0;
    // Steps from pixel to pixel; the alpha value is the fourth byte of each.
    for (std::size_t i = 0; i < image->rgba.size(); i += 4) {
        auto a = image->rgba[i + 3];
        // The colour of a fully transparent pixel cannot be seen, so it is not checked.
        if (a == 0) {
            ++transparent;
            continue;
        }
        a == 255 ? ++opaque : ++partial;
        // Straight alpha keeps the drawn colour (black) at every coverage.
        EXPECT_LE(image->rgba[i], 2) << "pixel " << i / 4;
    }
    EXPECT_GT(transparent, 0);
    EXPECT_GT(opaque, 0);
    EXPECT_GT(partial, 0) << "anti-aliased edges";
    // Byte 3 is the alpha of the first pixel.
    EXPECT_EQ(image->rgba[3], 0) << "the corner is transparent";
}

// A 2 × 1 RGB PNG without alpha: red, then green.
const std::vector<std::uint8_t> rgb_png = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7B,
    0x40, 0xE8, 0xDD, 0x00, 0x00, 0x00, 0x0F, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
    0xCF, 0xC0, 0xC0, 0xF0, 0x9F, 0x01, 0x00, 0x07, 0xFF, 0x01, 0xFF, 0x01, 0x7F, 0x89, 0xA7,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

TEST(ImageFromPng, GivesOpaqueAlphaToImagesWithout) {
    auto image = keel::image_from_png(rgb_png);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 1u);
    // The three colour bytes of each pixel gain an alpha of 255, so six bytes become eight.
    EXPECT_EQ(image->rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255}));
}

TEST(ImageFromPng, RefusesDataThatIsNotACompletePng) {
    std::vector<std::uint8_t> png(brix::assets::tray_png.begin(), brix::assets::tray_png.end());
    // Drops n bytes from the end: cut(png.size() - 8) leaves the 8 bytes of the PNG signature, and
    // cut(12) removes the IEND chunk, which is 4 bytes of length, 4 of type and 4 of checksum.
    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(png.begin(), png.end() - n); };
    auto bad_pixels = png;
    // Counted from the end, IEND takes 12 bytes and the checksum of the chunk before it 4 more, so
    // the 20th byte lies in that chunk's data. The XOR flips all its bits, so the byte is sure to
    // change.
    bad_pixels[bad_pixels.size() - 20] ^= 0xFF; // inside the last IDAT chunk
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
    };
    for (const auto& c : std::vector<Case>{
             {"empty", {}},
             {"signature only", cut(png.size() - 8)},
             {"cut inside the pixel data", cut(png.size() / 2)},
             {"cut before IEND", cut(12)},
             {"damaged pixel data", bad_pixels},
             {"a JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00}},
         }) {
        SCOPED_TRACE(c.name);
        auto image = keel::image_from_png(c.data);
        // The size is read from the image just when the check fails, which is when there is an
        // image to read.
        EXPECT_FALSE(image) << image->width << "x" << image->height << " decoded";
    }
}

} // namespace
