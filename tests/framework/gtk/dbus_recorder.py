"""What the stand-in session-bus services share: a D-Bus object that appends one JSON object per
line to a log, and a main that owns the service's name, writes {"ready": true} and serves."""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib


class Recorder(dbus.service.Object):
    def __init__(self, bus, path, log):
        super().__init__(bus, path)
        self.log = log

    def write(self, record):
        with open(self.log, "a", encoding="utf-8") as out:
            out.write(json.dumps(record) + "\n")


def serve(name, make_recorder):
    """Owns `name` and serves `make_recorder(bus, log)`, the log named by the first argument."""
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    owned = dbus.service.BusName(name, bus, do_not_queue=True)
    recorder = make_recorder(bus, sys.argv[1])
    recorder.write({"ready": True})
    GLib.MainLoop().run()
    del owned
