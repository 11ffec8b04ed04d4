#pragma once

// Decoding of stored frames into DataPos rows and the checks over decoded records, as
// functions over the program-wide connection and lists of rows, so the analysis window
// only shows what they find.
//
// Rows are listed in the order of the query; a mark names a row by its index in that list
// (0-based) and a cell by its DataPos column (1-based: 1 UDPReceiveID ... 11 Status, the
// grid columns of vsPos).

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

#include "console/store/StoredFrameParsers.h"
#include "console/store/modADO.h"

// Columns of DataPos in table order.
enum DataPosColumn {
    ColUDPReceiveID = 1,
    ColMAC,
    ColNodeID,
    ColCardID,
    ColDayTime,
    ColAccount,
    ColPosPay,
    ColPosNo,
    ColPosTimes,
    ColRecordNo,
    ColStatus,
    DataPosColumnCount = ColStatus
};

// Which record, if any, a device type gives, by its last character: "A" POS, "1" access
// numbered by its record index, "2" or "4" access numbered by its 16-bit last field.
enum class RecordKind { None, Pos, AccessByIndex, AccessByNumber };
RecordKind RecordKindOfDeviceType(const QString &deviceType);

// The DataPos row of one decoded frame; empty when the frame did not decode through its
// record or its kind gives no record.
std::optional<DataPosRow> DataPosRowFromDecode(qint64 autoID, const StoredFrameDecode &decoded);

// The analysis filter: kind "MAC" keeps rows whose MAC is exactly `value`; "CardID" keeps
// rows whose card number is `value` read as a number (a text that is no whole number keeps
// none); any other kind keeps every row.
bool PassesAnalyseFilter(const QString &kind, const QString &value, const DataPosRow &row);

// A card number typed or copied as text: a whole number within signed 32 bits, blanks
// around it allowed.
std::optional<qint32> CardNumberOfText(const QString &text);

// --- Reading ------------------------------------------------------------------------

struct StoredFrameRow
{
    qint64 autoID = 0;
    QString UDPData;
    QString DateStamp;
};

// Every row of UDPReceive, in autoID order.
bool ReadStoredFrames(QList<StoredFrameRow> *rows, QString *errorText = nullptr);
// One stored frame's text; false when no row has that id.
bool ReadStoredFrameText(qint64 autoID, QString *text, QString *errorText = nullptr);

// DataPos rows of one MAC, by RecordNo (record-number check) or in frame order (date check).
bool ReadDataPosByMAC(const QString &mac, bool orderByRecordNo, QList<DataPosRow> *rows,
                      QString *errorText = nullptr);
// DataPos rows of one card, by PosNo.
bool ReadDataPosByCard(qint32 cardID, QList<DataPosRow> *rows, QString *errorText = nullptr);
// Every DataPos row, by RecordNo.
bool ReadAllDataPos(QList<DataPosRow> *rows, QString *errorText = nullptr);

// --- Checks -------------------------------------------------------------------------

enum class MarkColour { Yellow, Green, Red };

struct CellMark
{
    int row = 0;    // index into the checked list
    int column = 0; // DataPosColumn
    MarkColour colour = MarkColour::Yellow;
    friend bool operator==(const CellMark &, const CellMark &) = default;
};

// Neighbours whose RecordNo does not step by one: both RecordNo cells yellow, one count
// per pair. No wrap-around: 65535 followed by 0 is a gap.
struct RecordNoCheck
{
    QList<CellMark> marks;
    int count = 0;
};
RecordNoCheck CheckRecordNumbers(const QList<DataPosRow> &rows);
// One pair of neighbours: true when b does not follow a by one.
bool RecordNumbersBreak(const DataPosRow &a, const DataPosRow &b);

// Rows whose day lies outside [first, last]: DayTime yellow, counted. With repair, such a
// row takes the DayTime of the row above plus one second (already repaired rows count
// with their new time), and `rows` shows it. The first row has no row above and is only
// marked. A time that the six date bytes cannot hold (years 2000-2255) is not repaired.
struct DateRepair
{
    int row = 0;
    qint64 UDPReceiveID = 0;
    QDateTime newDayTime; // wall clock, as DBDateTimeFromText gives it
};
struct DateCheck
{
    QList<CellMark> marks;
    int count = 0;
    QList<DateRepair> repairs;
};
DateCheck CheckDates(QList<DataPosRow> &rows, const QDate &first, const QDate &last, bool repair);
// One row: whether its day lies outside the range and, with repair, the time it takes
// (invalid when it is not repaired). `above` is the row above as shown, null for the first.
struct DateVerdict
{
    bool outside = false;
    QDateTime repaired;
};
DateVerdict CheckDate(const DataPosRow &row, const DataPosRow *above, const QDate &first, const QDate &last,
                      bool repair);

// Card serial gaps (PosNo not stepping by one while the later record is no refund, bit 0
// of its Status clear): PosNo of the earlier row green, serial count. Balance breaks
// (Account(r) - PosPay(r+1) != Account(r+1), in fen), tested for every pair: both Account
// cells and the later PosPay red, balance count.
struct AccountCheck
{
    QList<CellMark> marks;
    int serialCount = 0;
    int balanceCount = 0;
};
AccountCheck CheckSerialAndBalance(const QList<DataPosRow> &rows);
// One pair of neighbours a (earlier) and b.
struct AccountFaults
{
    bool serial = false;
    bool balance = false;
};
AccountFaults CheckAccountPair(const DataPosRow &a, const DataPosRow &b);

// --- Date repair in the stored frame ---------------------------------------------------

// Rewrites the date of one stored frame in UDPReceive; *newText receives the text stored.
bool RepairStoredFrameDate(qint64 autoID, const QDateTime &dayTime, QString *newText,
                           QString *errorText = nullptr);

// --- Counter texts ----------------------------------------------------------------------

QString RecordNoErrorText(int count);   // labErr
QString BalanceErrorText(int count);    // labErr1
QString SerialErrorText(int count);     // labErr2
QString SuspectDateText(int count);     // labErr3
