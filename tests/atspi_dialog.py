#!/usr/bin/python3
"""The running mpdemo dialog as a screen reader meets it, through AT-SPI.

Usage: atspi_dialog.py enable        turn accessibility on for the session, as
                                     a screen reader does
       atspi_dialog.py tree          check the tree, the names, the states and
                                     the focus at start
       atspi_dialog.py factor TEXT   set the number, press Factor, check the
                                     divisor read back, press Exit
       atspi_dialog.py caret         press Calculate, then move the digits
                                     field's caret by keyboard: each move is
                                     told, at the offset the field answers
       atspi_dialog.py one-application  check that the dialog's process shows
                                     one application on the bus, the dialog's
       atspi_dialog.py width PIXELS  wait until the dialog is that wide, as a
                                     compositor sizes it
       atspi_dialog.py every-call    call every method and property of every
                                     object in the tree with extreme arguments:
                                     each answers, the program lives, and the
                                     number holds no character nobody gave it
       atspi_dialog.py first-calls   started before the program: from the
                                     moment a new client joins the
                                     accessibility bus, call its root with
                                     too few arguments until the program's
                                     objects answer; then the program must
                                     still answer (run before "factor")
       atspi_dialog.py scenario-runs FILE      the number of runs in the scenario
       atspi_dialog.py scenario FILE RUN       run that run of the end-to-end
                                     scenario (tests/data/scenario.txt) on the
                                     running dialog: keys by xdotool, the rest
                                     through AT-SPI; its last line says the exit
                                     code the program is to end with
Prints one line per check; exit code 0 when all pass.
"""
import math
import os
import re
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

TITLE = "MPIR and MPFR tests"
# How long a call may go unanswered before the program counts as hung; long,
# so that a slow or emulated machine never fails by it.
HANG_GUARD_MS = 100000
failures = 0


def check(ok, what):
    global failures
    print(("ok: " if ok else "FAIL: ") + what, flush=True)
    if not ok:
        failures += 1
    return ok


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(condition, seconds):
    """Polls condition, letting AT-SPI events in, until it holds or time runs out."""
    end = time.monotonic() + seconds
    while True:
        pump()
        value = condition()
        if value or time.monotonic() > end:
            return value
        time.sleep(0.05)


def states(node):
    return {s.value_nick for s in node.get_state_set().get_states()}


def children(node):
    return [node.get_child_at_index(i) for i in range(node.get_child_count())]


def windows_of_mpdemo():
    """The showing windows of a running mpdemo; none once it has gone."""
    try:
        return [window for app in children(Atspi.get_desktop(0))
                if app is not None and app.get_name() == "mpdemo"
                for window in children(app)
                if window is not None and "showing" in states(window)]
    except GLib.Error:  # the program ended while we asked
        return []


def find_dialog():
    """The dialog of mpdemo, once it shows on screen."""
    return next((w for w in windows_of_mpdemo() if w.get_name() == TITLE), None)


# A role by its number, which stays; AT-SPI's names for some changed (Debian
# 13's at-spi2-core says "button" where Debian 12's says "push button").
ROLE_NAMES = {Atspi.Role.PUSH_BUTTON: "push button", Atspi.Role.LABEL: "label", Atspi.Role.TEXT: "text",
              Atspi.Role.PANEL: "panel", Atspi.Role.GROUPING: "grouping", Atspi.Role.DIALOG: "dialog"}


def role(node):
    return ROLE_NAMES.get(node.get_role(), node.get_role_name())


def text_of(node):
    return Atspi.Text.get_text(node, 0, -1)


def controls_of(node, depth=0):
    """The dialog's controls as a reader walks them, each with its depth: a
    grouping's controls after it, one deeper."""
    for child in children(node):
        yield depth, child
        if role(child) in GROUPING_ROLES:
            yield from controls_of(child, depth + 1)


def field(dialog, name):
    for _, child in controls_of(dialog):
        if role(child) == "text" and child.get_name() == name:
            return child
    raise LookupError(name)


