"""A private network and file view for the real binary, so that it runs with its production
settings and certificate checks against test servers and knows nothing of the test.

A test script calls `enter()` first. It starts an X server and runs the script again in new
mount, network and PID namespaces (every process started there dies with the namespace,
whatever happens to the test), under a private session bus, with the loopback interface up and
a veth pair holding a documentation address (the resolver answers nothing while only loopback
is configured).
`Web` then points the production host names at 127.0.0.1 through a private /etc/hosts, adds
a throw-away CA to a private copy of the system CA bundle, and serves the site on ports 443,
3000 and 5173 of the private loopback.
"""
import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import harness

HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(HERE, "..", "support")
SKIP = 77
SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
HOSTS = "/etc/hosts"
_INSIDE = "BRIX_E2E_PRIVATE_VIEW"
_DISPLAY = "BRIX_E2E_DISPLAY"
SCREEN = (1920, 1080)
NAMESPACES = ["unshare", "--mount", "--net", "--pid", "--fork", "--kill-child", "--mount-proc"]
_PROBE = ("ip link set lo up && ip link add v0 type veth peer name v1 && "
          f"mount --bind {HOSTS} {HOSTS}")
TOOLS = ("unshare", "ip", "mount", "dbus-run-session", "Xvfb", "xwininfo", "import", "openssl")


def skip(reason):
    print("SKIP: " + reason, flush=True)
    sys.exit(SKIP)


def run(*args):
    done = subprocess.run(args, capture_output=True, text=True, timeout=60)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(args)}: {done.stderr.strip()}")
    return done.stdout


def enter():
    """Returns inside the private namespaces; outside, runs this script there and exits with its
    status (77, skipped, when the namespaces cannot be made)."""
    stage = os.environ.get(_INSIDE)
    if stage == "test":
        _bring_up_network()
        return
    if stage == "init":
        sys.exit(_init())
    settings()
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        skip("missing tools: " + ", ".join(missing))
    # What the test will do in there, tried once: namespaces, a veth pair, a bind mount.
    probe = subprocess.run(NAMESPACES + ["sh", "-c", _PROBE], capture_output=True, text=True)
    if probe.returncode != 0:
        skip("cannot make a private mount, network and PID namespace with a veth pair here ("
             + (probe.stderr.strip() or f"status {probe.returncode}") + ")")
    sys.exit(_outside())


def _outside():
    """Starts the display out here, then the test in the namespaces. An X server records its
    process id in a lock file that other servers read to pick a free display number, so it must
    run where that id means what they take it to mean. Its path socket is reachable from a
    network namespace of its own."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    # Everything the test writes goes in here, so it goes however the test ends.
    scratch = tempfile.mkdtemp(prefix="brix-e2e-")
    x = harness.Xvfb(*SCREEN)
    test = None
    try:
        env = dict(os.environ, TMPDIR=scratch, **{_INSIDE: "init", _DISPLAY: x.display})
        sys.stdout.flush()
        test = subprocess.Popen(NAMESPACES + ["--", sys.executable] + sys.argv, env=env,
                                preexec_fn=_die_with_parent)
        return test.wait()
    finally:
        if test and test.poll() is None:
            test.kill()  # unshare --kill-child takes the namespace's processes with it
            test.wait()
        x.close()
        shutil.rmtree(scratch, ignore_errors=True)


def _die_with_parent():
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG: gone when this stage is


class AttachedDisplay(harness.Xvfb):
    """Inside: the X server that the outer stage started."""

    def __init__(self):
        self.proc = None
        self.display = os.environ[_DISPLAY]
        self.width, self.height = SCREEN

    def close(self):
        pass


def _init():
    """The PID namespace's first process: runs the test under a private session bus and reaps
    the orphans handed to it. When it returns, the kernel ends whatever is left in there."""
    env = dict(os.environ, **{_INSIDE: "test"})
    test = subprocess.Popen(["dbus-run-session", "--", sys.executable] + sys.argv, env=env)
    while True:
        pid, status = os.wait()
        if pid == test.pid:
            return os.waitstatus_to_exitcode(status)


def _bring_up_network():
    run("ip", "link", "set", "lo", "up")
    run("ip", "link", "add", "v0", "type", "veth", "peer", "name", "v1")
    run("ip", "addr", "add", "192.0.2.1/24", "dev", "v0")
    run("ip", "link", "set", "v0", "up")
    run("ip", "link", "set", "v1", "up")


def bind_file(content_path, over):
    """Shows content_path's file at `over`, for this mount namespace only."""
    run("mount", "--bind", content_path, over)


def product_env(x, home, **extra):
    """The binary's environment: display, session bus, fresh HOME; none of the test's settings."""
    env = x.env(**home.env())
    for name in list(env):
        if name.startswith(("BRIX_", "KEEL_", "PYTHON")) or name == _INSIDE:
            del env[name]
    env.update(extra)
    return env


