// download_probe URL DEST: runs write_download with the shell's own limits, time-outs and
// certificate checks, and prints "ok" or the failure message on one line. Exit status 0
// either way; 2 for bad usage.
#include "file_export/download.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: download_probe URL DEST\n");
        return 2;
    }
    const auto result = brix::write_download(argv[1], argv[2]);
    std::printf("%s\n", result ? "ok" : result.error().c_str());
    return 0;
}
