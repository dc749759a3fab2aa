// The URL opener in a real window under X: link clicks made with the real pointer (xdotool)
// leave through the opener or stay with the page, and revealing a file reaches the file manager
// on the test's private session bus, or the folder opener when none answers. A stand-in
// `xdg-open` first on PATH records what it is asked to open. Run by CTest inside xvfb-run
// (and dbus-run-session for the file manager).
#include "helper_process.h"
#include "keel/plugins/opener.h"
#include "run_command.h"
#include "temp_dir.h"
#include "test_app.h"
#include "watch.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <span>

namespace opener_test {
extern const std::span<const unsigned char> page_html;
}

namespace {

namespace fs = std::filesystem;
using brix::test::env;
using brix::test::eventually;
using brix::test::lines_of;
using brix::test::run_command;
using nlohmann::json;

struct Point {
    int x = 0, y = 0;
};

// What the page reported, written on the main thread and read by the driving thread.
class Page {
public:
    void ready(json report) {
        std::lock_guard lock(mutex_);
        ready_ = std::move(report);
    }
    std::optional<json> ready() {
        std::lock_guard lock(mutex_);
        return ready_;
    }
    void clicked(json click) {
        std::lock_guard lock(mutex_);
        clicks_.push_back(std::move(click));
    }
    std::vector<json> clicks() {
        std::lock_guard lock(mutex_);
        return clicks_;
    }

private:
    std::mutex mutex_;
    std::optional<json> ready_;
    std::vector<json> clicks_;
};

// Runs `f` on the main thread and waits for its result.
template <class F> auto on_main(const keel::AppHandle& app, F f) {
    std::promise<decltype(f())> result;
    auto future = result.get_future();
    app.runtime().post([&] { result.set_value(f()); });
    return future.get();
}

class Opener : public ::testing::Test {
protected:
    void SetUp() override {
        if (env("DISPLAY").empty())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(dir) << dir.error();
        // The stand-in opener: records its argument, one per line.
        fs::create_directories(*dir / "bin");
        std::ofstream(*dir / "bin" / "xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_log.string() << "'\n";
        fs::permissions(*dir / "bin" / "xdg-open", fs::perms::owner_all);
        ::setenv("PATH", ((*dir / "bin").string() + ":" + env("PATH")).c_str(), 1);
    }

    // Runs the application until `drive` is done; `drive` runs on a thread of its own.
    void run_app(const std::function<void(keel::AppHandle)>& drive) {
        auto context = brix::test::test_context(
            {.identifier = "org.example.opener-test",
             .title = "opener test",
             .width = 500,
             .height = 400,
             .x = 0,
             .y = 0,
             .page = opener_test::page_html,
             .page_scripts = {keel::page::core_js, keel::page::opener_js}});
        auto grants = brix::test::grants_for_main({"plugin:opener|open_url",
                                                   "plugin:opener|reveal_item_in_dir", "page_ready",
                                                   "clicked", "reveal_targets"});
        ASSERT_TRUE(grants) << grants.error();
        grants->global_scopes.emplace("opener", keel::acl::Scope{{{{"url", "mailto:*"}},
                                                                  {{"url", "tel:*"}},
                                                                  {{"url", "http://*"}},
                                                                  {{"url", "https://*"}}},
                                                                 {}});
        context.authority = brix::test::authority_of(std::move(*grants));

        keel::Builder builder;
        builder.plugin(keel::plugins::opener());
        builder.invoke_handler([this](keel::AppHandle&, keel::ipc::Invocation& call) {
            if (call.command == "page_ready")
                page.ready(call.args);
            else if (call.command == "clicked")
                page.clicked(call.args);
            else if (call.command != "reveal_targets")
                return false;
            call.responder.resolve(call.command == "reveal_targets" ? reveal_targets : json());
            return true;
        });
        auto app = builder.build(std::move(context));
        ASSERT_TRUE(app) << app.error();
        EXPECT_EQ(brix::test::run_driven(*app, drive), 0);
    }

    json wait_for_page() {
        EXPECT_TRUE(eventually([&] { return page.ready().has_value(); }))
            << "the page never loaded";
        return page.ready().value_or(json::object());
    }

    // The application's windows, without popups such as a link's tooltip. Main thread only.
    static std::vector<GtkWindow*> app_windows() {
        std::vector<GtkWindow*> found;
        GList* windows = gtk_window_list_toplevels();
        for (GList* w = windows; w; w = w->next)
            if (gtk_window_get_window_type(GTK_WINDOW(w->data)) == GTK_WINDOW_TOPLEVEL)
                found.push_back(GTK_WINDOW(w->data));
        g_list_free(windows);
        return found;
    }

    // The screen position of a point of the page, from the web view's place on the screen.
    static Point on_screen(const keel::AppHandle& app, const json& at) {
        auto origin = on_main(app, [] {
            Point p;
            auto windows = app_windows();
            if (!windows.empty())
                gdk_window_get_origin(gtk_widget_get_window(gtk_bin_get_child(GTK_BIN(windows[0]))),
                                      &p.x, &p.y);
            return p;
        });
        return {origin.x + at.value("x", 0), origin.y + at.value("y", 0)};
    }

    void click(const keel::AppHandle& app, const json& at, bool with_control = false) {
        auto p = on_screen(app, at);
        std::vector<std::string> args = {"xdotool", "mousemove", "--sync", std::to_string(p.x),
                                         std::to_string(p.y)};
        for (const char* word : with_control ? std::vector<const char*>{"keydown", "ctrl", "click",
                                                                        "1", "keyup", "ctrl"}
                                             : std::vector<const char*>{"click", "1"})
            args.emplace_back(word);
        auto clicked = run_command(args);
        ASSERT_TRUE(clicked) << clicked.error();
    }

    keel::Result<brix::test::TempDir> dir = brix::test::TempDir::create();
    fs::path opened_log = dir ? *dir / "opened.log" : fs::path();
    json reveal_targets = json::array();
    Page page;
};

// A link meant for a new window goes to the default browser when its scheme is one the opener
// takes, and stays with the page otherwise; the window never leaves its page.
TEST_F(Opener, LinksLeaveThroughTheOpener) {
    std::string shown;
    int toplevels = 0;
    std::vector<std::string> opened_when_done;
    run_app([&](keel::AppHandle app) {
        auto links = wait_for_page();
        click(app, links["file"]);
        click(app, links["web"]);
        click(app, links["plain"], true);
        EXPECT_TRUE(eventually([&] { return page.clicks().size() == 3; }));
        EXPECT_TRUE(eventually([&] { return lines_of(opened_log).size() >= 2; }));
        opened_when_done = lines_of(opened_log);
        shown = on_main(app, [&] {
            auto* window = app.webview_window("main");
            auto url = window ? window->url() : keel::Result<std::string>(keel::fail("gone"));
            return url ? *url : url.error();
        });
        toplevels = on_main(app, [] { return static_cast<int>(app_windows().size()); });
    });
    EXPECT_EQ(
        page.clicks(),
        (std::vector<json>{{{"id", "file"}, {"button", 0}, {"ctrl", false}, {"prevented", true}},
                           {{"id", "web"}, {"button", 0}, {"ctrl", false}, {"prevented", true}},
                           {{"id", "plain"}, {"button", 0}, {"ctrl", true}, {"prevented", true}}}));
    EXPECT_EQ(opened_when_done, (std::vector<std::string>{"https://example.com/from-blank?x=1",
                                                          "http://example.org/with-control"}));
    EXPECT_EQ(shown, "keel://localhost/index.html");
    EXPECT_EQ(toplevels, 1);
}

class Reveal : public Opener {
protected:
    void SetUp() override {
        Opener::SetUp();
        if (IsSkipped())
            return;
        if (env("DBUS_SESSION_BUS_ADDRESS").empty())
            GTEST_SKIP() << "no private session bus (run through CTest)";
        fs::create_directories(*dir / "folder");
        std::ofstream(*dir / "folder" / "report.pdf") << "pdf";
    }
    fs::path shown_log = dir ? *dir / "shown.log" : fs::path();
};

TEST_F(Reveal, AsksTheFileManagerToShowTheItem) {
    if (env("KEEL_FILE_MANAGER_RECORDER").empty() || env("KEEL_DBUS_PYTHON").empty())
        GTEST_SKIP() << "KEEL_FILE_MANAGER_RECORDER is not set (run through CTest)";
    brix::test::HelperProcess recorder(
        {env("KEEL_DBUS_PYTHON"), env("KEEL_FILE_MANAGER_RECORDER"), shown_log.string()});
    ASSERT_TRUE(eventually([&] { return !lines_of(shown_log).empty(); }))
        << "the stand-in file manager never started";
    const auto file = *dir / "folder" / "report.pdf";
    const auto missing = *dir / "folder" / "missing.pdf";
    reveal_targets = {file.string(), missing.string(), (*dir / "folder").string() + "/"};
    json report;
    run_app([&](keel::AppHandle) { report = wait_for_page(); });
    EXPECT_EQ(report["results"],
              (json{{{"ok", nullptr}},
                    {{"error", "Cannot reveal " + missing.string() + ": no such file or folder"}},
                    {{"ok", nullptr}}}));
    std::vector<json> shown;
    for (const auto& line : lines_of(shown_log))
        shown.push_back(json::parse(line));
    EXPECT_EQ(shown,
              (std::vector<json>{
                  {{"ready", true}},
                  {{"show_items", {"file://" + file.string()}}, {"startup_id", ""}},
                  {{"show_items", {"file://" + (*dir / "folder").string()}}, {"startup_id", ""}}}));
    EXPECT_TRUE(lines_of(opened_log).empty());
}

// No file manager on the bus (and none it could start): the folder is opened instead.
TEST_F(Reveal, OpensTheFolderWhenNoFileManagerAnswers) {
    const auto file = *dir / "folder" / "report.pdf";
    reveal_targets = {file.string()};
    json report;
    run_app([&](keel::AppHandle) { report = wait_for_page(); });
    EXPECT_EQ(report["results"], (json{{{"ok", nullptr}}}));
    EXPECT_TRUE(eventually([&] { return !lines_of(opened_log).empty(); }));
    EXPECT_EQ(lines_of(opened_log),
              (std::vector<std::string>{"file://" + file.parent_path().string()}));
}

} // namespace
