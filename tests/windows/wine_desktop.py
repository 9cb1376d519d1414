# Windows programs under Wine on the test run's display (scripts/build-windows.sh makes
# it): a client started in a folder, its window found and closed as a user does.
import os
import subprocess
import tempfile
import time


def wait_until(condition, seconds, what):
    """Polls condition() until it gives a true value, which it returns; fails after seconds."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.1)


def visible_windows_of(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True)
    return found.stdout.split()


def window_name(window):
    return subprocess.run(["xdotool", "getwindowname", window],
                          capture_output=True, text=True).stdout.strip()


def window_size(window):
    shown = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                           capture_output=True, text=True).stdout
    fields = dict(line.split("=", 1) for line in shown.split())
    return int(fields["WIDTH"]), int(fields["HEIGHT"])


class ClientRun:
    """What a run of the client showed: its window's title and size (the X window, that
    is the client area), the exit code and the lines of standard output."""

    def __init__(self, title, size, exit_code, out):
        self.title = title
        self.size = size
        self.exit_code = exit_code
        self.out = out


def run_client(wine, exe, folder, seconds=90):
    """Starts exe in folder under wine, waits for its window, closes it as the window
    manager's close button does and waits for the exit."""
    if not os.environ.get("DISPLAY"):
        raise AssertionError("no DISPLAY: run the Windows tests through scripts/build-windows.sh")
    with tempfile.TemporaryFile() as out:
        process = subprocess.Popen([wine, exe], cwd=folder, stdout=out,
                                   stderr=subprocess.DEVNULL)
        try:
            window = wait_until(lambda: visible_windows_of(process.pid), seconds,
                                "a window of " + exe)[0]
            title = window_name(window)
            size = window_size(window)
            subprocess.run(["wmctrl", "-i", "-c", window], check=True)
            exit_code = process.wait(timeout=seconds)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        out.seek(0)
        lines = out.read().decode("latin-1").replace("\r\n", "\n").splitlines()
    return ClientRun(title, size, exit_code, lines)
