// Reading the destination a Direct Save drop target writes back: only a file URI naming a file
// on this machine is a destination.
#include "drag_out_uri.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using keel::gtk::direct_save_destination;
using namespace std::string_literals;

TEST(DirectSaveDestination, LocalFileUrisOnly) {
    const std::string here = g_get_host_name();
    struct Row {
        std::string property;
        std::optional<std::filesystem::path> destination;
    };
    const Row rows[] = {
        {"file:///tmp/drop/a.txt", "/tmp/drop/a.txt"},
        {"file:///tmp/drop/a.txt\r\n", "/tmp/drop/a.txt"},
        {"file:///tmp/drop/a.txt\0"s, "/tmp/drop/a.txt"},
        {"file://localhost/tmp/a.txt", "/tmp/a.txt"},
        {"file://" + here + "/tmp/a.txt", "/tmp/a.txt"},
        {"file:///tmp/a%20b%C3%A9.txt", "/tmp/a bé.txt"},
        {"file://elsewhere.example/tmp/a.txt", std::nullopt},
        {"a.txt", std::nullopt}, // the bare name: the target has not answered yet
        {"", std::nullopt},
        {"http://localhost/tmp/a.txt", std::nullopt},
        {"file:///tmp/a%2Fb.txt", std::nullopt},
        {"file:///tmp/a\0b.txt"s, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(direct_save_destination(row.property), row.destination) << row.property;
}

} // namespace
