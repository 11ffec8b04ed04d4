#pragma once

// Helpers shared by the consumption and customer panel tests: fields filled and boxes ticked
// by object name, request bytes written as spaced hex.

#include <QCheckBox>
#include <QtTest>

#include <functional>

#include "console/widgets/Inputs.h"
#include "tests/console/ConsoleRig.h"

namespace pos_test {

// What a data row does to the panel before its button is clicked.
using Setup = std::function<void(ConsoleRig &)>;

inline const QString kBusy = QString::fromUtf8(frmPellix::kBusyText);

inline QByteArray hex(const char *spaced)
{
    return FakeTerminal::hexBytes(spaced);
}

inline void setText(ConsoleRig &rig, const char *name, const QString &text)
{
    QVERIFY(inputs::setTextOf(rig.find<QWidget>(QString::fromLatin1(name)), text));
}

inline void tickBox(ConsoleRig &rig, const char *name)
{
    rig.find<QCheckBox>(QString::fromLatin1(name))->setChecked(true);
}

} // namespace pos_test
