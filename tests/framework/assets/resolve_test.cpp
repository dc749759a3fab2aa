/*
 * Checks how a request path is turned into a stored asset and its media type. Assets are stored
 * Brotli-compressed, so the tests compress their own content, put it in an AssetProvider table and
 * compare what resolve_request hands back with the plain text. A path that names no asset falls
 * back to /index.html, and only when that cannot be decompressed either does the request fail.
 */
#include "keel/assets/resolve.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using keel::assets::AssetProvider;

const std::string page = "<!DOCTYPE html><html><title>start</title></html>\n";

// The size variable goes in as the buffer's capacity and comes back as the number of bytes
// written, hence the final resize. EXPECT is used because ASSERT cannot return from a function
// that has a result.
std::vector<std::uint8_t> compress(const std::string& text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
    size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(
        BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_DEFAULT_MODE, text.size(),
        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
    out.resize(size);
    return out;
}

struct ResolveTest : ::testing::TestWithParam<const char*> {
    static inline const std::vector<std::uint8_t> stored = compress(page);
    AssetProvider provider{AssetProvider::Table{{"/index.html", stored}}};
};

// The type is text/html even for /missing.png, because it must describe the page that is served
// and not the path that was asked for.
TEST_P(ResolveTest, EveryOwnContentPathShowsTheStartPage) {
    auto asset = keel::assets::resolve_request(provider, GetParam());
    ASSERT_TRUE(asset) << asset.error();
    EXPECT_EQ(std::string(asset->bytes.begin(), asset->bytes.end()), page);
    EXPECT_EQ(asset->media_type, "text/html");
}

INSTANTIATE_TEST_SUITE_P(RequestPaths, ResolveTest,
                         ::testing::Values("", "/", "/index.html", "/index", "/index.html/",
                                           "/docs/", "/missing.png", "/index%2Ehtml", "/%FF%FE",
                                           "/a/b/c/"));

// The broken entry is itself the last fallback, so nothing is left to serve. The error names the
// path without its leading slash.
TEST(Resolve, CorruptStoredAssetIsNotFound) {
    const std::vector<std::uint8_t> garbage{0x1b, 0xff, 0x00, 0x12, 0x34};
    AssetProvider provider{AssetProvider::Table{{"/index.html", garbage}}};
    EXPECT_FALSE(provider.get("/index.html"));
    auto asset = keel::assets::resolve_request(provider, "/index.html");
    ASSERT_FALSE(asset);
    EXPECT_EQ(asset.error(), "asset not found: index.html");
}

TEST(Resolve, TruncatedStoredAssetIsNotFound) {
    auto stored = compress(page);
    stored.resize(stored.size() / 2);
    AssetProvider provider{AssetProvider::Table{{"/index.html", stored}}};
    EXPECT_FALSE(keel::assets::resolve_request(provider, "/"));
}

// An exact name beats the one with .html added, so /doc gives "a" and not "b". For /gu%69de, %69
// decodes to "i"; neither /guide nor /guide.html exists, so /guide/index.html answers with "c".
TEST(Resolve, CandidatesAreTriedInOrder) {
    auto a = compress("a"), b = compress("b"), c = compress("c"), root = compress(page);
    AssetProvider provider{AssetProvider::Table{
        {"/doc", a}, {"/doc.html", b}, {"/guide/index.html", c}, {"/index.html", root}}};
    auto text = [&](const char* path) {
        auto r = keel::assets::resolve_request(provider, path);
        return r ? std::string(r->bytes.begin(), r->bytes.end()) : "error: " + r.error();
    };
    EXPECT_EQ(text("/doc"), "a");
    EXPECT_EQ(text("/doc.html"), "b");
    EXPECT_EQ(text("/guide/"), "c");
    EXPECT_EQ(text("/gu%69de"), "c");
}

// Recognised content wins over the extension, so PNG bytes under .bin are still image/png. Plain
// script text has no signature: the .js extension decides, and without one the type is the generic
// octet-stream.
TEST(MediaType, FromContentThenPath) {
    const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0};
    EXPECT_EQ(keel::assets::media_type_for("/x.bin", png), "image/png");
    const std::string js = "export {}";
    std::span<const std::uint8_t> js_bytes(reinterpret_cast<const std::uint8_t*>(js.data()),
                                           js.size());
    EXPECT_EQ(keel::assets::media_type_for("/app.js", js_bytes), "text/javascript");
    EXPECT_EQ(keel::assets::media_type_for("/data", js_bytes), "application/octet-stream");
}

} // namespace
