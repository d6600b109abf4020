"""What a screen reader finds in the running program, read and driven through AT-SPI.

Run by accessible-tree-test.sh with the program started on a private X server, a private
session bus with accessibility on and a private audio server playing a tone of 2756.25 Hz
(bin 64 at 22050 samples a second). Drives the window as a screen reader's user would, by
the controls' actions and values (the mouse only for the About box, whose modal showing would
hold an action's answer back), and checks the names, roles, descriptions, values and relations
at each step, and the change events that tell a screen reader's cache of them. Prints the
tree it found first. Exit status 0 when every check holds.

    accessible-tree-check.py
"""
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

failures = []

# The change events the program sends, as (type, role, name) of their source; a screen
# reader keeps what it read until one of these says it changed.
events = []
watched = ["object:property-change:accessible-description", "object:property-change:accessible-name",
           "object:property-change:accessible-value", "object:state-changed:focused"]


def note_event(event):
    try:
        events.append((event.type, event.source.getRoleName(), event.source.name))
    except Exception:  # a source gone meanwhile
        pass


def pause(seconds):
    """Waits, handing the events that arrive meanwhile to note_event."""
    deadline = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        while context.iteration(False):
            pass
        time.sleep(0.01)


def expect_event(label, kind, role, name, since):
    """An event of kind from the role and name given arrived after events[since], for a while."""
    deadline = time.monotonic() + 5.0
    while time.monotonic() < deadline:
        if (kind, role, name) in events[since:]:
            return
        pause(0.1)
    fail(f"{label}: no {kind} from {role} {name!r}; seen: {events[since:]}")


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def walk(node):
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def text_of(node):
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def print_tree(node, depth=0):
    line = f"{'  ' * depth}{node.getRoleName()} {node.name!r}"
    if node.description:
        line += f" description={node.description!r}"
    text = text_of(node)
    if text is not None:
        line += f" text={text!r}"
    try:
        value = node.queryValue()
        line += f" value={value.currentValue:g} of {value.minimumValue:g}..{value.maximumValue:g}"
    except NotImplementedError:
        pass
    print(line)
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            print_tree(child, depth + 1)


