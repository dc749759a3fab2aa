"""A stand-in file manager: owns org.freedesktop.FileManager1 on the session bus and appends
every ShowItems call to a log as one JSON object per line.

    file_manager_recorder.py LOG

Writes {"ready": true} once the name is owned.
"""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

INTERFACE = "org.freedesktop.FileManager1"


class Recorder(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/FileManager1")
        self.log = log

    def write(self, record):
        with open(self.log, "a", encoding="utf-8") as out:
            out.write(json.dumps(record) + "\n")

    @dbus.service.method(INTERFACE, in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup_id):
        self.write({"show_items": [str(u) for u in uris], "startup_id": str(startup_id)})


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
