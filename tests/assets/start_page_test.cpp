#include <brix/assets.h>

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

std::string read_source() {
    std::ifstream in(BRIX_START_PAGE_SOURCE, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string decompress_start_page(size_t capacity) {
    std::string out(capacity, '\0');
    size_t size = out.size();
    const auto& stored = brix::assets::index_html_br;
    if (BrotliDecoderDecompress(stored.size(), stored.data(), &size,
                                reinterpret_cast<uint8_t*>(out.data())) !=
        BROTLI_DECODER_RESULT_SUCCESS)
        return {};
    out.resize(size);
    return out;
}

TEST(StartPage, StoredCompressedAndDecompressesToTheSourceFile) {
    std::string source = read_source();
    ASSERT_FALSE(source.empty()) << "cannot read " << BRIX_START_PAGE_SOURCE;
    EXPECT_LT(brix::assets::index_html_br.size(), source.size());
    // Room for more than the source, so a longer result shows as a mismatch, not a failure.
    EXPECT_EQ(decompress_start_page(source.size() * 2), source);
}

// A static screen: no script, no other resource, no links or controls.
TEST(StartPage, LoadsNothingAndHasNoScriptLinksOrControls) {
    std::string page = read_source();
    ASSERT_FALSE(page.empty());
    for (const char* forbidden : {"<script", "<link", "<img", "<a ", "<iframe", "<button", "<input",
                                  "url(", "@import", "src=", "href="})
        EXPECT_EQ(page.find(forbidden), std::string::npos) << forbidden;
    EXPECT_FALSE(std::regex_search(page, std::regex(R"(\son[a-z]+\s*=)"))) << "event handler";
}

} // namespace
