"""Running the real binary under Xvfb and looking at it from outside the process."""
import os
import re
import shutil
import subprocess
import tempfile
import time


def need(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        raise unittest_skip("missing tools: " + ", ".join(missing))


class unittest_skip(Exception):
    pass


class Xvfb:
    """A private X server; DISPLAY for the programs under test."""

    def __init__(self, width=1920, height=1080):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.width, self.height = width, height

    def env(self, **extra):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, GDK_BACKEND="x11", NO_AT_BRIDGE="1")
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra)
        return env

    def run(self, *args, **kw):
        return subprocess.run(args, env=self.env(), capture_output=True, text=True, timeout=30, **kw)

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=10)


def find_window(x, name, timeout=20.0):
    """The id of the first top-level window with this name, once it is mapped."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out = x.run("xwininfo", "-root", "-tree").stdout
        for line in out.splitlines():
            m = re.match(r'\s*(0x[0-9a-f]+) "(.*?)"', line)
            if m and m.group(2) == name:
                info = x.run("xwininfo", "-id", m.group(1)).stdout
                if "IsViewable" in info:
                    return m.group(1)
        time.sleep(0.02)
    raise AssertionError(f"no window named {name!r} appeared")


def window_geometry(x, wid):
    info = x.run("xwininfo", "-id", wid).stdout
    field = lambda key: int(re.search(key + r":\s+(-?\d+)", info).group(1))
    return {"x": field("Absolute upper-left X"), "y": field("Absolute upper-left Y"),
            "width": field("Width"), "height": field("Height")}


def pixel(x, wid, px, py):
    out = x.run("import", "-window", wid, "-crop", f"1x1+{px}+{py}", "-depth", "8", "txt:-").stdout
    m = re.search(r"#([0-9A-Fa-f]{6})", out)
    if not m:
        raise AssertionError("cannot read a pixel: " + out)
    v = int(m.group(1), 16)
    return (v >> 16, (v >> 8) & 255, v & 255)


def screenshot(x, path):
    x.run("import", "-window", "root", path)


class Home:
    """A fresh HOME with its XDG folders, so website data of one run does not leak into another."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="brix-home-")

    def env(self):
        return {"HOME": self.dir, "XDG_DATA_HOME": os.path.join(self.dir, ".local/share"),
                "XDG_CACHE_HOME": os.path.join(self.dir, ".cache"),
                "XDG_CONFIG_HOME": os.path.join(self.dir, ".config"),
                "XDG_RUNTIME_DIR": self.dir}

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)
