// The framework's own rejection texts for page calls.
#pragma once

#include <string>
#include <string_view>

namespace keel::ipc {

// The views are copied into std::string because operator+ does not join a std::string and a
// string_view in C++20.
inline std::string not_found_message(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}
inline std::string not_allowed_message(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}
inline std::string missing_key_message(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}
// Takes the key before the command, the reverse of missing_key_message; both are string_views, so
// swapped arguments still compile and only garble the text.
inline std::string invalid_args_message(std::string_view key, std::string_view command,
                                        std::string_view description) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(description);
}
inline constexpr std::string_view no_window_message =
    "the calling webview is not attached to a window";

} // namespace keel::ipc
