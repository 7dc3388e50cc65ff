#!/usr/bin/env python3
"""End-to-end cases of the kelvane window: `window_e2e.py CASE` runs one case on a desktop of
its own (see desktop.py) and exits 0 when it passed."""

import json
import os
import re
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (MAIN_TITLE, Desktop, Failure, bsdtar_paths, listed_paths, seven_zip,  # noqa: E402
                     wait_for, write)

PACKS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources",
                     "Localizations")


def title_of(name):
    """The main window's title while `name` is shown."""
    return "^" + re.escape(name) + " — Kelvane$"


def make_zip(d, name, files):
    """A ZIP made by 7zz from {relative path: text} in the desktop's work folder."""
    source = os.path.join(d.work, "source-" + name)
    for path, contents in files.items():
        if isinstance(contents, bytes):
            os.makedirs(os.path.dirname(os.path.join(source, path)), exist_ok=True)
            with open(os.path.join(source, path), "wb") as out:
                out.write(contents)
        else:
            write(os.path.join(source, path), contents)
    archive = os.path.join(d.work, name)
    code, output = seven_zip("a", "-tzip", archive, ".", cwd=source)
    if code != 0:
        raise Failure(f"7zz could not make {name}: {output}")
    return archive


def focused_name(d, since):
    match = d.wait_log(r"ui\.focus: focus: (\S+) (\S+)", since=since)
    return match.group(2)


def current_focus(d):
    found = re.findall(r"ui\.focus: focus: \S+ (\S+)", d.log_text())
    return found[-1] if found else None


def tab_to(d, name, limit=80, again=False):
    """Presses Tab until the keyboard focus is on the widget named `name`; with `again`, at
    least once, so that a focus the log has not told of yet cannot pass for the right one."""
    if not again and current_focus(d) == name:
        return
    for _ in range(limit):
        mark = d.log_mark()
        d.key("Tab")
        if focused_name(d, mark) == name:
            return
    raise Failure(f"Tab never reached {name}")


def open_with_ctrl_o(d, path):
    d.focus(d.main)
    d.key("ctrl+o")
    dialog = d.window("^Open$")
    d.focus(dialog)
    d.type(path)
    d.key("Return")
    d.window_gone("^Open$")
    d.window(title_of(os.path.basename(path)))


def save_as(d, path):
    """Answers the save dialog with `path`."""
    dialog = d.window("^Save Archive$")
    d.focus(dialog)
    d.key("ctrl+a")
    d.type(path)
    d.key("Return")
    d.window_gone("^Save Archive$")


def choose_files_and_folders(d, paths):
    dialog = d.window("^Choose Files and Folders$")
    d.focus(dialog)
    d.type(" ".join(f'"{path}"' for path in paths))
    d.key("Return")
    d.window_gone("^Choose Files and Folders$")


def menu(d, mnemonic, downs):
    """Opens a menu of the menu bar by its mnemonic and chooses the item `downs` below the
    first one."""
    d.focus(d.main)
    d.key(f"alt+{mnemonic}")
    for _ in range(downs):
        d.key("Down")
    d.key("Return")


def wait_file(path):
    return wait_for(f"{path} on disk", lambda: os.path.exists(path))


# --- cases ------------------------------------------------------------------------------


def case_open_typed_path():
    with Desktop("open") as d:
        archive = make_zip(d, "photos.zip", {"a.txt": "a", "docs/readme.md": "# read me"})
        d.start()
        open_with_ctrl_o(d, archive)
        # The archive is remembered: File > Open Recent lists it.
        recents = os.path.join(d.config, "Tessaloom", "defaults.json")
        wait_for("the recent archive stored", lambda: os.path.exists(recents) and archive in open(recents).read())