class Events:
    """Lines a helper prints, kept in order and waited on from the test's thread."""

    def __init__(self, stream, name):
        self.name = name
        self.lines = []
        self.changed = threading.Condition()
        threading.Thread(target=self._pump, args=(stream,), daemon=True).start()

    def _pump(self, stream):
        for line in stream:
            with self.changed:
                self.lines.append(line.rstrip("\n"))
                self.changed.notify_all()
        with self.changed:
            self.lines.append(None)  # the end of the stream
            self.changed.notify_all()

    def matching(self, predicate):
        with self.changed:
            return [line for line in self.lines if line is not None and predicate(line)]

    def wait(self, predicate, timeout, what):
        """The first line so far or to come that satisfies predicate."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                for line in self.lines:
                    if line is None:
                        raise AssertionError(f"{self.name} ended before {what}")
                    if predicate(line):
                        return line
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"timed out after {timeout} s waiting for {what}")
                self.changed.wait(left)


def wait_until(predicate, timeout, what, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class _WindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", ctypes.c_ulong), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


# Xlib's default error handler ends the process; a window that vanished is no error here.
_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(
    lambda display, event: 0)


def windows_on_screen(display):
    """Ids of the root window's children that are viewable and on screen (a drag's icon is one;
    the toolkit's helper windows are mapped too, but off screen)."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    x11.XSetErrorHandler(ctypes.cast(_X_ERROR_HANDLER, ctypes.c_void_p))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                         ctypes.POINTER(_WindowAttributes)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    d = x11.XOpenDisplay(display.encode())
    if not d:
        raise AssertionError("cannot open display " + display)
    try:
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not x11.XQueryTree(d, x11.XDefaultRootWindow(d), ctypes.byref(root),
                              ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count)):
            raise AssertionError("cannot list the windows")
        ids = [children[i] for i in range(count.value)]
        if children:
            x11.XFree(children)
        on_screen = set()
        for wid in ids:
            attributes = _WindowAttributes()
            # A window may go away between the two calls; it is then not viewable.
            if x11.XGetWindowAttributes(d, wid, ctypes.byref(attributes)) and \
                    attributes.map_state == 2 and \
                    attributes.x + attributes.width > 0 and attributes.y + attributes.height > 0:
                on_screen.add(wid)
        return on_screen
    finally:
        x11.XCloseDisplay(d)


def make_certificates(folder, names, basename="site"):
    """(ca.pem, cert, key) for these host names, from a fresh test CA in folder."""
    run(sys.executable, os.path.join(SUPPORT, "test_ca.py"), folder, "--server-name", basename,
        *[a for n in names for a in ("--name", n)])
    return (os.path.join(folder, "ca.pem"), os.path.join(folder, basename + ".pem"),
            os.path.join(folder, basename + ".key"))


class Web:
    """The production hosts on the private loopback, trusted through the system CA bundle.

    pages: request path -> file under tests/integration/pages; variables: "{{NAME}}" in pages
    (Session adds MAKER_HOST and STORAGE_HOST);
    objects: stored-object folder (UUID) -> how the storage service answers it (https_server.py
    /respond query). `trusted=False` signs the site with a CA the bundle does not hold."""

    def __init__(self, work, hosts, pages, variables=None, objects=None, trusted=True):
        self.server, self.mounts = None, []
        try:
            self._start(work, hosts, pages, variables, objects, trusted)
        except BaseException:
            self.close()
            raise

    def _start(self, work, hosts, pages, variables, objects, trusted):
        certs = os.path.join(work, "certs")
        ca, cert, key = make_certificates(certs, hosts)
        if not trusted:
            _, cert, key = make_certificates(os.path.join(work, "other-ca"), hosts)
        hosts_file = os.path.join(work, "hosts")
        with open(hosts_file, "w") as f:
            f.write("127.0.0.1 localhost\n::1 localhost\n")
            f.writelines(f"127.0.0.1 {h}\n" for h in hosts)
        bundle = os.path.join(work, "ca-certificates.crt")
        with open(bundle, "wb") as out:
            for part in (SYSTEM_BUNDLE, ca):
                with open(part, "rb") as f:
                    out.write(f.read().rstrip(b"\n") + b"\n")
        for content, over in ((hosts_file, HOSTS), (bundle, SYSTEM_BUNDLE)):
            bind_file(content, over)
            self.mounts.append(over)

        args = [sys.executable, os.path.join(HERE, "site_server.py"), "--cert", cert, "--key", key,
                "--https", "127.0.0.1:443"]
        for port in (3000, 5173):
            args += ["--http", f"127.0.0.1:{port}", "--http", f"[::1]:{port}"]
        args += [a for path, file in pages.items()
                 for a in ("--page", f"{path}={os.path.join(HERE, 'pages', file)}")]
        args += [a for k, v in (variables or {}).items() for a in ("--var", f"{k}={v}")]
        args += [a for k, v in (objects or {}).items() for a in ("--object", f"{k}={v}")]
        self.server = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       text=True)
        self.events = Events(self.server.stdout, "the site server")
        self.events.wait(lambda l: l == "listening", 30, "the site server to listen")

    def requests(self, path_prefix):
        """(host, method, target) of every request whose target starts with path_prefix."""
        out = []
        for line in self.events.matching(lambda l: l.startswith("request ")):
            _, host, method, target = line.split(" ", 3)
            if target.startswith(path_prefix):
                out.append((host, method, target))
        return out

    def report(self, predicate, timeout, what):
        """(origin, body) of the first report whose body satisfies predicate."""
        def parsed(line):
            _, origin, body = line.split(" ", 2)
            return origin, json.loads(body)

        line = self.events.wait(
            lambda l: l.startswith("report ") and predicate(parsed(l)[1]), timeout, what)
        return parsed(line)

    def open_gate(self, name):
        self.server.stdin.write(f"open {name}\n")
        self.server.stdin.flush()

    def close(self):
        stop(self.server, close_stdin=True)
        if self.server:
            self.server.stdout.close()
        for over in reversed(self.mounts):
            run("umount", over)


