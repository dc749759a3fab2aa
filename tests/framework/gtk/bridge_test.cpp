// The page bridge end to end in a real web view: the page API object is present where it should
// be, calls reach native code with the caller's labels and origin, and answers settle promises.
#include "test_app.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A static file server on loopback, for the remote pages.
class FileServer {
public:
    // Port 0 lets the system pick a free port, which is then read from the server's first output
    // line. The -u flag keeps that line from sitting in Python's buffer while fgets waits for it.
    // If no port can be read, port_ stays 0, which the test checks for.
    explicit FileServer(const fs::path& dir) {
        std::string cmd = "exec python3 -u -m http.server 0 --bind 127.0.0.1 --directory '" +
                          dir.string() + "' 2>/dev/null";
        pipe_ = ::popen(cmd.c_str(), "r");
        char line[256] = {};
        if (pipe_ && std::fgets(line, sizeof line, pipe_))
            std::sscanf(std::strstr(line, "port ") ? std::strstr(line, "port ") : line, "port %d",
                        &port_);
    }
    // pclose waits for the child to exit, and the server does not end by itself, so it has to be
    // killed first.
    ~FileServer() {
        if (pipe_) {
            std::system(
                ("pkill -f 'http.server 0 --bind 127.0.0.1 --directory " + dir_ + "'").c_str());
            ::pclose(pipe_);
        }
    }
    int port() const { return port_; }
    // Call this before the object is destroyed: the destructor finds the server process by this
    // directory, and the constructor does not store it.
    void set_dir(std::string d) { dir_ = std::move(d); }

private:
    FILE* pipe_ = nullptr;
    int port_ = 0;
    std::string dir_;
};

// REMOTE is replaced with a quoted URL before use. The report is awaited before the page navigates
// away, so it has been answered by the time this page is torn down.
const char* local_page = R"(<!doctype html><html><body><script>
(async () => {
  const api = window.__T__;
  const answer = await api.invoke("probe", { where: "local", hasApi: typeof api === "object" });
  let refusal = null;
  try { await api.invoke("nothing_here"); } catch (e) { refusal = e; }
  let denied = null;
  try { await api.invoke("not_granted"); } catch (e) { denied = e; }
  await api.invoke("report", { where: "local", answer, refusal, denied });
  location.href = REMOTE;
})();
</script></body></html>)";

// The page probes and reports only after its frame has posted a message, so a "remote" report also
// means that the frame's direct call has finished.
const char* remote_page = R"(<!doctype html><html><body>
<iframe src="FRAME"></iframe><script>
window.addEventListener("message", async (e) => {
  const api = window.__T__;
  const answer = await api.invoke("probe", { where: "remote", hasApi: typeof api === "object" });
  await api.invoke("report", { where: "remote", answer, frame: e.data });
});
</script></body></html>)";

// The frame has no page API; calling the bridge directly is judged by its own origin.
const char* frame_page = R"(<!doctype html><html><body><script>
(async () => {
  let status = null;
  try {
    const r = await fetch("keel-ipc://localhost/probe", { method: "POST",
      headers: { "Content-Type": "application/json", "Keel-Invoke": "1" },
      body: JSON.stringify({ where: "frame" }) });
    status = r.status;
  } catch (e) { status = String(e); }
  parent.postMessage({ hasApi: typeof window.__T__, status }, "*");
})();
</script></body></html>)";

// A copy of what the handler was given for one call, kept so that the checks can run after the
// application has ended.
struct Seen {
    std::string command, window, webview, url;
    bool local;
    json args;
};

