// The page-command handler inside a real application built on a backend without a display.
#include "file_export/drag_file_export.h"
#include "file_export/export_request.h"
#include "file_export/page_commands.h"
#include "stand_in_window.h"

#include "keel/app/app.h"
#include "keel/ipc/messages.h"

#include <brix/settings.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Both configured windows open on this page, so a different result between them can only come from
// their labels.
const std::string MAKER_PAGE = "https://" + std::string(brix::MAKER_HOST) + "/go";
// An address under the application's own content base. The tests move "main" here to show that the
// right label is not enough without the maker page.
const std::string START_PAGE = "keel://localhost/index.html";
// Passes the handler's URL checks: with a good name and the right page, the request gets as far as
// the backend, which alone decides whether the drag starts.
const std::string GOOD_URL = "https://" + std::string(brix::STORAGE_HOST) +
                             std::string(brix::STORAGE_SIGN_PATH_PREFIX) +
                             "0b6f3a8e-4c1d-4f2a-9b7e-1c2d3e4f5a6b/report.pdf?token=abc";

// The drags the stand-in backend was asked to carry; it carries them only when `accept`.
struct Drags {
    // Read at each start_file_drag, so a test can switch between accepting and refusing while the
    // application runs.
    bool accept = false;
    // Holds accepted drags only, in the order they began. Each spec arrives with its event
    // callbacks, which lets a test play the backend's part and report how the drag went on.
    std::vector<keel::backend::FileDragSpec> begun;
};

// Has no event loop: run calls on_ready and returns, and post runs its function on the spot. The
// application's whole life therefore passes synchronously inside run_and_return, and tests need no
// waiting.
class StandInRuntime : public keel::backend::Runtime {
public:
    // The pointer is not owned and may be null, which means that every drag is refused. When it is
    // given, the Drags object has to outlive the runtime.
    explicit StandInRuntime(Drags* drags) : drags_(drags) {}
    std::string own_content_base() const override { return "keel://localhost/"; }
    keel::Result<std::unique_ptr<keel::backend::WindowImpl>>
    create_window(const keel::WindowConfig&, const std::string& start_url,
                  const std::optional<keel::Image>&) override {
        // The window starts out with the configured URL as its address, which is what the origin
        // gate later reads back.
        return std::unique_ptr<keel::backend::WindowImpl>(
            std::make_unique<brix::test::StandInWindow>(start_url));
    }
    keel::Result<std::unique_ptr<keel::backend::TrayImpl>>
    create_tray(keel::backend::TraySpec) override {
        return keel::fail("no tray here");
    }
    void run(std::function<void()> on_ready) override { on_ready(); }
    void quit() override {}
    // Posted work is finished before post returns, on the caller's own stack.
    void post(std::function<void()> f) override { f(); }
    keel::Result<void> open_url(const std::string&) override {
        return keel::fail("no opener here");
    }
    // Fixed at true, so that the answer to "file_export_supported" depends on the calling window
    // and its page alone.
    bool file_drag_supported() const override { return true; }
    keel::Result<void> start_file_drag(keel::backend::FileDragSpec spec) override {
        // A missing Drags and one that does not accept give the same failure, and neither records
        // anything. The tests expect the page to see HOLD_DRAG_HANDLE_MESSAGE for it.
        if (!drags_ || !drags_->accept)
            return keel::fail("no mouse button is held");
        drags_->begun.push_back(std::move(spec));
        return {};
    }

private:
    Drags* drags_;
};

keel::WindowConfig window_config(std::string label, std::string url) {
    keel::WindowConfig config;
    config.label = std::move(label);
    config.url = std::move(url);
    return config;
}

