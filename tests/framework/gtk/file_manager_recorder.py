"""A stand-in file manager: owns org.freedesktop.FileManager1 on the session bus and appends
every ShowItems call to a log as one JSON object per line.

    file_manager_recorder.py LOG

Writes {"ready": true} once the name is owned.
"""
import dbus.service

import dbus_recorder

INTERFACE = "org.freedesktop.FileManager1"


class FileManager(dbus_recorder.Recorder):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/FileManager1", log)

    @dbus.service.method(INTERFACE, in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup_id):
        self.write({"show_items": [str(u) for u in uris], "startup_id": str(startup_id)})


if __name__ == "__main__":
    dbus_recorder.serve(INTERFACE, FileManager)
