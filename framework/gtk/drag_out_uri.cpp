/*
 * Turns the text of a file URI into a local path, refusing it when the host names another machine.
 */
#include "drag_out_uri.h"
#include "gobject_ptr.h"

#include <glib.h>

#include <string>

namespace keel::gtk {

namespace {

bool local_host(const gchar* host) {
    if (!host || !*host)
        return true;
    return g_ascii_strcasecmp(host, "localhost") == 0 ||
           g_ascii_strcasecmp(host, g_get_host_name()) == 0;
}

} // namespace

std::optional<std::filesystem::path> direct_save_destination(std::string_view property) {
    while (!property.empty() &&
           (property.back() == '\0' || property.back() == '\r' || property.back() == '\n'))
        property.remove_suffix(1);
    std::string uri(property);
    // A NUL inside would cut c_str() short and let a different path through.
    if (uri.find('\0') != std::string::npos)
        return std::nullopt;
    gchar* host = nullptr;
    // Also percent-decodes, so a%20b in the URI becomes "a b" in the path.
    GCharPtr path(g_filename_from_uri(uri.c_str(), &host, nullptr));
    GCharPtr host_owner(host);
    if (!path || !local_host(host))
        return std::nullopt;
    return std::filesystem::path(path.get());
}

} // namespace keel::gtk
