/*
 * Supplies the shared plumbing between panels and the window: wiring clicks and sending commands
 * whose arguments are worked out first. Clicks end in guard and computed commands in
 * SendToSelectedDevices, both of which the window implements.
 */
#include "console/main_window/PanelHost.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QWidget>

#include "console/widgets/Builders.h"
#include "platform/CallError.h"

void PanelHost::onClick(QAbstractButton *button, const std::function<void()> &handler)
{
    // The button is also the context object, so the connection ends with it. The handler is copied
    // into the lambda, but the host is held by pointer and must still exist at each click.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [this, handler] { guard(handler); });
}

QPushButton *PanelHost::commandButton(QWidget *parent, const QString &name,
                                     const QString &caption, const std::function<void()> &handler)
{
    QPushButton *b = widgets::button(parent, name, caption);
    onClick(b, handler);
    return b;
}

void PanelHost::sendComputed(QWidget *panel, const std::function<void()> &compute,
                             const std::function<void(uTandrel &)> &send,
                             const SendOptions &options)
{
    // A field that cannot travel is refused before any row is marked.
    try {
        // Exceptions other than CallError and Stop pass through to the caller.
        compute();
    } catch (const CallError &e) {
        messages().inform(panel ? panel->window() : nullptr, QStringLiteral("操作提示"),
                          e.description, MessageBoxes::Icon::Warning);
        return;
    } catch (const Stop &) {
        return;
    }
    SendToSelectedDevices(send, options);
}