def button(dialog, name):
    for _, child in controls_of(dialog):
        if role(child) == "push button" and child.get_name() == name:
            return child
    raise LookupError(name)


def press(node):
    Atspi.Action.do_action(node, 0)  # a push button's first action presses it


def enable():
    # What a screen reader sets on the accessibility bus for programs to see.
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, 5000, None)


def read_dialog_table():
    """The dialog's controls in template order, from the table the build makes
    of the compiled template (tests/lib/dialog_table.h)."""
    columns = ["name", "id", "kind", "style", "x", "y", "cx", "cy",
               "left", "top", "width", "height", "tab_stop", "text"]
    with open(os.environ["MPDEMO_DIALOG_TABLE"], encoding="cp1252") as table:
        rows = [dict(zip(columns, line.rstrip("\n").split("\t")))
                for line in table if not line.startswith("#")]
    for row in rows:
        for column in columns[4:13]:
            row[column] = int(row[column])
    return rows[1:]  # the first row is the dialog itself


def inside(inner, outer):
    return (outer["x"] <= inner["x"] and inner["x"] + inner["cx"] <= outer["x"] + outer["cx"]
            and outer["y"] <= inner["y"] and inner["y"] + inner["cy"] <= outer["y"] + outer["cy"])


def accessible_name(controls, index):
    """As Windows names a control: by its text; an edit by the label just
    before it, or else by the group box it lies in."""
    control = controls[index]
    if control["kind"] not in ("edit", "multi-line-edit"):
        return control["text"]
    if index > 0 and controls[index - 1]["kind"] == "label":
        return controls[index - 1]["text"]
    groups = [c for c in controls if c["kind"] == "group-box" and inside(control, c)]
    return groups[0]["text"] if groups else ""


ROLES = {"push-button": "push button", "label": "label", "group-box": "grouping",
         "edit": "text", "multi-line-edit": "text"}
CONTROLS = read_dialog_table()


def expected_tree():
    """The controls in template order, as (depth, role, name): a control
    that lies in a group box comes under it, and the group box where its first
    control comes."""
    groups = [c for c in CONTROLS if c["kind"] == "group-box"]
    group_of = lambda c: next((g for g in groups if g is not c and inside(c, g)), None)
    tree, placed = [], []
    for i, control in enumerate(CONTROLS):
        group = group_of(control)
        if control in groups and any(group_of(c) is control for c in CONTROLS):
            continue
        if group is not None and not any(g is group for g in placed):
            placed.append(group)
            tree.append((0, "grouping", group["text"]))
        tree.append((0 if group is None else 1, ROLES[control["kind"]], accessible_name(CONTROLS, i)))
    return tree


EXPECTED_TREE = expected_tree()
NAMES = {c["name"]: accessible_name(CONTROLS, i) for i, c in enumerate(CONTROLS)}
DIGITS_FIELD = NAMES["IDC_PI_DIGITS"]
# AT-SPI has its own grouping role; Qt's bridge reports a grouping as a panel.
GROUPING_ROLES = {"grouping", "panel"}


