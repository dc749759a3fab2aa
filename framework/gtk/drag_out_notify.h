// Showing the failure of a promised file to the user. A Direct Save drop target cannot receive
// a failure description and shows nothing for a failed save, so the desktop's notification
// service (org.freedesktop.Notifications) presents it instead.
#pragma once

#include <string>

namespace keel::gtk {

// Blocks until the notification service answered; a missing or failing service is ignored.
// Any thread.
void notify_failure(const std::string& app_name, const std::string& summary,
                    const std::string& body);

} // namespace keel::gtk