def case_desktop_services():
    """Every service of the desktop, for real: opening an entry with the application the
    desktop associates with it, a file no application opens, the file manager over D-Bus,
    opening a folder, the clipboard and the quick-look window."""
    with Desktop("services", file_manager=True) as d:
        archive = make_zip(d, "services.zip", {
            "notes.txt": "notes for the recorder\n",
            # Not text: no type any application claims.
            "strange.kvx": b"\x00\x01\x02kelvane\xff\xfe",
        })
        d.start(archive)
        d.window(title_of("services.zip"))
        table_in_front(d)
        d.key("Home")

        # Open: the desktop's handler of plain text gets the extracted file.
        d.key("Return")
        opened = wait_for("the handler to be started", lambda: os.path.exists(d.opened_record)
                          and open(d.opened_record).read().strip())
        path = opened.splitlines()[-1]
        if not path.endswith("notes.txt") or open(path).read() != "notes for the recorder\n":
            raise Failure(f"the handler was given {path!r}")

        # Copy Path from the context menu opened with Shift+F10.
        mark = d.log_mark()
        d.key("shift+F10")
        for _ in range(5):
            d.key("Down")
        d.key("Return")
        d.wait_log(r"notice: Copied to clipboard", since=mark)
        wait_for("the path on the clipboard", lambda: d.clipboard() == "notes.txt")

        # Quick look opens on Space and closes on Escape.
        d.key("space")
        look = d.window(r"^notes\.txt$")
        d.focus(look)
        d.key("Escape")
        d.window_gone(r"^notes\.txt$")

        # A file no application opens says so.
        d.focus(d.main)
        tab_to(d, "entryTable")
        mark = d.log_mark()
        d.key("End")
        d.key("Return")
        d.wait_log(r"notice \(error\): No application is set up to open strange\.kvx", since=mark)

        # Show in File Manager: the file manager is asked to show the archive.
        menu(d, "f", 7)
        wait_for("the file manager to be asked", lambda: os.path.exists(d.file_manager_record)
                 and "items file://" + archive in open(d.file_manager_record).read())

        # Extract with "show in file manager when done": the folder is opened.
        d.focus(d.main)
        d.key("ctrl+e")
        d.window("^Extract Archive$")
        mark = d.log_mark()
        d.key("Return")
        d.wait_log(r"notice: Extracted to services", since=mark)
        target = os.path.join(d.work, "services")
        wait_for("the folder opened", lambda: target in open(d.opened_record).read().splitlines())


def case_reveal_without_file_manager():
    with Desktop("reveal") as d:
        archive = make_zip(d, "alone.zip", {"a.txt": "a"})
        d.start(archive)
        d.window(title_of("alone.zip"))
        # Nobody answers on the bus: the containing folder is opened instead.
        menu(d, "f", 7)
        wait_for("the folder opened", lambda: os.path.exists(d.opened_record)
                 and d.work in open(d.opened_record).read().splitlines())


def create_with_sources(d, sources):
    d.focus(d.main)
    d.key("ctrl+n")
    sheet = d.window("^Create New Archive$")
    d.focus(sheet)
    # The sheet opens with the keyboard on its Add button.
    d.key("space")
    choose_files_and_folders(d, sources)
    # The keyboard is back on the sheet, whose dialog it was.
    d.focus(sheet)
    return sheet


def case_create_zip_with_folder():
    with Desktop("create-zip") as d:
        notes = write(os.path.join(d.work, "notes.txt"), "notes")
        write(os.path.join(d.work, "photos", "a.jpg"), "jpg")
        write(os.path.join(d.work, "photos", "deep", "b.jpg"), "jpg 2")
        photos = os.path.join(d.work, "photos")
        d.start()
        create_with_sources(d, [notes, photos])
        d.key("Return")
        target = os.path.join(d.work, "made.zip")
        save_as(d, target)
        d.window(title_of("made.zip"))
        expected = ["notes.txt", "photos", "photos/a.jpg", "photos/deep", "photos/deep/b.jpg"]
        if bsdtar_paths(target) != expected:
            raise Failure(f"made.zip holds {bsdtar_paths(target)}")


def case_create_encrypted_7z():
    with Desktop("create-7z") as d:
        notes = write(os.path.join(d.work, "secret.txt"), "secret")
        write(os.path.join(d.work, "private", "plan.txt"), "plan")
        private = os.path.join(d.work, "private")
        d.start()
        create_with_sources(d, [notes, private])
        tab_to(d, "format_7z")
        d.key("space")
        tab_to(d, "archivePassword")
        d.type("s3cret pass")
        mark = d.log_mark()
        d.key("Tab")
        if focused_name(d, mark) != "archivePasswordConfirmation":
            raise Failure("Tab did not go from the password to its repetition")
        d.type("s3cret pass")
        tab_to(d, "encryptNames")
        d.key("space")
        d.key("Return")
        target = os.path.join(d.work, "locked.7z")
        save_as(d, target)
        # Opened at once with the password it was made with: no password sheet.
        d.window(title_of("locked.7z"))
        if listed_paths(target) is not None:
            raise Failure("the names of locked.7z can be read without the password")
        expected = ["private", "private/plan.txt", "secret.txt"]
        if listed_paths(target, "s3cret pass") != expected:
            raise Failure(f"locked.7z holds {listed_paths(target, 's3cret pass')}")
        code, output = seven_zip("t", "-ps3cret pass", target)
        if code != 0:
            raise Failure(f"7zz finds locked.7z damaged: {output}")


