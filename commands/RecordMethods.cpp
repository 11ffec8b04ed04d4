/*
 * Sends the record commands, each as a single sendCommand call on a request built for remoteMac(),
 * and hands the result back as it comes. No read position or count is kept here; the two methods
 * that address a given record take its index from the caller.
 */
#include "link/uTandrel.h"
#include "protocol/requests/RecordRequests.h"

QString uTandrel::DEVP2P_GetRecordCounts()
{
    return sendCommand(req::GetRecordCounts(remoteMac()));
}

QString uTandrel::DEVP2P_GetNewRecordCounts()
{
    return sendCommand(req::GetNewRecordCounts(remoteMac()));
}

QString uTandrel::DEVP2P_GetRecordTheNo(int RecordIndex)
{
    return sendCommand(req::GetRecordTheNo(remoteMac(), RecordIndex));
}

QString uTandrel::DEVP2P_GetRecord()
{
    return sendCommand(req::GetRecord(remoteMac()));
}

QString uTandrel::DEVP2P_ClearRecords()
{
    return sendCommand(req::ClearRecords(remoteMac()));
}

QString uTandrel::DEVP2P_GetRecordsBlock()
{
    return sendCommand(req::GetRecordsBlock(remoteMac()));
}

QString uTandrel::DEVP2P_SetRecordTheNo(int RecordIndex)
{
    return sendCommand(req::SetRecordTheNo(remoteMac(), RecordIndex));
}
