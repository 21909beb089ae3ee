#!/usr/bin/python3
# What libatspi (through pyatspi, as Orca uses it) makes of the game's presence:
#   tree          prints the application "brackwell" and everything under it, one object a
#                 line: indent, role name, name, states
#   events COUNT  prints "listening", then each of COUNT events from the application as
#                 type|source's role|source's name|detail1|any_data, and ends (or after 10 s)
import sys

import pyatspi
from gi.repository import GLib


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "brackwell":
            return app
    return None


def tree():
    app = application()
    if app is None:
        print("no application brackwell")
        return 1

    def walk(obj, depth):
        states = sorted(pyatspi.stateToString(s) for s in obj.getState().getStates())
        print("%s%s|%s|%s" % ("  " * depth, obj.getRoleName(), obj.name, ",".join(states)))
        for child in obj:
            walk(child, depth + 1)

    walk(app, 0)
    return 0


def events(count):
    heard = []

    def on_event(event):
        try:
            if event.host_application.name != "brackwell":
                return
        except Exception:
            return
        heard.append("%s|%s|%s|%d|%s" % (event.type, event.source.getRoleName(),
                                         event.source.name, event.detail1, event.any_data))
        print(heard[-1], flush=True)
        if len(heard) >= count:
            pyatspi.Registry.stop()

    kinds = ["window:activate", "window:deactivate", "object:state-changed:focused",
             "object:property-change:accessible-name",
             "object:property-change:accessible-description", "object:text-changed:insert"]
    pyatspi.Registry.registerEventListener(on_event, *kinds)
    GLib.timeout_add(10000, lambda: pyatspi.Registry.stop())
    GLib.idle_add(lambda: print("listening", flush=True) and False)
    pyatspi.Registry.start()
    return 0 if len(heard) >= count else 1


if __name__ == "__main__":
    sys.exit(tree() if sys.argv[1] == "tree" else events(int(sys.argv[2])))