def case_convert():
    with Desktop("convert") as d:
        archive = make_zip(d, "old.zip", {"a.txt": "a", "docs/b.txt": "b"})
        d.start(archive)
        d.window(title_of("old.zip"))
        d.focus(d.main)
        d.key("ctrl+shift+k")
        d.window("^Convert Archive")
        d.key("Return")
        # The proposed name, in the archive's folder.
        dialog = d.window("^Save Archive$")
        d.focus(dialog)
        d.key("Return")
        d.window_gone("^Save Archive$")
        target = os.path.join(d.work, "old-converted.7z")
        d.window(title_of("old-converted.7z"))
        if listed_paths(target) != bsdtar_paths(archive):
            raise Failure(f"old-converted.7z holds {listed_paths(target)}, "
                          f"old.zip {bsdtar_paths(archive)}")


def case_add_files_and_folder():
    with Desktop("add") as d:
        archive = make_zip(d, "grow.zip", {"a.txt": "a"})
        extra = write(os.path.join(d.work, "extra.txt"), "extra")
        write(os.path.join(d.work, "more", "inner.txt"), "inner")
        more = os.path.join(d.work, "more")
        d.start(archive)
        d.window(title_of("grow.zip"))
        mark = d.log_mark()
        # Archive > Add Files (the up-folder item is disabled at the top and passed over).
        menu(d, "a", 2)
        choose_files_and_folders(d, [extra, more])
        d.wait_log(r"notice: Added files to archive", since=mark)
        expected = ["a.txt", "extra.txt", "more", "more/inner.txt"]
        wait_for("the added files in grow.zip", lambda: listed_paths(archive) == expected)


def case_extract_to_chosen_folder():
    with Desktop("extract") as d:
        archive = make_zip(d, "bundle.zip", {"a.txt": "a", "sub/b.txt": "b"})
        target = os.path.join(d.work, "chosen")
        os.makedirs(target)
        d.start(archive)
        d.window(title_of("bundle.zip"))
        d.focus(d.main)
        d.key("ctrl+e")
        sheet = d.window("^Extract Archive$")
        d.focus(sheet)
        # The keyboard starts on Choose…
        d.key("space")
        dialog = d.window("^Choose Folder$")
        d.focus(dialog)
        d.key("ctrl+a")
        d.type(target)
        d.key("Return")
        d.window_gone("^Choose Folder$")
        d.focus(sheet)
        mark = d.log_mark()
        d.key("Return")
        d.wait_log(r"notice: Extracted to bundle", since=mark)
        extracted = os.path.join(target, "bundle")
        found = sorted(os.path.relpath(os.path.join(root, name), extracted)
                       for root, folders, files in os.walk(extracted) for name in folders + files)
        if found != bsdtar_paths(archive):
            raise Failure(f"extracted {found}, the archive holds {bsdtar_paths(archive)}")
        if os.path.exists(os.path.join(d.work, "bundle")):
            raise Failure("extracted beside the archive instead of into the chosen folder")


def case_wrong_then_right_password():
    with Desktop("password") as d:
        source = os.path.join(d.work, "source")
        write(os.path.join(source, "hidden.txt"), "hidden")
        archive = os.path.join(d.work, "locked.7z")
        code, output = seven_zip("a", "-t7z", "-mhe=on", "-pright one", archive, ".", cwd=source)
        if code != 0:
            raise Failure(output)
        d.start(archive)
        sheet = d.window("^Encrypted Archive$")
        d.focus(sheet)
        mark = d.log_mark()
        d.type("wrong")
        d.key("Return")
        d.wait_log(r"password sheet error: ", since=mark)
        d.focus(d.window("^Encrypted Archive$"))
        d.key("ctrl+a")
        d.type("right one")
        d.key("Return")
        d.window(title_of("locked.7z"))