def check_tree(dialog):
    check(role(dialog) == "dialog", f"the top level is a dialog ({role(dialog)})")
    walked = list(controls_of(dialog))
    found = [(depth, role(c), c.get_name()) for depth, c in walked]
    normalised = [(depth, "grouping" if role in GROUPING_ROLES else role, name)
                  for depth, role, name in found]
    check(normalised == EXPECTED_TREE, f"the controls in tab order, under their groups: {found}")
    kids = [c for _, c in walked]
    for child in kids:
        if role(child) in GROUPING_ROLES:
            check("showing" in states(child), f"the grouping \"{child.get_name()}\" is showing")
        if role(child) == "text":
            editable = "editable" in states(child)
            want = child.get_name() == NAMES["IDC_NUMBER"]
            check(editable == want and ("read-only" in states(child)) != want,
                  f"\"{child.get_name()}\" is {'editable' if editable else 'not editable'}")
            # The digits field alone holds many lines, as its template says.
            # (Qt's bridge has no single-line state to give the others.)
            many = child.get_name() == DIGITS_FIELD
            check(("multi-line" in states(child)) == many,
                  f"\"{child.get_name()}\" is {'multi-line' if many else 'not multi-line'}")
    # A field named by the label before it is labelled by it, both ways.
    for before, child in zip(kids, kids[1:]):
        if role(before) != "label" or role(child) != "text":
            continue
        labelled_by = [r.get_target(0) for r in child.get_relation_set()
                       if r.get_relation_type() == Atspi.RelationType.LABELLED_BY]
        label_for = [r.get_target(0) for r in before.get_relation_set()
                     if r.get_relation_type() == Atspi.RelationType.LABEL_FOR]
        check(labelled_by == [before] and label_for == [child],
              f"\"{child.get_name()}\" and its label are related both ways")
    exit_button = button(dialog, NAMES["IDC_EXIT"])
    check(wait_for(lambda: "focused" in states(exit_button), 10), "Exit has the focus at start")


def check_factor(dialog, number):
    changed = set()
    listener = Atspi.EventListener.new(lambda event: changed.add(event.source.get_name()))
    listener.register("object:text-changed:insert")
    number_field = field(dialog, NAMES["IDC_NUMBER"])
    Atspi.EditableText.set_text_contents(number_field, number)
    check(text_of(number_field) == number, f"the number set through EditableText ({number})")
    press(button(dialog, NAMES["IDC_FACTOR"]))
    divisor = wait_for(lambda: text_of(field(dialog, NAMES["IDC_FACTOR_FOUND"])), 60)
    value = int(number)
    check(divisor.isdigit() and 1 < int(divisor) < value and value % int(divisor) == 0,
          f"Factor shows a proper divisor of {number} ({divisor!r})")
    check(wait_for(lambda: text_of(field(dialog, NAMES["IDC_STATUS"])) == "Ready", 10), "status Ready")
    wanted = {NAMES["IDC_FACTOR_FOUND"], NAMES["IDC_TIME"], NAMES["IDC_STATUS"]}
    check(wait_for(lambda: wanted <= changed, 10),
          f"text-changed events from the result, time and status fields ({sorted(changed)})")
    listener.deregister("object:text-changed:insert")
    press(button(dialog, NAMES["IDC_EXIT"]))


def check_caret(dialog):
    digits = field(dialog, NAMES["IDC_PI_DIGITS"])
    press(button(dialog, NAMES["IDC_CALCULATE"]))
    check(wait_for(lambda: Atspi.Text.get_character_count(digits) == 498, 60), "the digits are there")
    Atspi.Component.grab_focus(digits)
    check(wait_for(lambda: "focused" in states(digits), 10), "the digits field has the focus")
    moves = []
    listener = Atspi.EventListener.new(
        lambda event: moves.append(event.detail1) if event.source.get_name() == digits.get_name() else None)
    listener.register("object:text-caret-moved")
    # A line's length by where the digits are drawn: the first that lies lower.
    top = lambda offset: Atspi.Text.get_character_extents(digits, offset, Atspi.CoordType.WINDOW).y
    length = next((i for i in range(1, 498) if top(i) != top(0)), 498)
    check(1 < length < 498, f"the digits wrap, {length} to a line")
    for key, offset in [("ctrl+End", 498), ("ctrl+Home", 0), ("Right", 1), ("Down", 1 + length),
                        ("Home", length), ("Down", 2 * length)]:
        told = len(moves)
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
        check(wait_for(lambda: len(moves) > told and moves[-1] == offset, 10),
              f"{key}: the caret's move to {offset} is told ({moves[told:]})")
        check(Atspi.Text.get_caret_offset(digits) == offset, f"{key}: the field's caret is at {offset}")
    listener.deregister("object:text-caret-moved")


