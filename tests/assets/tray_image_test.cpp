/*
 * Checks the embedded tray PNG twice over: first as bytes, then as decoded pixels. A small reader
 * splits the file into chunks, verifying lengths and CRCs, and the fixture gives each test a fresh
 * list of them. The Exif chunk goes through a second reader for TIFF tags, which is also tested
 * alone on malformed blocks. The pixel test leaves the decoding to gdk-pixbuf, so it does not
 * depend on the readers here.
 */
#include <brix/assets.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using Bytes = std::span<const unsigned char>;

// Reads four bytes, highest first, without a bounds check: callers must make sure that at + 4
// fits. The casts come before the shifts because a byte of 0x80 or more shifted by 24 would not
// fit a signed int.
uint32_t be32(Bytes b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint16_t be16(Bytes b, size_t at) {
    return uint16_t(b[at] << 8 | b[at + 1]);
}

struct Chunk {
    std::string type;
    // A view into the PNG, not a copy, so the image bytes must outlive the chunk.
    Bytes data;
};

// The PNG's chunks in file order; nothing when the signature, a length or a CRC is wrong.
std::optional<std::vector<Chunk>> read_chunks(Bytes png) {
    constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()))
        return std::nullopt;
    std::vector<Chunk> chunks;
    for (size_t at = 8; at < png.size();) {
        // Twelve bytes is the smallest chunk: length, type and CRC of four bytes each, with no
        // data. Passing this check also keeps the subtraction below from wrapping.
        if (png.size() - at < 12)
            return std::nullopt;
        uint32_t length = be32(png, at);
        // Compared by subtraction, so that a huge length cannot overflow a sum and slip through.
        if (png.size() - at - 12 < length)
            return std::nullopt;
        // The CRC covers type and data but not the length field, hence a span that starts at the
        // type. For a 13-byte IHDR at offset 8 it covers 17 bytes from offset 12, and the CRC
        // follows at 29.
        Bytes typed = png.subspan(at + 4, 4 + length);
        if (crc32(0, typed.data(), uInt(typed.size())) != be32(png, at + 8 + length))
            return std::nullopt;
        chunks.push_back({std::string(typed.begin(), typed.begin() + 4), typed.subspan(4)});
        at += 12 + length;
    }
    return chunks;
}

// Gives the first chunk of that type; later duplicates are ignored.
std::optional<Bytes> chunk(const std::vector<Chunk>& chunks, const std::string& type) {
    for (const Chunk& c : chunks)
        if (c.type == type)
            return c.data;
    return std::nullopt;
}

class TrayImage : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so tests can rely on a parsed list.
    void SetUp() override {
        auto read = read_chunks(brix::assets::tray_png);
        ASSERT_TRUE(read) << "not a well-formed PNG (signature, chunk length or CRC)";
        chunks = std::move(*read);
    }
    std::vector<Chunk> chunks;
};

// Comparing the full list catches additional, missing, repeated and reordered chunks at once.
TEST_F(TrayImage, HasExactlyTheChunksInOrder) {
    std::vector<std::string> types;
    for (const Chunk& c : chunks)
        types.push_back(c.type);
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "sRGB", "eXIf", "IDAT", "IEND"}));
}

TEST_F(TrayImage, HeaderIs158By72Rgba8NotInterlaced) {
    auto ihdr = chunk(chunks, "IHDR");
    ASSERT_TRUE(ihdr);
    // Guards the fixed offsets below: two four-byte sizes and five single bytes make 13.
    ASSERT_EQ(ihdr->size(), 13u);
    EXPECT_EQ(be32(*ihdr, 0), 158u);
    EXPECT_EQ(be32(*ihdr, 4), 72u);
    EXPECT_EQ((*ihdr)[8], 8) << "bit depth";
    EXPECT_EQ((*ihdr)[9], 6) << "colour type RGBA";
    EXPECT_EQ((*ihdr)[10], 0) << "compression";
    EXPECT_EQ((*ihdr)[11], 0) << "filter method";
    EXPECT_EQ((*ihdr)[12], 0) << "interlace";
}

TEST_F(TrayImage, SrgbWithPerceptualIntent) {
    auto srgb = chunk(chunks, "sRGB");
    ASSERT_TRUE(srgb);
    // One byte of value 0, the code for perceptual intent.
    EXPECT_EQ(std::vector<unsigned char>(srgb->begin(), srgb->end()),
              std::vector<unsigned char>{0});
}

