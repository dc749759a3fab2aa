/*
 * Supplies a plugin whose one job is to validate its configuration at init, where the first rule
 * broken becomes the error returned.
 */
#include "keel/plugins/updater.h"
#include "keel/app/app.h"

namespace keel::plugins {

namespace {

Result<void> check_config(const nlohmann::json& config) {
    if (config.is_null())
        return fail("updater: no configuration");
    // On a value that is not an object, find returns end(), so a configuration such as an array or
    // a string is refused here as lacking endpoints.
    auto endpoints = config.find("endpoints");
    if (endpoints == config.end() || !endpoints->is_array() || endpoints->empty())
        return fail("updater: \"endpoints\" must be a non-empty array of URLs");
    for (const auto& e : *endpoints)
        if (!e.is_string() || !url::parse(e.get<std::string>()))
            return fail("updater: every endpoint must be a URL");
    auto pubkey = config.find("pubkey");
    if (pubkey == config.end() || !pubkey->is_string() || pubkey->get<std::string>().empty())
        return fail("updater: \"pubkey\" must be a minisign public key");
    return {};
}

} // namespace

Plugin updater() {
    Plugin p;
    p.name = "updater";
    p.init = [](AppHandle&, const nlohmann::json& config) { return check_config(config); };
    return p;
}

} // namespace keel::plugins
