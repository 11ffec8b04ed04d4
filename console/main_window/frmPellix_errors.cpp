// Error events of the controls shown in their rows.

#include "console/main_window/frmPellix.h"

#include "console/main_window/EventHelpers.h"
#include "platform/Beep.h"

void frmPellix::wireEventsErrors(uTandrel *ctl, int index)
{
    onEvent(ctl, &uTandrel::EventError, index, &frmPellix::OnTandrelEventError);
}

void frmPellix::OnTandrelEventError(int index, int ErrNumber, const QString &strErrName,
                                    const QString &strErrST, const QString &Description)
{
    Q_UNUSED(ErrNumber);
    // An error answer ends whatever the row was waiting for (the continuous test included);
    // one from another sender than the row's terminal is only shown. A failed send and a
    // reset connection are the element's own.
    const bool ownError = strErrName == QLatin1String("EventUDPSendP2P")
        || strErrName == QLatin1String("EventP2PConnBreak");
    if (uTandrel *ctl = tandrel(index); ctl && index >= 1 && (ownError || senderIsRegistered(index)))
        guard([ctl] { ctl->setTimerEnable(false); }, index);
    const evh::ErrorMessage m = evh::ErrorEventMessage(strErrName, strErrST, Description);
    if (m.beep)
        pbeep::beep();
    // No colour change and no online mark: the cell keeps the red of the sending command.
    if (m.write)
        showRowMessage(index, m.text);
}
