#!/usr/bin/python3
# Two real clients under Xvfb, driven the way a screen reader drives them: through the desktop's
# AT-SPI bus (run inside tests/tools/with-private-atspi) with pyatspi, the library Orca uses.
# Anna finds Bert on line in her contact list, opens the send window from his row's menu, types
# the message through the editable-text interface (heard as inserted text and a caret move) and
# presses Send by its action; Bert's incoming window is read back through the text interface.
# Tab in the incoming window moves the focus, and the focus events say where to. Exits 77
# (skipped) with the reason when the stack is missing.
#     screen_reader_test.py VESK-SERVER VESK DEMO-PROFILE
import os
import shutil
import subprocess
import sys
import tempfile
import time


def skip(reason):
    print("skipped:", reason)
    sys.exit(77)


if os.environ.get("VESK_ATSPI_UNAVAILABLE"):
    skip(os.environ["VESK_ATSPI_UNAVAILABLE"])
for tool in ("Xvfb", "xdotool"):
    if shutil.which(tool) is None:
        skip(tool + " is not installed")
try:
    import pyatspi
    from gi.repository import GLib
except ImportError as error:
    skip("python3-pyatspi is not installed (%s)" % error)

server_binary, client_binary, profile_binary = sys.argv[1:4]
folder = tempfile.mkdtemp(prefix="vesk-a11y-")
processes = []


def start(argv, **options):
    process = subprocess.Popen(argv, **options)
    processes.append(process)
    return process


def wait_for(what, predicate, timeout=30):
    # Pumps the bus's events while it waits, so listeners hear them.
    context = GLib.MainContext.default()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        try:
            found = predicate()
        except Exception:
            found = None
        if found:
            return found
        context.iteration(False) or time.sleep(0.02)
    raise AssertionError("timed out waiting for " + what)


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def find(node, test):
    if node is None:
        return None
    if test(node):
        return node
    for child in children(node):
        found = find(child, test)
        if found is not None:
            return found
    return None


def named(role, name):
    return lambda node: node.getRole() == role and node.name == name


def application_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def frame(app, title):
    return find(app, named(pyatspi.ROLE_FRAME, title))


def top_frame(node):
    while node is not None and node.getRole() != pyatspi.ROLE_FRAME:
        node = node.parent
    return node.name if node is not None else None


def do_action(node, name):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    assert name in names, "%s has no %s action, only %s" % (node.name, name, names)
    action.doAction(names.index(name))


