"""The tray as a panel sees it: the item on the session bus, its menu and what each item does,
and the picture an XEmbed tray host shows when no StatusNotifierWatcher is running."""
import ctypes
import json
import os
import re
import queue
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import harness

HERE = os.path.dirname(os.path.abspath(__file__))
BRIX = os.environ.get("BRIX_BINARY", "")
DOWNLOAD_PAGE_URL = os.environ.get("BRIX_DOWNLOAD_PAGE_URL", "")
VERSION = os.environ.get("BRIX_VERSION", "")
SHOTS = os.environ.get("BRIX_SCREENSHOTS", "")
DBUSMENU = "com.canonical.dbusmenu"
ITEM = "org.kde.StatusNotifierItem"

try:
    import dbus
except ImportError:
    dbus = None


def main():
    # Every run gets a session bus of its own that starts no services, so neither a desktop's
    # panel nor an accessibility service started on demand takes part.
    if os.environ.get("BRIX_TRAY_TEST_BUS") != "private" and shutil.which("dbus-run-session"):
        env = dict(os.environ, BRIX_TRAY_TEST_BUS="private")
        config = os.path.join(HERE, "..", "support", "private_session.conf")
        os.execvpe("dbus-run-session", ["dbus-run-session", "--config-file=" + config, "--",
                                        sys.executable] + sys.argv, env)
    unittest.main(verbosity=2)


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


class Lines:
    """A child's output, line by line, read on a thread of its own so that waits can time out."""

    def __init__(self, stream):
        self.queue = queue.Queue()
        self.thread = threading.Thread(target=self._pump, args=(stream,), daemon=True)
        self.thread.start()

    def _pump(self, stream):
        for line in stream:
            self.queue.put(line)
        stream.close()

    def next(self, prefix, timeout):
        """The words of the next line that starts with prefix."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.queue.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise AssertionError(f"no {prefix!r} line within {timeout} s") from None
            if line.startswith(prefix):
                return line.split()


def viewable(x, wid):
    return "IsViewable" in x.run("xwininfo", "-id", wid).stdout


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


class Session:
    """Xvfb, a fresh HOME, a stand-in default browser first on PATH, and the real binary."""

    def __init__(self, watcher):
        self.x = harness.Xvfb(1920, 1080)
        self.home = harness.Home()
        self.bin = tempfile.mkdtemp(prefix="brix-path-")
        self.opened = os.path.join(self.bin, "opened.txt")
        opener = os.path.join(self.bin, "xdg-open")
        with open(opener, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$*\" >> '{self.opened}'\n")
        os.chmod(opener, 0o755)
        self.watcher = None
        if watcher:
            self.watcher = subprocess.Popen(
                [sys.executable, os.path.join(HERE, "status_notifier_watcher.py")],
                stdout=subprocess.PIPE, text=True, env=self.x.env())
            self.watcher_lines = Lines(self.watcher.stdout)
            self.watcher_lines.next("READY", 20)
        self.helpers = []
        self.proc = None

    def start(self, binary=BRIX, **extra_env):
        env = self.x.env(**self.home.env())
        env["PATH"] = self.bin + os.pathsep + env.get("PATH", "")
        env.update(extra_env)
        self.stderr_path = os.path.join(self.home.dir, "brix-stderr.txt")
        with open(self.stderr_path, "w") as err:
            self.proc = subprocess.Popen([binary], env=env, stdout=subprocess.DEVNULL, stderr=err)

    def opened_urls(self):
        """What the stand-in default browser was asked to open, one line a call."""
        if not os.path.exists(self.opened):
            return []
        with open(self.opened) as f:
            return f.read().splitlines()

    def item(self):
        """The registered item's bus name and object path, as the watcher was told."""
        try:
            _, name, path = self.watcher_lines.next("ITEM", 60)
        except AssertionError as e:
            with open(self.stderr_path) as f:
                err = f.read()[-2000:]
            raise AssertionError(f"{e}; the shell's status: {self.proc.poll()}; its stderr:\n{err}")
        return name, path

    def close(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=20)
        for p in self.helpers + ([self.watcher] if self.watcher else []):
            p.terminate()
            p.wait(timeout=10)
        self.x.close()
        self.home.close()
        shutil.rmtree(self.bin, ignore_errors=True)


