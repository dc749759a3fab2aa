// One page call: what the page asked, who asked, and the one-time means of answering it.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace keel::ipc {

// The calling page as the bridge knows it: the origin of the frame that made the call,
// written as a URL ("https://example.com/"), and whether it is the framework's own content.
struct CallerPage {
    bool local = false;
    std::string url;
};

// Answers a call exactly once. A responder dropped unanswered rejects the call, so a page's
// promise never stays pending.
class Responder {
public:
    using Sink = std::function<void(bool ok, const nlohmann::json& value)>;

    Responder() = default;
    explicit Responder(Sink sink) : sink_(std::make_shared<Sink>(std::move(sink))) {}
    Responder(Responder&&) noexcept = default;
    Responder& operator=(Responder&&) noexcept;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder();

    void resolve(const nlohmann::json& value) { finish(true, value); }
    void reject(const nlohmann::json& value) { finish(false, value); }
    bool answered() const { return !sink_; }

private:
    void finish(bool ok, const nlohmann::json& value);
    std::shared_ptr<Sink> sink_;
};

struct Invocation {
    std::string command; // exactly as the page sent it
    nlohmann::json args; // a JSON object
    std::string webview_label;
    std::optional<std::string> window_label; // absent when the web view is in no window
    CallerPage page;
    Responder responder;
};

} // namespace keel::ipc
