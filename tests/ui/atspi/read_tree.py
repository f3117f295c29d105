"""Reads the program's windows through the accessibility bus, as a screen
reader does, and reports what a listener would stumble over.

    read_tree.py PROGRAM_NAME WINDOW_TITLE...

Waits until the program has a frame for every title, then walks every node
of its tree. Exit 0 when nothing is wrong, 1 with the faults listed.
"""

import sys
import time

import pyatspi

# What a focusable node may be: the roles of controls.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_PAGE_TAB_LIST, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_TABLE,
    pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_LIST_ITEM,
    pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_BAR,
    pyatspi.ROLE_SLIDER, pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_DOCUMENT_WEB, pyatspi.ROLE_DOCUMENT_FRAME,
    pyatspi.ROLE_LINK, pyatspi.ROLE_EDITBAR, pyatspi.ROLE_COLUMN_HEADER, pyatspi.ROLE_ROW_HEADER,
    pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM, pyatspi.ROLE_TABLE_ROW,
    # Text that can be selected, and read word by word.
    pyatspi.ROLE_LABEL,
}

# Roles of nodes that are pressed: they must offer an action.
PRESSED_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_PAGE_TAB,
}

# Roles of nodes that show or take text: they must offer their text.
TEXT_ROLES = {pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT}

# Roles a window's controls are told apart by their name in.
NAMED_CONTROL_ROLES = CONTROL_ROLES - {
    pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_MENU,
    pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_COLUMN_HEADER, pyatspi.ROLE_ROW_HEADER,
    pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM, pyatspi.ROLE_TABLE_ROW, pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_LINK, pyatspi.ROLE_LABEL,
    # Called by its page's title.
    pyatspi.ROLE_DOCUMENT_WEB,
}


def find_program(name, titles, seconds):
    """The program's application node once it has a frame for every title."""
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None or app.name != name:
                continue
            shown = [child.name for child in app if child is not None]
            if all(any(title in frame for frame in shown) for title in titles):
                return app
        time.sleep(0.5)
    return None


def page_tabs(app, title, name=None):
    """The names of the page tabs of the window with `title`, or the tabs
    called `name`, read afresh: choosing a page changes the tree."""
    found = []
    for frame in app:
        if frame is None or title not in frame.name:
            continue
        for node, _ in walk(frame):
            if node.getRole() == pyatspi.ROLE_PAGE_TAB:
                if name is None:
                    found.append(node.name)
                elif node.name == name:
                    found.append(node)
    return found


def walk(node, depth=0, seen=None):
    """Every node below `node`, with its depth, each once."""
    seen = set() if seen is None else seen
    for child in node:
        if child is None:
            continue
        key = (child.path if hasattr(child, "path") else id(child))
        if key in seen:
            continue
        seen.add(key)
        yield child, depth
        if child.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE) and child.childCount > 200:
            continue
        yield from walk(child, depth + 1, seen)


def describe(node):
    return "%s %r" % (node.getRoleName(), node.name)


def has(node, interface):
    try:
        return interface(node) is not None
    except NotImplementedError:
        return False


def faults_of_window(frame, dump):
    """The faults in one window's tree."""
    faults = []
    names = {}
    documents = []
    for node, depth in walk(frame):
        role = node.getRole()
        states = node.getState()
        if dump:
            print("  " * depth + describe(node) + (" focusable" if states.contains(pyatspi.STATE_FOCUSABLE) else ""))
        # Inside a web page, Chromium's own nodes: what the page says, not
        # what the program names. The list and the field of a drop-down are
        # parts of it, called as it is.
        above = list(ancestors(node, frame))
        web = any(a.getRole() == pyatspi.ROLE_DOCUMENT_WEB for a in above)
        part = bool(above) and above[0].getRole() == pyatspi.ROLE_COMBO_BOX
        focusable = states.contains(pyatspi.STATE_FOCUSABLE)
        # A label is called by its text: one without is only a fault shown.
        named_by_text = role == pyatspi.ROLE_LABEL and not states.contains(pyatspi.STATE_SHOWING)
        if (focusable and not node.name.strip() and not web and not part and not named_by_text
                and role not in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL)):
            faults.append("unnamed focusable %s" % describe(node))
        if focusable and role not in CONTROL_ROLES and not web:
            faults.append("focusable %s is no control" % describe(node))
        if role in PRESSED_ROLES and not has(node, pyatspi.Action):
            faults.append("%s cannot be pressed" % describe(node))
        if role in TEXT_ROLES and not has(node, pyatspi.Text):
            faults.append("%s offers no text" % describe(node))
        if role == pyatspi.ROLE_DOCUMENT_WEB:
            if not node.name.strip():
                faults.append("unnamed web document")
            if node.childCount == 0:
                faults.append("web document %r shows nothing" % node.name)
            else:
                documents.append(node)
        if role in NAMED_CONTROL_ROLES and not web and not part and node.name.strip():
            names.setdefault(node.name.strip(), []).append(describe(node))
    # The menu preview reads as the menu: a drop-down with its entries.
    for document in documents:
        if document.name != "Menu preview":
            continue
        menus = [n for n, _ in walk(document) if n.getRole() == pyatspi.ROLE_COMBO_BOX]
        entries = [n for menu in menus for n, _ in walk(menu) if n.getRole() in (pyatspi.ROLE_MENU_ITEM,
                                                                                 pyatspi.ROLE_LIST_ITEM)]
        if not entries:
            faults.append("the menu preview shows no menu with entries")
    for name, nodes in names.items():
        if len(nodes) > 1:
            faults.append("%d controls called %r: %s" % (len(nodes), name, ", ".join(nodes)))
    return faults


def ancestors(node, top):
    parent = node.parent
    while parent is not None and parent != top:
        yield parent
        parent = parent.parent


def read_faults(app, dump):
    faults = []
    for frame in app:
        if frame is None:
            continue
        states = frame.getState()
        if dump:
            print(describe(frame), "showing" if states.contains(pyatspi.STATE_SHOWING) else "not showing")
        if not states.contains(pyatspi.STATE_SHOWING):
            faults.append("top-level %s is not on the screen" % describe(frame))
            continue
        faults += ["%s: %s" % (frame.name, f) for f in faults_of_window(frame, dump)]
    return faults


def main():
    dump = "--dump" in sys.argv
    args = [a for a in sys.argv[1:] if a != "--dump"]
    name, titles = args[0], args[1:]
    app = find_program(name, titles, 60)
    if app is None:
        desktop = pyatspi.Registry.getDesktop(0)
        print("FAIL: no %s with windows %s on the bus; there: %s"
              % (name, titles, [(a.name, [c.name for c in a]) for a in desktop if a is not None]))
        return 1
    # Every page of every window shown once, as a listener chooses them:
    # pages show their views when first chosen.
    for title in titles:
        for tab_name in page_tabs(app, title):
            for tab in page_tabs(app, title, tab_name):
                tab.queryAction().doAction(0)
                time.sleep(0.5)
        for tab in page_tabs(app, title)[:1]:
            for first in page_tabs(app, title, tab):
                first.queryAction().doAction(0)
    # The web views fill their trees as their pages load, which takes longer
    # on a busy machine: the tree is read again until it holds no fault or
    # the time is up (a fault that stays is reported then).
    deadline = time.monotonic() + 45
    while True:
        time.sleep(1)
        faults = read_faults(app, dump and time.monotonic() >= deadline)
        if not faults or time.monotonic() >= deadline:
            break
    if dump and not faults:
        read_faults(app, True)
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