# Extreme values of each D-Bus type a method of the tree takes.
EXTREMES = {
    "i": [0, -1, 2**31 - 1, -2**31, 3],
    "u": [0, 2**32 - 1, 1, 2],
    "n": [0, -1, 2**15 - 1, -2**15],
    "q": [0, 2**16 - 1],
    "x": [0, -1, 2**63 - 1, -2**63],
    "t": [0, 2**64 - 1],
    "d": [0.0, -1.0, 1e308, -1e308, math.nan, math.inf],
    "b": [True, False],
    "s": ["", "15", "\u00e9" * 3000, "\U0001F600", "-"],
    "v": [GLib.Variant("i", 2**31 - 1), GLib.Variant("s", ""), GLib.Variant("d", math.nan)],
}


# Methods of AT-SPI's interfaces (at-spi2-core's definitions) that a client
# may call although Qt's bridge does not list them, with their argument types;
# and getters of properties, called as methods.
UNLISTED = {
    "org.a11y.atspi.Accessible": {"GetInterfaces": "", "GetChildCount": "", "GetName": ""},
    "org.a11y.atspi.Component": {"ScrollTo": "u", "ScrollToPoint": "uii"},
    "org.a11y.atspi.Text": {"GetStringAtOffset": "iu", "ScrollSubstringTo": "iiu",
                            "ScrollSubstringToPoint": "iiuii", "GetDefaultAttributes": "",
                            "GetCaretOffset": "", "GetCharacterCount": ""},
    "org.a11y.atspi.Action": {"GetLocalizedName": "i", "GetNActions": ""},
    "org.a11y.atspi.Value": {"GetCurrentValue": "", "GetMinimumValue": ""},
}


def single_types(signature):
    """A signature's complete types, each one letter here."""
    unknown = set(signature) - set(EXTREMES)
    if unknown:
        raise ValueError(f"no extreme values for D-Bus type {sorted(unknown)} in ({signature})")
    return list(signature)


def argument_sets(signature):
    """Each argument through its extremes, the others at their first value."""
    types = single_types(signature)
    base = [EXTREMES[t][0] for t in types]
    return [tuple(base[:j] + [value] + base[j + 1:])
            for j, t in enumerate(types) for value in EXTREMES[t]]


def a11y_bus():
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                None, None, Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)


# Member names of at-spi2-core's interfaces (its xml/ definitions), and
# Properties' own, each called on every interface of an object with no
# arguments and with one: the guard must refuse what the object does not
# list, whatever its name. A name of no interface besides.
ATSPI_MEMBERS = """
GetChildAtIndex GetChildren GetIndexInParent GetRelationSet GetRole GetRoleName
GetLocalizedRoleName GetState GetAttributes GetApplication GetInterfaces GetName
GetDescription GetParent GetChildCount GetLocale GetAccessibleId GetHelpText
RegisterEventListener DeregisterEventListener GetApplicationBusAddress SetId GetId
GetToolkitName GetVersion GetAtspiVersion Contains GetAccessibleAtPoint GetExtents
GetPosition GetSize GetLayer GetMDIZOrder GrabFocus GetAlpha SetExtents SetPosition
SetSize ScrollTo ScrollToPoint GetStringAtOffset GetText SetCaretOffset
GetTextBeforeOffset GetTextAtOffset GetTextAfterOffset GetCharacterAtOffset
GetAttributeValue GetDefaultAttributes GetCharacterExtents GetOffsetAtPoint
GetNSelections GetSelection AddSelection RemoveSelection SetSelection GetRangeExtents
GetBoundedRanges GetAttributeRun GetDefaultAttributeSet ScrollSubstringTo
ScrollSubstringToPoint GetCaretOffset GetCharacterCount SetTextContents InsertText
CopyText CutText DeleteText PasteText GetKeyBinding GetActions DoAction
GetLocalizedName GetNActions GetCurrentValue SetCurrentValue GetMinimumValue
GetMaximumValue GetMinimumIncrement GetSelectedChild SelectChild DeselectSelectedChild
IsChildSelected SelectAll ClearSelection DeselectChild GetNSelectedChildren
GetAccessibleAt GetRowAtIndex GetColumnAtIndex GetRowDescription GetColumnDescription
GetRowExtentAt GetColumnExtentAt GetRowHeader GetColumnHeader GetSelectedRows
GetSelectedColumns IsRowSelected IsColumnSelected IsSelected AddRowSelection
AddColumnSelection RemoveRowSelection RemoveColumnSelection GetRowColumnExtentsAtIndex
GetRowHeaderCells GetColumnHeaderCells GetRowColumnSpan GetTable GetNLinks GetLink
GetLinkIndex GetObject GetURI IsValid GetImageExtents GetImagePosition GetImageSize
GetTextSelections SetTextSelections GetMatches GetMatchesTo GetMatchesFrom
GetActiveDescendant GetItems Embed Unembed Embedded Get Set GetAll GetAny
NoSuchMember
""".split()
STRANGER_INTERFACES = ["org.freedesktop.DBus.Properties", "org.a11y.atspi.Table",
                       "org.mpdemo.NoSuchInterface", ""]