// Builds an application with a "main" and an "other" window, both showing a maker page, and
// runs `body` inside it.
void with_app(const std::function<void(keel::AppHandle&)>& body, Drags* drags = nullptr) {
    keel::Context context;
    context.config.identifier = "test.file-export";
    context.config.app.windows = {window_config("main", MAKER_PAGE),
                                  window_config("other", MAKER_PAGE)};
    // Guards against a silent pass: if setup were never reached, the expectations inside the body
    // would not run and nothing else would report it.
    bool ran = false;
    auto app = keel::Builder()
                   .runtime_factory([drags](keel::backend::WebServices)
                                        -> keel::Result<std::unique_ptr<keel::backend::Runtime>> {
                       return std::unique_ptr<keel::backend::Runtime>(
                           std::make_unique<StandInRuntime>(drags));
                   })
                   .invoke_handler(brix::handle_command)
                   .setup([&](keel::AppHandle& handle) -> keel::Result<void> {
                       // The body runs during setup, where the configured windows can already be
                       // looked up by label; several tests navigate "main" from here. The
                       // references captured by this lambda stay valid because the application
                       // runs before with_app returns.
                       body(handle);
                       ran = true;
                       return {};
                   })
                   .build(std::move(context));
    // A failed build leaves with_app at this point, before app is dereferenced as a value.
    ASSERT_TRUE(app) << app.error();
    EXPECT_EQ(app->run_and_return([](keel::AppHandle&, const keel::RunEvent&) {}), 0);
    EXPECT_TRUE(ran);
}

// Tells three results apart: ok empty for no answer, true for a resolved call and false for a
// rejected one. The value is the result or the error text accordingly.
struct Answer {
    std::optional<bool> ok; // none: not answered
    json value;
};

struct Outcome {
    bool handled;
    Answer answer;
};

// Hands the handler one command as if the page in the given window had sent it, and returns what
// had been answered by the time the handler came back. Passing std::nullopt makes a call that
// belongs to no window.
Outcome call(keel::AppHandle& app, std::string command, json args,
             std::optional<std::string> window = "main") {
    // Shared with the responder's callback, so the callback still has somewhere to write if the
    // responder lives longer than this function.
    auto answer = std::make_shared<Answer>();
    keel::ipc::Invocation inv;
    inv.command = std::move(command);
    inv.args = std::move(args);
    // Has to come before the next line, which moves the label out of window. A call without a
    // window still gets a webview label, "stray".
    inv.webview_label = window.value_or("stray");
    inv.window_label = std::move(window);
    inv.responder = keel::ipc::Responder([answer](bool ok, const json& value) {
        answer->ok = ok;
        answer->value = value;
    });
    bool handled = brix::handle_command(app, inv);
    // The answer is copied before the call is settled below. Settling first would run the callback
    // for an unanswered call, and ok would read true where the tests expect it to be empty.
    Outcome out{handled, *answer};
    inv.responder.resolve(nullptr); // settle a call left unanswered before it is dropped
    return out;
}

// The framework's rejection for a wrong argument type; the reader's description that follows
// is the framework's own wording.
std::string wrong_type(std::string_view key) {
    // The description is passed as empty, so only the fixed part of the message is built. The
    // argument table treats an expected text ending in ": " as a prefix and accepts whatever
    // follows it.
    return keel::ipc::invalid_args_message(key, "drag_file_export", "");
}
std::string missing(std::string_view key) {
    // Here the description is known as well, so the message is built whole, for an exact
    // comparison.
    return keel::ipc::invalid_args_message(key, "drag_file_export",
                                           keel::ipc::missing_key_message("drag_file_export", key));
}

TEST(HandleCommand, OtherNamesAreLeftUnanswered) {
    with_app([](keel::AppHandle& app) {
        // Near misses of the two command names: other letter case, a trailing space, a letter too
        // few or too many, then an empty name and a plugin command. Each must be left alone, so
        // names are compared exactly and in full.
        for (const char* name :
             {"File_export_supported", "FILE_EXPORT_SUPPORTED", "file_export_supported ",
              "file_export_support", "Drag_file_export", "drag_file_exports", "",
              "plugin:app|version"}) {
            SCOPED_TRACE(name);
            // The arguments would suit a real drag request, so the name is the only reason for the
            // handler to pass the call by.
            auto out = call(app, name, {{"url", GOOD_URL}, {"name", "a"}});
            EXPECT_FALSE(out.handled);
            EXPECT_FALSE(out.answer.ok.has_value());
        }
    });
}

