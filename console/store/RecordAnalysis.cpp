/*
 * Turns decoded frames into DataPos rows, reads frames and rows back over the program-wide
 * connection, and checks lists of rows for number gaps, dates out of range and balance breaks. A
 * conversion gives a row only when each field it needs parses, so no half-filled record comes out.
 * The list checks walk from top to bottom and leave the verdict on a row or a pair to a small
 * function of its own, which can also be called singly. They compare neighbours as they stand, so
 * the order of the query decides what they find. Date repair has two steps: CheckDates changes the
 * list in memory, and RepairStoredFrameDate writes a date into the stored frame.
 */
#include "console/store/RecordAnalysis.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "protocol/Hex.h"

namespace {

// The result is false in every case, so a caller can report and leave in one statement; a null
// errorText drops the reason.
bool fail(QString *errorText, const QString &text)
{
    if (errorText)
        *errorText = text;
    return false;
}

bool connected(QString *errorText)
{
    if (ProgramDB().isOpen())
        return true;
    return fail(errorText, QStringLiteral("the record database is not open"));
}

// A two-digit hex field that the record parsers pass on as it stands (channel, access
// status); a record whose field is no byte is not stored.
std::optional<qint32> hexByte(const QString &text)
{
    // The length is tested first, so a longer text cannot pass on its first two digits: "1F" gives
    // 31, "1F0" gives nothing.
    if (text.size() != 2)
        return std::nullopt;
    const int v = phex::byteAt(text, 0);
    if (v < 0)
        return std::nullopt;
    return v;
}

// A decimal field the parsers wrote themselves.
std::optional<qint64> decimal(const QString &text)
{
    bool ok = false;
    // An empty text fails here too, so a missing field is never taken for 0.
    const qint64 v = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<qint32> decimal32(const QString &text)
{
    // The range is tested in 64 bits before narrowing: 2147483648 is refused instead of turning
    // into a negative number.
    const auto v = decimal(text);
    if (!v || *v < INT32_MIN || *v > INT32_MAX)
        return std::nullopt;
    return qint32(*v);
}

// readDataPos takes the values by position, so this order and its indexes 0 to 10 must change
// together.
const char kDataPosColumns[] =
    "UDPReceiveID, MAC, NodeID, CardID, DayTime, Account, PosPay, PosNo, PosTimes, RecordNo, Status";

// Runs a query that the caller has prepared and bound. The rows gather in a local list, so *rows
// keeps its old content when the query fails to run.
bool readDataPos(QSqlQuery &q, QList<DataPosRow> *rows, QString *errorText)
{
    if (!q.exec())
        return fail(errorText, q.lastError().text());
    QList<DataPosRow> out;
    while (q.next()) {
        DataPosRow r;
        r.UDPReceiveID = q.value(0).toLongLong();
        r.MAC = q.value(1).toString();
        r.NodeID = q.value(2).toInt();
        r.CardID = q.value(3).toInt();
        r.DayTime = q.value(4).toString();
        r.AccountFen = q.value(5).toLongLong();
        r.PosPayFen = q.value(6).toLongLong();
        r.PosNo = q.value(7).toInt();
        r.PosTimes = q.value(8).toInt();
        r.RecordNo = q.value(9).toInt();
        r.Status = q.value(10).toInt();
        out.append(r);
    }
    *rows = out;
    return true;
}

// The callers pass fixed clauses only; values reach the query through "?" and are bound
// afterwards.
QString selectDataPos(const char *whereAndOrder)
{
    return QStringLiteral("SELECT %1 FROM DataPos %2")
        .arg(QLatin1String(kDataPosColumns), QLatin1String(whereAndOrder));
}

} // namespace

RecordKind RecordKindOfDeviceType(const QString &deviceType)
{
    // back() needs at least one character, so the empty text is dealt with first.
    if (deviceType.isEmpty())
        return RecordKind::None;
    switch (deviceType.back().unicode()) {
    case u'A':
        return RecordKind::Pos;
    case u'1':
        return RecordKind::AccessByIndex;
    case u'2':
    case u'4':
        return RecordKind::AccessByNumber;
    default:
        return RecordKind::None;
    }
}

std::optional<DataPosRow> DataPosRowFromDecode(qint64 autoID, const StoredFrameDecode &d)
{
    // Frames that stopped at an earlier stage have no record fields to convert.
    if (d.stage != StoredFrameDecode::Record)
        return std::nullopt;
    const RecordKind kind = RecordKindOfDeviceType(d.cmd.type1);
    if (kind == RecordKind::None)
        return std::nullopt;
    // The decode chooses its layout by the same last character: only "A" is POS.
    if ((kind == RecordKind::Pos) != (d.kind == StoredFrameDecode::PosRecord))
        return std::nullopt;

    DataPosRow row;
    row.UDPReceiveID = autoID;
    row.MAC = d.cmd.mac;
    // Neither kind of record supplies this column, so it is 0 throughout.
    row.PosTimes = 0;

    if (kind == RecordKind::Pos) {
        // The channel is hex while the other POS fields are decimal. All are converted before the
        // one test below, and a single bad field drops the whole record. The record number comes
        // from the field named Reserved.
        const auto node = hexByte(d.pos.ChannelNo);
        const auto card = decimal32(d.pos.CardID);
        const auto status = decimal32(d.pos.CardST);
        const auto account = decimal(d.pos.Account);
        const auto pay = decimal(d.pos.PosPay);
        const auto posNo = decimal32(d.pos.PosNo);
        const auto recordNo = decimal32(d.pos.Reserved);
        if (!node || !card || !status || !account || !pay || !posNo || !recordNo)
            return std::nullopt;
        row.NodeID = *node;
        row.CardID = *card;
        row.DayTime = d.pos.DateTime;
        row.AccountFen = *account;
        // A refund (status bit 0) is kept as a negative amount.
        row.PosPayFen = BitIsSet(*status, 0) ? -*pay : *pay;
        row.PosNo = *posNo;
        row.RecordNo = *recordNo;
        // The status is kept whole: CheckAccountPair reads bit 0 again to tell a refund, whose
        // amount is by now negative.
        row.Status = *status;
        return row;
    }

    const auto node = hexByte(d.access.ChannelNo);
    const auto card = decimal32(d.access.CardID);
    // Here the status is hex, unlike the decimal one of a POS record: "10" means 16 here and 10
    // there.
    const auto status = hexByte(d.access.CardST);
    // The two access kinds number their records from different fields, and RecordNo takes
    // whichever applies.
    const auto recordNo = decimal32(kind == RecordKind::AccessByIndex ? d.access.RecordIndex
                                                                       : d.access.RecordNo);
    if (!node || !card || !status || !recordNo)
        return std::nullopt;
    row.NodeID = *node;
    row.CardID = *card;
    row.DayTime = d.access.DateTime;
    row.AccountFen = 0;
    row.PosPayFen = 0;
    row.PosNo = 0;
    row.RecordNo = *recordNo;
    row.Status = *status;
    return row;
}

std::optional<qint32> CardNumberOfText(const QString &text)
{
    return decimal32(TrimBlanks(text));
}

bool PassesAnalyseFilter(const QString &kind, const QString &value, const DataPosRow &row)
{
    if (kind == QLatin1String("MAC"))
        return value == row.MAC;
    if (kind == QLatin1String("CardID")) {
        // The comparison is between numbers, so "0012" finds card 12. A text that is no number
        // leaves card empty, and the row is dropped.
        const auto card = CardNumberOfText(value);
        return card && *card == row.CardID;
    }
    return true;
}

// --- Reading ------------------------------------------------------------------------

bool ReadStoredFrames(QList<StoredFrameRow> *rows, QString *errorText)
{
    if (!connected(errorText))
        return false;
    QSqlQuery q(ProgramDB());
    // Rows are visited once in order, so the driver need not keep those already passed. The result
    // list still holds the whole table.
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT autoID, UDPData, DateStamp FROM UDPReceive ORDER BY autoID"))
        || !q.exec())
        return fail(errorText, q.lastError().text());
    QList<StoredFrameRow> out;
    while (q.next())
        out.append(StoredFrameRow{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    *rows = out;
    return true;
}

bool ReadStoredFrameText(qint64 autoID, QString *text, QString *errorText)
{
    if (!connected(errorText))
        return false;
    QSqlQuery q(ProgramDB());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT UDPData FROM UDPReceive WHERE autoID = ?"));
    q.addBindValue(autoID);
    if (!q.exec())
        return fail(errorText, q.lastError().text());
    // A missing row and a failed query both return false and differ only in the reason; *text is
    // left alone in both cases.
    if (!q.next())
        return fail(errorText, QStringLiteral("no stored frame %1").arg(autoID));
    *text = q.value(0).toString();
    return true;
}

// The record-number check needs the order by RecordNo, since it compares neighbours. The date
// check needs frame order, because a repair builds on the row above.
bool ReadDataPosByMAC(const QString &mac, bool orderByRecordNo, QList<DataPosRow> *rows, QString *errorText)
{
    if (!connected(errorText))
        return false;
    QSqlQuery q(ProgramDB());
    q.setForwardOnly(true);
    // Ties and the unordered listing go by frame, so the list is the same every time.
    q.prepare(selectDataPos(orderByRecordNo ? "WHERE MAC = ? ORDER BY RecordNo, UDPReceiveID"
                                            : "WHERE MAC = ? ORDER BY UDPReceiveID"));
    q.addBindValue(mac);
    return readDataPos(q, rows, errorText);
}

bool ReadDataPosByCard(qint32 cardID, QList<DataPosRow> *rows, QString *errorText)
{
    if (!connected(errorText))
        return false;
    QSqlQuery q(ProgramDB());
    q.setForwardOnly(true);
    // Ordering one card's rows by its serial puts each payment right after the balance it was
    // taken from, which CheckSerialAndBalance relies on.
    q.prepare(selectDataPos("WHERE CardID = ? ORDER BY PosNo, UDPReceiveID"));
    q.addBindValue(cardID);
    return readDataPos(q, rows, errorText);
}

bool ReadAllDataPos(QList<DataPosRow> *rows, QString *errorText)
{
    if (!connected(errorText))
        return false;
    QSqlQuery q(ProgramDB());
    q.setForwardOnly(true);
    // Rows of different MACs mix here: two devices that both hold record 7 give neighbours 7 and
    // 7, which RecordNumbersBreak calls a break.
    q.prepare(selectDataPos("ORDER BY RecordNo, UDPReceiveID"));
    return readDataPos(q, rows, errorText);
}

// --- Checks -------------------------------------------------------------------------

bool RecordNumbersBreak(const DataPosRow &a, const DataPosRow &b)
{
    // In 64 bits: RecordNo + 1 must not overflow.
    return qint64(b.RecordNo) != qint64(a.RecordNo) + 1;
}

RecordNoCheck CheckRecordNumbers(const QList<DataPosRow> &rows)
{
    RecordNoCheck result;
    // Lists of no or one row have no pair and give an empty result. Numbers 5, 6, 8 give one
    // break, with rows 1 and 2 marked. In 5, 7, 9 the middle row belongs to two breaks and is
    // marked twice, so marks can hold the same cell more than once.
    for (int r = 0; r + 1 < rows.size(); ++r) {
        if (RecordNumbersBreak(rows[r], rows[r + 1])) {
            result.marks.append(CellMark{r, ColRecordNo, MarkColour::Yellow});
            result.marks.append(CellMark{r + 1, ColRecordNo, MarkColour::Yellow});
            ++result.count;
        }
    }
    return result;
}

DateVerdict CheckDate(const DataPosRow &row, const DataPosRow *above, const QDate &first, const QDate &last,
                      bool repair)
{
    DateVerdict v;
    const QDateTime t = DBDateTimeFromText(row.DayTime);
    const QDate day = t.date();
    // A value that is no date cannot be inside the range either.
    if (t.isValid() && day >= first && day <= last)
        return v;
    // Set before the repair is tried, so a row that cannot be repaired is still reported.
    v.outside = true;
    if (!repair || !above)
        return v;
    // A time above that cannot be read gives nothing to count on from, and the row stays
    // unrepaired.
    const QDateTime before = DBDateTimeFromText(above->DayTime);
    if (!before.isValid())
        return v;
    const QDateTime repaired = before.addSecs(1);
    // No digits means the frame's date bytes cannot hold this time, so the list never shows a
    // repair that the stored frame could not take.
    if (!FrameDateDigits(repaired).isEmpty())
        v.repaired = repaired;
    return v;
}

DateCheck CheckDates(QList<DataPosRow> &rows, const QDate &first, const QDate &last, bool repair)
{
    DateCheck result;
    for (int r = 0; r < rows.size(); ++r) {
        // The row above is passed as it now stands. After 08:00:00, three bad rows in a run become
        // 08:00:01, 08:00:02 and 08:00:03.
        const DateVerdict v = CheckDate(rows[r], r > 0 ? &rows[r - 1] : nullptr, first, last, repair);
        if (!v.outside)
            continue;
        // The mark and the count stay even when the row is repaired below.
        result.marks.append(CellMark{r, ColDayTime, MarkColour::Yellow});
        ++result.count;
        if (!v.repaired.isValid())
            continue;
        // Must be done before the next turn, which reads this row as its row above.
        rows[r].DayTime = DBDateTimeText(v.repaired);
        result.repairs.append(DateRepair{r, rows[r].UDPReceiveID, v.repaired});
    }
    return result;
}

AccountFaults CheckAccountPair(const DataPosRow &a, const DataPosRow &b)
{
    AccountFaults f;
    // A refund need not take the next serial, so only a later row with bit 0 clear counts as a
    // gap. The sum is in 64 bits, so the largest PosNo cannot overflow. For the balance, 1000 less
    // a payment of 300 must leave 700; a refund of 300 is held as -300 and must leave 1300.
    f.serial = qint64(b.PosNo) != qint64(a.PosNo) + 1 && !BitIsSet(b.Status, 0);
    // Amounts are whole fen within 32 bits each, so 64 bits hold the difference.
    f.balance = a.AccountFen - b.PosPayFen != b.AccountFen;
    return f;
}

AccountCheck CheckSerialAndBalance(const QList<DataPosRow> &rows)
{
    AccountCheck result;
    for (int r = 0; r + 1 < rows.size(); ++r) {
        // The two faults are independent, so one pair can raise both counts and mark up to four
        // cells.
        const AccountFaults f = CheckAccountPair(rows[r], rows[r + 1]);
        if (f.serial) {
            result.marks.append(CellMark{r, ColPosNo, MarkColour::Green});
            ++result.serialCount;
        }
        if (f.balance) {
            result.marks.append(CellMark{r, ColAccount, MarkColour::Red});
            result.marks.append(CellMark{r + 1, ColAccount, MarkColour::Red});
            result.marks.append(CellMark{r + 1, ColPosPay, MarkColour::Red});
            ++result.balanceCount;
        }
    }
    return result;
}

// --- Date repair --------------------------------------------------------------------

bool RepairStoredFrameDate(qint64 autoID, const QDateTime &dayTime, QString *newText, QString *errorText)
{
    QString text;
    if (!ReadStoredFrameText(autoID, &text, errorText))
        return false;
    // Nothing is written when the text has no date to replace.
    const auto repaired = FrameTextWithDate(text, dayTime);
    if (!repaired)
        return fail(errorText, QStringLiteral("stored frame %1 holds no record date to repair").arg(autoID));
    if (!UpdateUDPData(autoID, *repaired, errorText))
        return false;
    // Handed out only after the update succeeded, so the caller never shows a text that was not
    // stored.
    if (newText)
        *newText = *repaired;
    return true;
}

// --- Counter texts ------------------------------------------------------------------

QString RecordNoErrorText(int count)
{
    // QString::number puts in no group separators, so 1234 reads "1234" in any locale; the three
    // texts below do the same.
    return QStringLiteral("记录号错: ") + QString::number(count);
}

QString BalanceErrorText(int count)
{
    return QStringLiteral("记账错误: ") + QString::number(count);
}

QString SerialErrorText(int count)
{
    return QStringLiteral("卡流水错: ") + QString::number(count);
}

QString SuspectDateText(int count)
{
    return QStringLiteral("可疑记录: ") + QString::number(count);
}
