/*
 * Stands in for the platform by writing each window, tray, URL and quit request into a FakeBackend
 * shared with the test. The factory creates a runtime, which in turn creates windows and trays
 * holding the same shared backend, so the records outlive them all. Failures are set on the
 * backend before the run, and attempts are recorded before the failure is returned. The test acts
 * as the user through the while_running hook and choose().
 */
#include "fake_runtime.h"

namespace keel::testing {

namespace {

class FakeWindow final : public backend::WindowImpl {
public:
    FakeWindow(std::shared_ptr<FakeBackend> backend, std::string label, std::string url)
        : backend_(std::move(backend)), label_(std::move(label)), url_(std::move(url)) {}

    Result<void> show() override { return request("show"); }
    Result<void> unminimize() override { return request("unminimize"); }
    Result<void> set_focus() override { return request("set_focus"); }
    Result<void> navigate(const std::string& url) override {
        // The stored URL changes only when the request succeeds, so url() keeps reporting the old
        // page after a failed navigation.
        auto r = request("navigate", url);
        if (r)
            url_ = url;
        return r;
    }
    Result<std::string> url() const override { return url_; }

private:
    // Every attempt is recorded, the failing ones too: the order of requests is what counts.
    Result<void> request(const std::string& what, const std::string& argument = {}) {
        // Gives "main show" without an argument and "main navigate URL" with one.
        backend_->window_requests.push_back(label_ + " " + what +
                                            (argument.empty() ? "" : " " + argument));
        if (backend_->failing_requests.count(what))
            return fail(what + " failed");
        return {};
    }

    std::shared_ptr<FakeBackend> backend_;
    std::string label_;
    std::string url_;
};

class FakeTray final : public backend::TrayImpl {
public:
    explicit FakeTray(std::shared_ptr<FakeBackend> backend) : backend_(std::move(backend)) {
        ++backend_->live_trays;
    }
    ~FakeTray() override { --backend_->live_trays; }

private:
    std::shared_ptr<FakeBackend> backend_;
};

class FakeRuntime final : public backend::Runtime {
public:
    explicit FakeRuntime(std::shared_ptr<FakeBackend> backend) : backend_(std::move(backend)) {}

    std::string own_content_base() const override { return "keel://localhost/"; }

    Result<std::unique_ptr<backend::WindowImpl>>
    create_window(const WindowConfig& config, const std::string& start_url,
                  const std::optional<Image>&) override {
        backend_->windows.push_back(config.label);
        return std::unique_ptr<backend::WindowImpl>(
            std::make_unique<FakeWindow>(backend_, config.label, start_url));
    }

    Result<std::unique_ptr<backend::TrayImpl>> create_tray(backend::TraySpec spec) override {
        backend_->trays.push_back(std::move(spec));
        if (backend_->tray_failure)
            return fail(*backend_->tray_failure);
        return std::unique_ptr<backend::TrayImpl>(std::make_unique<FakeTray>(backend_));
    }

    // Runs the ready work, then the test's hook, then the posted functions in order. It returns
    // once the queue is empty, even without quit(), so a test cannot hang waiting for events.
    void run(std::function<void()> on_ready) override {
        on_ready();
        if (!quit_ && backend_->while_running)
            backend_->while_running();
        while (!quit_ && !queue_.empty()) {
            // Taken off the queue before the call, because the function may itself post more work.
            // After quit(), whatever is still queued is not run.
            auto f = std::move(queue_.front());
            queue_.pop_front();
            f();
        }
    }

    void quit() override {
        quit_ = true;
        ++backend_->quit_calls;
    }

    void post(std::function<void()> f) override {
        ++backend_->posted;
        queue_.push_back(std::move(f));
    }

    Result<void> open_url(const std::string& url) override {
        backend_->opened_urls.push_back(url);
        if (backend_->open_url_failure)
            return fail(*backend_->open_url_failure);
        return {};
    }

private:
    std::shared_ptr<FakeBackend> backend_;
    std::deque<std::function<void()>> queue_;
    bool quit_ = false;
};

} // namespace

void FakeBackend::choose(const std::string& item_id, std::size_t tray) const {
    // at() throws when no such tray was asked for. Trays whose creation failed are counted in the
    // index as well.
    const auto& handler = trays.at(tray).on_menu_event;
    if (handler)
        handler(item_id);
}

RuntimeFactory fake_runtime(std::shared_ptr<FakeBackend> backend) {
    return [backend](backend::WebServices) -> Result<std::unique_ptr<backend::Runtime>> {
        return std::unique_ptr<backend::Runtime>(std::make_unique<FakeRuntime>(backend));
    };
}

} // namespace keel::testing