def case_delete_asks_first():
    with Desktop("delete") as d:
        archive = make_zip(d, "trim.zip", {"a.txt": "a", "b.txt": "b", "c.txt": "c"})
        d.start(archive)
        d.window(title_of("trim.zip"))
        table_in_front(d)
        d.key("Home")
        d.key("ctrl+Delete")
        question = d.window("^Delete$")
        d.focus(question)
        d.key("Escape")
        d.window_gone("^Delete$")
        if listed_paths(archive) != ["a.txt", "b.txt", "c.txt"]:
            raise Failure(f"Cancel changed the archive: {listed_paths(archive)}")
        d.focus(d.main)
        d.key("ctrl+Delete")
        question = d.window("^Delete$")
        d.focus(question)
        d.key("alt+d")
        wait_for("a.txt deleted from trim.zip", lambda: listed_paths(archive) == ["b.txt", "c.txt"])


def encrypted_flags(archive):
    """{path: whether 7zz reports it encrypted} for the files of `archive`, read without a
    password."""
    code, output = seven_zip("l", "-slt", "-ba", "-p", archive)
    if code != 0:
        raise Failure(f"7zz cannot list {archive} without a password: {output}")
    flags, path = {}, None
    for line in output.splitlines():
        if line.startswith("Path = "):
            path = line[len("Path = "):]
        elif line.startswith("Encrypted = ") and path is not None:
            flags[path] = line.endswith("+")
    return flags


def case_two_tabs_one_encrypted():
    """A plain archive and an encrypted one side by side: the password of one tab never
    reaches files added to the other."""
    with Desktop("two-tabs") as d:
        plain = make_zip(d, "plain.zip", {"a.txt": "a"})
        source = os.path.join(d.work, "secret-source")
        write(os.path.join(source, "hidden.txt"), "hidden")
        locked = os.path.join(d.work, "locked.7z")
        code, output = seven_zip("a", "-t7z", "-mhe=on", "-ptab secret", locked, ".", cwd=source)
        if code != 0:
            raise Failure(output)
        extra = write(os.path.join(d.work, "extra.txt"), "extra")
        d.start(plain)
        d.window(title_of("plain.zip"))
        d.focus(d.main)
        d.key("ctrl+o")
        dialog = d.window("^Open$")
        d.focus(dialog)
        d.type(locked)
        d.key("Return")
        d.window_gone("^Open$")
        sheet = d.window("^Encrypted Archive$")
        d.focus(sheet)
        d.type("tab secret")
        d.key("Return")
        d.window(title_of("locked.7z"))
        # Back to the plain archive's tab, and a file added to it.
        d.focus(d.main)
        d.key("ctrl+Prior")
        d.window(title_of("plain.zip"))
        mark = d.log_mark()
        menu(d, "a", 2)
        choose_files_and_folders(d, [extra])
        d.wait_log(r"notice: Added files to archive", since=mark)
        wait_for("extra.txt in plain.zip", lambda: listed_paths(plain) == ["a.txt", "extra.txt"])
        flags = encrypted_flags(plain)
        if flags != {"a.txt": False, "extra.txt": False}:
            raise Failure(f"plain.zip has encrypted files after the add: {flags}")
        read = subprocess.run(["bsdtar", "-xOf", plain, "extra.txt"], capture_output=True,
                              timeout=60)
        if read.returncode != 0 or read.stdout != b"extra":
            raise Failure(f"bsdtar reads extra.txt as {read.stdout!r}: {read.stderr!r}")
        # The encrypted archive is still shown in its own tab.
        d.focus(d.main)
        d.key("ctrl+Prior")
        d.window(title_of("locked.7z"))


def extract_here_selection(d):
    """Selects every row and chooses Extract Here from the table's context menu."""
    d.focus(d.main)
    tab_to(d, "entryTable", again=True)
    d.key("Home")
    d.key("ctrl+a")
    d.key("shift+F10")
    for _ in range(4):
        d.key("Down")
    d.key("Return")


def read(path):
    with open(path) as source:
        return source.read()


