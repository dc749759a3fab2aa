/*
 * Runs find_node_in over a table of small folder trees and compares the path it returns. A case
 * lists files, links, fixed candidates and a home folder, all relative to a temporary root; the
 * test body builds the tree, puts the root in front of the paths and makes the call. The table
 * settles that the fixed candidates come first, in their order, and that the nvm version folders
 * under home are tried afterwards from the greatest name in byte order downwards.
 */
#include "shell/local_ai/find_node.h"
#include "support/process_test_support.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace brix {
namespace {

namespace fs = std::filesystem;

// A folder tree in a temporary folder; every path in a case is relative to its root.
struct NodeCase {
    const char* name;
    std::vector<std::string> files;                         // a trailing "/" makes a folder
    std::vector<std::pair<std::string, std::string>> links; // link, target
    std::vector<std::string> candidates;
    std::optional<std::string> home; // none: HOME unset
    // None means that the search must find nothing.
    std::optional<std::string> expected;
};

// GoogleTest finds this through the type's namespace and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const NodeCase& c, std::ostream* os) {
    *os << c.name;
}

// The order matters: when two of these exist, the earlier one must win.
const std::vector<std::string> fixed = {"opt/homebrew/bin/node", "usr/local/bin/node",
                                        "usr/bin/node"};

// nvm("9.11.2") gives "home/.nvm/versions/node/v9.11.2/bin/node", relative to the root like the
// other paths.
std::string nvm(const std::string& version) {
    return "home/.nvm/versions/node/v" + version + "/bin/node";
}

// Names are compared as bytes, not as numbers: "v9.11.2" beats "v20.11.1" because '9' is greater
// than '2', and "v20.10.0" beats "v20.1.0" because '0' is greater than '.'. A version without a
// usable node is passed over for the next lower one. A folder called node is accepted, so
// existence decides, not the file type.
const NodeCase cases[] = {
    {"FixedCandidateWinsOverNvm",
     {"usr/local/bin/node", nvm("20.11.1")},
     {},
     fixed,
     "home",
     "usr/local/bin/node"},
    {"FixedCandidatesInOrder",
     {"usr/bin/node", "usr/local/bin/node"},
     {},
     fixed,
     "home",
     "usr/local/bin/node"},
    {"ByteOrderNotVersionOrder",
     {nvm("18.20.4"), nvm("20.11.1"), nvm("9.11.2")},
     {},
     fixed,
     "home",
     nvm("9.11.2")},
    {"NineBeforeTwentyInSecondPlace",
     {nvm("18.9.0"), nvm("18.20.4")},
     {},
     fixed,
     "home",
     nvm("18.9.0")},
    {"PrefixSortsFirst", {nvm("20.1.0"), nvm("20.10.0")}, {}, fixed, "home", nvm("20.10.0")},
    {"VersionWithoutNodeSkipped",
     {"home/.nvm/versions/node/v20.10.0/bin/", nvm("18.20.4")},
     {},
     fixed,
     "home",
     nvm("18.20.4")},
    {"DanglingLinkPassedOver",
     {"usr/bin/node"},
     {{"usr/local/bin/node", "gone/node"}},
     fixed,
     "home",
     "usr/bin/node"},
    {"LinkToExistingFileUsed",
     {"real/node", "usr/bin/node"},
     {{"usr/local/bin/node", "real/node"}},
     fixed,
     "home",
     "usr/local/bin/node"},
    {"DanglingLinkInNvmPassedOver",
     {nvm("18.20.4")},
     {{nvm("20.11.1"), "gone/node"}},
     fixed,
     "home",
     nvm("18.20.4")},
    {"FolderNamedNodeCounts", {nvm("20.11.1") + "/"}, {}, fixed, "home", nvm("20.11.1")},
    {"HomeUnset", {nvm("20.11.1")}, {}, fixed, std::nullopt, std::nullopt},
    {"NvmFolderMissing", {"home/"}, {}, fixed, "home", std::nullopt},
    {"NvmFolderIsAFile", {"home/.nvm/versions/node"}, {}, fixed, "home", std::nullopt},
    {"NvmFolderEmpty", {"home/.nvm/versions/node/"}, {}, fixed, "home", std::nullopt},
    {"NoCandidateNoVersion",
     {"home/.nvm/versions/node/v20.11.1/"},
     {},
     fixed,
     "home",
     std::nullopt},
};

class FindNode : public testing::TestWithParam<NodeCase> {};

TEST_P(FindNode, PicksThePathOfTheTable) {
    const NodeCase& c = GetParam();
    test::TempDir dir;
    const fs::path& root = dir.path();
    for (const std::string& f : c.files) {
        if (f.ends_with('/')) {
            fs::create_directories(root / f);
        } else {
            test::write_file(root / f, ""); // mode 0644: execute permission plays no part
        }
    }
    for (const auto& [link, target] : c.links) {
        // The link's own folder has to exist before the link can be made. The target is not
        // created here, so a target missing from the file list leaves a dangling link.
        fs::create_directories((root / link).parent_path());
        fs::create_symlink(root / target, root / link);
    }
    std::vector<fs::path> candidates;
    for (const std::string& p : c.candidates) {
        candidates.push_back(root / p);
    }
    const std::optional<fs::path> home =
        c.home ? std::optional<fs::path>(root / *c.home) : std::nullopt;

    const std::optional<fs::path> found = find_node_in(candidates, home);

    if (c.expected) {
        ASSERT_TRUE(found);
        // The path is expected as it was searched for, not resolved: a link at usr/local/bin/node
        // must not come back as real/node.
        EXPECT_EQ(*found, root / *c.expected);
    } else {
        EXPECT_FALSE(found) << *found;
    }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, FindNode, testing::ValuesIn(cases),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace brix