TEST(HandleCommand, FileExportSupported) {
    with_app([](keel::AppHandle& app) {
        auto main = call(app, "file_export_supported", json::object());
        EXPECT_TRUE(main.handled);
        EXPECT_EQ(main.answer.ok, true);
        EXPECT_EQ(main.answer.value, true);

        // "other" shows the same maker page as "main", so its label alone turns the answer to
        // false. The call is still resolved, not rejected: lack of support is a normal result for
        // this command.
        auto other = call(app, "file_export_supported", json::object(), "other");
        EXPECT_EQ(other.answer.ok, true);
        EXPECT_EQ(other.answer.value, false);

        // Arguments are not looked at.
        auto extra = call(app, "file_export_supported", {{"window", "other"}});
        EXPECT_EQ(extra.answer.value, true);

        // The label stays "main" and only the address changes, so the false below comes from the
        // page being shown.
        ASSERT_TRUE(app.webview_window("main")->navigate(*keel::url::parse(START_PAGE)));
        auto start = call(app, "file_export_supported", json::object());
        EXPECT_EQ(start.answer.ok, true);
        EXPECT_EQ(start.answer.value, false);

        // Going back to the maker page brings the support back, so an earlier false is not
        // remembered.
        ASSERT_TRUE(app.webview_window("main")->navigate(*keel::url::parse(MAKER_PAGE)));
        EXPECT_EQ(call(app, "file_export_supported", json::object()).answer.value, true);
    });
}

TEST(HandleCommand, NoCallingWindow) {
    with_app([](keel::AppHandle& app) {
        for (const char* name : {"file_export_supported", "drag_file_export"}) {
            // Two ways to lack a window: no label at all, and a label that no window in this
            // application has. Both commands must claim the call and reject it with the same
            // message, before the page or the arguments matter.
            for (std::optional<std::string> window :
                 {std::optional<std::string>(), std::optional<std::string>("closed")}) {
                SCOPED_TRACE(std::string(name) + " from " + window.value_or("(no window)"));
                auto out = call(app, name, {{"url", GOOD_URL}, {"name", "a"}}, window);
                EXPECT_TRUE(out.handled);
                EXPECT_EQ(out.answer.ok, false);
                EXPECT_EQ(out.answer.value, std::string(keel::ipc::no_window_message));
            }
        }
    });
}

TEST(HandleCommand, DragFileExportArguments) {
    struct Case {
        const char* what;
        json args;
        std::string window;
        std::string message;
    };
    // The rows fix the order of the checks. A wrong or missing argument gives the same message in
    // "other" as in "main", so arguments are read before the page is judged, url before name. With
    // readable arguments, "other" gets the unavailable message even for url "x" and an empty name,
    // so the page is judged before the contents. Then come the URL and name checks, and the
    // backend last.
    const Case cases[] = {
        {"url a number", {{"url", 5}, {"name", "a"}}, "main", wrong_type("url")},
        {"url a number, foreign page", {{"url", 5}, {"name", "a"}}, "other", wrong_type("url")},
        {"both missing", json::object(), "main", missing("url")},
        {"both missing, foreign page", json::object(), "other", missing("url")},
        {"url wrong, name missing", {{"url", nullptr}}, "main", wrong_type("url")},
        {"name missing", {{"url", GOOD_URL}}, "main", missing("name")},
        {"name an array",
         {{"url", GOOD_URL}, {"name", json::array({"a"})}},
         "main",
         wrong_type("name")},
        {"key in other case", {{"URL", GOOD_URL}, {"name", "a"}}, "main", missing("url")},
        {"arguments not an object", json::array({GOOD_URL, "a"}), "main", missing("url")},
        {"foreign page",
         {{"url", GOOD_URL}, {"name", "a"}},
         "other",
         std::string(brix::EXPORT_UNAVAILABLE_MESSAGE)},
        {"foreign page, bad request",
         {{"url", "x"}, {"name", ""}},
         "other",
         std::string(brix::EXPORT_UNAVAILABLE_MESSAGE)},
        {"maker page, bad URL",
         {{"url", "x"}, {"name", "a"}},
         "main",
         std::string(brix::INVALID_DOWNLOAD_MESSAGE)},
        {"maker page, bad name",
         {{"url", GOOD_URL}, {"name", "a/b"}},
         "main",
         std::string(brix::INVALID_NAME_MESSAGE)},
        // The stand-in backend refuses the drag, as when no mouse button is held.
        {"maker page, valid request",
         {{"url", GOOD_URL}, {"name", "a"}},
         "main",
         std::string(brix::HOLD_DRAG_HANDLE_MESSAGE)},
    };
    with_app([&](keel::AppHandle& app) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            auto out = call(app, "drag_file_export", c.args, c.window);
            EXPECT_TRUE(out.handled);
            EXPECT_EQ(out.answer.ok, false);
            // Checked with ASSERT because get<std::string> below throws on a value of any other
            // type.
            ASSERT_TRUE(out.answer.value.is_string());
            const auto text = out.answer.value.get<std::string>();
            // A prefix must also be followed by something, so a type error that lacks its
            // description fails here.
            if (c.message.ends_with(": "))
                EXPECT_TRUE(text.starts_with(c.message) && text.size() > c.message.size()) << text;
            else
                EXPECT_EQ(text, c.message);
        }
    });
}