def case_overwrite_question():
    """Extract Here where files are already: each edited file is asked about (Replace, Skip,
    Keep Both, Apply to All), a file as an earlier extraction left it is not, and Escape
    writes nothing."""
    with Desktop("overwrite") as d:
        archive = make_zip(d, "here.zip", {"a.txt": "archive a", "b.txt": "archive b",
                                           "c.txt": "archive c"})
        write(os.path.join(d.work, "a.txt"), "my edit of a")
        write(os.path.join(d.work, "b.txt"), "my edit of b")
        # c.txt as an earlier extraction left it: the same size and time.
        code, output = seven_zip("x", archive, "c.txt", "-o" + d.work)
        if code != 0:
            raise Failure(output)
        d.start(archive)
        d.window(title_of("here.zip"))

        mark = d.log_mark()
        extract_here_selection(d)
        d.wait_log(r"overwrite question: “a\.txt” already exists", since=mark)
        question = d.window("^File Already Exists$")
        d.focus(question)
        mark = d.log_mark()
        d.key("alt+r")
        d.wait_log(r"overwrite question: “b\.txt” already exists", since=mark)
        d.focus(d.window("^File Already Exists$"))
        mark = d.log_mark()
        d.key("alt+b")
        d.window_gone("^File Already Exists$")
        d.wait_log(r"notice: Extracted", since=mark)
        if read(os.path.join(d.work, "a.txt")) != "archive a":
            raise Failure("Replace kept the old a.txt")
        if read(os.path.join(d.work, "b.txt")) != "my edit of b":
            raise Failure("Keep Both wrote over b.txt")
        copies = [name for name in os.listdir(d.work) if name.startswith("b") and
                  name.endswith(".txt") and name != "b.txt"]
        if len(copies) != 1 or read(os.path.join(d.work, copies[0])) != "archive b":
            raise Failure(f"Keep Both left {copies} beside b.txt")
        if read(os.path.join(d.work, "c.txt")) != "archive c":
            raise Failure("c.txt changed")

        # Escape drops the whole extraction; the next, answered Skip for all, writes
        # nothing over the edits either.
        write(os.path.join(d.work, "a.txt"), "second edit of a")
        mark = d.log_mark()
        extract_here_selection(d)
        d.wait_log(r"overwrite question: “a\.txt” already exists", since=mark)
        d.focus(d.window("^File Already Exists$"))
        d.key("Escape")
        d.window_gone("^File Already Exists$")
        mark = d.log_mark()
        extract_here_selection(d)
        d.wait_log(r"overwrite question: “a\.txt” already exists", since=mark)
        d.focus(d.window("^File Already Exists$"))
        d.key("alt+a")
        d.key("alt+s")
        d.window_gone("^File Already Exists$")
        d.wait_log(r"notice: Extracted", since=mark)
        if read(os.path.join(d.work, "a.txt")) != "second edit of a":
            raise Failure("a.txt was written over after Escape or Skip")
        if read(os.path.join(d.work, "b.txt")) != "my edit of b":
            raise Failure("b.txt was written over after Skip for all")
        if len(re.findall(r"overwrite question: “b\.txt”", d.log_text()[mark:])) != 0:
            raise Failure("Apply to All still asked about b.txt")


def case_notices_stay():
    """Several archives failing at once: each error stays, names its archive, beside the
    others, after a plain notice shown later has gone; its close button takes it away."""
    with Desktop("notices") as d:
        good = make_zip(d, "good.zip", {"a.txt": "a"})
        broken = []
        for name in ("first.zip", "second.zip", "third.zip"):
            path = os.path.join(d.work, name)
            with open(path, "wb") as out:
                out.write(b"PK\x03\x04 this is no archive at all " * 4)
            broken.append(path)
        d.start(good, *broken)
        d.window(title_of("good.zip"))
        d.wait_log(r"notices shown: 3 of 3")
        for name in ("first.zip", "second.zip", "third.zip"):
            d.wait_log(r"notice \(error\): .*\[" + re.escape(name) + r"\]")
        # A plain notice comes and goes by itself; the errors shown before it stay.
        d.focus(d.main)
        tab_to(d, "entryTable")
        d.key("Home")
        mark = d.log_mark()
        d.key("shift+F10")
        for _ in range(5):
            d.key("Down")
        d.key("Return")
        d.wait_log(r"notices shown: 4 of 4", since=mark)
        d.wait_log(r"notice gone: Copied to clipboard", since=mark)
        if "notice gone:" in d.log_text()[:mark] or \
                len(re.findall(r"notice gone:", d.log_text()[mark:])) != 1:
            raise Failure("an error notice went by itself")
        d.wait_log(r"notices shown: 3 of 3", since=mark)
        # The newest error's close button, clicked, takes that one away.
        found = re.findall(r"newest notice's close button at (\d+),(\d+)", d.log_text())
        if not found:
            raise Failure("no close button was logged")
        x, y = found[-1]
        mark = d.log_mark()
        d.click(d.main, int(x), int(y))
        d.wait_log(r"notice gone: ", since=mark)
        d.wait_log(r"notices shown: 2 of 2", since=mark)


