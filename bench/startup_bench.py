#!/usr/bin/env python3
# Start-up of the client against the engine's own floor: under Xvfb, the time from process
# start to the page request reaching a local server, and the summed memory of the processes.
"""Usage: startup_bench.py [--client PATH] [--bare PATH] [--runs N]

Runs the client (build/quelvane) and a bare GTK + WebKitGTK program (build/bench/bare_webkit)
alternately on the same page, each run with a fresh profile. The client reads its address
from config.ini in a temporary working folder. Memory is the sum of the proportional set
sizes (PSS) of the program and all its descendants, two seconds after the request.
"""

import argparse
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


class PageServer(http.server.ThreadingHTTPServer):
    """Serves the entry page as text/html and notes when each run's request arrives."""

    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), PageHandler)
        self.arrivals = {}
        self.arrived = threading.Condition()


class PageHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        now = time.monotonic()
        run = self.path.partition("run=")[2]
        with self.server.arrived:
            self.server.arrivals.setdefault(run, now)
            self.server.arrived.notify_all()
        body = b"<!doctype html><html><head><title>entry</title></head><body>entry</body></html>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24",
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


def run_once(server, name, argv, cwd, env, run):
    start = time.monotonic()
    program = subprocess.Popen(argv, cwd=cwd, env=env, start_new_session=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        with server.arrived:
            server.arrived.wait_for(lambda: run in server.arrivals, TIMEOUT_SECONDS)
        if run not in server.arrivals:
            sys.exit(f"{name}: no page request within {TIMEOUT_SECONDS:.0f} s")
        elapsed_ms = (server.arrivals[run] - start) * 1000
        time.sleep(SETTLE_SECONDS)
        memory_mb = sum(pss_kb(pid) for pid in descendants(program.pid)) / 1024
        return elapsed_ms, memory_mb
    finally:
        os.killpg(program.pid, signal.SIGTERM)
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            os.killpg(program.pid, signal.SIGKILL)
            program.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--client", default=os.path.join(ROOT, "build", "quelvane"))
    parser.add_argument("--bare", default=os.path.join(ROOT, "build", "bench", "bare_webkit"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    for path in (args.client, args.bare):
        if not os.access(path, os.X_OK):
            sys.exit(f"not built: {path}")

    server = PageServer()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/btw/entry_client.php?run="
    xvfb, display = start_xvfb()
    work = tempfile.mkdtemp(prefix="quelvane-startup-")
    results = {"client": [], "bare": []}
    try:
        for run in range(args.runs):
            for name in (["client", "bare"] if run % 2 == 0 else ["bare", "client"]):
                tag = f"{name}-{run}"
                folder = os.path.join(work, tag)
                os.makedirs(folder)
                env = dict(os.environ, DISPLAY=display, HOME=folder,
                           XDG_DATA_HOME=os.path.join(folder, "data"),
                           XDG_CACHE_HOME=os.path.join(folder, "cache"),
                           XDG_CONFIG_HOME=os.path.join(folder, "config"))
                if name == "client":
                    with open(os.path.join(folder, "config.ini"), "w") as config:
                        config.write(f"[window]\nurl={base}{tag}\n")
                    argv = [args.client]
                else:
                    argv = [args.bare, base + tag]
                results[name].append(run_once(server, name, argv, folder, env, tag))
                print(f"{tag}: {results[name][-1][0]:.0f} ms, {results[name][-1][1]:.1f} MB",
                      flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)

    medians = {name: (statistics.median(t for t, _ in values),
                      statistics.median(m for _, m in values))
               for name, values in results.items()}
    print(f"\nMedians over {args.runs} runs\n")
    print("| program | start to page request (ms) | summed PSS (MB) |")
    print("|---|---:|---:|")
    for name in ("client", "bare"):
        print(f"| {name} | {medians[name][0]:.0f} | {medians[name][1]:.1f} |")
    print(f"| ratio client/bare | {medians['client'][0] / medians['bare'][0]:.2f} | "
          f"{medians['client'][1] / medians['bare'][1]:.2f} |")


if __name__ == "__main__":
    main()