def main():
    probe = os.path.join(folder, "probe")
    open(probe, "w").close()
    try:
        os.setxattr(probe, "user.vesk.probe", b"x")
    except OSError:
        skip(folder + " keeps no user extended attributes")

    database = os.path.join(folder, "users.db")
    for uin, nick, password in (("1001", "Anna", "anna-pw"), ("1002", "Bert", "bert-pw")):
        subprocess.run([server_binary, "--database", database, "add-user", uin, "--nick", nick],
            input=password.encode(), check=True, capture_output=True)
    server = start([server_binary, "--listen", "127.0.0.1:0", "--database", database],
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    port = None
    while port is None:
        line = server.stdout.readline()
        if not line:
            raise AssertionError("the server did not start")
        if "listening on 127.0.0.1:" in line:
            port = line.split("127.0.0.1:")[1].split()[0].strip(".,")

    read, write = os.pipe()
    xvfb = start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten",
        "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    display = os.read(read, 16).decode().strip()
    os.close(read)
    if not display:
        skip("Xvfb did not start")
    if shutil.which("openbox"):
        start(["openbox"], env=dict(os.environ, DISPLAY=":" + display),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    clients = {}
    for root, uin, password, contact, name in (("anna", "1001", "anna-pw", "1002", "Bert"),
            ("bert", "1002", "bert-pw", "1001", "Anna")):
        home = os.path.join(folder, root)
        os.makedirs(home)
        env = dict(os.environ, XDG_CONFIG_HOME=home, HOME=home, DISPLAY=":" + display,
            QT_QPA_PLATFORM="xcb")
        if "ASAN_OPTIONS" in env:
            # On a real X server libxkbcommon copies the keymap's names with strndup and a
            # length; ASan's strict string check reads on past that length in memory it does
            # not own and stops the client.
            env["ASAN_OPTIONS"] += ":strict_string_checks=0"
        subprocess.run([profile_binary, uin, "127.0.0.1:" + port, contact, name],
            input=password.encode(), env=env, check=True, capture_output=True)
        clients[root] = start([client_binary], env=env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)

    anna = wait_for("Anna's client on the bus", lambda: application_of(clients["anna"].pid))
    bert = wait_for("Bert's client on the bus", lambda: application_of(clients["bert"].pid))
    main_window = wait_for("Anna's main window", lambda: frame(anna, "1001"))
    row = wait_for("Bert on line in Anna's contact list",
        lambda: find(main_window, named(pyatspi.ROLE_TABLE_CELL, "Bert, on line")))
    assert row.getState().contains(pyatspi.STATE_SHOWING)

    # The row's press is the click: it opens Bert's menu, where "Send Message" is chosen.
    do_action(row, "Press")
    item = wait_for("the contact's menu",
        lambda: find(anna, named(pyatspi.ROLE_MENU_ITEM, "Send Message")))
    do_action(item, "Press")
    send_window = wait_for("the send window", lambda: frame(anna, "Send Message - Bert"))
    text = wait_for("the message text", lambda: find(send_window,
        lambda node: node.getRole() == pyatspi.ROLE_TEXT
        and node.getState().contains(pyatspi.STATE_EDITABLE)
        and node.getState().contains(pyatspi.STATE_FOCUSED)))
    # What is typed is told as inserted text and a caret move, which a reader speaks.
    heard = []
    hear = lambda event: heard.append((event.type, event.detail1,
        event.any_data if event.type.startswith("object:text-changed") else None))
    pyatspi.Registry.registerEventListener(hear, "object:text-changed:insert",
        "object:text-caret-moved")
    message = "Hello, Bert! Café at eight?"
    text.queryEditableText().insertText(0, message, len(message))
    wait_for("the typed text", lambda: text.queryText().getText(0, -1) == message)
    assert text.queryText().caretOffset == len(message)
    wait_for("the insertion and caret events", lambda: ("object:text-changed:insert", 0, message)
        in heard and ("object:text-caret-moved", len(message), None) in heard)
    pyatspi.Registry.deregisterEventListener(hear, "object:text-changed:insert",
        "object:text-caret-moved")
    do_action(find(send_window, named(pyatspi.ROLE_PUSH_BUTTON, "Send")), "Press")

    incoming = wait_for("Bert's incoming window", lambda: frame(bert, "Incoming Message - Anna"))
    wait_for("the message in Bert's incoming window", lambda: find(incoming,
        lambda node: node.getRole() == pyatspi.ROLE_TEXT
        and message in node.queryText().getText(0, -1)))

    # The sender's fields are entries labelled by their labels, as Orca reads "Nick: Anna".
    nick = find(incoming, named(pyatspi.ROLE_TEXT, "Nick:"))
    assert nick.queryText().getText(0, -1) == "Anna"
    labels = [(relation.getRelationType(), relation.getTarget(0).getRole(),
        relation.getTarget(0).name) for relation in nick.getRelationSet()]
    assert (pyatspi.RELATION_LABELLED_BY, pyatspi.ROLE_LABEL, "Nick:") in labels, labels

    # Tab moves the focus through the incoming window's controls; each move is an event.
    focused = []
    listener = lambda event: focused.append(event.source) if event.detail1 == 1 else None
    pyatspi.Registry.registerEventListener(listener, "object:state-changed:focused")
    window_id = subprocess.run(["xdotool", "search", "--all", "--sync", "--onlyvisible", "--pid",
        str(clients["bert"].pid), "--name", "Incoming Message"], capture_output=True, text=True,
        env=dict(os.environ, DISPLAY=":" + display)).stdout.split()[0]
    for _ in range(2):
        count = len(focused)
        subprocess.run(["xdotool", "windowactivate", "--sync", window_id, "key", "Tab"],
            env=dict(os.environ, DISPLAY=":" + display), check=True)
        wait_for("a focus event after Tab", lambda: len(focused) > count)
    sources = [(top_frame(source), source.getRoleName(), source.name) for source in focused]
    assert all(source[0] == "Incoming Message - Anna" for source in sources), sources
    assert len(set(sources)) >= 2, "Tab did not move the focus: %s" % sources
    for source in focused[-1:]:
        assert source.getState().contains(pyatspi.STATE_FOCUSED), sources
    pyatspi.Registry.deregisterEventListener(listener, "object:state-changed:focused")
    print("read back through AT-SPI; focus moved through", sources)


try:
    main()
finally:
    for process in reversed(processes):
        process.terminate()
    for process in reversed(processes):
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
    shutil.rmtree(folder, ignore_errors=True)
