"""A stand-in desktop notification service: owns org.freedesktop.Notifications on the session
bus and appends every Notify call to a log as one JSON object per line.

    notify_recorder.py LOG

Writes {"ready": true} once the name is owned.
"""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.freedesktop.Notifications"


class Recorder(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.log = log
        self.last_id = 0

    def write(self, record):
        with open(self.log, "a", encoding="utf-8") as out:
            out.write(json.dumps(record) + "\n")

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


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(INTERFACE, bus, do_not_queue=True)
    recorder = Recorder(bus, sys.argv[1])
    recorder.write({"ready": True})
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
