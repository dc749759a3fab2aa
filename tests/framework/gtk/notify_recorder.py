"""A stand-in desktop notification service: owns org.freedesktop.Notifications on the session
bus and appends every Notify call to a log as one JSON object per line.

    notify_recorder.py LOG

Writes {"ready": true} once the name is owned.
"""
import dbus.service

import dbus_recorder

INTERFACE = "org.freedesktop.Notifications"


class Notifications(dbus_recorder.Recorder):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/Notifications", log)
        self.last_id = 0

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        self.last_id += 1
        self.write({"app_name": str(app_name), "summary": str(summary), "body": str(body)})
        return self.last_id

    @dbus.service.method(INTERFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(INTERFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ["notify-recorder", "test", "1", "1.2"]

    @dbus.service.method(INTERFACE, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        pass


if __name__ == "__main__":
    dbus_recorder.serve(INTERFACE, Notifications)
