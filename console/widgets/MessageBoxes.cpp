/*
 * Supplies the modal Qt boxes, the boxes that write to standard error and the scripted ones,
 * together with the one global pointer that decides which of them callers get. A call to current()
 * reads that pointer each time, so an install takes effect from the next box on. The Qt boxes also
 * return window activation once a box has closed, while the other two never open a window.
 */
#include "console/widgets/MessageBoxes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>

#include <cstdio>

namespace {
// Null stands for the Qt boxes; the pointer owns nothing, so an installed object must be taken out
// before it dies.
MessageBoxes *g_installed = nullptr;

QMessageBox::Icon qtIcon(MessageBoxes::Icon icon)
{
    switch (icon) {
    case MessageBoxes::Icon::Information: return QMessageBox::Information;
    case MessageBoxes::Icon::Warning: return QMessageBox::Warning;
    case MessageBoxes::Icon::Critical: return QMessageBox::Critical;
    case MessageBoxes::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Without a window manager nobody hands the keyboard back when a box goes: the window
// that had it (else the one the box was shown over) takes it back itself.
class KeyboardBack
{
public:
    // The active window has to be noted here, before the box opens and becomes the active one
    // itself.
    explicit KeyboardBack(QWidget *parent) : m_window(QApplication::activeWindow())
    {
        if (!m_window && parent)
            m_window = parent->window();
    }
    ~KeyboardBack()
    {
        // The QPointer turns null if the window was destroyed while the box was open, and a window
        // hidden meanwhile is left alone.
        if (m_window && m_window->isVisible())
            m_window->activateWindow();
    }
    KeyboardBack(const KeyboardBack &) = delete;
    KeyboardBack &operator=(const KeyboardBack &) = delete;

private:
    QPointer<QWidget> m_window;
};

} // namespace

MessageBoxes &MessageBoxes::current()
{
    static QtMessageBoxes qtBoxes;
    return g_installed ? *g_installed : qtBoxes;
}

MessageBoxes *MessageBoxes::install(MessageBoxes *boxes)
{
    MessageBoxes *before = g_installed;
    g_installed = boxes;
    return before;
}

bool QtMessageBoxes::askOkCancel(QWidget *parent, const QString &title, const QString &text,
                                 Icon icon)
{
    // Declared before the box, so it is destroyed after it: activation goes back only when the box
    // is gone.
    const KeyboardBack back(parent);
    QMessageBox box(qtIcon(icon), title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Ok);
    // Escape and the close box report Cancel through this, so anything but OK returns false.
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void QtMessageBoxes::inform(QWidget *parent, const QString &title, const QString &text, Icon icon)
{
    const KeyboardBack back(parent);
    QMessageBox box(qtIcon(icon), title, text, QMessageBox::Ok, parent);
    box.exec();
}

bool StreamMessageBoxes::nobodySees()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

bool StreamMessageBoxes::askOkCancel(QWidget *parent, const QString &title, const QString &text,
                                     Icon icon)
{
    inform(parent, title, text, icon);
    return false;
}

void StreamMessageBoxes::inform(QWidget *, const QString &title, const QString &text, Icon)
{
    const QByteArray line = (title + QStringLiteral(": ") + text).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

ScriptedMessageBoxes::ScriptedMessageBoxes() : m_previous(MessageBoxes::install(this)) {}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    // Puts back what the constructor found, so nested instances must end in reverse order of
    // creation.
    MessageBoxes::install(m_previous);
}

bool ScriptedMessageBoxes::askOkCancel(QWidget *, const QString &title, const QString &text,
                                       Icon icon)
{
    // Queued answers are used up oldest first; an empty queue leaves the default in force.
    const bool answer = m_answers.isEmpty() ? m_default : m_answers.takeFirst();
    m_shown.append({title, text, icon, true, answer});
    return answer;
}

void ScriptedMessageBoxes::inform(QWidget *, const QString &title, const QString &text, Icon icon)
{
    m_shown.append({title, text, icon, false, true});
}
