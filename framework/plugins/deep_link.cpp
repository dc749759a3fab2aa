/*
 * Collects the program arguments that use a configured URL scheme and answers two commands from
 * them. The init closure fills the state that the handler closure reads, so before init, or after
 * a null config, there are no URLs and no known schemes. Both closures share ownership of that
 * state.
 */
#include "keel/plugins/deep_link.h"
#include "keel/app/app.h"
#include "keel/app/process_arguments.h"

#include <memory>

namespace keel::plugins {

namespace {

struct DeepLinks {
    std::vector<std::string> schemes;
    std::vector<std::string> current; // the scheme URLs the application was opened with
};

// The desktop entry hands the opening URL to the program as an argument.
std::vector<std::string> opening_urls(const std::vector<std::string>& schemes) {
    auto args = process_arguments();
    std::vector<std::string> urls;
    // Starts at 1 because argument 0 is by convention the program. With scheme "app", "app:open"
    // matches but "apple:x" does not, as the character after the prefix must be a colon. The size
    // test keeps that index in range, and the comparison is case-sensitive.
    for (size_t i = 1; i < args.size(); ++i)
        for (const auto& scheme : schemes)
            if (args[i].size() > scheme.size() && args[i].compare(0, scheme.size(), scheme) == 0 &&
                args[i][scheme.size()] == ':')
                urls.push_back(args[i]);
    return urls;
}

} // namespace

Plugin deep_link() {
    auto links = std::make_shared<DeepLinks>();
    Plugin p;
    p.name = "deep-link";
    p.init = [links](AppHandle&, const nlohmann::json& config) -> Result<void> {
        if (config.is_null())
            return {};
        auto desktop = config.find("desktop");
        if (desktop == config.end() || !desktop->is_object())
            return fail("deep-link: expected an object under \"desktop\"");
        auto schemes = desktop->find("schemes");
        if (schemes == desktop->end() || !schemes->is_array())
            return fail("deep-link: expected an array under \"desktop.schemes\"");
        for (const auto& s : *schemes) {
            if (!s.is_string())
                return fail("deep-link: every scheme must be a string");
            links->schemes.push_back(s.get<std::string>());
        }
        links->current = opening_urls(links->schemes);
        return {};
    };
    p.handler = [links](AppHandle&, std::string_view command, ipc::Invocation& call) {
        if (command == "get_current") {
            // Having no opening URL is answered with null, not with an empty array.
            call.responder.resolve(links->current.empty() ? nlohmann::json(nullptr)
                                                          : nlohmann::json(links->current));
            return true;
        }
        if (command == "is_registered") {
            // Consults the configured list only; a missing or non-string "protocol" answers false
            // instead of failing.
            auto it = call.args.find("protocol");
            bool known = false;
            if (it != call.args.end() && it->is_string())
                for (const auto& s : links->schemes)
                    known = known || s == it->get<std::string>();
            call.responder.resolve(known);
            return true;
        }
        // An unknown command is left unanswered.
        return false;
    };
    return p;
}

} // namespace keel::plugins
