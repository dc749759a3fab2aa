/*
 * Starts the local AI service from a temporary resource folder and checks what the new process was
 * given. The program run as Node.js writes its arguments, working folder and environment to the
 * file named by BRIX_TEST_RECORD, and the test reads that record once the child has ended. A
 * second group of tests breaks one requirement at a time and expects no process at all.
 */
#include "shell/local_ai/local_ai_service.h"
#include "support/process_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <sys/wait.h>
#include <vector>

// Declared outside the namespaces below, since inside one it would name a different variable than
// the C library's.
extern char** environ;

namespace brix {
namespace {

namespace fs = std::filesystem;

const fs::path fixtures = BRIX_LOCAL_AI_FIXTURES;

// Sets environment variables for the life of the object, then puts the old values back.
class EnvOverride {
public:
    // The map holds a name once, so the value saved for it is the one from before this object and
    // not one set by it.
    explicit EnvOverride(std::map<std::string, std::string> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            // Copied into a string at once, because the pointer from getenv may not survive the
            // setenv that follows.
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    // A variable that did not exist before is removed again, since setting it to an empty string
    // would leave it visible to later children.
    ~EnvOverride() {
        for (const auto& [name, old] : saved_) {
            if (old) {
                ::setenv(name.c_str(), old->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    // A copy would restore the same variables a second time, possibly after others had changed
    // them.
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct Record {
    std::vector<std::string> args;
    std::string cwd;
    std::vector<std::string> env; // sorted
};

// The record is a run of fields, each ended by a zero byte, that alternate between key and value:
// "arg", "start.js", "cwd", "/tmp/x" gives one argument and a folder. Zero bytes let values hold
// spaces and line breaks. Text after the last zero byte is dropped, as is a key without a value.
Record parse_record(const std::string& text) {
    Record r;
    std::vector<std::string> fields;
    for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos;
         start = end + 1) {
        fields.push_back(text.substr(start, end - start));
    }
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i] == "arg") {
            r.args.push_back(fields[i + 1]);
        } else if (fields[i] == "cwd") {
            r.cwd = fields[i + 1];
        } else if (fields[i] == "env") {
            r.env.push_back(fields[i + 1]);
        }
    }
    // Sorted because the order of environment entries carries no meaning; the expected list is
    // sorted the same way.
    std::sort(r.env.begin(), r.env.end());
    return r;
}

// This process's environment with the service's two settings in place of inherited ones.
std::vector<std::string> expected_environment() {
    // Must be called while the test's EnvOverride is alive, so that the list contains the
    // BRIX_TEST_ variables the child inherited. The two settings are filtered out and added once,
    // so a child that got both the old and the new entry would not match.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("TELVANORA_PORT=") && !entry.starts_with("NODE_ENV=")) {
            env.push_back(entry);
        }
    }
    env.push_back("TELVANORA_PORT=20128");
    env.push_back("NODE_ENV=production");
    std::sort(env.begin(), env.end());
    return env;
}

// A resource folder holding local-ai/start.js, and a Perl stand-in for Node.js.
struct ResourceTree {
    // Members are initialized in the order of declaration, and the paths below are built from this
    // one, so it has to stay first.
    test::TempDir dir;
    fs::path resources = dir.path() / "share/brix";
    fs::path service = resources / "local-ai";
    fs::path fake_node = dir.path() / "bin/node";
    fs::path record = dir.path() / "record";

    ResourceTree() {
        test::write_file(service / "start.js", test::read_file(fixtures / "start.js"));
        test::write_file(fake_node, test::read_file(fixtures / "fake-node.pl"), true);
    }
};

struct NodeProgram {
    const char* name;
    bool real_node; // /usr/bin/node; otherwise the stand-in
};

void PrintTo(const NodeProgram& c, std::ostream* os) {
    *os << c.name;
}

class SpawnLocalAi : public testing::TestWithParam<NodeProgram> {};

TEST_P(SpawnLocalAi, StartsTheScriptInItsFolderWithThePortAndMode) {
    ResourceTree tree;
    const fs::path node = GetParam().real_node ? fs::path("/usr/bin/node") : tree.fake_node;
    if (GetParam().real_node && !fs::exists(node)) {
        GTEST_SKIP() << "Node.js is not installed at /usr/bin/node (Debian package nodejs)";
    }
    // The first two values differ from those the service must get, so passing the inherited ones
    // through would be noticed. The third shows that unrelated variables are kept.
    EnvOverride env({{"TELVANORA_PORT", "1"},
                     {"NODE_ENV", "development"},
                     {"BRIX_TEST_INHERITED", "kept as it is"},
                     {"BRIX_TEST_RECORD", tree.record.string()}});

    std::optional<ChildProcess> child = spawn_local_ai(tree.resources, node);
    ASSERT_TRUE(child);
    // Waiting comes before reading the record, which might be incomplete while the child still
    // runs.
    auto status = child->wait();
    ASSERT_TRUE(status);
    ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;

    const Record record = parse_record(test::read_file(tree.record));
    // Node.js reports the script as it resolved it against its working folder.
    const std::vector<std::string> args = {
        GetParam().real_node ? (tree.service / "start.js").string() : "start.js"};
    EXPECT_EQ(record.args, args);
    EXPECT_EQ(record.cwd, tree.service.string());
    EXPECT_EQ(record.env, expected_environment());
}

INSTANTIATE_TEST_SUITE_P(Programs, SpawnLocalAi,
                         testing::Values(NodeProgram{"NodeStandIn", false},
                                         NodeProgram{"RealNode", true}),
                         [](const auto& p) { return std::string(p.param.name); });

struct NoServiceCase {
    const char* name;
    // Spoils the finished tree before the start is tried; it is a plain function pointer, so the
    // lambdas in the table cannot capture anything.
    void (*arrange)(ResourceTree&);
    fs::path (*node)(const ResourceTree&);
};

void PrintTo(const NoServiceCase& c, std::ostream* os) {
    *os << c.name;
}

fs::path stand_in(const ResourceTree& t) {
    return t.fake_node;
}

// The permission case replaces the mode with read for the owner alone, which leaves no execute
// bit.
const NoServiceCase no_service_cases[] = {
    {"ScriptMissing", [](ResourceTree& t) { fs::remove(t.service / "start.js"); }, stand_in},
    {"ServiceFolderMissing", [](ResourceTree& t) { fs::remove_all(t.service); }, stand_in},
    {"ScriptIsADanglingLink",
     [](ResourceTree& t) {
         fs::remove(t.service / "start.js");
         fs::create_symlink(t.service / "gone.js", t.service / "start.js");
     },
     stand_in},
    {"NodeNotExecutable",
     [](ResourceTree& t) { fs::permissions(t.fake_node, fs::perms::owner_read); }, stand_in},
    {"NodeMissing", [](ResourceTree&) {},
     [](const ResourceTree& t) { return t.dir.path() / "none"; }},
};

class NoLocalAi : public testing::TestWithParam<NoServiceCase> {};

TEST_P(NoLocalAi, StartsNoProcess) {
    ResourceTree tree;
    GetParam().arrange(tree);
    EnvOverride env({{"BRIX_TEST_RECORD", tree.record.string()}});

    EXPECT_FALSE(spawn_local_ai(tree.resources, GetParam().node(tree)));
    // Also fails when a child was started, failed and was left uncollected.
    EXPECT_TRUE(test::has_no_children());
    EXPECT_FALSE(fs::exists(tree.record));
}

INSTANTIATE_TEST_SUITE_P(Cases, NoLocalAi, testing::ValuesIn(no_service_cases),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
} // namespace brix
