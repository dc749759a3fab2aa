// Dragging a file promise out of a real window under X, with the real pointer (xdotool), onto a
// drop target that speaks the Direct Save protocol, with a stand-in notification service on the
// test's private session bus. Run by CTest inside dbus-run-session and xvfb-run.
#include "helper_process.h"
#include "keel/plugins/drag_out.h"
#include "temp_dir.h"
#include "test_app.h"
#include "watch.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <span>

namespace drag_test {
extern const std::span<const unsigned char> page_html;
}

namespace {

namespace fs = std::filesystem;
using brix::test::env;
using brix::test::eventually;
using brix::test::lines_of;
using keel::Result;
using nlohmann::json;

// Where things are on the screen: the application's window at the top left, the drop target
// to its right, and empty root window below both.
constexpr int press_x = 200, press_y = 200;
constexpr int target_x = 700, target_y = 100, on_target_x = 850, on_target_y = 250;
constexpr int nowhere_x = 400, nowhere_y = 800;

std::string content_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

size_t count_of(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

void drag_pointer(int to_x, int to_y) {
    auto command = "sh '" + env("KEEL_DRAG_POINTER") + "' " + std::to_string(press_x) + " " +
                   std::to_string(press_y) + " " + std::to_string(to_x) + " " +
                   std::to_string(to_y);
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// What the next press on the page's drag handle drags, and what came of each start. Set by the
// test's thread, read by the page-command handler on the main thread.
class Stage {
public:
    // `then_another`: once the drag has begun, try to start one more while it is under way.
    void next(std::string name, keel::drag_out::Provider provider, bool then_another = false) {
        std::lock_guard lock(mutex_);
        next_ = keel::drag_out::make_file_promise(std::move(name), std::move(provider));
        last_provider_ = next_->provider;
        then_another_ = then_another;
    }
    std::optional<keel::drag_out::FilePromise> take_next(bool& then_another) {
        std::lock_guard lock(mutex_);
        then_another = std::exchange(then_another_, false);
        return std::exchange(next_, std::nullopt);
    }
    void started(Result<std::uint64_t> answer) {
        std::lock_guard lock(mutex_);
        starts_.push_back(answer ? json(*answer) : json{{"refused", answer.error()}});
    }
    std::vector<json> starts() {
        std::lock_guard lock(mutex_);
        return starts_;
    }
    // Whether the facility still holds the last promise handed to it.
    bool last_provider_held() {
        std::lock_guard lock(mutex_);
        return !last_provider_.expired();
    }
    void page_ready() {
        std::lock_guard lock(mutex_);
        page_ready_ = true;
    }
    bool is_page_ready() {
        std::lock_guard lock(mutex_);
        return page_ready_;
    }

private:
    std::mutex mutex_;
    std::optional<keel::drag_out::FilePromise> next_;
    std::weak_ptr<const keel::drag_out::Provider> last_provider_;
    bool then_another_ = false;
    std::vector<json> starts_;
    bool page_ready_ = false;
};

Result<void> write_file(const fs::path& destination, const std::string& content) {
    std::ofstream out(destination, std::ios::binary);
    out << content;
    out.close();
    if (!out)
        return keel::fail("could not write " + destination.string());
    return {};
}

std::string payload(const std::string& tag) {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += tag + " line " + std::to_string(i) + "\n";
    return text;
}

keel::drag_out::FilePromise unused_promise() {
    return keel::drag_out::make_file_promise("unused.txt",
                                             [](const fs::path&) { return Result<void>{}; });
}

// Two providers that each wait until the other has started.
class Meeting {
public:
    Result<void> arrive() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return arrived_ == 2; }))
            return keel::fail("the other export never started");
        return {};
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
};

class DragOut : public ::testing::Test {
protected:
    void SetUp() override {
        if (env("DISPLAY").empty())
            GTEST_SKIP() << "no X display";
        for (auto* name :
             {"KEEL_XDS_TARGET", "KEEL_DRAG_POINTER", "KEEL_NOTIFY_RECORDER", "KEEL_DBUS_PYTHON"})
            if (env(name).empty())
                GTEST_SKIP() << name << " is not set (run through CTest)";
        if (env("DBUS_SESSION_BUS_ADDRESS").empty())
            GTEST_SKIP() << "no private session bus (run through CTest)";
        ASSERT_TRUE(dir) << dir.error();
        fs::create_directories(drops);
    }

