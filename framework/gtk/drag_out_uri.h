// Reading the destination a Direct Save (XdndDirectSave0) drop target wrote back.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace keel::gtk {

// The local path of the file URI in the property's text (trailing NUL, CR and LF ignored).
// Nothing for anything else: the bare file name of a premature request, a URI of another
// scheme, or a file on another host (no host, "localhost" and this host's name are local).
std::optional<std::filesystem::path> direct_save_destination(std::string_view property);

} // namespace keel::gtk