class PanelView(unittest.TestCase):
    """The item and its menu, reached over the session bus as a panel reaches them."""

    def connect(self, session):
        name, path = session.item()
        bus = dbus.SessionBus()
        self.item = bus.get_object(name, path)
        self.props = self.item.GetAll(ITEM, dbus_interface=dbus.PROPERTIES_IFACE)
        self.menu = bus.get_object(name, self.props["Menu"])

    def items(self):
        _, (_, _, children) = self.menu.GetLayout(0, -1, dbus.Array([], signature="s"),
                                                  dbus_interface=DBUSMENU)
        return [(int(c[0]), dict(c[1])) for c in children]

    def choose(self, label, wait_for_reply=True):
        ids = [i for i, props in self.items() if props.get("label") == label]
        self.assertEqual(len(ids), 1, label)
        # A choice that ends the process may leave the call without a reply.
        self.menu.Event(dbus.Int32(ids[0]), "clicked", dbus.String("", variant_level=1),
                        dbus.UInt32(0), dbus_interface=DBUSMENU, ignore_reply=not wait_for_reply)


@unittest.skipIf(dbus is None, "python3-dbus is not installed")
class StatusNotifierItem(PanelView):
    def setUp(self):
        if not os.path.exists(BRIX):
            self.skipTest("BRIX_BINARY not built")
        self.s = Session(watcher=True)
        self.s.start()
        self.connect(self.s)

    def tearDown(self):
        self.s.close()
    def test_menu_has_the_four_items_with_their_labels_and_states(self):
        got = [(props.get("label"), bool(props.get("enabled", True)), props.get("type", "standard"))
               for _, props in self.items()]
        self.assertEqual(got, [("BRIX " + VERSION, False, "standard"),
                               ("Check for Updates\u2026", True, "standard"),
                               ("Open BRIX", True, "standard"),
                               ("Quit BRIX", True, "standard")])
        self.assertEqual(self.props["Id"], "brix-tray")
        self.assertEqual(self.props["Status"], "Active")

    def test_icon_is_a_symbolic_icon_in_a_private_folder(self):
        name, folder = str(self.props["IconName"]), str(self.props["IconThemePath"])
        self.assertTrue(name.endswith("-symbolic"), name)
        self.assertTrue(folder.startswith(self.s.home.dir), folder)
        self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700)
        for suffix in (".symbolic.png", ".png"):
            path = os.path.join(folder, name + suffix)
            self.assertEqual(png_size(path), (158, 72), path)

    def test_quit_ends_the_process_with_status_zero_and_removes_the_icon(self):
        folder = str(self.props["IconThemePath"])
        self.choose("Quit BRIX", wait_for_reply=False)
        self.assertEqual(self.s.proc.wait(timeout=30), 0)
        self.assertFalse(os.path.exists(folder))

    def test_open_brings_back_a_minimized_window(self):
        if shutil.which("xdotool") is None:
            self.skipTest("xdotool is not installed")
        wid = harness.find_window(self.s.x, "BRIX")
        # No window manager runs here, so do what one does to iconify: unmap the window.
        self.s.x.run("xdotool", "windowunmap", "--sync", wid)
        self.assertFalse(viewable(self.s.x, wid))
        self.choose("Open BRIX")
        wait_for(lambda: viewable(self.s.x, wid), 20, "the window to be mapped again")
        self.assertIsNone(self.s.proc.poll())

    def test_check_for_updates_opens_the_download_page_in_the_default_browser(self):
        self.choose("Check for Updates\u2026")
        self.assertEqual(wait_for(self.s.opened_urls, 20, "the stand-in browser"), [DOWNLOAD_PAGE_URL])
        self.assertIsNone(self.s.proc.poll())



