/*
 * Sends at most one answer per sink; destroying or overwriting a responder that still holds one
 * reports a failure.
 */
#include "keel/ipc/invocation.h"
#include "keel/ipc/messages.h"

namespace keel::ipc {

Responder& Responder::operator=(Responder&& other) noexcept {
    if (this != &other) {
        if (sink_)
            finish(false, "the call was dropped unanswered");
        sink_ = std::move(other.sink_);
    }
    return *this;
}

Responder::~Responder() {
    if (sink_)
        finish(false, "the call was dropped unanswered");
}

void Responder::finish(bool ok, const nlohmann::json& value) {
    if (!sink_)
        return;
    // Cleared before the call, so a nested finish finds nothing to send.
    auto sink = std::move(sink_);
    sink_.reset();
    (*sink)(ok, value);
}

} // namespace keel::ipc
