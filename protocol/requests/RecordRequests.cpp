#include "protocol/requests/RecordRequests.h"

namespace req {

namespace {

BuiltRequest plain(const QString &mac, quint8 code)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    return BuiltRequest::ok(enc::Request(mac, code, 10).bytes());
}

BuiltRequest withIndex(const QString &mac, quint8 code, int RecordIndex)
{
    if (mac.isEmpty())
        return BuiltRequest::error(kRemoteMacError);
    enc::Request r(mac, code, 12);
    r.put(10, enc::U16LE(RecordIndex));
    return BuiltRequest::ok(r.bytes());
}

} // namespace

BuiltRequest GetRecordCounts(const QString &mac) { return plain(mac, 0x30); }
BuiltRequest GetNewRecordCounts(const QString &mac) { return plain(mac, 0x31); }
BuiltRequest GetRecordTheNo(const QString &mac, int RecordIndex) { return withIndex(mac, 0x32, RecordIndex); }
BuiltRequest GetRecord(const QString &mac) { return plain(mac, 0x33); }
BuiltRequest ClearRecords(const QString &mac) { return plain(mac, 0x34); }
BuiltRequest GetRecordsBlock(const QString &mac) { return plain(mac, 0x35); }
BuiltRequest SetRecordTheNo(const QString &mac, int RecordIndex) { return withIndex(mac, 0x39, RecordIndex); }

} // namespace req
