/*
 * Adds one grant to a command table, as one entry per context appended to the list of each
 * command. All remote patterns are compiled before the table is touched, so a bad one fails and
 * leaves the table as it was.
 */
#include <keel/acl/grants.h>

namespace keel::acl {

Result<void> add_grant(CommandTable& table, const Grant& grant) {
    std::vector<GrantEntry> entries;
    entries.reserve(grant.contexts.size());
    for (const ContextText& text : grant.contexts) {
        GrantEntry entry{LocalContext{}, grant.windows, grant.webviews, grant.scope};
        if (const auto* pattern_text = std::get_if<std::string>(&text)) {
            auto pattern = RemotePattern::compile(*pattern_text);
            if (!pattern) {
                return fail(std::move(pattern).error());
            }
            entry.context = std::move(pattern).value();
        }
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) {
        return {}; // admits no page, and a command's list is never empty
    }
    for (const std::string& command : grant.commands) {
        // The lookup creates a missing list. Two contexts and three commands add six entries.
        std::vector<GrantEntry>& list = table[command];
        list.insert(list.end(), entries.begin(), entries.end());
    }
    return {};
}

} // namespace keel::acl
