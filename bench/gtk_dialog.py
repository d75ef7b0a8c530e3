#!/usr/bin/python3
"""A GTK 3 yardstick for what a screen reader costs: the dialog's twenty
controls as plain GTK widgets, placed from the dialog table at the template's
pixels, each label the mnemonic label of the field after it. Clicking
"Factor" sets the three fields a job sets, as its start and, at the next turn
of the main loop, its end.

Usage: gtk_dialog.py DIALOG_TABLE
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

NUMBER = "28156293808444714733245429"


def read_table(path):
    with open(path, encoding="cp1252") as table:  # the template's code page
        rows = [line.rstrip("\n").split("\t") for line in table if not line.startswith("#")]
    # name id kind style x y cx cy left top width height tab-stop text
    return [{"name": r[0], "kind": r[2], "left": int(r[8]), "top": int(r[9]),
             "width": int(r[10]), "height": int(r[11]), "text": r[13] if len(r) > 13 else ""}
            for r in rows]


def widget_for(control):
    kind, text = control["kind"], control["text"]
    if kind == "push-button":
        return Gtk.Button(label=text)
    if kind == "label":
        return Gtk.Label(label=text, xalign=0)
    if kind == "group-box":
        return Gtk.Frame(label=text)
    if kind == "multi-line-edit":
        view = Gtk.TextView(editable=False, wrap_mode=Gtk.WrapMode.CHAR)
        scrolled = Gtk.ScrolledWindow()
        scrolled.add(view)
        return scrolled
    entry = Gtk.Entry(text=NUMBER if control["name"] == "IDC_NUMBER" else "")
    entry.set_editable(control["name"] == "IDC_NUMBER")
    return entry


def main():
    table = read_table(sys.argv[1])
    window = Gtk.Window(title="GTK dialog", type_hint=1)  # a dialog's hint
    window.set_default_size(table[0]["width"], table[0]["height"])
    fixed = Gtk.Fixed()
    window.add(fixed)
    widgets = {}
    before = None
    for control in table[1:]:
        widget = widget_for(control)
        widget.set_size_request(control["width"], control["height"])
        fixed.put(widget, control["left"], control["top"])
        widgets[control["name"]] = widget
        if isinstance(widget, Gtk.Entry) and isinstance(before, Gtk.Label):
            before.set_mnemonic_widget(widget)
        before = widget

    def job(_button):
        for name, text in (("IDC_TIME", ""), ("IDC_FACTOR_FOUND", ""), ("IDC_STATUS", "Working...")):
            widgets[name].set_text(text)

        def end():
            for name, text in (("IDC_TIME", "0.000123"), ("IDC_FACTOR_FOUND", "3"),
                               ("IDC_STATUS", "Ready")):
                widgets[name].set_text(text)
            return False
        GLib.idle_add(end)

    for name, widget in widgets.items():
        if name == "IDC_FACTOR":
            widget.connect("clicked", job)
        if name == "IDC_EXIT":
            widget.connect("clicked", lambda _b: Gtk.main_quit())
    widgets["IDC_STATUS"].set_text("Ready")
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    widgets["IDC_EXIT"].grab_focus()
    Gtk.main()


if __name__ == "__main__":
    main()
