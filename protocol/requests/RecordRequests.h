#pragma once

// Record commands. Pure builders: target MAC text first; an empty one gives the
// argument error text, a RecordIndex outside 0..65535 throws CallError (overflow).

#include <QString>

#include "protocol/Encoders.h"

namespace req {

BuiltRequest GetRecordCounts(const QString &mac);
BuiltRequest GetNewRecordCounts(const QString &mac);
BuiltRequest GetRecordTheNo(const QString &mac, int RecordIndex);
BuiltRequest GetRecord(const QString &mac);
BuiltRequest ClearRecords(const QString &mac);
BuiltRequest GetRecordsBlock(const QString &mac);
BuiltRequest SetRecordTheNo(const QString &mac, int RecordIndex);

} // namespace req
