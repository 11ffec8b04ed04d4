#include "link/Replies.h"
#include "link/uTandrel.h"

// Success replies of the record commands. The count is stored before the event is
// raised, so a handler reading TotalRecordCounts sees it.
void replies::records(uTandrel &ctl, const wire::ReceivedFrame &frame)
{
    const Reader r = frame.fields();
    auto is = [&frame](const char *code) { return frame.code() == QLatin1String(code); };

    if (is("30") || is("3A")) {
        const int n = is("30") ? r.u16(0) : r.s32(0);
        ctl.storeTotalRecordCounts(n);
        emit ctl.EventP2PGetRecordCounts(n);
    } else if (is("31") || is("3B")) {
        const int n = is("31") ? r.u16(0) : r.s32(0);
        ctl.storeTotalRecordCounts(n);
        emit ctl.EventP2PGetNewRecordCounts(n);
    } else if (is("34")) {
        emit ctl.EventP2PClearRecords();
    } else if (is("39")) {
        const int n = r.u16(0);
        ctl.storeTotalRecordCounts(n);
        emit ctl.EventP2PSetRecordTheNo(n);
    }
}
