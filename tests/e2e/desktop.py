"""A private desktop for driving the real kelvane window from outside, as a person would.

Each Desktop has its own folders (home, XDG config, data, runtime and cache, the temporary
folder), its own X server (Xvfb, started with -displayfd), a window manager (openbox), and
the session bus it was started on (the tests run under dbus-run-session). The window is
driven only by keys and the pointer through xdotool; what it did is checked on disk, on the
clipboard, in what the desktop was asked to do, and in the window's interface log.

Nothing here sleeps to prove that something did not happen: every wait is for an event
(a window, a file, a log line, a process ending) with a generous bound.
"""

import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time

KELVANE = os.environ["KELVANE_BIN"]
FAKE_DESKTOP = os.environ["KELVANE_FAKE_DESKTOP"]
# Generous: the tests run beside other builds and test runs on two cores, under sanitizers.
BOUND = float(os.environ.get("KELVANE_E2E_BOUND", "90"))

MAIN_TITLE = "Kelvane( — by Tessaloom)?$"


class Failure(AssertionError):
    pass


def wait_for(what, condition, bound=BOUND, poll=0.05):
    """Waits until condition() is true (returns its value) or fails after `bound` seconds."""
    end = time.monotonic() + bound
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(poll)


class Desktop:
    def __init__(self, name, file_manager=False, portal_scheme=None):
        self.name = name
        self.root = tempfile.mkdtemp(prefix=f"kelvane-e2e-{name}-")
        self.home = self._folder("home")
        self.config = self._folder("config")
        self.data = self._folder("data")
        self.runtime = self._folder("runtime")
        os.chmod(self.runtime, 0o700)
        self.cache = self._folder("cache")
        self.tmp = self._folder("tmp")
        self.work = self._folder("work")
        self.records = self._folder("records")
        # The system's MIME database, and no other application the system knows of: the
        # desktop's file associations are this test's alone.
        os.symlink("/usr/share/mime", os.path.join(self._folder("data-dirs"), "mime"))
        self.processes = []
        self.kelvane = None
        self.kelvane_log = os.path.join(self.root, "kelvane.log")
        self.env = self._environment()
        self._start_display()
        self.fake = None
        self.file_manager_record = os.path.join(self.records, "file-manager.txt")
        if file_manager or portal_scheme is not None:
            self._start_fake_desktop(file_manager, portal_scheme)
        self._install_handler()

    # --- set-up -------------------------------------------------------------------------

    def _folder(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path)
        return path

    def _environment(self):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"],
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_CONFIG_DIRS": os.path.join(self.root, "config-dirs"),
            "XDG_DATA_HOME": self.data,
            "XDG_DATA_DIRS": os.path.join(self.root, "data-dirs"),
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CACHE_HOME": self.cache,
            "TMPDIR": self.tmp,
            "LANG": "en_US.UTF-8",
            "LC_ALL": "",
            "LANGUAGE": "",
            "QT_QPA_PLATFORM": "xcb",
            # Qt's own file dialogs, as on a desktop without a platform theme.
            "QT_QPA_PLATFORMTHEME": "",
            "QT_LOGGING_RULES": "kelvane.ui*.info=true",
            "QT_ACCESSIBILITY": "0",
            "NO_AT_BRIDGE": "1",
        }
        for name in ("UBSAN_OPTIONS",):
            if name in os.environ:
                env[name] = os.environ[name]
        # The exit code is the program's answer, not the leak checker's view of Qt's caches.
        env["ASAN_OPTIONS"] = "detect_leaks=0"
        return env

    def _start_display(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1000x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=self.env)
        os.close(write_end)
        self.processes.append(xvfb)
        number = b""
        end = time.monotonic() + BOUND
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, end - time.monotonic()))
            if not ready:
                raise Failure("Xvfb did not say its display number")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise Failure("Xvfb ended before it had a display")
            number += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        # The window manager reads its theme and settings from the system's folders.
        openbox = subprocess.Popen(["openbox", "--sm-disable"],
                                   env={**self.env, "XDG_CONFIG_DIRS": "/etc/xdg",
                                        "XDG_DATA_DIRS": "/usr/local/share:/usr/share"},
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(openbox)
        def managing():
            if openbox.poll() is not None:
                raise Failure(f"openbox ended ({openbox.returncode})")
            return "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                           check=False)
        wait_for("the window manager", managing)

    def _start_fake_desktop(self, file_manager, portal_scheme):
        arguments = [FAKE_DESKTOP]
        if file_manager:
            arguments += ["--file-manager", self.file_manager_record]
        if portal_scheme is not None:
            arguments += ["--portal", str(portal_scheme)]
        self.fake = subprocess.Popen(arguments, env=self.env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        self.processes.append(self.fake)
        line = self.fake.stdout.readline()
        if line.strip() != "ready":
            raise Failure(f"the stand-in desktop services did not start: {line!r}")

    def _install_handler(self):
        """A private application that records what the desktop asked it to open, made the
        handler of plain text, folders and a few other types in a private mimeapps.list."""
        self.opened_record = os.path.join(self.records, "opened.txt")
        script = os.path.join(self.root, "record-open.sh")
        with open(script, "w") as out:
            out.write("#!/bin/sh\n"
                      f"for f in \"$@\"; do printf '%s\\n' \"$f\" >> '{self.opened_record}'; done\n")
        os.chmod(script, 0o755)
        applications = os.path.join(self.data, "applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "kelvane-e2e-recorder.desktop"), "w") as out:
            out.write("[Desktop Entry]\nType=Application\nName=Recorder\n"
                      f"Exec={script} %f\n"
                      "MimeType=text/plain;inode/directory;image/png;\n")
        types = ["text/plain", "inode/directory", "image/png"]
        with open(os.path.join(self.config, "mimeapps.list"), "w") as out:
            out.write("[Default Applications]\n")
            for mime in types:
                out.write(f"{mime}=kelvane-e2e-recorder.desktop\n")

    # --- tools ----------------------------------------------------------------------------

    def run(self, arguments, check=True, timeout=None, input_text=None):
        result = subprocess.run(arguments, env=self.env, capture_output=True, text=True,
                                timeout=timeout or BOUND, input=input_text)
        if check and result.returncode != 0:
            raise Failure(f"{arguments[0]} failed ({result.returncode}): {result.stderr.strip()}")
        return result.stdout

    def xdotool(self, *arguments, check=True):
        return self.run(["xdotool", *arguments], check=check)

    # --- the window -------------------------------------------------------------------------

    def start(self, *arguments, env=None):
        with open(self.kelvane_log, "ab") as log:
            self.kelvane = subprocess.Popen([KELVANE, *arguments], env={**self.env, **(env or {})},
                                            stdout=log, stderr=log, cwd=self.work)
        self.processes.append(self.kelvane)
        self.main = self.window(MAIN_TITLE)
        return self.kelvane

    def windows(self, title_pattern):
        """The ids of the visible windows whose titles match the regular expression (matched
        here, in Python: xdotool's own matching depends on the C library's locale)."""
        expression = re.compile(title_pattern)
        found = []
        for window_id in self.xdotool("search", "--onlyvisible", "--name", ".",
                                      check=False).split():
            name = self.xdotool("getwindowname", window_id, check=False).strip()
            if expression.search(name):
                found.append(window_id)
        return found

    def window(self, title_pattern, bound=BOUND):
        """The id of the visible window whose title matches the regular expression."""
        def find():
            if self.kelvane is not None and self.kelvane.poll() is not None:
                raise Failure(f"kelvane ended ({self.kelvane.returncode}) while waiting for "
                              f"a window '{title_pattern}':\n{self.log_text()[-3000:]}")
            ids = self.windows(title_pattern)
            return ids[-1] if ids else None
        return wait_for(f"a window titled '{title_pattern}'", find, bound)

    def window_gone(self, title_pattern):
        wait_for(f"the window '{title_pattern}' to close",
                 lambda: not self.windows(title_pattern))

    def title(self, window_id):
        return self.xdotool("getwindowname", window_id).strip()

    def focus(self, window_id):
        self.xdotool("windowactivate", "--sync", window_id, check=False)
        wait_for("keyboard focus", lambda: self.xdotool(
            "getactivewindow", check=False).strip() == window_id, bound=20)

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", "--delay", "60", *keys)

    def type(self, text):
        self.xdotool("type", "--clearmodifiers", "--delay", "25", text)

    def click(self, window_id, x, y, button=1):
        self.xdotool("mousemove", "--window", window_id, "--sync", str(x), str(y))
        self.xdotool("click", str(button))

    # --- what the window said -----------------------------------------------------------

    def log_text(self):
        try:
            with open(self.kelvane_log, encoding="utf-8", errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def log_mark(self):
        return len(self.log_text())

    def wait_log(self, pattern, since=0, bound=BOUND):
        """Waits for a line of the interface log matching `pattern` written after `since`."""
        expression = re.compile(pattern)
        def found():
            if self.kelvane is not None and self.kelvane.poll() is not None:
                raise Failure(f"kelvane ended ({self.kelvane.returncode}) while waiting for "
                              f"'{pattern}':\n{self.log_text()[-3000:]}")
            return expression.search(self.log_text()[since:])
        return wait_for(f"'{pattern}' in the interface log", found, bound)

    def wait_exit(self, bound=BOUND):
        try:
            return self.kelvane.wait(timeout=bound)
        except subprocess.TimeoutExpired:
            raise Failure("kelvane did not end") from None

    def cache_folders(self):
        return [name for name in os.listdir(self.tmp) if name.startswith("KelvanePreview-")]

    # --- the clipboard --------------------------------------------------------------------

    def clipboard(self):
        return self.run(["xclip", "-o", "-selection", "clipboard"], check=False)

    # --- tear-down --------------------------------------------------------------------------

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.fake is not None:
            for stream in (self.fake.stdin, self.fake.stdout):
                try:
                    stream.close()
                except OSError:
                    pass
        if os.environ.get("KELVANE_E2E_KEEP"):
            print(f"kept {self.root}")
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        if value is not None:
            print(f"--- kelvane's log ({self.name}) ---\n{self.log_text()[-6000:]}")
        self.close()
        return False


def seven_zip(*arguments, cwd=None):
    result = subprocess.run(["7zz", *arguments], capture_output=True, text=True, cwd=cwd,
                            timeout=BOUND)
    return result.returncode, result.stdout + result.stderr


def listed_paths(archive, password=None):
    """The paths 7zz lists in `archive` (folders included), or None when it cannot list."""
    arguments = ["l", "-slt", "-ba", archive, "-p" + (password or "")]
    code, output = seven_zip(*arguments)
    if code != 0:
        return None
    return sorted(line[len("Path = "):] for line in output.splitlines()
                  if line.startswith("Path = "))


def bsdtar_paths(archive):
    result = subprocess.run(["bsdtar", "-tf", archive], capture_output=True, text=True,
                            timeout=BOUND)
    if result.returncode != 0:
        return None
    return sorted(line.rstrip("/") for line in result.stdout.splitlines() if line)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as out:
        out.write(text)
    return path
