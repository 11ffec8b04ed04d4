#pragma once

// The keys that let an operator work the windows without a mouse and without a window
// manager (a kiosk X session has neither title bars nor the manager's Alt+F4).

class QKeyEvent;
class QMenuBar;
class QWidget;

namespace windowkeys {

// Escape, or Alt+F4.
bool isCloseKey(const QKeyEvent &event);

// Escape or Alt+F4 that no control of `window` took (an open cell editor takes Escape
// first) closes it by QWidget::close(), the path of its close box: its closeEvent may
// refuse. With a window manager Alt+F4 never reaches the program and stays the manager's.
void closeOnKeys(QWidget *window);

// F10, and Alt pressed and released alone, put the menu bar into keyboard mode: its first
// entry highlighted, arrows and Enter to open and choose, Escape back to the control that
// had the focus. Pressed again, they leave it.
void openMenuBarOnKeys(QMenuBar *bar);

} // namespace windowkeys
