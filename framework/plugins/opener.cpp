#include "keel/plugins/opener.h"
#include "keel/app/app.h"

namespace keel::plugins {

Plugin opener() {
    Plugin p;
    p.name = "opener";
    return p;
}

Result<void> open_url_default(const AppHandle& app, const std::string& url) {
    return app.runtime().open_url(url);
}

} // namespace keel::plugins
