#!/usr/bin/env python3
"""Reads the program's windows as a screen reader does, over AT-SPI.

Run by scripts/atspi_walk.sh, which starts the program on a virtual display
with the accessibility bus. Opens the windows as a screen reader's user does
(the focus moved to a button, Space; the selection dialog's keys) and prints,
for each window, every control that can take the keyboard focus: its role and
its name.
  atspi_walk.py PROGRAM_NAME            the main window and its dialogs
Exits with 1 when a focusable control has no name or a window did not open.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

PROGRAM = sys.argv[1] if len(sys.argv) > 1 else "quillora"
failures = []


def program():
    """The program's application object on the accessibility bus, or None."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name().lower() == PROGRAM.lower():
            return app
    return None


def wait_for(find, what, seconds=20):
    """What `find` returns once it is not None, looking every 0.1 s."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    failures.append(f"{what} did not appear")
    return None


def window(title):
    """The program's shown window whose title starts with `title`."""
    app = program()
    if app is None:
        return None
    for i in range(app.get_child_count()):
        w = app.get_child_at_index(i)
        if w is None or not w.get_name().startswith(title):
            continue
        if w.get_state_set().contains(Atspi.StateType.SHOWING):
            return w
    return None


def focusable(node):
    """Every focusable, shown control under `node`, in tree order."""
    found = []
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        states = child.get_state_set()
        if not states.contains(Atspi.StateType.SHOWING):
            continue
        if states.contains(Atspi.StateType.FOCUSABLE):
            found.append(child)
        found.extend(focusable(child))
    return found


def walk(title):
    w = wait_for(lambda: window(title), f'the window "{title}"')
    if w is None:
        return
    # The window may still be filling in its controls when it is mapped.
    time.sleep(0.5)
    print(f'== {w.get_role_name()} "{w.get_name()}"')
    for control in focusable(w):
        name = control.get_name()
        print(f'   {control.get_role_name():<14} "{name}"')
        if not name.strip():
            failures.append(f'{title}: a {control.get_role_name()} without a name')


def press(name, alt=False):
    """Presses and releases the key `name`, with Alt held when `alt`."""
    if alt:
        Atspi.generate_keyboard_event(ALT_KEYCODE, None, Atspi.KeySynthType.PRESS)
    Atspi.generate_keyboard_event(KEYSYMS[name], None, Atspi.KeySynthType.SYM)
    if alt:
        Atspi.generate_keyboard_event(ALT_KEYCODE, None, Atspi.KeySynthType.RELEASE)
    time.sleep(0.3)


ALT_KEYCODE = 64  # the left Alt key in the X server's usual key map


def press_button(caption):
    """Moves the focus to the main window's button `caption`, as a screen
    reader's reading keys do, and presses Space on it."""
    main = window("Quillora")
    button = next(c for c in focusable(main) if c.get_name().replace("\n", " ") == caption)
    Atspi.Component.grab_focus(button)
    time.sleep(0.3)
    press("space")


# X keysyms of the keys used.
KEYSYMS = {"Escape": 0xFF1B, "Return": 0xFF0D, "Down": 0xFF54,
           "space": 0x20, "Tab": 0xFF09}
for letter in "abcdefghijklmnopqrstuvwxyz":
    KEYSYMS[letter] = ord(letter)


def main():
    if wait_for(lambda: window("Quillora"), "the main window", 30) is None:
        print("\n".join(failures), file=sys.stderr)
        return 1
    walk("Quillora")

    # The options dialog, each page by its mnemonic.
    press_button("Opções Programa")
    walk("Opções de Configurações")
    for letter in "cl":
        press(letter, alt=True)
        walk("Opções de Configurações")
    press("Escape")

    press_button("Extrair Ícone Executável")
    walk("Extrair Ícone")
    press("Escape")

    # A list by the directory search: "Busca Por Diretórios" in the
    # selection dialog, and OK.
    press_button("Seletor de Arquivos")
    walk("Seleção de Arquivos")
    press("Down")
    press("Return")
    time.sleep(2)

    # The progress window while the list converts.
    press_button("Iniciar Conversão")
    walk("Convertendo")

    return report()


def report():
    print()
    if failures:
        print("\n".join(failures), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
