// The framework's and its plugins' page-side APIs, embedded from framework/page/scripts/.
#pragma once

#include <string_view>

namespace keel::page {

extern const std::string_view core_js;
extern const std::string_view deep_link_js;
extern const std::string_view log_js;
extern const std::string_view opener_js;
extern const std::string_view process_js;
extern const std::string_view updater_js;

} // namespace keel::page