def check_unlisted_names(bus, owner, nodes):
    """Every AT-SPI member name on each kind of object, listed or not, with no
    arguments and with one: each is answered and the program lives."""
    kinds = {}
    for node in nodes:
        kinds.setdefault(tuple(sorted(node.get_interfaces())), node)
    calls = 0
    for node in kinds.values():
        xml = bus.call_sync(owner, node.path, "org.freedesktop.DBus.Introspectable", "Introspect",
                            None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, HANG_GUARD_MS, None)
        interfaces = [i.get("name") for i in ElementTree.fromstring(xml.unpack()[0]).iter("interface")]
        for interface in interfaces + STRANGER_INTERFACES:
            for member in ATSPI_MEMBERS:
                if member in ("DoAction", "GrabFocus") and interface == "org.a11y.atspi.Action":
                    continue  # a listed press; every-call makes it with its arguments
                for arguments in (None, GLib.Variant("(i)", (0,))):
                    calls += 1
                    # A message of its own: a call may name no interface.
                    call = Gio.DBusMessage.new_method_call(owner, node.path, interface or None, member)
                    if arguments is not None:
                        call.set_body(arguments)
                    try:
                        bus.send_message_with_reply_sync(call, Gio.DBusSendMessageFlags.NONE,
                                                         HANG_GUARD_MS, None)[0].to_gerror()
                    except GLib.Error as error:
                        if "NoReply" in error.message or error.matches(Gio.io_error_quark(),
                                                                       Gio.IOErrorEnum.TIMED_OUT):
                            return check(False, f"{interface}.{member}({arguments}) on {node.path} "
                                         f"is answered ({error.message})")
    return check(True, f"{calls} calls of {len(ATSPI_MEMBERS)} member names on "
                 f"{len(kinds)} kinds of object, each answered")


def check_first_calls():
    """The calls a running reader makes as a program joins the bus, without
    their arguments: from the first moment until the root answers."""
    bus = a11y_bus()
    joined = []

    def name_changed(_connection, _sender, _path, _interface, _signal, parameters):
        name, old, new = parameters.unpack()
        if name.startswith(":") and not old and new != bus.get_unique_name():
            joined.append(name)

    bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                         "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE, name_changed)
    print("listening", flush=True)
    if not check(wait_for(lambda: joined, 120), "a client joined the accessibility bus"):
        return
    # Refused: by the program's objects. No object: before they are there.
    # Other: from another client that joined, or one gone.
    replies = {"answered": 0, "refused": 0, "no object": 0, "other": 0}

    def replied(source, result):
        try:
            source.call_finish(result)
            replies["answered"] += 1
        except GLib.Error as error:
            name = Gio.DBusError.get_remote_error(error) or ""
            replies["refused" if name.endswith((".InvalidArgs", ".UnknownMethod", ".UnknownInterface")) else
                    "no object" if name.endswith(".UnknownObject") else "other"] += 1

    root = "/org/a11y/atspi/accessible/root"
    sent = 0
    # Until the program's own objects have refused a few hundred such calls.
    while replies["refused"] + replies["answered"] < 300 and sent < 200000:
        for name in joined:
            for interface, member in (("org.a11y.atspi.Accessible", "GetChildAtIndex"),
                                      ("org.a11y.atspi.Text", "GetText")):
                bus.call(name, root, interface, member, None, None, Gio.DBusCallFlags.NONE,
                         HANG_GUARD_MS, None, replied)
                sent += 1
        pump()
    while sum(replies.values()) < sent:
        GLib.MainContext.default().iteration(True)
    check(replies["answered"] == 0 and replies["refused"] >= 300,
          f"each of {sent} calls without arguments from the moment the program joined the bus "
          f"is refused ({replies})")