TEST(HandleCommand, DragFileExportFromStartPage) {
    with_app([](keel::AppHandle& app) {
        ASSERT_TRUE(app.webview_window("main")->navigate(*keel::url::parse(START_PAGE)));
        // The same request from "main" on the maker page reaches the backend; here it stops at the
        // page check, because the window has moved away.
        auto out = call(app, "drag_file_export", {{"url", GOOD_URL}, {"name", "a"}});
        EXPECT_EQ(out.answer.ok, false);
        EXPECT_EQ(out.answer.value, std::string(brix::EXPORT_UNAVAILABLE_MESSAGE));
    });
}

TEST(HandleCommand, DragFileExportStartsOneDrag) {
    // Declared outside with_app because the runtime keeps a plain pointer to it until the
    // application is gone.
    Drags drags;
    with_app(
        [&](keel::AppHandle& app) {
            const auto drag = [&](const std::string& name) {
                return call(app, "drag_file_export", {{"url", GOOD_URL}, {"name", name}});
            };
            // Set before the first request; with the default of false the backend would refuse it.
            drags.accept = true;
            auto first = drag("report.pdf");
            ASSERT_EQ(first.answer.ok, true) << first.answer.value;
            // A started drag is answered with an unsigned number. Further down, each later drag
            // must get a larger one, so a number is not used twice.
            ASSERT_TRUE(first.answer.value.is_number_unsigned());
            auto second = drag("notes .txt");
            ASSERT_EQ(second.answer.ok, true) << second.answer.value;
            EXPECT_GT(second.answer.value.get<std::uint64_t>(),
                      first.answer.value.get<std::uint64_t>());

            // A refusal between two accepted drags must reach the page as an error and must not
            // upset the drag that follows.
            drags.accept = false;
            auto refused = drag("c");
            EXPECT_EQ(refused.answer.ok, false);
            EXPECT_EQ(refused.answer.value, std::string(brix::HOLD_DRAG_HANDLE_MESSAGE));
            drags.accept = true;
            auto third = drag("d");
            ASSERT_EQ(third.answer.ok, true) << third.answer.value;
            // Only growth is required, not a step of one, so a refused drag may or may not use up
            // a number.
            EXPECT_GT(third.answer.value.get<std::uint64_t>(),
                      second.answer.value.get<std::uint64_t>());

            // Four requests were made and three accepted, so "c" must have left no spec behind.
            // ASSERT also protects the indexing below.
            ASSERT_EQ(drags.begun.size(), 3u);
            // The backend gets each name as the page gave it, including the space before the dot
            // in "notes .txt". "d" comes third because "c" was refused.
            const char* names[] = {"report.pdf", "notes .txt", "d"};
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(drags.begun[i].window_label, "main");
                ASSERT_EQ(drags.begun[i].items.size(), 1u);
                EXPECT_EQ(drags.begun[i].items[0].file_name, names[i]);
            }

            // A drag that ends without a drop leaves nothing to download.
            auto& ended = drags.begun[0];
            // Ending comes first, so the request below arrives for a drag that is already over. It
            // must fail at once, and its completion callback must not run either.
            ended.events.ended();
            bool provider_ran = false;
            auto late = ended.events.request(ended.items[0].key, "/nonexistent/report.pdf",
                                             [&](keel::Result<void>) { provider_ran = true; });
            EXPECT_FALSE(late);
            EXPECT_FALSE(provider_ran);
            // Ends the two drags still open. The first is ended a second time here, so ended has
            // to tolerate being repeated.
            for (auto& spec : drags.begun)
                spec.events.ended();
        },
        &drags);
}

} // namespace