def wait_for(what, read, timeout=15.0):
    """Reads until read() gives something other than None; None after the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            result = read()
        except Exception:  # the tree changes under a walk now and then
            result = None
        if result is not None or time.monotonic() > deadline:
            if result is None:
                fail(f"timed out waiting for {what}")
            return result
        pause(0.1)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "quavera":
            return app
    return None


def find(app, role, name):
    for node in walk(app):
        if node.getRoleName() == role and node.name == name:
            return node
    return None


def press(node, action):
    actions = node.queryAction()
    names = [actions.getName(index) for index in range(actions.nActions)]
    if action not in names:
        fail(f"{node.getRoleName()} {node.name!r} has no action {action!r}: {names}")
        return
    actions.doAction(names.index(action))


def expect(label, got, want):
    if got != want:
        fail(f"{label}: {got!r}, not {want!r}")


def expect_eventually(label, read, want, timeout=10.0):
    """Reads until read() == want, for a while; fails with the last reading."""
    deadline = time.monotonic() + timeout
    got = None
    while time.monotonic() < deadline:
        got = read()
        if (want.fullmatch(got) if isinstance(want, re.Pattern) else got == want):
            return
        pause(0.1)
    fail(f"{label}: {got!r}, not {want.pattern if isinstance(want, re.Pattern) else want!r}")


app = wait_for("the application quavera on the accessibility bus",
               lambda: (a := application()) and find(a, "frame", "Quavera") and a)
if app is None:
    sys.exit(1)
print_tree(app)

frame = find(app, "frame", "Quavera")
readout = find(app, "text", "Cursor")
spin = find(app, "spin button", "Cursor column")
plot = find(app, "chart", "Waveform plot")
for label, node in [("the readout, a text named Cursor", readout),
                    ("the spin edit, a spin button named Cursor column", spin),
                    ("the plot, a chart named Waveform plot", plot),
                    ("the start-up picture, an image named Quavera", find(app, "image", "Quavera"))]:
    if node is None:
        fail(f"no {label}")
if failures:
    sys.exit(1)
pyatspi.Registry.registerEventListener(note_event, *watched)

# The readout is labelled by "Cursor" and says its unit.
labels = [relation.getTarget(index)
          for relation in readout.getRelationSet()
          if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
          for index in range(relation.getNTargets())]
expect("the readout's labels", [(label.getRoleName(), label.name) for label in labels], [("label", "Cursor")])
expect("the readout's description", readout.description, "Time at the cursor, in ms")

# The spin button: its value and bounds, its edit and its named arrows.
value = spin.queryValue()
expect("the spin button's value, bounds and step",
       (value.currentValue, value.minimumValue, value.maximumValue, value.minimumIncrement),
       (0.0, 0.0, 256.0, 1.0))
children = [(child.getRoleName(), child.name, text_of(child)) for child in
            (spin.getChildAtIndex(index) for index in range(spin.childCount))]
expect("the spin button's children", children,
       [("text", "", "0"), ("push button", "Increase", None), ("push button", "Decrease", None)])
expect("the plot's description before any recording", plot.description,
       "Cursor at column 0, 0 ms. No waveform yet.")

# "Frequency": the readout's unit and the plot's name follow the display mode.
press(find(app, "radio button", "Frequency"), "Toggle")
expect_eventually("the readout's description in Frequency", lambda: readout.description,
                  "Frequency at the cursor, in Hz")
expect_eventually("the plot's name in Frequency", lambda: plot.name, "Spectrum plot")
expect("the plot's description in Frequency before any spectrum", plot.description,
       "Cursor at column 0, 0 Hz. No spectrum yet.")

# Recording the tone: the strongest bin is the tone's, shown at column 65.
press(find(app, "push button", "Start"), "Press")
tone = " Strongest bin at 2756 Hz, column 65. Spectrum from 0 to 11025 Hz."
expect_eventually("the plot's description while recording the tone", lambda: plot.description,
                  "Cursor at column 0, 0 Hz." + tone)

# The arrow one step up moves the cursor to column 1 (43 Hz), as a click would.
press(spin.getChildAtIndex(1), "Press")
expect_eventually("the spin button's value after Increase", lambda: spin.queryValue().currentValue, 1.0)
expect_eventually("the readout after Increase", lambda: text_of(readout), "43")
expect_eventually("the plot's description after Increase", lambda: plot.description,
                  "Cursor at column 1, 43 Hz." + tone)

# A value set through the spin button moves the cursor onto the tone's column; the bounds
# hold for a value set out of them.
mark = len(events)
spin.queryValue().currentValue = 65
expect_eventually("the readout at column 65", lambda: text_of(readout), "2799")
expect_eventually("the plot's description at column 65", lambda: plot.description,
                  "Cursor at column 65, 2799 Hz." + tone)
expect_event("the value set", "object:property-change:accessible-value", "spin button", "Cursor column", mark)
expect_event("the cursor moved", "object:property-change:accessible-description", "chart", "Spectrum plot", mark)
spin.queryValue().currentValue = 300
expect_eventually("the spin button's value set to 300", lambda: spin.queryValue().currentValue, 256.0)
press(spin, "Decrease")
expect_eventually("the spin button's value after its Decrease action",
                  lambda: spin.queryValue().currentValue, 255.0)

# "Time": once a waveform is drawn the plot is named and described for it.
press(find(app, "push button", "Stop"), "Press")
expect_eventually("Start enabled after Stop",
                  lambda: find(app, "push button", "Start").getState().contains(pyatspi.STATE_ENABLED), True)
spin.queryValue().currentValue = 64
press(find(app, "radio button", "Time"), "Toggle")
expect_eventually("the readout's description back in Time", lambda: readout.description,
                  "Time at the cursor, in ms")
expect("the plot's name while it still shows the spectrum", plot.name, "Spectrum plot")
mark = len(events)
press(find(app, "push button", "Start"), "Press")
expect_eventually("the plot's name once a waveform is drawn", lambda: plot.name, "Waveform plot")
expect_event("the waveform drawn", "object:property-change:accessible-name", "chart", "Waveform plot", mark)
expect_eventually("the plot's description of the waveform", lambda: plot.description,
                  re.compile(r"Cursor at column 64, 23 ms, sample [-+]?[0-9]+\. Waveform of 93 ms\."))
press(find(app, "push button", "Stop"), "Press")
expect_eventually("Start enabled after the second Stop",
                  lambda: find(app, "push button", "Start").getState().contains(pyatspi.STATE_ENABLED), True)

# The About box, opened from the Help menu with the mouse: a dialog, with its lines. Not by
# keys: with a screen reader listening, Qt hands each key to the registry and delivers it
# when the answer comes, so the Alt of Alt+H can reach the menu its H already opened, and
# an Alt press closes an open menu. Not by the item's action either: the modal box would
# hold the action's answer back. Each click goes once what it clicks shows.
help_title = find(app, "menu item", "Help")
help_menu = help_title.getChildAtIndex(0)


def help_menu_showing():
    help_menu.clearCache()
    return True if help_menu.getState().contains(pyatspi.STATE_SHOWING) else None


def click(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(box.x + box.width // 2),
                    str(box.y + box.height // 2), "click", "1"], check=True)


def open_help_menu():
    """A click on Help, again (at most three in all) should the menu not show."""
    for attempt in range(1, 4):
        click(help_title)
        deadline = time.monotonic() + 3.0
        while time.monotonic() < deadline:
            if help_menu_showing():
                if attempt > 1:
                    print(f"the Help menu showed after click number {attempt}")
                return True
            pause(0.1)
    fail("the Help menu did not show after three clicks on Help")
    return False


if open_help_menu():
    about_item = next((node for node in walk(help_menu)
                       if node.getRoleName() == "menu item" and node.name.startswith("About")), None)
    if about_item is None:
        fail("the Help menu has no About item")
    else:
        click(about_item)
# With a listener registered the client library caches what it read; the new window is
# among the application's children only once that cache is dropped.
def about_box():
    app.clearCache()
    return find(app, "dialog", "About Quavera")


about = wait_for("the About box, a dialog named About Quavera", about_box)
if about is not None:
    print_tree(about)
    expect("the About box showing", about.getState().contains(pyatspi.STATE_SHOWING), True)
    expect("the About box's button", find(about, "push button", "OK") is not None, True)
    memo = [text_of(node) for node in walk(about) if node.getRoleName() == "text"]
    expect("the About box's memo", memo,
           ["Thank you for choosing Quavera.\n\nBe sure to visit https://quavera.org/\n"
            "for updates and information."])
    subprocess.run(["xdotool", "key", "Return"], check=True)
    # Hidden, the box stays in the tree (it lives until the program ends), no longer showing.
    expect_eventually("the About box showing after Enter",
                      lambda: about.getState().contains(pyatspi.STATE_SHOWING), False)

# --- The measuring window, opened and read with the keyboard alone ---
# The Menu key opens the plot's menu from wherever the focus is in the main window; Return
# takes its first item, "Measuring Window". Each key goes once what it acts on shows.
def key(*names):
    subprocess.run(["xdotool", "key", *names], check=True)


def meter_frame():
    app.clearCache()
    return find(app, "frame", "Quavera Meter")


def focused_node(root):
    for node in walk(root):
        node.clearCache()
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            return node
    return None


press(find(app, "push button", "Start"), "Press")
main_window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quavera$"],
                             capture_output=True, text=True).stdout.split()
if main_window:
    subprocess.run(["xdotool", "windowfocus", "--sync", main_window[0]], check=False)
pause(0.5)
# The menu is a popup of its own, not in the window's tree: its first item's focus says it
# is there, ready for Return.
mark = len(events)
key("Menu")
expect_event("the plot's menu by the Menu key", "object:state-changed:focused", "menu item", "Measuring Window", mark)
key("Return")
meter = wait_for("the measuring window, a frame named Quavera Meter, by Menu and Return", meter_frame)
if meter is None:
    sys.exit(1)
print_tree(meter)

def labels_of(node):
    return [relation.getTarget(index).name
            for relation in node.getRelationSet()
            if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
            for index in range(relation.getNTargets())]


# Every control read with its caption: a combo box is named by its choice and labelled by
# the caption, the others named by it.
combo_labels = sorted(label for node in walk(meter) if node.getRoleName() == "combo box" for label in labels_of(node))
expect("the combo boxes' captions", combo_labels,
       ["Averaging", "Channels", "Frequency axis", "Input", "Range", "Size", "Source", "Weighting", "Window"])
for role, name in [("spin button", "Time constant"), ("spin button", "Blocks averaged"),
                   ("check box", "Peak hold"), ("push button", "Reset peak hold"), ("check box", "Freeze")]:
    if find(meter, role, name) is None:
        fail(f"the measuring window has no {role} named {name!r}")
chart = find(meter, "chart", "Spectrum in dBFS")
if chart is None:
    fail("the measuring window's plot is no chart named Spectrum in dBFS")
else:
    # The tone of the private server, 2756.25 Hz, through 4096 points at the source's rate.
    expect_eventually("the chart's description", lambda: (chart.clearCache(), chart.description)[1],
                      re.compile(r"Spectrum from 0 to [0-9]+ Hz, logarithmic frequency axis, 96 dB range, "
                                 r"last block\. Strongest peak at 2756\.[0-9] Hz, \u2212[0-9]+\.[0-9] dBFS\."))

# Tab goes from the first control through the plot to every readout, each read by its
# figures and what it is.
key("Tab")
chain = []
for _ in range(16):
    node = wait_for("a control with the focus", lambda: focused_node(meter), timeout=5.0)
    if node is None:
        break
    chain.append((node.getRoleName(), node.name if node.getRoleName() != "label" else node.description))
    if node.getRoleName() == "label" and node.description == "Cursor":
        break
    key("Tab")
    pause(0.3)
print("Tab chain:", chain)
for stop in [("chart", "Spectrum in dBFS"), ("label", "Peak frequency"), ("label", "Peak level"),
             ("label", "Peak note")]:
    if stop not in chain:
        fail(f"Tab does not reach the {stop[0]} {stop[1]!r}: {chain}")
peak = next((node for node in walk(meter) if node.getRoleName() == "label" and node.description == "Peak frequency"),
            None)
if peak is not None:
    expect_eventually("the peak frequency's figures", lambda: (peak.clearCache(), peak.name)[1],
                      re.compile(r"2756\.[0-9] Hz"))
    expect("the peak frequency's label", labels_of(peak), ["Peak:"])

# Ctrl+W closes it; the main window goes on.
key("ctrl+w")
expect_eventually("the measuring window showing after Ctrl+W",
                  lambda: (meter.clearCache(), meter.getState().contains(pyatspi.STATE_SHOWING))[1], False)
press(find(app, "push button", "Stop"), "Press")

if failures:
    sys.exit(1)
print("1 passed, 0 failed")