def check_characters(number):
    """Characters of one, two and three UTF-8 bytes and of two UTF-16 units,
    each read back as itself."""
    text = "\u00e9\u20ac\U0001F600"
    Atspi.EditableText.set_text_contents(number, text)
    read = [Atspi.Text.get_character_at_offset(number, i) for i in (0, 1, 2)]
    return check(read == [ord(c) for c in text], f"the characters of {text!r} read back as {read}")


def check_big_call(bus, owner, number):
    """A call past what libdbus holds unread by default (63 MiB), refused and
    taken: each is answered, and so is the call after it."""
    text = GLib.Variant("(s)", ("7" * (70 << 20),))
    for member in ("SetTextContents", "NoSuchMember"):
        try:
            bus.call_sync(owner, number.path, "org.a11y.atspi.EditableText", member, text, None,
                          Gio.DBusCallFlags.NONE, HANG_GUARD_MS, None)
        except GLib.Error as error:
            if "NoReply" in error.message or error.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT):
                return check(False, f"a call {member} of 70 MiB is answered ({error.message})")
        try:
            name = bus.call_sync(owner, number.path, "org.freedesktop.DBus.Properties", "Get",
                                 GLib.Variant("(ss)", ("org.a11y.atspi.Accessible", "Name")), None,
                                 Gio.DBusCallFlags.NONE, HANG_GUARD_MS, None).unpack()[0]
        except GLib.Error as error:
            return check(False, f"after a call {member} of 70 MiB, the next is answered ({error.message})")
        if not check(name == NAMES["IDC_NUMBER"], f"after a call {member} of 70 MiB, the next is "
                     f"answered ({name!r})"):
            return False
    return True


