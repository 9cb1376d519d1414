#!/usr/bin/env python3
# Start-up of the client against the engine's own floor and chromium --app: under Xvfb, the
# time from process start to the page request reaching a local server, to the page's colour
# and to its first paint on the screen, and the summed memory.
"""Usage: startup_bench.py [--client PATH] [--bare PATH] [--chromium PATH|none]
                        [--also LABEL=PATH ...] [--runs N] [--hold MS]

Runs the client (build/quelvane), a bare GTK + WebKitGTK program (build/bench/bare_webkit),
`chromium --app` when it is installed, and any other client builds given with --also (say,
the client before a change) in one sitting on the same page, interleaved: each round starts
them in a rotated order, each run with a fresh profile. A client reads its address from
config.ini in a temporary working folder. The page's background has one colour and its
content (text on a block over the whole window) another: page colour is when a pixel
inside the window first shows either on the screen (read from the X server every few
milliseconds), first paint is when it shows the content's; load is when the page's load
event reports back. With --hold, the page's head waits that long for a script: its colour
is known early, its paint comes after. Memory is the sum of the proportional set
sizes (PSS) of the program and all its descendants, two seconds after the request.
"""

import argparse
import ctypes
import ctypes.util
import http.server
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SETTLE_SECONDS = 2.0
TIMEOUT_SECONDS = 60.0


# The page: its background PAGE_RGB, its content a block of CONTENT_RGB with text over the
# whole window, reporting its load event back.
PAGE_RGB = (0x26, 0x34, 0x78)
CONTENT_RGB = (0xfa, 0xf6, 0xe8)
PAGE = ("<!doctype html><html style='background:#263478'><head><title>entry</title>%s</head>"
        "<body style='margin:0'><div style='position:fixed;inset:0;"
        "background:#faf6e8;color:#263478'>entry</div><script>"
        "addEventListener('load',function(){fetch('/loaded'+location.search)})"
        "</script></body></html>")
# With --hold, the head waits for this script, answered that much later: the page's colour
# is known, its paint held.
HELD_SCRIPT = "<script src='/held.js'></script>"
# Where first paint is looked for: inside every program's window, which Xvfb without a
# window manager puts at the top left.
PROBE_X, PROBE_Y = 600, 400
POLL_SECONDS = 0.004


class Screen:
    """One pixel of the X screen, read with XGetImage through libX11."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XGetPixel.restype = ctypes.c_ulong
        self.x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            sys.exit("cannot open " + display)
        self.root = self.x11.XDefaultRootWindow(self.display)

    def rgb(self, x, y):
        image = self.x11.XGetImage(self.display, self.root, x, y, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        pixel = self.x11.XGetPixel(image, 0, 0)
        self.x11.XDestroyImage(image)
        return (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF

    def wait_for(self, rgb, deadline, before=()):
        """When the probed pixel shows `rgb`, and when it first showed `rgb` or one of
        `before`; (None, None) past the deadline."""
        first = None
        while time.monotonic() < deadline:
            pixel = self.rgb(PROBE_X, PROBE_Y)
            if first is None and (pixel == rgb or pixel in before):
                first = time.monotonic()
            if pixel == rgb:
                return time.monotonic(), first
            time.sleep(POLL_SECONDS)
        return None, None


class PageServer(http.server.ThreadingHTTPServer):
    """Serves the entry page as text/html and notes when each run's request arrives."""

    daemon_threads = True

    def __init__(self, hold_ms):
        super().__init__(("127.0.0.1", 0), PageHandler)
        self.hold_ms = hold_ms
        self.arrivals = {}
        self.loads = {}
        self.arrived = threading.Condition()


class PageHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        now = time.monotonic()
        run = self.path.partition("run=")[2]
        with self.server.arrived:
            self.server.arrivals.setdefault(run, now)
            self.server.arrived.notify_all()
        if self.path.startswith("/loaded"):
            with self.server.arrived:
                self.server.loads.setdefault(run, now)
                self.server.arrived.notify_all()
        if self.path == "/held.js":
            time.sleep(self.server.hold_ms / 1000)
            body, kind = b"", "text/javascript"
        else:
            body = (PAGE % (HELD_SCRIPT if self.server.hold_ms else "")).encode()
            kind = "text/html"
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-br",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = pipe.readline().strip()
    if not display:
        xvfb.kill()
        sys.exit("Xvfb did not start")
    return xvfb, ":" + display


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rpartition(")")[2].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def pss_kb(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def run_once(server, screen, name, argv, cwd, env, run):
    """(request, load event, page colour, first paint) in ms from the start, and the summed
    PSS in MB."""
    start = time.monotonic()
    program = subprocess.Popen(argv, cwd=cwd, env=env, start_new_session=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        painted, coloured = screen.wait_for(CONTENT_RGB, start + TIMEOUT_SECONDS, (PAGE_RGB,))
        if painted is None:
            sys.exit(f"{name}: the page did not show within {TIMEOUT_SECONDS:.0f} s")
        with server.arrived:
            server.arrived.wait_for(lambda: run in server.loads, TIMEOUT_SECONDS)
        if run not in server.loads:
            sys.exit(f"{name}: no load event within {TIMEOUT_SECONDS:.0f} s")
        request_ms = (server.arrivals[run] - start) * 1000
        load_ms = (server.loads[run] - start) * 1000
        colour_ms = (coloured - start) * 1000
        paint_ms = (painted - start) * 1000
        time.sleep(SETTLE_SECONDS)
        memory_mb = sum(pss_kb(pid) for pid in descendants(program.pid)) / 1024
        return request_ms, load_ms, colour_ms, paint_ms, memory_mb
    finally:
        os.killpg(program.pid, signal.SIGTERM)
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(program.pid, signal.SIGKILL)
            program.wait()


def chromium_argv(path, folder, url):
    """chromium --app on a fresh profile, with nothing of its own on the network."""
    argv = [path, "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--window-size=1226,720",
            "--user-data-dir=" + os.path.join(folder, "chromium"), "--app=" + url]
    if os.geteuid() == 0:
        argv.insert(1, "--no-sandbox")  # chromium refuses to run as root with its sandbox
    return argv


def programs_of(args):
    """(name, kind, path) of every program in the sitting: kind is client, bare or chromium."""
    programs = [("client", "client", args.client), ("bare", "bare", args.bare)]
    for also in args.also:
        label, _, path = also.partition("=")
        if not label or not path:
            sys.exit(f"--also wants LABEL=PATH, not {also!r}")
        programs.append((label, "client", path))
    chromium = shutil.which("chromium") if args.chromium is None else args.chromium
    if chromium and chromium != "none":
        programs.append(("chromium --app", "chromium", chromium))
    names = [name for name, _, _ in programs]
    if len(set(names)) != len(names):
        sys.exit(f"two programs share a name: {names}")
    for _, _, path in programs:
        if not os.access(path, os.X_OK):
            sys.exit(f"not built: {path}")
    return programs


def print_table(programs, results, runs):
    medians = {name: [statistics.median(value[i] for value in values) for i in range(5)]
               for name, values in results.items()}
    print(f"\nMedians over {runs} interleaved runs\n")
    references = [name for name in ("bare", "chromium --app") if name in medians]
    header = ("| program | start to page request (ms) | to load event (ms) | "
              "to page colour (ms) | to first paint (ms) | summed PSS (MB) |")
    header += "".join(f" colour / {name} | paint / {name} | PSS / {name} |"
                      for name in references)
    print(header)
    print("|---|" + "---:|" * (5 + 3 * len(references)))
    for name, _, _ in programs:
        request_ms, load_ms, colour_ms, paint_ms, memory_mb = medians[name]
        row = (f"| {name} | {request_ms:.0f} | {load_ms:.0f} | {colour_ms:.0f} | "
               f"{paint_ms:.0f} | {memory_mb:.1f} |")
        for reference in references:
            row += (f" {colour_ms / medians[reference][2]:.2f} |"
                    f" {paint_ms / medians[reference][3]:.2f} |"
                    f" {memory_mb / medians[reference][4]:.2f} |")
        print(row)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--client", default=os.path.join(ROOT, "build", "quelvane"))
    parser.add_argument("--bare", default=os.path.join(ROOT, "build", "bench", "bare_webkit"))
    parser.add_argument("--chromium", default=None,
                        help="chromium to compare with; default: chromium on PATH, if any")
    parser.add_argument("--also", action="append", default=[], metavar="LABEL=PATH",
                        help="another client build to run in the same sitting")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--hold", type=int, default=0, metavar="MS",
                        help="the page's head waits MS for a script (its colour is known)")
    args = parser.parse_args()
    programs = programs_of(args)

    server = PageServer(args.hold)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/btw/entry_client.php?run="
    xvfb, display = start_xvfb()
    screen = Screen(display)
    work = tempfile.mkdtemp(prefix="quelvane-startup-")
    results = {name: [] for name, _, _ in programs}
    try:
        for run in range(args.runs):
            shift = run % len(programs)
            for index, (name, kind, path) in enumerate(programs[shift:] + programs[:shift]):
                tag = f"{index}-{run}"
                folder = os.path.join(work, tag)
                os.makedirs(folder)
                env = dict(os.environ, DISPLAY=display, HOME=folder,
                           XDG_DATA_HOME=os.path.join(folder, "data"),
                           XDG_CACHE_HOME=os.path.join(folder, "cache"),
                           XDG_CONFIG_HOME=os.path.join(folder, "config"))
                if kind == "client":
                    with open(os.path.join(folder, "config.ini"), "w") as config:
                        config.write(f"[window]\nurl={base}{tag}\n")
                    argv = [path]
                elif kind == "bare":
                    argv = [path, base + tag]
                else:
                    argv = chromium_argv(path, folder, base + tag)
                # Nothing of the run before may stand where the page is looked for.
                screen.wait_for((0, 0, 0), time.monotonic() + 5)
                results[name].append(run_once(server, screen, name, argv, folder, env, tag))
                request_ms, load_ms, colour_ms, paint_ms, memory_mb = results[name][-1]
                print(f"{name} #{run}: request {request_ms:.0f} ms, load {load_ms:.0f} ms, "
                      f"colour {colour_ms:.0f} ms, paint {paint_ms:.0f} ms, "
                      f"{memory_mb:.1f} MB", flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)

    print_table(programs, results, args.runs)


if __name__ == "__main__":
    main()