    // The drop target and the notification service, each up before the drags begin.
    void start_helpers(std::vector<std::string> target_flags) {
        std::vector<std::string> target_args = {env("KEEL_XDS_TARGET"), drops.string(),
                                                target_log.string(), std::to_string(target_x),
                                                std::to_string(target_y)};
        target_args.insert(target_args.end(), target_flags.begin(), target_flags.end());
        target.emplace(target_args);
        notifier.emplace(std::vector<std::string>{
            env("KEEL_DBUS_PYTHON"), env("KEEL_NOTIFY_RECORDER"), notify_log.string()});
        ASSERT_TRUE(eventually([&] { return count_of(lines_of(target_log), "ready") == 1; }))
            << "the drop target never showed";
        ASSERT_TRUE(eventually([&] { return !lines_of(notify_log).empty(); }))
            << "the notification service never started";
    }

    // Runs the application until `drive` is done; `drive` runs on a thread of its own.
    void run_app(const std::function<void(keel::AppHandle)>& drive) {
        keel::WindowConfig hidden;
        hidden.label = "hidden";
        hidden.visible = false;
        auto context = brix::test::test_context({.identifier = "org.example.drag-out-test",
                                                 .title = "drag test",
                                                 .width = 500,
                                                 .height = 400,
                                                 .x = 0,
                                                 .y = 0,
                                                 .more_windows = {hidden},
                                                 .page = drag_test::page_html});

        keel::Builder builder;
        builder.invoke_handler([this](keel::AppHandle& app, keel::ipc::Invocation& call) {
            if (call.command == "page_ready") {
                stage.page_ready();
            } else if (call.command == "start_test_drag") {
                bool then_another = false;
                if (auto promise = stage.take_next(then_another)) {
                    stage.started(keel::drag_out::start_drag(app, "main", {std::move(*promise)}));
                    if (then_another)
                        stage.started(keel::drag_out::start_drag(app, "main", {unused_promise()}));
                }
            } else {
                return false;
            }
            call.responder.resolve(nullptr);
            return true;
        });
        auto app = builder.build(std::move(context));
        ASSERT_TRUE(app) << app.error();
        EXPECT_EQ(brix::test::run_driven(*app, drive), 0);
    }

    void wait_for_page() {
        ASSERT_TRUE(eventually([&] { return stage.is_page_ready(); })) << "the page never loaded";
    }

    keel::Result<brix::test::TempDir> dir = brix::test::TempDir::create();
    fs::path drops = dir ? *dir / "drops" : fs::path();
    fs::path target_log = dir ? *dir / "target.log" : fs::path();
    fs::path notify_log = dir ? *dir / "notify.log" : fs::path();
    std::optional<brix::test::HelperProcess> target, notifier;
    Stage stage;
};

// The file is written where the target asked for it; the answer "S" comes at once, a second
// request for the same promise gets "E", and a premature one does not use the promise up.
TEST_F(DragOut, DropWritesTheFileThere) {
    start_helpers({"--premature", "--twice"});
    std::atomic<int> calls = 0;
    const auto content = payload("one");
    run_app([&](keel::AppHandle app) {
        wait_for_page();
        EXPECT_TRUE(keel::drag_out::is_supported(app));
        // Refused starts, made from this thread and handed to the main thread.
        const std::pair<const char*, const char*> refusals[] = {
            {"main", "no mouse button is held"},
            {"hidden", "the window has no native window"},
            {"none", "no window labelled `none`"},
        };
        for (auto [label, message] : refusals) {
            auto refused = keel::drag_out::start_drag(app, label, {unused_promise()});
            ASSERT_FALSE(refused) << label;
            EXPECT_EQ(refused.error(), message);
        }

        stage.next(
            "one.txt",
            [&](const fs::path& destination) {
                ++calls;
                return write_file(destination, content);
            },
            true);
        drag_pointer(on_target_x, on_target_y);
        EXPECT_TRUE(eventually([&] { return lines_of(target_log).size() >= 5; }));
        EXPECT_TRUE(eventually([&] { return content_of(drops / "one.txt") == content; }));
    });
    EXPECT_EQ(lines_of(target_log),
              (std::vector<std::string>{"ready", "answer premature E", "drop one.txt",
                                        "answer drop S", "answer again E"}));
    EXPECT_EQ(calls.load(), 1);
    // Every refused start took a number; one drag at a time.
    EXPECT_EQ(stage.starts(),
              (std::vector<json>{json(4), json{{"refused", "another drag is under way"}}}));
    EXPECT_EQ(lines_of(notify_log).size(), 1u) << "a success needs no notice";
}