def make_tar_gz(d, name, files):
    """A gzip-compressed tar made by GNU tar from {relative path: text}."""
    source = os.path.join(d.work, "source-" + name)
    for path, contents in files.items():
        write(os.path.join(source, path), contents)
    archive = os.path.join(d.work, name)
    d.run(["tar", "-czf", archive, "-C", source, *sorted(files)])
    return archive


def member_text(archive, path):
    """The text of `path` in `archive` as bsdtar reads it."""
    result = subprocess.run(["bsdtar", "-xOf", archive, path], capture_output=True, text=True,
                            timeout=60)
    return result.stdout if result.returncode == 0 else None


def table_in_front(d, since=0):
    """Waits for a newly shown archive's table to take the keyboard, as it does by itself;
    pressing keys before that would race with it."""
    d.wait_log(r"ui\.focus: focus: \S+ entryTable", since=since)


def rename_selected(d, name):
    """F2 on the selected row, the whole name replaced by `name`, confirmed."""
    d.focus(d.main)
    d.key("F2")
    dialog = d.window("^Rename$")
    d.focus(dialog)
    d.key("ctrl+a")
    d.type(name)
    d.key("Return")
    d.window_gone("^Rename$")


def case_rename():
    """F2 renames in place in a ZIP and through a rewrite beside the archive in a compressed
    tar; a name another entry has is refused in the dialog and overwrites nothing."""
    with Desktop("rename") as d:
        archive = make_zip(d, "names.zip", {"a.txt": "first", "b.txt": "second"})
        packed = make_tar_gz(d, "names.tar.gz", {"one.txt": "one", "two.txt": "two"})
        d.start(archive)
        d.window(title_of("names.zip"))
        table_in_front(d)
        d.key("End")
        d.key("F2")
        dialog = d.window("^Rename$")
        d.focus(dialog)
        mark = d.log_mark()
        d.key("ctrl+a")
        d.type("a.txt")
        d.wait_log(r"name refused: .*a\.txt", since=mark)
        # Return does nothing while the name is refused; the dialog stays for another one.
        d.key("Return")
        d.key("ctrl+a")
        d.type("c.txt")
        d.key("Return")
        d.window_gone("^Rename$")
        wait_for("b.txt renamed in names.zip", lambda: listed_paths(archive) == ["a.txt", "c.txt"])
        if member_text(archive, "a.txt") != "first" or member_text(archive, "c.txt") != "second":
            raise Failure("the renamed ZIP holds other contents")
        code, output = seven_zip("t", archive)
        if code != 0:
            raise Failure(f"7zz finds names.zip damaged: {output}")

        mark = d.log_mark()
        open_with_ctrl_o(d, packed)
        table_in_front(d, mark)
        d.key("End")
        rename_selected(d, "renamed.txt")
        wait_for("two.txt renamed in names.tar.gz",
                 lambda: bsdtar_paths(packed) == ["one.txt", "renamed.txt"])
        if member_text(packed, "renamed.txt") != "two":
            raise Failure("the renamed tar holds other contents")
        leftovers = [name for name in os.listdir(d.work) if name.startswith("names.tar.gz") and
                     name != "names.tar.gz"]
        if leftovers:
            raise Failure(f"the rewrite left {leftovers} beside the archive")


def case_edit_and_update():
    """An entry opened in its application and changed there: the question comes once, also
    while another tab is in front; Update writes it back; closing with a change unanswered
    asks before discarding it."""
    with Desktop("update") as d:
        archive = make_zip(d, "photos.zip", {"notes.txt": "first version\n"})
        other = make_zip(d, "other.zip", {"x.txt": "x"})
        d.start(archive)
        d.window(title_of("photos.zip"))
        table_in_front(d)
        d.key("Home")
        d.key("Return")
        opened = wait_for("the handler to be started", lambda: os.path.exists(d.opened_record)
                          and open(d.opened_record).read().strip())
        copy = opened.splitlines()[-1]
        # Another archive in front while the application saves.
        open_with_ctrl_o(d, other)
        mark = d.log_mark()
        with open(copy, "w") as out:
            out.write("second version\n")
        d.wait_log(r"question: Update photos\.zip with the changed notes\.txt\?", since=mark)
        d.focus(d.main)
        tab_to(d, "answer0")
        d.key("space")
        wait_for("the change written back",
                 lambda: member_text(archive, "notes.txt") == "second version\n")
        code, output = seven_zip("t", archive)
        if code != 0:
            raise Failure(f"7zz finds photos.zip damaged: {output}")

        # A later change is a new question; quitting with it unanswered asks first.
        mark = d.log_mark()
        with open(copy, "w") as out:
            out.write("third version\n")
        d.wait_log(r"question: Update photos\.zip with the changed notes\.txt\?", since=mark)
        d.focus(d.main)
        d.key("ctrl+q")
        question = d.window("^Changed files not written back$")
        d.focus(question)
        d.key("Escape")
        d.window_gone("^Changed files not written back$")
        if d.kelvane.poll() is not None:
            raise Failure("kelvane quit although the question was cancelled")
        d.focus(d.main)
        d.key("ctrl+q")
        question = d.window("^Changed files not written back$")
        d.focus(question)
        tab_to(d, "discardChanges")
        d.key("space")
        code = d.wait_exit()
        if code != 0:
            raise Failure(f"kelvane ended with {code}")
        if member_text(archive, "notes.txt") != "second version\n":
            raise Failure("the discarded change reached the archive")


