/*
 * Builds the record commands in two shapes: a bare header for those without arguments, and a
 * header plus a 16-bit index for the two that name a record. The shapes differ between commands
 * only in the Cmd value.
 */
#include "protocol/requests/RecordRequests.h"

namespace req {

namespace {

using commands::Cmd;

// The index takes bytes 10 and 11, low byte first: 258 (0x0102) goes out as 02 01.
BuiltRequest withIndex(Cmd method, const QString &mac, int RecordIndex)
{
    return enc::addressed(method, mac,
                          [&](auto request) { return request().put(10, enc::U16LE(RecordIndex)).built(); });
}

} // namespace

BuiltRequest GetRecordCounts(const QString &mac) { return enc::headerOnly(Cmd::GetRecordCounts, mac); }
BuiltRequest GetNewRecordCounts(const QString &mac) { return enc::headerOnly(Cmd::GetNewRecordCounts, mac); }
BuiltRequest GetRecordTheNo(const QString &mac, int RecordIndex) { return withIndex(Cmd::GetRecordTheNo, mac, RecordIndex); }
BuiltRequest GetRecord(const QString &mac) { return enc::headerOnly(Cmd::GetRecord, mac); }
BuiltRequest ClearRecords(const QString &mac) { return enc::headerOnly(Cmd::ClearRecords, mac); }
BuiltRequest GetRecordsBlock(const QString &mac) { return enc::headerOnly(Cmd::GetRecordsBlock, mac); }
BuiltRequest SetRecordTheNo(const QString &mac, int RecordIndex) { return withIndex(Cmd::SetRecordTheNo, mac, RecordIndex); }

} // namespace req