def check_every_call(dialog):
    """Every method and property of every object, called as a client may."""
    # The job-end notification joins the tree once a job has ended.
    factor_field = field(dialog, NAMES["IDC_FACTOR_FOUND"])
    press(button(dialog, NAMES["IDC_FACTOR"]))
    wait_for(lambda: text_of(factor_field), 60)
    application = dialog.get_parent()
    nodes = [application] + list(descendants(application))
    check(any(role(n) == "notification" and n.get_parent() == application for n in nodes),
          "the job's end left a notification in the tree, the application's")
    misplaced = [f"{role(n)} {n.get_name()!r}" for n in nodes[1:]
                 if children(n.get_parent())[n.get_index_in_parent()] != n]
    check(not misplaced, f"each object is at its index in its parent (not: {misplaced})")
    offering = [n.get_name() for n in nodes
                if "read-only" in states(n) and "EditableText" in n.get_interfaces()]
    check(not offering, f"no read-only field offers edits (not: {offering})")
    number = field(dialog, NAMES["IDC_NUMBER"])
    check_characters(number)
    allowed = set(text_of(number))
    bus, owner = a11y_bus(), dialog.app.bus_name
    exit_path = button(dialog, NAMES["IDC_EXIT"]).path
    calls = 0

    def answered(path, interface, method, arguments, signature):
        nonlocal calls
        calls += 1
        for text in (a for a in arguments if isinstance(a, str)):
            allowed.update(text)
        try:
            bus.call_sync(owner, path, interface, method, GLib.Variant(f"({signature})", arguments)
                          if signature else None, None, Gio.DBusCallFlags.NONE, HANG_GUARD_MS, None)
        except GLib.Error as error:
            if "NoReply" in error.message or error.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT):
                return check(False, f"{interface}.{method}{arguments!r} on {path} is answered ({error.message})")
        return True

    for node in nodes:
        xml = bus.call_sync(owner, node.path, "org.freedesktop.DBus.Introspectable", "Introspect",
                            None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, HANG_GUARD_MS, None)
        for interface in ElementTree.fromstring(xml.unpack()[0]).iter("interface"):
            name = interface.get("name")
            methods = dict(UNLISTED.get(name, {}))
            methods.update({m.get("name"): "".join(a.get("type") for a in m.iter("arg")
                                                   if a.get("direction") != "out")
                            for m in interface.iter("method")})
            if name == "org.a11y.atspi.Action" and node.path == exit_path:
                continue  # its press would end the program; it ends it below
            for method, signature in methods.items():
                sets = [()] + argument_sets(signature) if signature else [()]
                for arguments in sets:
                    given = signature if arguments else ""
                    if method == "InsertText" and node.path == number.path:
                        Atspi.EditableText.set_text_contents(number, "")  # room for what is inserted
                    before = Atspi.Text.get_character_count(number)
                    if not answered(node.path, name, method, arguments, given):
                        return
                    grown = Atspi.Text.get_character_count(number) - before
                    if method == "InsertText" and arguments and grown > len(arguments[1]):
                        return check(False, f"{method}{arguments[:1] + arguments[2:]!r} with "
                                     f"{len(arguments[1])} characters added {grown}")
                strays = set(text_of(number)) - allowed
                if strays:
                    return check(False, f"after {name}.{method}, the number holds "
                                 f"characters nobody gave it: {sorted(strays)[:10]}")
            for prop in interface.iter("property"):
                key = (name, prop.get("name"))
                if not answered(node.path, "org.freedesktop.DBus.Properties", "Get", key, "ss"):
                    return
                for value in EXTREMES["v"]:
                    if not answered(node.path, "org.freedesktop.DBus.Properties", "Set", key + (value,), "ssv"):
                        return
            if not answered(node.path, "org.freedesktop.DBus.Properties", "GetAll", (name,), "s"):
                return
    print(f"ok: {calls} calls, each answered", flush=True)
    if not check_unlisted_names(bus, owner, nodes) or not check_big_call(bus, owner, number):
        return
    press(button(dialog, NAMES["IDC_EXIT"]))


