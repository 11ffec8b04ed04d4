#pragma once

// What a command panel of the main window gets from the window, and nothing more: sending
// a command to the ticked rows of the device grid, the console's settings, the operator's
// message boxes and number fields, the hint line, and the guard every handler runs in.
// The panels include this header, never the window's; the window implements it.

#include <QString>
#include <QVariant>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>

#include "console/widgets/Inputs.h"
#include "console/widgets/MessageBoxes.h"

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QWidget;
class uTandrel;

namespace psettings {
class Settings;
}

class PanelHost
{
public:
    struct SendOptions
    {
        // Card commands that feed the continuous test: the row's RowData takes this value
        // and column 6 the current date and time (kTestStartFormat).
        std::optional<QVariant> testCard;
        // Commands with a retry: when not empty, TimerTag := retryTag, TimerInterval := 1000,
        // TimerEnable := True, just before the call.
        QString retryTag;
    };
    static constexpr const char *kTestStartFormat = "yyyy-MM-dd hh:mm:ss";
    static constexpr const char *kBusyText = "操作执行中...";

    // Every ticked row (column 7 reads "True"), top to bottom: [test card and start], message
    // cell red "操作执行中...", the element pointed at the row's IP, port and MAC, [retry
    // timer], then send(element). A call error or any exception of one row is caught (the
    // row's message cell, still red, and the hint line say why) and the next row is served.
    // A row whose element's socket is not bound is left as it is (its message says why)
    // and nothing is sent for it; the hint line names such rows.
    // Returns the number of rows visited.
    virtual int SendToSelectedDevices(const std::function<void(uTandrel &)> &send,
                                      const SendOptions &options = {}) = 0;

    virtual const psettings::Settings &settings() const = 0;

    // The hint line at the bottom of the window.
    virtual void showHint(const QString &text) = 0;

    // Runs f, catching CallError and every other exception (shown in the hint line, for
    // `row` when it is a terminal row). Every handler reached from Qt's event loop goes
    // through it.
    virtual bool guard(const std::function<void()> &f, int row = -1) = 0;

    // A number field read before the loop, checked against what the argument it feeds can
    // carry: nothing (a warning box naming the range shown, the field focused) when it is
    // no whole number within the range.
    virtual std::optional<int> numberField(QLineEdit *field,
                                           inputs::Range range = inputs::kInt32Range) = 0;

    // numberField on each field in turn; nothing once one of them is refused, so only
    // that one's box is shown.
    struct NumberSpec
    {
        QLineEdit *field;
        inputs::Range range;
    };
    template <std::size_t N>
    std::optional<std::array<int, N>> numberFields(const NumberSpec (&fields)[N])
    {
        std::array<int, N> values{};
        for (std::size_t i = 0; i < N; ++i) {
            const std::optional<int> v = numberField(fields[i].field, fields[i].range);
            if (!v)
                return std::nullopt;
            values[i] = *v;
        }
        return values;
    }

    // The operator's message boxes.
    MessageBoxes &messages() const { return MessageBoxes::current(); }

    // Runs a panel's click handler through guard().
    void onClick(QAbstractButton *button, const std::function<void()> &handler);
    // A button named `name` on `parent` whose click runs handler through guard().
    QPushButton *commandButton(QWidget *parent, const QString &name, const QString &caption,
                               const std::function<void()> &handler);
    template <typename Panel>
    QPushButton *commandButton(QWidget *parent, const char *name, const QString &caption,
                               Panel *panel, void (Panel::*handler)())
    {
        return commandButton(parent, QString::fromLatin1(name), caption,
                             std::function<void()>([panel, handler] { (panel->*handler)(); }));
    }

    // Thrown by a computation that has told the operator why nothing is sent.
    struct Stop
    {
    };

    // Works out a command's arguments, then sends it to every ticked row. A field that is no
    // number or lies beyond what its argument carries (a CallError from compute) is told in a
    // box over the panel's window and nothing changes: no row is marked and nothing is sent. A
    // computation that throws Stop ends the command quietly. `options` is read after compute,
    // so compute may fill it.
    void sendComputed(QWidget *panel, const std::function<void()> &compute,
                      const std::function<void(uTandrel &)> &send,
                      const SendOptions &options = {});

protected:
    PanelHost() = default;
    ~PanelHost() = default;
    PanelHost(const PanelHost &) = delete;
    PanelHost &operator=(const PanelHost &) = delete;
};