def case_nested_open():
    """An archive inside an archive opens read-only in a tab of its own named after both, and
    is extracted beside the outer archive."""
    with Desktop("nested") as d:
        inner = make_tar_gz(d, "inner.tar.gz", {"deep/x.txt": "x", "y.txt": "y"})
        with open(inner, "rb") as data:
            inner_bytes = data.read()
        archive = make_zip(d, "outer.zip", {"a.txt": "a", "inner.tar.gz": inner_bytes})
        os.remove(inner)
        d.start(archive)
        d.window(title_of("outer.zip"))
        table_in_front(d)
        d.key("End")
        d.key("Return")
        d.window(title_of("outer.zip \u203a inner.tar.gz"))
        d.focus(d.main)
        d.key("ctrl+e")
        sheet = d.window("^Extract Archive$")
        d.focus(sheet)
        mark = d.log_mark()
        d.key("Return")
        d.wait_log(r"notice: Extracted to inner", since=mark)
        extracted = os.path.join(d.work, "inner")
        found = sorted(os.path.relpath(os.path.join(root, name), extracted)
                       for root, folders, files in os.walk(extracted) for name in folders + files)
        if found != ["deep", "deep/x.txt", "y.txt"]:
            raise Failure(f"extracted {found}")
        if listed_paths(archive) != ["a.txt", "inner.tar.gz"]:
            raise Failure(f"outer.zip changed: {listed_paths(archive)}")


def sheet_lightness(d, window_id):
    shot = os.path.join(d.root, "sheet.png")
    d.run(["import", "-window", window_id, shot])
    return float(d.run(["convert", shot, "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"]))


def whole_files(folder, sources):
    """The files under `folder` whose bytes are those of the source of the same name."""
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            relative = os.path.relpath(path, folder)
            with open(path, "rb") as handle:
                found[relative] = handle.read() == sources.get(relative)
    return found