TEST_F(DragOut, TwoDropsWriteAtTheSameTime) {
    start_helpers({});
    Meeting meeting;
    const auto first = payload("first"), second = payload("second");
    run_app([&](keel::AppHandle) {
        wait_for_page();
        stage.next("first.txt", [&](const fs::path& destination) -> Result<void> {
            if (auto met = meeting.arrive(); !met)
                return met;
            return write_file(destination, first);
        });
        drag_pointer(on_target_x, on_target_y);
        ASSERT_TRUE(
            eventually([&] { return count_of(lines_of(target_log), "answer drop S") == 1; }));
        stage.next("second.txt", [&](const fs::path& destination) -> Result<void> {
            if (auto met = meeting.arrive(); !met)
                return met;
            return write_file(destination, second);
        });
        drag_pointer(on_target_x, on_target_y);
        EXPECT_TRUE(eventually([&] {
            return content_of(drops / "first.txt") == first &&
                   content_of(drops / "second.txt") == second;
        }));
    });
    EXPECT_EQ(content_of(drops / "first.txt"), first);
    EXPECT_EQ(content_of(drops / "second.txt"), second);
    auto starts = stage.starts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_LT(starts[0].get<std::uint64_t>(), starts[1].get<std::uint64_t>());
    EXPECT_EQ(lines_of(notify_log).size(), 1u) << lines_of(notify_log).back();
}

// The target hears only "S"; the user learns of the failure from the desktop.
TEST_F(DragOut, FailureIsShownAsANotification) {
    start_helpers({});
    run_app([&](keel::AppHandle) {
        wait_for_page();
        stage.next("broken.pdf", [](const fs::path&) {
            return Result<void>(keel::fail("The file link expired."));
        });
        drag_pointer(on_target_x, on_target_y);
        EXPECT_TRUE(eventually([&] { return lines_of(notify_log).size() >= 2; }));
    });
    auto notices = lines_of(notify_log);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(json::parse(notices[1]), (json{{"app_name", "drag test"},
                                             {"summary", "broken.pdf"},
                                             {"body", "The file link expired."}}));
    EXPECT_EQ(count_of(lines_of(target_log), "answer drop S"), 1u);
    EXPECT_FALSE(fs::exists(drops / "broken.pdf"));
}

// Released over no drop target, or over the application's own window: nothing is written and
// the promise is let go.
TEST_F(DragOut, DragWithoutADropWritesNothing) {
    start_helpers({});
    std::atomic<int> calls = 0;
    auto provider = [&](const fs::path& destination) {
        ++calls;
        return write_file(destination, "never");
    };
    run_app([&](keel::AppHandle) {
        wait_for_page();
        for (auto [x, y] : {std::pair{nowhere_x, nowhere_y}, std::pair{press_x + 100, press_y}}) {
            stage.next("kept.txt", provider);
            drag_pointer(x, y);
            EXPECT_TRUE(eventually([&] { return !stage.last_provider_held(); }))
                << "the promise was never discarded (released at " << x << "," << y << ")";
        }
    });
    EXPECT_EQ(calls.load(), 0);
    EXPECT_TRUE(fs::is_empty(drops));
    EXPECT_EQ(stage.starts().size(), 2u);
    EXPECT_EQ(lines_of(target_log), std::vector<std::string>{"ready"});
}

} // namespace