TEST(Bridge, PageApiAndCalls) {
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    // The process id keeps runs that happen at the same time out of each other's files.
    auto dir = fs::temp_directory_path() / ("keel-bridge-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Both servers serve the same directory but on different ports. The port is part of an origin,
    // so the frame and the page around it have different origins and their calls can be told
    // apart.
    FileServer top(dir), frames(dir);
    top.set_dir(dir.string());
    frames.set_dir(dir.string());
    ASSERT_GT(top.port(), 0);
    ASSERT_GT(frames.port(), 0);
    auto frame_url = "http://127.0.0.1:" + std::to_string(frames.port()) + "/frame.html";
    auto remote_url = "http://127.0.0.1:" + std::to_string(top.port()) + "/remote.html";
    {
        // The pages can be written only now, since their URLs contain the ports the servers were
        // given; the servers read files on request, so starting them earlier does no harm.
        std::string remote = remote_page;
        remote.replace(remote.find("FRAME"), 5, frame_url);
        std::ofstream(dir / "remote.html") << remote;
        std::ofstream(dir / "frame.html") << frame_page;
    }
    std::string local = local_page;
    // Dumping the URL as JSON adds the quotes and escapes that make it a valid JavaScript string
    // literal.
    local.replace(local.find("REMOTE"), 6, json(remote_url).dump());
    auto stored = brix::test::brotli(local);

    auto context = brix::test::test_context(
        {.identifier = "org.example.bridge-test", .title = "bridge test", .page = stored});
    // The command nothing_here is granted although the handler does not know it, so it gets past
    // the access check and fails as not found. The command not_granted is left out so that the
    // access check itself refuses it. The port wildcard covers both servers.
    auto grants = brix::test::grants_for_main({"probe", "report", "nothing_here"},
                                              {keel::acl::LocalContext{}, "http://127.0.0.1:*/*"});
    ASSERT_TRUE(grants) << grants.error();
    context.authority = brix::test::authority_of(std::move(*grants));

    std::vector<Seen> seen;
    std::map<std::string, json> reports;
    keel::Builder builder;
    builder.invoke_handler([&](keel::AppHandle&, keel::ipc::Invocation& call) {
        // Recorded before the command is looked at, so calls that the handler turns down are
        // listed too.
        seen.push_back({call.command, call.window_label.value_or(""), call.webview_label,
                        call.page.url, call.page.local, call.args});
        if (call.command == "probe") {
            call.responder.resolve(json{{"echo", call.args}});
            return true;
        }
        if (call.command == "report") {
            reports[call.args.value("where", "")] = call.args;
            // The page awaits this answer; without it the local page would never move on to the
            // remote one.
            call.responder.resolve(nullptr);
            return true;
        }
        // Returning false says the command is not handled here, which the page sees as "Command
        // nothing_here not found".
        return false;
    });
    auto app = builder.build(std::move(context));
    ASSERT_TRUE(app) << app.error();
    // The timer below holds a plain pointer to this local. That works because run_and_return
    // blocks in this function while the timer fires.
    struct Watch {
        keel::AppHandle app;
        std::map<std::string, json>* reports;
        int ticks = 0;
    } watch{app->handle(), &reports};
    // Ends the run once the remote page has reported, or after a minute.
    g_timeout_add(
        100,
        [](gpointer p) -> gboolean {
            auto* w = static_cast<Watch*>(p);
            // 600 ticks of 100 ms make the minute. On a timeout the exit code is 3, so the check
            // after the run tells it from a normal end.
            if (w->reports->count("remote") || ++w->ticks > 600) {
                w->app.exit(w->reports->count("remote") ? 0 : 3);
                return G_SOURCE_REMOVE;
            }
            return G_SOURCE_CONTINUE;
        },
        &watch);
    int code = app->run_and_return([](keel::AppHandle&, const keel::RunEvent&) {});
    EXPECT_EQ(code, 0);

    // Local page: API present, labels and origin right, answer resolved, unknown command rejected.
    ASSERT_TRUE(reports.count("local")) << "the start page never reported";
    EXPECT_EQ(reports["local"]["answer"], (json{{"echo", {{"where", "local"}, {"hasApi", true}}}}));
    EXPECT_EQ(reports["local"]["refusal"], "Command nothing_here not found");
    EXPECT_EQ(reports["local"]["denied"], "Command not_granted not allowed by ACL");
    for (const auto& s : seen)
        EXPECT_NE(s.command, "not_granted") << "a refused call reached the handler";
    ASSERT_FALSE(seen.empty());
    // The local page awaits its probe before it does anything else, so that call must be the first
    // one recorded.
    EXPECT_EQ(seen.front().command, "probe");
    EXPECT_EQ(seen.front().window, "main");
    EXPECT_EQ(seen.front().webview, "main");
    EXPECT_EQ(seen.front().url, "keel://localhost/");

    // Remote page: API present; the frame has none, and its direct call carries its own origin.
    ASSERT_TRUE(reports.count("remote")) << "the remote page never reported";
    EXPECT_EQ(reports["remote"]["answer"]["echo"]["hasApi"], true);
    // The frame sends the result of typeof, so a missing object arrives as the string "undefined".
    EXPECT_EQ(reports["remote"]["frame"]["hasApi"], "undefined");
    EXPECT_EQ(reports["remote"]["frame"]["status"], 200);
    bool frame_call = false, remote_call = false;
    for (const auto& s : seen) {
        if (s.command == "probe" && s.args.value("where", "") == "frame") {
            frame_call = true;
            // The URL seen by the handler is the frame's origin with a slash, not the /frame.html
            // it was loaded from.
            EXPECT_EQ(s.url, "http://127.0.0.1:" + std::to_string(frames.port()) + "/");
        }
        if (s.command == "probe" && s.args.value("where", "") == "remote") {
            remote_call = true;
            EXPECT_EQ(s.url, "http://127.0.0.1:" + std::to_string(top.port()) + "/");
        }
    }
    // The URL checks in the loop run only for calls that were recorded, so these flags make sure
    // that both calls took place.
    EXPECT_TRUE(frame_call);
    EXPECT_TRUE(remote_call);
    fs::remove_all(dir);
}

} // namespace