@unittest.skipIf(dbus is None, "python3-dbus is not installed")
class LocalAiServiceAtQuit(PanelView):
    """An install tree with the real binary, a stand-in service script and the real Node.js."""

    def setUp(self):
        if not os.path.exists(BRIX):
            self.skipTest("BRIX_BINARY not built")
        if not any(os.path.exists(p) for p in ("/usr/bin/node", "/usr/local/bin/node")):
            self.skipTest("Node.js is not installed")
        self.prefix = tempfile.mkdtemp(prefix="brix-install-")
        os.makedirs(os.path.join(self.prefix, "bin"))
        # The resource folder is found from the executable's own path, so the binary is copied.
        self.binary = os.path.join(self.prefix, "bin", "brix")
        shutil.copy2(BRIX, self.binary)
        self.service_dir = os.path.join(self.prefix, "share", "brix", "local-ai")
        os.makedirs(self.service_dir)
        shutil.copy(os.path.join(HERE, "fixtures", "local-ai-start.js"),
                    os.path.join(self.service_dir, "start.js"))
        self.log = os.path.join(self.prefix, "service.log")
        self.s = Session(watcher=True)

    def tearDown(self):
        self.s.close()
        for line in self.lines()[:1]:
            try:
                os.kill(json.loads(line)["pid"], signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.prefix, ignore_errors=True)

    def lines(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def start(self, ignore_term):
        self.s.start(self.binary, BRIX_TEST_SERVICE_LOG=self.log,
                     BRIX_TEST_IGNORE_TERM="1" if ignore_term else "0")
        self.connect(self.s)
        started = json.loads(wait_for(self.lines, 30, "the service to start")[0])
        self.assertEqual(started["argv"], ["start.js"])
        self.assertEqual(os.path.realpath(started["cwd"]), os.path.realpath(self.service_dir))
        self.assertEqual((started["port"], started["mode"]), ("20128", "production"))
        return started["pid"]

    def test_quit_stops_the_service_with_term_and_exits_with_status_zero(self):
        pid = self.start(ignore_term=False)
        self.choose("Quit BRIX", wait_for_reply=False)
        self.assertEqual(self.s.proc.wait(timeout=30), 0)
        self.assertEqual(self.lines()[1:], ["TERM"])
        self.assertFalse(os.path.exists(f"/proc/{pid}"), "the service outlived the shell")

    def test_a_service_that_ignores_term_is_killed_after_the_grace_period(self):
        pid = self.start(ignore_term=True)
        began = time.monotonic()
        self.choose("Quit BRIX", wait_for_reply=False)
        self.assertEqual(self.s.proc.wait(timeout=60), 0)
        # The grace period is 5.5 s; only a generous lower bound is checked.
        self.assertGreaterEqual(time.monotonic() - began, 5.0)
        self.assertEqual(self.lines()[1:], ["TERM"])
        self.assertFalse(os.path.exists(f"/proc/{pid}"), "the service outlived the shell")


def selection_owner(display, selection):
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x11.XOpenDisplay(display.encode())
    try:
        return x11.XGetSelectionOwner(d, x11.XInternAtom(d, selection.encode(), 0))
    finally:
        x11.XCloseDisplay(d)


def region_pixels(x, g):
    """The screen's pixels in a rectangle, 8 bits per channel."""
    out = x.run("import", "-window", "root", "-crop", f"{g['width']}x{g['height']}+{g['x']}+{g['y']}",
                "txt:-").stdout
    top = int(re.search(r"enumeration: \d+,\d+,(\d+),", out).group(1))
    return [tuple(round(int(v) * 255 / top) for v in m.groups())
            for m in re.finditer(r"^\d+,\d+: \((\d+),(\d+),(\d+)", out, re.M)]


# Where trayer puts its panel on the 1920 × 1080 screen.
PANEL = {"x": 0, "y": 1040, "width": 300, "height": 40}


class XEmbedFallback(unittest.TestCase):
    """No watcher on the bus: the item falls back to an XEmbed icon in the tray host."""

    def setUp(self):
        if not os.path.exists(BRIX):
            self.skipTest("BRIX_BINARY not built")
        missing = [t for t in ("trayer", "xdotool", "xprop", "import") if shutil.which(t) is None]
        if missing:
            self.skipTest("missing tools: " + ", ".join(missing))
        self.s = Session(watcher=False)
        self.s.helpers.append(subprocess.Popen(
            ["trayer", "--edge", "bottom", "--align", "left", "--widthtype", "pixel",
             "--width", str(PANEL["width"]), "--heighttype", "pixel", "--height", str(PANEL["height"]), "--transparent", "true", "--alpha", "0",
             "--tint", "0x202020", "--SetDockType", "false"],
            env=self.s.x.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        owner = wait_for(lambda: selection_owner(self.s.x.display, "_NET_SYSTEM_TRAY_S0"), 20,
                         "the tray host")
        # The host's foreground colour for symbolic icons, 16 bits per channel: fg, error,
        # warning, success. A light red stands out from both the wordmark's black and the panel.
        colours = "65535,20000,20000,65535,0,0,65535,32768,0,0,49152,0"
        self.s.x.run("xprop", "-id", str(owner), "-f", "_NET_SYSTEM_TRAY_COLORS", "32c", "-set",
                     "_NET_SYSTEM_TRAY_COLORS", colours)
        self.s.start()

    def tearDown(self):
        self.s.close()

    def icon_window(self):
        out = self.s.x.run("xwininfo", "-root", "-tree").stdout
        for m in re.finditer(r'^\s*(0x[0-9a-f]+) "[^"]*": \("brix-tray" ', out, re.M):
            if viewable(self.s.x, m.group(1)):
                return m.group(1)
        return None

    def test_the_wordmark_is_drawn_in_the_hosts_foreground_colour(self):
        wait_for(self.icon_window, 30, "the XEmbed tray icon")
        g = PANEL  # the whole panel: the icon may still be settling into its slot
        drawn = lambda px: px[0] > 200 and px[1] < 110 and px[2] < 110
        pixels = wait_for(lambda: [p for p in [region_pixels(self.s.x, g)] if any(map(drawn, p))],
                          20, "the icon to be painted")[0]
        shot = os.path.join(SHOTS or tempfile.gettempdir(), "tray-xembed.png")
        harness.screenshot(self.s.x, shot)
        print(f"\nscreenshot: {shot} (panel at {g})", file=sys.stderr)
        self.assertGreater(sum(map(drawn, pixels)), 20)
        # A template is a mask: none of the image's own black is left, so nothing is darker than
        # the panel (#202020) around it.
        self.assertEqual([p for p in pixels if max(p) < 0x1C], [])

    def test_a_click_on_the_icon_opens_the_menu(self):
        wid = wait_for(self.icon_window, 30, "the XEmbed tray icon")
        g = harness.window_geometry(self.s.x, wid)
        before = set(re.findall(r"^\s*(0x[0-9a-f]+)", self.s.x.run("xwininfo", "-root", "-children").stdout, re.M))
        self.s.x.run("xdotool", "mousemove", "--sync", str(g["x"] + g["width"] // 2),
                     str(g["y"] + g["height"] // 2), "click", "1")

        def menu_window():
            out = self.s.x.run("xwininfo", "-root", "-children").stdout
            for w in set(re.findall(r"^\s*(0x[0-9a-f]+)", out, re.M)) - before:
                geometry = harness.window_geometry(self.s.x, w)
                if viewable(self.s.x, w) and geometry["height"] > 60:
                    return geometry
            return None

        geometry = wait_for(menu_window, 20, "the menu to open")
        if SHOTS:
            harness.screenshot(self.s.x, os.path.join(SHOTS, "tray-xembed-menu.png"))
        self.assertGreater(geometry["width"], 60)


if __name__ == "__main__":
    main()
