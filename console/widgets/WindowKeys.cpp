#include "console/widgets/WindowKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleOptionMenuItem>

namespace windowkeys {

namespace {

class CloseOnKeys : public QObject
{
public:
    explicit CloseOnKeys(QWidget *window) : QObject(window), m_window(window) {}

protected:
    // Sees the keys sent to the window itself and those its controls left unhandled, which
    // travel up to it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::KeyPress
            && isCloseKey(*static_cast<QKeyEvent *>(event))) {
            m_window->close();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
};

// The application's style, with the menu bar's keyboard navigation by Alt on (Windows
// has it, the other desktops' styles leave it off).
class MenuBarKeysStyle : public QProxyStyle
{
public:
    explicit MenuBarKeysStyle(const QString &baseStyle) : QProxyStyle(baseStyle) {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // The entry chosen by keyboard is drawn like an open one: some styles draw an entry
    // that is only highlighted just as the others, and the operator would not see where
    // he is.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_MenuBarItem && widget && widget->hasFocus()
            && (option->state & State_Selected) && !(option->state & State_Sunken)) {
            if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
                QStyleOptionMenuItem lit(*item);
                lit.state |= State_Sunken;
                QProxyStyle::drawControl(element, &lit, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

bool isCloseKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    return (event.key() == Qt::Key_Escape && mods == Qt::NoModifier)
        || (event.key() == Qt::Key_F4 && mods == Qt::AltModifier);
}

void closeOnKeys(QWidget *window)
{
    if (window)
        window->installEventFilter(new CloseOnKeys(window));
}

void openMenuBarOnKeys(QMenuBar *bar)
{
    if (!bar)
        return;
    auto *style = new MenuBarKeysStyle(QApplication::style()->name());
    style->setParent(bar);
    bar->setStyle(style);

    // F10 does what Alt pressed and released alone does: the menu bar watches its window
    // for that and switches its keyboard mode, remembering the control that had the focus.
    QWidget *window = bar->parentWidget() ? bar->parentWidget() : bar;
    auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), window);
    f10->setContext(Qt::WindowShortcut);
    QObject::connect(f10, &QShortcut::activated, bar, [bar, window] {
        if (!bar->isVisible() || !bar->isEnabled())
            return;
        // A key event of Alt itself gives the modifiers before it: none on the press, Alt on
        // the release.
        QKeyEvent altDown(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &altDown);
        QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
        QCoreApplication::sendEvent(window, &altUp);
    });
}

} // namespace windowkeys