def read_scenario(path):
    """The scenario's runs, each a list of steps (line, verb, control, rest)."""
    runs = []
    with open(path, encoding="utf-8") as scenario:
        for number, line in enumerate(scenario, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            verb, _, rest = line.partition(" ")
            if verb == "open":
                runs.append([])
                continue
            control = ""
            if verb in ("set", "press", "focus", "wait", "expect"):
                control, _, rest = rest.partition(" ")
            runs[-1].append((number, verb, control, rest))
    return runs


def control_node(dialog, name):
    kind = next(c["kind"] for c in CONTROLS if c["name"] == name)
    return button(dialog, NAMES[name]) if kind == "push-button" else field(dialog, NAMES[name])


def first_data_line(name):
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", name)) as data:
        return next(line.rstrip("\n") for line in data if line.strip() and not line.startswith("#"))


def reads_as(dialog, control, rest):
    text = text_of(control_node(dialog, control))
    predicate, _, argument = rest.partition(" ")
    if predicate == "is":
        return text == argument
    if predicate == "matches":
        return re.fullmatch(argument, text) is not None
    if predicate == "divides":
        number = text_of(control_node(dialog, argument))
        number = number[1:] if number.startswith("-") else number  # factored as its absolute value
        return (text.isdigit() and number.isdigit() and 1 < int(text) < int(number)
                and int(number) % int(text) == 0)
    if predicate == "is-data":
        return text == first_data_line(argument)
    raise ValueError(f"no such predicate: {predicate}")


def descendants(node):
    for child in children(node):
        if child is not None:
            yield child
            yield from descendants(child)


def find_box():
    """A window of mpdemo's other than the dialog: its message box."""
    return next((w for w in windows_of_mpdemo() if w.get_name() != TITLE), None)


def run_step(dialog, verb, control, rest):
    """Runs one step; returns whether it held, or None once the run is over."""
    if verb == "set":
        Atspi.EditableText.set_text_contents(control_node(dialog, control), rest)
        return text_of(control_node(dialog, control)) == rest
    if verb == "press":
        press(control_node(dialog, control))
        return True
    if verb == "key":
        # Real key input (XTest) to the window with the focus.
        return subprocess.run(["xdotool", "key", "--clearmodifiers", rest]).returncode == 0
    if verb == "focus":
        return wait_for(lambda: "focused" in states(control_node(dialog, control)), 5)
    if verb == "wait":
        return wait_for(lambda: reads_as(dialog, control, rest), 60)
    if verb == "expect":
        return reads_as(dialog, control, rest)
    if verb == "box":
        box = wait_for(find_box, 60)
        if box is None:
            return False
        texts = [n.get_name() for n in descendants(box) if role(n) == "label"]
        ok = [n for n in descendants(box) if role(n) == "push button" and n.get_name() == "OK"]
        if ok:
            press(ok[0])
        return rest in texts and bool(ok) and wait_for(lambda: find_box() is None, 10)
    raise ValueError(f"a step this driver cannot run: {verb}")


def run_scenario(dialog, path, run):
    for line, verb, control, rest in read_scenario(path)[run - 1]:
        what = f"scenario line {line}: {verb} {control} {rest}".replace("  ", " ")
        if verb == "exit":
            check(wait_for(lambda: find_dialog() is None, 60), what + " (the dialog closed)")
            print(f"exit-code: {rest}", flush=True)
            return
        if not check(run_step(dialog, verb, control, rest), what):
            return


def check_one_application(dialog):
    """A second application of the same process (GTK's bridge, loaded by a
    GTK platform theme) would be an empty one that a screen reader finds
    first."""
    pid = dialog.get_process_id()
    desktop = Atspi.get_desktop(0)
    apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
    mine = [(a.get_toolkit_name(), a.get_child_count()) for a in apps
            if a is not None and a.get_process_id() == pid]
    check(len(mine) == 1, f"the dialog's process shows one application on the bus: {mine}")


def main():
    if sys.argv[1:] == ["enable"]:
        enable()
        return 0
    if len(sys.argv) == 3 and sys.argv[1] == "scenario-runs":
        print(len(read_scenario(sys.argv[2])))
        return 0
    if sys.argv[1:] == ["first-calls"]:
        check_first_calls()
        return 1 if failures else 0
    dialog = wait_for(find_dialog, 30)
    check(dialog is not None, f"the dialog \"{TITLE}\" shows in the accessible tree")
    if dialog is None:
        return 1
    if sys.argv[1:] == ["tree"]:
        check_tree(dialog)
    elif len(sys.argv) == 3 and sys.argv[1] == "factor":
        check_factor(dialog, sys.argv[2])
    elif sys.argv[1:] == ["caret"]:
        check_caret(dialog)
    elif sys.argv[1:] == ["every-call"]:
        check_every_call(dialog)
    elif len(sys.argv) == 4 and sys.argv[1] == "scenario":
        run_scenario(dialog, sys.argv[2], int(sys.argv[3]))
    elif sys.argv[1:] == ["one-application"]:
        check_one_application(dialog)
    elif len(sys.argv) == 3 and sys.argv[1] == "width":
        width = lambda: Atspi.Component.get_extents(dialog, Atspi.CoordType.SCREEN).width
        check(wait_for(lambda: width() == int(sys.argv[2]), 10),
              f"the dialog is {sys.argv[2]} pixels wide ({width()})")
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
