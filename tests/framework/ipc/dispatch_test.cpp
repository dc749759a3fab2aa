/*
 * Checks how a call is routed to a plugin or to the application, how it is refused, and how a
 * string argument is read from it. `call` builds an invocation whose responder writes into an
 * Answer, and the tests inspect that Answer afterwards. The Routing fixture supplies the
 * permission check, one plugin and the application handler that dispatch chooses between. The
 * responder holds the Answer by reference, so the Answer must be declared before the invocation
 * and outlive it.
 */
#include "keel/ipc/args.h"
#include "keel/ipc/dispatch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using keel::ipc::Invocation;
using nlohmann::json;

struct Answer {
    // Empty until the responder runs, which separates "not answered" from "rejected".
    std::optional<bool> ok;
    json value;
};

// Passing nullopt as the window gives a call from a view that belongs to no window; the webview
// label stays "main" either way.
Invocation call(std::string command, json args, Answer& answer,
                std::optional<std::string> window = "main") {
    Invocation inv;
    inv.command = std::move(command);
    inv.args = std::move(args);
    inv.webview_label = "main";
    inv.window_label = std::move(window);
    inv.responder = keel::ipc::Responder([&answer](bool ok, const json& v) {
        EXPECT_FALSE(answer.ok.has_value()) << "answered twice";
        answer.ok = ok;
        answer.value = v;
    });
    return inv;
}

struct Routing : ::testing::Test {
    std::string last_plugin_command;
    bool app_ran = false;
    keel::ipc::Routes routes;

    void SetUp() override {
        // Sees the full command, prefix included, so "plugin:window|secret" is refused as well as
        // "secret". A returned text is the refusal, nullopt lets the call through.
        routes.check = [](const Invocation& c) -> std::optional<std::string> {
            if (c.command.find("secret") != std::string::npos)
                return "Command " + c.command + " not allowed by ACL";
            return std::nullopt;
        };
        // Returning false means the command is unknown here and leaves the responder unused;
        // dispatch then rejects the call as not found.
        routes.plugins["window"] = [this](std::string_view command, Invocation& c) {
            last_plugin_command = std::string(command);
            if (command != "title")
                return false;
            c.responder.resolve("BRIX");
            return true;
        };
        routes.app = [this](Invocation& c) {
            // Set before the command is compared, so it records that the handler was reached even
            // for a command it does not know.
            app_ran = true;
            if (c.command != "ping")
                return false;
            c.responder.resolve("pong");
            return true;
        };
    }
};

TEST_F(Routing, Routes) {
    struct Case {
        const char* command;
        bool ok;
        json value;
    };
    // Names are case sensitive, and the "not found" message quotes the full command. The plugin
    // does not know "secret" either, yet the last row expects the ACL message, so the check must
    // come before the plugin lookup.
    const Case cases[] = {
        {"plugin:window|title", true, "BRIX"},
        {"ping", true, "pong"},
        {"Ping", false, "Command Ping not found"},
        {"plugin:window|close", false, "Command plugin:window|close not found"},
        {"plugin:nothing|title", false, "Command plugin:nothing|title not found"},
        {"plugin:window", false, "Command plugin:window not found"},
        {"plugin:window|secret", false, "Command plugin:window|secret not allowed by ACL"},
    };
    for (const auto& c : cases) {
        Answer answer;
        keel::ipc::dispatch(routes, call(c.command, json::object(), answer));
        // Stops the test here when there is no answer, since the next line dereferences the
        // optional. Reading it straight after dispatch works because these handlers answer before
        // they return.
        ASSERT_TRUE(answer.ok.has_value()) << c.command;
        EXPECT_EQ(*answer.ok, c.ok) << c.command;
        EXPECT_EQ(answer.value, c.value) << c.command;
    }
}

TEST_F(Routing, RefusedCallRunsNoHandler) {
    Answer answer;
    keel::ipc::dispatch(routes, call("secret", json::object(), answer));
    EXPECT_FALSE(app_ran);
    EXPECT_EQ(answer.value, "Command secret not allowed by ACL");
}

TEST_F(Routing, PluginGetsTheBareCommand) {
    Answer answer;
    keel::ipc::dispatch(routes, call("plugin:window|title", json::object(), answer));
    EXPECT_EQ(last_plugin_command, "title");
}

TEST_F(Routing, CallFromAViewOutsideAWindowIsRejected) {
    Answer answer;
    keel::ipc::dispatch(routes, call("ping", json::object(), answer, std::nullopt));
    EXPECT_FALSE(app_ran);
    // An empty optional does not equal false, so this fails for an unanswered call as well as for
    // an accepted one.
    EXPECT_EQ(answer.ok, false);
}

// The inner block destroys the invocation while the Answer is still alive, so the rejection sent
// by the dropped responder can be recorded.
TEST(Responder, DroppedUnansweredRejects) {
    Answer answer;
    { auto inv = call("x", json::object(), answer); }
    EXPECT_EQ(answer.ok, false);
}

TEST(StringArg, Texts) {
    struct Case {
        json args;
        const char* key;
        std::optional<std::string> value;
        std::string message;
    };
    // A wrong type and a missing key give different messages, and an object holding only other
    // keys reads like an empty one. The message is not compared in the row that succeeds.
    const Case cases[] = {
        {{{"url", "https://x/"}}, "url", "https://x/", ""},
        {{{"url", 5}},
         "url",
         std::nullopt,
         "invalid args `url` for command `drag_file_export`: invalid type: number, expected a "
         "string"},
        {json::object(), "url", std::nullopt,
         "invalid args `url` for command `drag_file_export`: command drag_file_export missing "
         "required key url"},
        {{{"name", "a"}},
         "url",
         std::nullopt,
         "invalid args `url` for command `drag_file_export`: command drag_file_export missing "
         "required key url"},
    };
    for (const auto& c : cases) {
        Answer answer;
        auto inv = call("drag_file_export", c.args, answer);
        auto r = keel::ipc::string_arg(inv, c.key);
        if (c.value) {
            ASSERT_TRUE(r) << r.error();
            EXPECT_EQ(*r, *c.value);
        } else {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), c.message);
        }
        // Answers the call so that its responder is not dropped unanswered at the end of the
        // round.
        inv.responder.resolve(nullptr);
    }
}

} // namespace
