// Automatic parameter matching and AutoSet.

#include "console/netsetup_window/frmRavlon.h"

#include <QTimer>

#include "platform/IcmpEcho.h"
#include "setup_control/uCorvane.h"

using namespace ravlon;

namespace {

const QString kTextSelectFirst = QStringLiteral("首先请在设备列表中选择设备，然后再进行操作。");

} // namespace

// ---- matching ----

bool frmRavlon::OnCmdSetAsMyPCClick()
{
    if (currentRow() == 0) {
        setStatus(kTextSelectFirst, kColorRed);
        return true;
    }
    QStringList values;
    for (int r = 0; r < SheetRows; ++r)
        values << sheet(r);

    const Probe probe = m_opts.probe ? m_opts.probe : Probe([](const QString &address) {
        return icmp::echo(address, 500);
    });
    MatchResult result;
    try {
        const QList<RegisteredDevice> registered = registeredDevices();
        result = MatchParameters(values, LocalCard{Corvane->sockLocalIP(), Corvane->sockLocalIPMark(),
                                                   Corvane->sockLocalGateWay()},
                                 registered, probe);
    } catch (...) {
        // The registered terminals cannot be read: the ports are tidied, nothing is matched.
        setSheet(RowPCPort, NormalisePortText(values.at(RowPCPort)));
        setSheet(RowRTPCPort, NormalisePortText(values.at(RowRTPCPort)));
        return true;
    }
    for (int r = 0; r < SheetRows; ++r)
        if (sheet(r) != values.at(r))
            setSheet(r, values.at(r));
    if (!result.statusText.isEmpty())
        setStatus(result.statusText, result.statusBlue ? kColorBlue : kColorRed);
    return !result.gaveUp;
}

// ---- AutoSet ----
//
// Each terminal row in turn: the read chain (selecting the row starts it), the matching,
// then the set chain. The chains report through blnReadDone, blnSetDone and blnTimedOut;
// every change of them queues autoSetCheck(), which runs from the event loop, never inside
// the control's event handler that set the flag. A step that times out is started again,
// up to autoSetMaxTimeouts time-outs; a step that sends nothing (a terminal behind a
// router, or a sheet value the set button refuses), a matching that gives up and a step
// that keeps timing out skip the terminal, so AutoSet always ends.

void frmRavlon::setReadDone()
{
    blnReadDone = true;
    scheduleAutoSetCheck();
}

void frmRavlon::setSetDone()
{
    blnSetDone = true;
    scheduleAutoSetCheck();
}

void frmRavlon::setTimedOut()
{
    blnTimedOut = true;
    scheduleAutoSetCheck();
}

void frmRavlon::scheduleAutoSetCheck()
{
    if (!blnAutoSetRunning || m_autoCheckQueued)
        return;
    m_autoCheckQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_autoCheckQueued = false;
        guard([this] { autoSetCheck(); });
    });
}

void frmRavlon::OnCmdAutoOneKeySetClick()
{
    if (blnAutoSetRunning)
        return; // one AutoSet at a time
    blnAutoSetRunning = true;
    selectRow(0);
    m_autoRows = VSGridDEV->rows();
    autoSetRead(1);
}

void frmRavlon::autoSetRead(int row)
{
    m_autoRow = row;
    m_autoTimeouts = 0;
    if (row >= m_autoRows || row >= VSGridDEV->rows()) {
        autoSetFinish();
        return;
    }
    m_autoStep = AutoStep::Reading;
    m_autoWatchdog->start(2 * m_opts.commandTimeoutMs);
    blnReadDone = false;
    m_stepSent = false;
    if (currentRow() == row)
        selectRow(0);
    selectRow(row);
    if (!blnReadDone && !m_stepSent) {
        autoSetSkip(QStringLiteral("AutoSet：设备 %1 已跨网段，跳过。").arg(VSGridDEV->textMatrix(row, colMAC)));
        return;
    }
    scheduleAutoSetCheck();
}

void frmRavlon::autoSetSet()
{
    m_autoStep = AutoStep::Setting;
    m_autoWatchdog->start(2 * m_opts.commandTimeoutMs);
    blnSetDone = false;
    m_stepSent = false;
    OnCmdSetIPClick();
    if (!blnSetDone && !m_stepSent) {
        // The set button refused the sheet (its text is in the status line).
        autoSetSkip(QString());
        return;
    }
    scheduleAutoSetCheck();
}

void frmRavlon::autoSetSkip(const QString &why)
{
    if (!why.isEmpty())
        setStatus(why, kColorRed);
    m_autoStep = AutoStep::Idle;
    // The next row from the event loop, so a long list never deepens the stack.
    const int next = m_autoRow + 1;
    QTimer::singleShot(0, this, [this, next] {
        if (blnAutoSetRunning)
            guard([this, next] { autoSetRead(next); });
    });
}

void frmRavlon::autoSetFinish()
{
    m_autoWatchdog->stop();
    m_autoStep = AutoStep::Idle;
    blnAutoSetRunning = false;
    emit autoSetFinished();
}

void frmRavlon::autoSetCheck()
{
    if (!blnAutoSetRunning)
        return;
    const QString mac = VSGridDEV->textMatrix(m_autoRow, colMAC);
    switch (m_autoStep) {
    case AutoStep::Idle:
        return;
    case AutoStep::Reading:
        if (blnReadDone) {
            m_autoTimeouts = 0;
            // A sheet the matching gave up on would set the terminal to half-matched values
            // (new port, old PC address) and report success: skip it, its text stays.
            if (!OnCmdSetAsMyPCClick()) {
                autoSetSkip(QString());
                return;
            }
            autoSetSet();
            return;
        }
        if (blnTimedOut) {
            blnTimedOut = false;
            if (++m_autoTimeouts >= m_opts.autoSetMaxTimeouts) {
                autoSetSkip(QStringLiteral("AutoSet：设备 %1 读取参数无应答，跳过。").arg(mac));
                return;
            }
            selectRow(0);
            selectRow(m_autoRow); // a new read chain
        }
        return;
    case AutoStep::Setting:
        if (blnSetDone) {
            autoSetRead(m_autoRow + 1);
            return;
        }
        if (blnTimedOut) {
            blnTimedOut = false;
            if (++m_autoTimeouts >= m_opts.autoSetMaxTimeouts) {
                autoSetSkip(QStringLiteral("AutoSet：设备 %1 设置参数无应答，跳过。").arg(mac));
                return;
            }
            autoSetSet(); // a new set chain
        }
        return;
    }
}
