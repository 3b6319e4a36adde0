#!/usr/bin/python3
# Reads the windows' controls through AT-SPI, as a screen reader does: every field is named by
# its label, every list labelled by it; the station's table "Readers" and its counters too.
import sys
import time

import pyatspi

EXPECTED = {
    "FILE SETTING": {
        "combo box": ["Baud Value", "Delimiter", "Form Character", "Number Of Charater"],
        # the fields of the four editable lists, then the three character fields
        "text": ["Baud Value", "Delimiter", "Form Character", "Number Of Charater",
                 "Prefix Character:", "Postfix Character:", "Onremove Character:"],
    },
    "User Setting": {"combo box": ["Port:", "Baud:"], "text": ["Port:"]},
    "QK4710 Utility V1.7 Released:2002/04": {"text": ["RS232 Mode Test", "Keyboard Mode Test"]},
    "Search for QK-4710": {},
    "Search QK-4710": {},
    # the Station tab; the Record tab's controls are read too
    "QK4710 Station": {
        "table": ["Readers", "Record"],
        "text": ["Batch:", "Operator:", "Settings"],
        "combo box": ["Batch:", "Status:"],
    },
}
# Controls read by their own name (a button's or a box's text), whatever labels them.
NAMED = {
    "QK4710 Station": {
        "push button": ["Open", "Start", "Export CSV"],
        "check box": ["COM1", "COM2", "COM3", "COM4", "USB and ACM adapters"],
        "label": ["Counters", "Setting file"],
    },
}
# The secondary windows are dialogs to a screen reader (Qt gives a plain window "filler").
DIALOGS = {"FILE SETTING", "User Setting", "Search for QK-4710", "Search QK-4710"}


def find_app(name, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def label_of(node):
    """What a screen reader reads as the label: the labelled-by relation, else the name."""
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return relation.getTarget(0).name
    return node.name


def main():
    app = find_app(sys.argv[1])
    if app is None:
        print("FAIL: the program is not on the accessibility bus")
        return 1
    failures = 0
    for window in app:
        expected = EXPECTED.get(window.name)
        if expected is None:
            continue
        if window.name in DIALOGS:
            if window.getRoleName() == "dialog":
                print(f"PASS {window.name}: a dialog")
            else:
                print(f"FAIL {window.name}: read as {window.getRoleName()!r}, not as a dialog")
                failures += 1
        for role, labels in expected.items():
            found = sorted(label_of(n) for n in walk(window) if n.getRoleName() == role)
            for label in labels:
                if label in found:
                    found.remove(label)  # each expected control once
                    print(f"PASS {window.name}: {role} {label!r}")
                else:
                    print(f"FAIL {window.name}: no {role} labelled {label!r}; left {found}")
                    failures += 1
        for role, names in NAMED.get(window.name, {}).items():
            found = sorted(n.name for n in walk(window) if n.getRoleName() == role)
            for name in names:
                if name in found:
                    found.remove(name)
                    print(f"PASS {window.name}: {role} named {name!r}")
                else:
                    print(f"FAIL {window.name}: no {role} named {name!r}; left {found}")
                    failures += 1
        if window.name.startswith("QK4710 Utility"):
            entries = [n.name for n in walk(window) if n.getRoleName() in ("menu item", "menu")]
            wrong = [e for e in entries if "&" in e]
            if "Search Device(SD)" in entries and not wrong:
                print(f"PASS {window.name}: menu entries read as shown")
            else:
                print(f"FAIL {window.name}: menu entries {entries}")
                failures += 1
        del EXPECTED[window.name]
    for name in EXPECTED:
        print(f"FAIL window {name!r} not found")
        failures += 1
    return 1 if failures else 0


sys.exit(main())
