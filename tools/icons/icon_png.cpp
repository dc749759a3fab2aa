// Build-time tool: the default window icon as a PNG for the desktop's icon theme.
//   icon_png window-icon-32.rgba out.png
#include "png.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

// Exits with 2 for a wrong argument count and 1 when reading, encoding or writing fails.
int main(int argc, char** argv) {
    constexpr int size = 32;
    if (argc != 3) {
        std::cerr << "usage: icon_png ICON.rgba OUT.png\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> rgba{std::istreambuf_iterator<char>(in), {}};
    // The raw format has no header, so the byte count, 32 * 32 * 4 = 4096, is the one check
    // possible. A file that cannot be opened reads as empty and is rejected here too.
    if (rgba.size() != size * size * 4) {
        std::cerr << "icon_png: " << argv[1] << " is not a 32 x 32 RGBA image\n";
        return 1;
    }
    // With no ancillary chunks the result is just IHDR, IDAT and IEND.
    auto png = brix::icons::encode_png(size, size, rgba, {});
    if (!png) {
        std::cerr << "icon_png: " << png.error() << "\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png->data()),
              static_cast<std::streamsize>(png->size()));
    return out ? 0 : 1;
}