def stop(proc, close_stdin=False, timeout=20):
    """Ends a child politely, then firmly."""
    if proc is None or proc.poll() is not None:
        return
    try:
        if close_stdin and proc.stdin:
            proc.stdin.close()
            proc.wait(timeout=5)
            return
    except (subprocess.TimeoutExpired, BrokenPipeError):
        pass
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout=10)


class Binary:
    """The real binary, its output in a log file of the test."""

    def __init__(self, path, env, log_path):
        self.log_path = log_path
        self.log = open(log_path, "wb")
        self.proc = subprocess.Popen([path], env=env, stdin=subprocess.DEVNULL, stdout=self.log,
                                     stderr=subprocess.STDOUT)

    def running(self):
        return self.proc.poll() is None

    def state(self):
        status = self.proc.poll()
        return "is running" if status is None else f"ended with status {status}"

    def output(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def close(self):
        stop(self.proc)
        self.log.close()


class WorkDir:
    def __init__(self, prefix):
        self.path = tempfile.mkdtemp(prefix=prefix)

    def sub(self, *names):
        path = os.path.join(self.path, *names)
        os.makedirs(path, exist_ok=True)
        return path

    def close(self):
        shutil.rmtree(self.path, ignore_errors=True)


def settings():
    """The binary and the build's production host names, from the test's environment."""
    values = {k: os.environ.get("BRIX_" + k, "") for k in ("BINARY", "MAKER_HOST", "STORAGE_HOST")}
    if not os.path.exists(values["BINARY"]):
        skip("BRIX_BINARY is not built")
    if not values["MAKER_HOST"] or not values["STORAGE_HOST"]:
        skip("BRIX_MAKER_HOST and BRIX_STORAGE_HOST are not set (run through CTest)")
    return values


class Session:
    """Everything one run of the binary needs: the site, a display, a fresh HOME and the binary."""

    def __init__(self, pages, variables=None, objects=None, trusted=True):
        self.harness = harness
        self.settings = settings()
        self.work = WorkDir("session-")
        self.web = self.x = self.home = self.binary = None
        try:
            hosts = {k: self.settings[k] for k in ("MAKER_HOST", "STORAGE_HOST")}
            self.web = Web(self.work.sub("web"), list(hosts.values()), pages,
                           dict(hosts, **(variables or {})), objects, trusted)
            self.x = AttachedDisplay()
            self.home = harness.Home()
        except BaseException:
            self.close()
            raise

    def start(self, **extra_env):
        """Starts the binary and answers its main window's id once the window is mapped."""
        env = product_env(self.x, self.home, **extra_env)
        self.binary = Binary(self.settings["BINARY"], env, os.path.join(self.work.path, "brix.log"))
        try:
            self.window = self.harness.find_window(self.x, "BRIX", timeout=60)
        except AssertionError as e:
            raise AssertionError(f"{e}; the binary {self.binary.state()}:\n"
                                 + self.binary.output()[-4000:]) from None
        return self.window

    def screenshot(self, name):
        """Saves the whole screen in BRIX_SCREENSHOTS (when set) and answers the path."""
        folder = os.environ.get("BRIX_SCREENSHOTS", "")
        if not folder:
            return None
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name)
        self.harness.screenshot(self.x, path)
        return path

    def close(self):
        for part in (self.binary, self.web):
            if part:
                part.close()
        if self.home:
            self.home.close()
        self.work.close()