// Every tag of a big-endian TIFF block with its value, following the Exif IFD pointer; only
// one-value SHORT and LONG entries are expected. Nothing when the block is malformed.
std::optional<std::map<uint16_t, uint32_t>> read_tiff_tags(Bytes tiff) {
    constexpr uint16_t kExifPointer = 0x8769;
    if (tiff.size() < 8 || tiff[0] != 'M' || tiff[1] != 'M' || be16(tiff, 2) != 42)
        return std::nullopt;
    std::map<uint16_t, uint32_t> tags;
    // IFD offsets still to visit, counted from the start of the TIFF block; the header holds the
    // first at byte 4.
    std::vector<uint32_t> pending{be32(tiff, 4)};
    int ifds = 0;
    while (!pending.empty()) {
        uint32_t ifd = pending.back();
        pending.pop_back();
        // The cap of four IFDs also ends a chain that points back to itself.
        if (++ifds > 4 || ifd + 2u > tiff.size())
            return std::nullopt;
        uint16_t count = be16(tiff, ifd);
        // An IFD is a two-byte count, 12 bytes per entry and a four-byte link to the next IFD; all
        // of it must fit before an entry is read.
        if (ifd + 2u + count * 12u + 4u > tiff.size())
            return std::nullopt;
        for (uint16_t i = 0; i < count; ++i) {
            size_t entry = ifd + 2u + i * 12u;
            uint16_t tag = be16(tiff, entry), type = be16(tiff, entry + 2);
            if (be32(tiff, entry + 4) != 1 || (type != 3 && type != 4))
                return std::nullopt;
            // In big-endian order a SHORT fills the first two bytes of the four-byte value field,
            // so reading it as a LONG would give the value times 65536.
            uint32_t value = type == 3 ? be16(tiff, entry + 8) : be32(tiff, entry + 8);
            if (tag == kExifPointer)
                pending.push_back(value);
            else
                tags[tag] = value;
        }
        // Zero marks the end of the IFD chain.
        if (uint32_t next = be32(tiff, ifd + 2u + count * 12u); next != 0)
            pending.push_back(next);
    }
    return tags;
}

TEST_F(TrayImage, ExifRecordsOnlyThePixelWidthAndHeight) {
    auto exif = chunk(chunks, "eXIf");
    ASSERT_TRUE(exif);
    // Fits an 8-byte header, a one-entry IFD of 2 + 12 + 4 = 18 bytes and a two-entry IFD of 2 +
    // 24 + 4 = 30.
    EXPECT_EQ(exif->size(), 56u);
    auto tags = read_tiff_tags(*exif);
    ASSERT_TRUE(tags) << "malformed TIFF block";
    // PixelXDimension, PixelYDimension.
    EXPECT_EQ(*tags, (std::map<uint16_t, uint32_t>{{0xa002, 158}, {0xa003, 72}}));
}

// The first case fails on the byte-order mark. The second needs 202 bytes of an 8-byte block, and
// the third 8 + 2 + 60 + 4 = 74 of 12.
TEST(TrayImageTiff, MalformedBlocksAreRejected) {
    const std::vector<std::vector<unsigned char>> cases{
        {'I', 'I', 42, 0, 8, 0, 0, 0},             // little-endian
        {'M', 'M', 0, 42, 0, 0, 0, 200},           // IFD beyond the block
        {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 5, 0, 0}, // entries beyond the block
    };
    for (const auto& tiff : cases)
        EXPECT_FALSE(read_tiff_tags(tiff));
}

using Pixbuf = std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)>;

Pixbuf decode(Bytes png) {
    std::unique_ptr<GdkPixbufLoader, decltype(&g_object_unref)> loader(gdk_pixbuf_loader_new(),
                                                                       g_object_unref);
    // Closing tells the loader that the data is complete, so a truncated image fails here.
    bool ok = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr) &&
              gdk_pixbuf_loader_close(loader.get(), nullptr);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    // The loader owns the pixbuf it returns, so a reference of our own is taken before the loader
    // is released.
    return Pixbuf(pixbuf ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr, g_object_unref);
}

TEST(TrayImagePixels, BlackWordmarkAntiAliasedOnTransparent) {
    Pixbuf image = decode(brix::assets::tray_png);
    ASSERT_TRUE(image) << "gdk-pixbuf cannot decode the tray image";
    const int width = gdk_pixbuf_get_width(image.get()),
              height = gdk_pixbuf_get_height(image.get());
    ASSERT_EQ(width, 158);
    ASSERT_EQ(height, 72);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(image.get()));
    ASSERT_EQ(gdk_pixbuf_get_n_channels(image.get()), 4);
    // Rows may be padded, so they are stepped by the stride and not by width * 4.
    const int stride = gdk_pixbuf_get_rowstride(image.get());
    const guchar* data = gdk_pixbuf_read_pixels(image.get());

    int opaque = 0, partial = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const guchar* p = data + y * stride + x * 4;
            if (p[3] == 0)
                continue;
            // Colour counts only where alpha is above zero; fully transparent pixels were skipped
            // above.
            EXPECT_LE(std::max({p[0], p[1], p[2]}), 2) << x << "," << y;
            (p[3] == 255 ? opaque : partial)++;
            bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            EXPECT_FALSE(edge) << "the word touches the image edge at " << x << "," << y;
        }
    // The image has 158 * 72 = 11376 pixels, so more than 1137 must be fully opaque.
    EXPECT_GT(opaque, width * height / 10) << "the word should fill a good part of the image";
    EXPECT_GT(partial, 100) << "edges should be anti-aliased through alpha";
}

} // namespace