def case_salvage():
    """A truncated download: the notice says it plainly and its button saves the files that
    can be read, as many as bsdtar recovers, each whole. An archive read only in part: File >
    Extract What Can Be Read does the same."""
    with Desktop("salvage") as d:
        source = os.path.join(d.work, "source")
        sources = {}
        for i in range(80):
            name = f"data/file{i:03d}.bin"
            sources[name] = os.urandom(6000)
            os.makedirs(os.path.join(source, "data"), exist_ok=True)
            with open(os.path.join(source, name), "wb") as out:
                out.write(sources[name])
        whole = os.path.join(d.work, "whole.tar.xz")
        subprocess.run(["tar", "-cJf", whole, "data"], cwd=source, check=True)
        with open(whole, "rb") as handle:
            data = handle.read()
        cut = os.path.join(d.work, "download.tar.xz")
        with open(cut, "wb") as out:
            out.write(data[:len(data) // 2])
        by_bsdtar = os.path.join(d.work, "by-bsdtar")
        os.makedirs(by_bsdtar)
        subprocess.run(["bsdtar", "-xf", cut], cwd=by_bsdtar, capture_output=True)
        recoverable = sum(whole_files(by_bsdtar, sources).values())
        if not 10 < recoverable < len(sources):
            raise Failure(f"bsdtar recovers {recoverable} files of the cut archive")

        d.start(cut)
        d.wait_log(r"notice \(error\): This archive is damaged or truncated: download\.tar\.xz.*"
                   r"\[download\.tar\.xz\]")
        mark = d.log_mark()
        d.focus(d.main)
        tab_to(d, "noticeAction")
        d.key("space")
        d.wait_log(r"notice \(error\): .*Files saved: " + str(recoverable) + r" \(", since=mark)
        saved = whole_files(os.path.join(d.work, "download"), sources)
        if len(saved) != recoverable or not all(saved.values()):
            raise Failure(f"saved {len(saved)} files, {sum(saved.values())} whole; "
                          f"bsdtar recovers {recoverable}")

        # A ZIP cut in its third file opens, marked damaged; the File menu saves the rest.
        photos = {f"p{i}.bin": os.urandom(5000) for i in range(1, 5)}
        archive = make_zip(d, "photos.zip", photos)
        with open(archive, "rb") as handle:
            data = handle.read()
        third = data.index(b"PK\x03\x04", data.index(b"PK\x03\x04", 4) + 4)
        part = os.path.join(d.work, "part.zip")
        with open(part, "wb") as out:
            out.write(data[:third + 2000])
        mark = d.log_mark()
        open_with_ctrl_o(d, part)
        d.wait_log(r"notice \(error\): .*\[part\.zip\]", since=mark)
        mark = d.log_mark()
        # Open, Open Recent, Create, Extract All, Extract Selected (the first file is
        # selected), Test, then Extract What Can Be Read.
        menu(d, "f", 6)
        d.wait_log(r"notice \(error\): .*Files saved: 2 \(", since=mark)
        kept = whole_files(os.path.join(d.work, "part"), photos)
        if kept != {"p1.bin": True, "p2.bin": True}:
            raise Failure(f"the menu's salvage kept {kept}")


def case_language_and_appearance():
    with Desktop("looks", portal_scheme=2) as d:
        d.start()
        d.focus(d.main)
        d.key("ctrl+n")
        sheet = d.window("^Create New Archive$")
        wait_for("a light sheet", lambda: sheet_lightness(d, sheet) > 0.6)
        # The desktop turns dark while the sheet is open: the sheet follows at once.
        d.fake.stdin.write("scheme 1\n")
        d.fake.stdin.flush()
        wait_for("the sheet to turn dark", lambda: sheet_lightness(d, sheet) < 0.35)
        d.focus(sheet)
        d.key("Escape")
        d.window_gone("^Create New Archive$")
        # View > Language > the first language after the system's (Arabic): the sheets
        # speak it the next time they open.
        d.focus(d.main)
        d.key("alt+v")
        for _ in range(3):
            d.key("Down")
        d.key("Right")
        d.key("Down")
        d.key("Return")
        with open(os.path.join(PACKS, "ar.json"), encoding="utf-8") as pack:
            arabic = json.load(pack)["strings"]["Create New Archive"]
        d.focus(d.window(MAIN_TITLE))
        d.key("ctrl+n")
        d.window("^" + re.escape(arabic) + "$")


def case_quit_and_terminate():
    with Desktop("quit") as d:
        archive = make_zip(d, "shown.zip", {"a.txt": "preview me"})
        for ending in ("quit", "terminate"):
            process = d.start(archive)
            d.window(title_of("shown.zip"))
            # The first file's preview is extracted into the session's cache folder.
            wait_for("the cache folder", lambda: any(
                files for name in d.cache_folders()
                for _, _, files in os.walk(os.path.join(d.tmp, name))))
            if ending == "quit":
                d.focus(d.main)
                d.key("ctrl+q")
            else:
                process.send_signal(signal.SIGTERM)
            code = d.wait_exit()
            if code != 0:
                raise Failure(f"kelvane ended with {code} after {ending}")
            if d.cache_folders():
                raise Failure(f"{ending} left {d.cache_folders()}")
            d.kelvane = None


def main():
    if len(sys.argv) != 2:
        print(f"usage: {sys.argv[0]} CASE", file=sys.stderr)
        return 2
    case = globals().get("case_" + sys.argv[1])
    if case is None:
        print(f"no case {sys.argv[1]}", file=sys.stderr)
        return 2
    try:
        case()
    except Failure as failure:
        print(f"FAILED {sys.argv[1]}: {failure}", file=sys.stderr)
        return 1
    except subprocess.TimeoutExpired as timeout:
        print(f"FAILED {sys.argv[1]}: {timeout}", file=sys.stderr)
        return 1
    print(f"passed {sys.argv[1]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
