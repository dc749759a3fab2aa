// The URL opener without a display: which URLs its scope admits, and how its page commands
// answer, against a stand-in backend that records what it was asked to open.
#include "fake_runtime.h"
#include "keel/acl/authority.h"
#include "keel/plugins/opener.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>

namespace {

using keel::plugins::check_open_url;
using nlohmann::json;
namespace fs = std::filesystem;

keel::acl::Scope default_urls(std::vector<keel::acl::ScopeValue> deny = {}) {
    return {
        {{{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}},
        std::move(deny)};
}

struct ScopeCase {
    std::string url;
    std::optional<std::string> with;
    std::optional<std::string> refusal; // nothing: opened
};

void PrintTo(const ScopeCase& c, std::ostream* os) {
    *os << json(c.url).dump() << (c.with ? " with " + *c.with : "");
}

class OpenerScope : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(OpenerScope, AdmitsOnlyTheDefaultSchemesInLowerCase) {
    const auto& c = GetParam();
    const auto scope = default_urls();
    auto verdict = check_open_url(&scope, c.url, c.with);
    if (!c.refusal) {
        EXPECT_TRUE(verdict) << verdict.error();
    } else {
        ASSERT_FALSE(verdict);
        EXPECT_EQ(verdict.error(), *c.refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Urls, OpenerScope,
    ::testing::Values(
        ScopeCase{"https://x", {}, {}}, ScopeCase{"http://x/a/b?c#d", {}, {}},
        ScopeCase{"mailto:a@b", {}, {}}, ScopeCase{"tel:1", {}, {}},
        ScopeCase{"HTTPS://x", {}, "Not allowed to open url HTTPS://x"},
        ScopeCase{"Mailto:a@b", {}, "Not allowed to open url Mailto:a@b"},
        ScopeCase{"file:///etc/passwd", {}, "Not allowed to open url file:///etc/passwd"},
        ScopeCase{"javascript:alert(1)", {}, "Not allowed to open url javascript:alert(1)"},
        // The text as sent: no trimming, no parsing.
        ScopeCase{" https://x", {}, "Not allowed to open url  https://x"},
        ScopeCase{"https:x", {}, "Not allowed to open url https:x"},
        ScopeCase{"", {}, "Not allowed to open url "},
        ScopeCase{"https://x", "firefox", "Not allowed to open url https://x with firefox"},
        ScopeCase{"file:///etc/passwd", "xterm",
                  "Not allowed to open url file:///etc/passwd with xterm"}));

TEST(OpenerScopeRules, DenyWinsAndOddValuesMatchNothing) {
    const auto deny = default_urls({{{"url", "https://blocked.example/*"}}});
    EXPECT_TRUE(check_open_url(&deny, "https://open.example/", std::nullopt));
    EXPECT_FALSE(check_open_url(&deny, "https://blocked.example/a", std::nullopt));

    const keel::acl::Scope odd{{"https://*", {{"url", 1}}, {{"path", "https://*"}}, nullptr}, {}};
    EXPECT_FALSE(check_open_url(&odd, "https://x", std::nullopt));

    auto none = check_open_url(nullptr, "https://x", std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "Not allowed to open url https://x");
}

// The plugin's handler in an application on the stand-in backend, with the opener's scope.
class OpenerCommands : public ::testing::Test {
protected:
    void SetUp() override {
        keel::acl::ResolvedGrants grants;
        grants.global_scopes.emplace("opener", default_urls());
        keel::Context context;
        context.authority =
            std::make_shared<const keel::acl::Authority>(keel::acl::Catalogue{}, std::move(grants));
        keel::Builder builder;
        builder.runtime_factory(keel::testing::fake_runtime(backend));
        auto built = builder.build(std::move(context));
        ASSERT_TRUE(built) << built.error();
        app.emplace(std::move(*built));
    }

    struct Answer {
        bool handled = false;
        bool answered = false; // by the handler, before the call was dropped
        std::optional<bool> ok;
        json value;
    };

    Answer call(std::string_view command, json args) {
        Answer answer;
        keel::ipc::Invocation invocation;
        invocation.command = "plugin:opener|" + std::string(command);
        invocation.args = std::move(args);
        invocation.responder = keel::ipc::Responder([&answer](bool ok, const json& value) {
            answer.ok = ok;
            answer.value = value;
        });
        auto handle = app->handle();
        answer.handled = plugin.handler(handle, command, invocation);
        answer.answered = invocation.responder.answered();
        return answer;
    }

    std::shared_ptr<keel::testing::FakeBackend> backend =
        std::make_shared<keel::testing::FakeBackend>();
    std::optional<keel::App> app;
    keel::Plugin plugin = keel::plugins::opener();
};

TEST_F(OpenerCommands, OpenUrlOpensWhatTheScopeAdmits) {
    auto opened = call("open_url", {{"url", "https://example.com/a?b"}});
    EXPECT_TRUE(opened.handled);
    EXPECT_EQ(opened.ok, true);
    EXPECT_EQ(opened.value, nullptr);
    // An explicit null is no application named.
    EXPECT_EQ(call("open_url", {{"url", "mailto:a@b"}, {"with", nullptr}}).ok, true);

    auto file = call("open_url", {{"url", "file:///etc/passwd"}});
    EXPECT_EQ(file.ok, false);
    EXPECT_EQ(file.value, "Not allowed to open url file:///etc/passwd");
    auto with = call("open_url", {{"url", "https://example.com/"}, {"with", "firefox"}});
    EXPECT_EQ(with.ok, false);
    EXPECT_EQ(with.value, "Not allowed to open url https://example.com/ with firefox");

    EXPECT_EQ(backend->opened_urls,
              (std::vector<std::string>{"https://example.com/a?b", "mailto:a@b"}));
}

TEST_F(OpenerCommands, OpenUrlReportsBadArgumentsAndOpenerFailures) {
    auto missing = call("open_url", json::object());
    EXPECT_EQ(missing.ok, false);
    EXPECT_EQ(missing.value, "invalid args `url` for command `plugin:opener|open_url`: command "
                             "plugin:opener|open_url missing required key url");
    auto number = call("open_url", {{"url", 7}});
    EXPECT_EQ(number.value, "invalid args `url` for command `plugin:opener|open_url`: invalid "
                            "type: number, expected a string");
    auto with = call("open_url", {{"url", "https://x"}, {"with", true}});
    EXPECT_EQ(with.value, "invalid args `with` for command `plugin:opener|open_url`: invalid "
                          "type: boolean, expected a string");
    EXPECT_TRUE(backend->opened_urls.empty());

    backend->open_url_failure = "cannot run xdg-open: not found";
    auto failed = call("open_url", {{"url", "https://x"}});
    EXPECT_EQ(failed.ok, false);
    EXPECT_EQ(failed.value, "cannot run xdg-open: not found");
}

TEST_F(OpenerCommands, RevealChecksThePathBeforeAskingTheBackend) {
    auto relative = call("reveal_item_in_dir", {{"path", "notes.txt"}});
    EXPECT_EQ(relative.ok, false);
    EXPECT_EQ(relative.value, "Cannot reveal notes.txt: the path is not absolute");

    const auto gone =
        fs::temp_directory_path() / ("keel-opener-gone-" + std::to_string(::getpid()));
    auto missing = call("reveal_item_in_dir", {{"path", gone.string()}});
    EXPECT_EQ(missing.ok, false);
    EXPECT_EQ(missing.value, "Cannot reveal " + gone.string() + ": no such file or folder");

    // An existing item reaches the backend, whose answer is the page's; this one cannot.
    auto shown = call("reveal_item_in_dir", {{"path", fs::temp_directory_path().string()}});
    EXPECT_EQ(shown.ok, false);
    EXPECT_EQ(shown.value, "revealing files is not supported on this platform");
}

TEST_F(OpenerCommands, OpenPathIsNotACommand) {
    auto answer = call("open_path", {{"path", "/tmp"}});
    EXPECT_FALSE(answer.handled);
    EXPECT_FALSE(answer.answered);
}

} // namespace
