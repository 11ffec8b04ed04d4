// The record store's readers of stored frame texts: the chain of stored-frame parsers and
// the record decoders, the DataPos row of a record, the F1 line and file name, the rewrite
// of a frame's record date, and the three checks over the decoded rows with the date
// repair.
//
// Input: a flags byte (bit 0: the text is UTF-8, else Latin-1; bit 1: the date check
// repairs), a date and time (year - 1900 in two bytes, month, day, hour, minute, second;
// it may be no date), the days of the checked range, then stored frame texts, one a line.

#include <QRegularExpression>

#include "console/store/F1Export.h"
#include "console/store/RecordAnalysis.h"
#include "fuzz/FrameCheck.h"
#include "fuzz/FuzzSupport.h"

namespace {

constexpr qsizetype kDatePos = 40; // record date: data bytes 7-12 of a frame without blanks
constexpr int kMostLines = 64;

int byteAt(const QString &s, qsizetype pos)
{
    if (pos < 0 || pos + 2 > s.size())
        return -1;
    return fuzz::hexNumber(QStringView(s).mid(pos, 2)).value_or(-1);
}

// Little-endian number of the record data at data byte k; unsigned below 4 bytes.
qint64 numberAt(const QString &data, int k, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= quint32(byteAt(data, 2 * (k + i))) << (8 * i);
    return bytes == 4 ? qint64(qint32(v)) : qint64(v);
}

QString dateAt(const QString &data, int k)
{
    std::array<int, 6> v{};
    for (int i = 0; i < 6; ++i)
        v[i] = byteAt(data, 2 * (k + i));
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(2000 + v[0])
        .arg(v[1], 2, 10, QLatin1Char('0'))
        .arg(v[2], 2, 10, QLatin1Char('0'))
        .arg(v[3], 2, 10, QLatin1Char('0'))
        .arg(v[4], 2, 10, QLatin1Char('0'))
        .arg(v[5], 2, 10, QLatin1Char('0'));
}

bool realDate(const QString &text)
{
    const QDateTime t = DBDateTimeFromText(text);
    return t.isValid() && t.date().year() >= 2000 && t.date().year() <= 2255;
}

QString trimmed(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

// Every layer that decoded holds the cuts of the layer above it.
void checkLayers(const QString &frame, const StoredFrameDecode &d)
{
    const QString t = trimmed(frame);
    if (d.stage < StoredFrameDecode::Frame)
        return;
    FUZZ_REQUIRE(d.frame.Length >= 0 && d.frame.Length <= 255, frame);
    FUZZ_REQUIRE(d.frame.Head == t.left(4) && d.frame.Body == t.mid(6, d.frame.Length + 48)
                     && d.frame.Check == t.right(6).left(2) && d.frame.Tail == t.right(4),
                 frame);
    if (d.stage < StoredFrameDecode::Body)
        return;
    const QString body = trimmed(d.frame.Body);
    FUZZ_REQUIRE(d.body.CipherText.size() == 32 && d.body.NextFactor.size() == 16
                     && d.body.PlainText + d.body.CipherText + d.body.NextFactor == body.chopped(6),
                 frame);
    if (d.stage < StoredFrameDecode::Plaintext)
        return;
    const QString &p = d.body.PlainText;
    FUZZ_REQUIRE(d.cmd.mac == p.left(12) && d.cmd.type1 == p.mid(12, 2) && d.cmd.code == p.mid(16, 2)
                     && d.cmd.data == p.mid(20),
                 frame);
}

// A decoded record holds the numbers its data text gives, in their ranges.
void checkRecord(const QString &frame, const StoredFrameDecode &d)
{
    if (d.stage != StoredFrameDecode::Record)
        return;
    const QString &data = d.cmd.data;
    if (d.kind == StoredFrameDecode::PosRecord) {
        const StoredPosFields &f = d.pos;
        const QStringList got{f.RecordIndex, f.ChannelNo, f.CardID, f.DateTime, f.CardST, f.DeviceNo,
                              f.Account, f.PosPay, f.PosNo, f.Reserved};
        const QStringList want{QString::number(numberAt(data, 0, 2)), data.mid(4, 2),
                               QString::number(numberAt(data, 3, 4)), dateAt(data, 7),
                               QString::number(byteAt(data, 26)), QString::number(numberAt(data, 14, 2)),
                               QString::number(numberAt(data, 16, 4)), QString::number(numberAt(data, 20, 4)),
                               QString::number(numberAt(data, 24, 2)), QString::number(numberAt(data, 26, 2))};
        FUZZ_REQUIRE(got == want && realDate(f.DateTime),
                     frame + QStringLiteral("\n  ") + got.join(QLatin1Char('|')));
        return;
    }
    const AccessRecordFields &f = d.access;
    const QStringList got{f.RecordIndex, f.ChannelNo, f.CardID, f.DateTime, f.CardST, f.RecordNo};
    const QStringList want{QString::number(numberAt(data, 0, 2)), data.mid(4, 2),
                           QString::number(numberAt(data, 3, 4)), dateAt(data, 7), data.mid(26, 2),
                           QString::number(numberAt(data, 14, 2))};
    FUZZ_REQUIRE(got == want && realDate(f.DateTime), frame + QStringLiteral("\n  ") + got.join(QLatin1Char('|')));
}

// The DataPos row of a decoded frame: its values in their column's ranges.
std::optional<DataPosRow> checkRow(qint64 id, const QString &frame, const StoredFrameDecode &d)
{
    const std::optional<DataPosRow> row = DataPosRowFromDecode(id, d);
    if (!row)
        return row;
    FUZZ_REQUIRE(d.stage == StoredFrameDecode::Record, frame);
    const bool pos = d.kind == StoredFrameDecode::PosRecord;
    const DataPosRow &r = *row;
    FUZZ_REQUIRE(r.UDPReceiveID == id && r.MAC == d.cmd.mac && r.PosTimes == 0, frame);
    FUZZ_REQUIRE(r.NodeID >= 0 && r.NodeID <= 255 && r.Status >= 0 && r.Status <= 255, frame);
    FUZZ_REQUIRE(r.RecordNo >= 0 && r.RecordNo <= 65535 && r.PosNo >= 0 && r.PosNo <= 65535, frame);
    FUZZ_REQUIRE(realDate(r.DayTime), frame);
    if (!pos) {
        FUZZ_REQUIRE(r.AccountFen == 0 && r.PosPayFen == 0 && r.PosNo == 0, frame);
        return row;
    }
    // A refund (status bit 0) is kept as a negative amount.
    const qint64 pay = numberAt(d.cmd.data, 20, 4);
    FUZZ_REQUIRE(r.AccountFen == numberAt(d.cmd.data, 16, 4) && r.PosPayFen == ((r.Status & 1) ? -pay : pay), frame);
    return row;
}

void checkF1(const QString &frame, const QDateTime &now)
{
    // The pieces of the line, by frame characters counted from 1.
    const auto c = [&](int from, int to) { return frame.mid(from - 1, to - from + 1); };
    const QString want = QStringLiteral("AUTO") + c(12, 17) + QStringLiteral("F1000000000703FFXF0040") + c(27, 30)
        + QStringLiteral("0000") + c(33, 38) + c(67, 74) + c(59, 66) + c(41, 52) + c(75, 78)
        + QStringLiteral("000020FF008000FFE5OOK0A");
    const QString line = F1Line(frame);
    FUZZ_REQUIRE(line == want, line);
    FUZZ_REQUIRE(line.size() <= 101 && (frame.size() < 78 || line.size() == 101), line);

    // The file name never leads out of the data folder.
    static const QRegularExpression name(QStringLiteral("^F1_[A-Za-z0-9_]{0,6}_\\d{8} \\d{6}\\.txt$"));
    const QString file = F1FileName(frame, now);
    FUZZ_REQUIRE(name.match(file).hasMatch(), file);
}

// The rewrite keeps the text but for the twelve date characters, which then hold the date.
void checkRewrite(const QString &frame, const StoredFrameDecode &d, const QDateTime &t)
{
    const std::optional<QString> out = FrameTextWithDate(frame, t);
    // The date stands where the parsers read it: after the blanks that lead the text and
    // those that open the body.
    const auto skipBlanks = [&](qsizetype i) {
        while (i < frame.size() && frame.at(i) == QLatin1Char(' '))
            ++i;
        return i;
    };
    const qsizetype at = skipBlanks(skipBlanks(0) + 6) + kDatePos - 6;
    const bool writable = t.isValid() && t.date().year() >= 2000 && t.date().year() <= 2255;
    FUZZ_REQUIRE(out.has_value() == (writable && frame.size() >= at + 12), frame);
    if (!out)
        return;
    FUZZ_REQUIRE(out->size() == frame.size() && out->left(at) == frame.left(at)
                     && out->mid(at + 12) == frame.mid(at + 12),
                 *out);
    const int want[6] = {t.date().year() - 2000, t.date().month(), t.date().day(),
                         t.time().hour(), t.time().minute(), t.time().second()};
    for (int i = 0; i < 6; ++i) {
        const QChar hi = out->at(at + 2 * i), lo = out->at(at + 2 * i + 1);
        FUZZ_REQUIRE(!hi.isLower() && !lo.isLower() && byteAt(*out, at + 2 * i) == want[i], *out);
    }
    // A record that decoded decodes again, with the new date, into its row too.
    if (d.stage != StoredFrameDecode::Record)
        return;
    StoredFrameDecode again;
    const bool ok = DecodeStoredFrame(*out, again);
    const QString date = t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    FUZZ_REQUIRE(ok && (again.kind == StoredFrameDecode::PosRecord ? again.pos.DateTime : again.access.DateTime) == date,
                 *out);
    const std::optional<DataPosRow> before = DataPosRowFromDecode(1, d), after = DataPosRowFromDecode(1, again);
    FUZZ_REQUIRE(before.has_value() == after.has_value() && (!after || after->DayTime == date), *out);
}

void checkMarks(const QList<CellMark> &marks, qsizetype rows, int column, MarkColour colour)
{
    for (const CellMark &m : marks)
        FUZZ_REQUIRE(m.row >= 0 && m.row < rows && m.column == column && m.colour == colour,
                     QStringLiteral("mark %1,%2 of %3 rows").arg(m.row).arg(m.column).arg(rows));
}

// Marks name rows and columns that exist, one count per fault; a repaired date is the one
// above plus a second, and the repaired frame reads back with it.
void checkAnalysis(const QList<DataPosRow> &rows, const QList<QString> &frames, const QDate &first,
                   const QDate &last, bool repair)
{
    const RecordNoCheck numbers = CheckRecordNumbers(rows);
    int gaps = 0;
    for (qsizetype r = 0; r + 1 < rows.size(); ++r)
        gaps += qint64(rows[r + 1].RecordNo) != qint64(rows[r].RecordNo) + 1;
    FUZZ_REQUIRE(numbers.count == gaps && numbers.marks.size() == 2 * gaps, QStringLiteral("record numbers"));
    checkMarks(numbers.marks, rows.size(), ColRecordNo, MarkColour::Yellow);

    const AccountCheck account = CheckSerialAndBalance(rows);
    QList<CellMark> green, red;
    for (const CellMark &m : account.marks)
        (m.colour == MarkColour::Green ? green : red) << m;
    FUZZ_REQUIRE(green.size() == account.serialCount && red.size() == 3 * account.balanceCount,
                 QStringLiteral("account marks"));
    checkMarks(green, rows.size(), ColPosNo, MarkColour::Green);
    for (const CellMark &m : red)
        checkMarks({m}, rows.size(), m.column == ColPosPay ? ColPosPay : ColAccount, MarkColour::Red);

    QList<DataPosRow> checked = rows;
    const DateCheck dates = CheckDates(checked, first, last, repair);
    FUZZ_REQUIRE(checked.size() == rows.size() && dates.count == dates.marks.size(), QStringLiteral("dates"));
    checkMarks(dates.marks, rows.size(), ColDayTime, MarkColour::Yellow);
    qsizetype mark = 0, fix = 0;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QDateTime t = DBDateTimeFromText(rows[r].DayTime);
        const bool inRange = t.isValid() && t.date() >= first && t.date() <= last;
        const bool marked = mark < dates.marks.size() && dates.marks[mark].row == r;
        FUZZ_REQUIRE(marked == !inRange, QStringLiteral("row %1 %2").arg(r).arg(rows[r].DayTime));
        mark += marked;
        const QDateTime above = r > 0 ? DBDateTimeFromText(checked[r - 1].DayTime).addSecs(1) : QDateTime();
        const bool repairs = repair && marked && above.isValid() && !FrameDateDigits(above).isEmpty();
        const bool repaired = fix < dates.repairs.size() && dates.repairs[fix].row == r;
        FUZZ_REQUIRE(repaired == repairs, QStringLiteral("repair of row %1").arg(r));
        if (!repaired) {
            FUZZ_REQUIRE(checked[r].DayTime == rows[r].DayTime, QStringLiteral("row %1 changed").arg(r));
            continue;
        }
        const DateRepair &f = dates.repairs[fix++];
        FUZZ_REQUIRE(f.newDayTime == above && f.UDPReceiveID == rows[r].UDPReceiveID
                         && checked[r].DayTime == DBDateTimeText(above),
                     checked[r].DayTime);
        // The stored frame takes the new date, and reads back with it.
        const std::optional<QString> text = FrameTextWithDate(frames[r], above);
        StoredFrameDecode d;
        FUZZ_REQUIRE(text && DecodeStoredFrame(*text, d), frames[r]);
        const std::optional<DataPosRow> row = DataPosRowFromDecode(rows[r].UDPReceiveID, d);
        FUZZ_REQUIRE(row && row->DayTime == checked[r].DayTime, *text);
    }
    FUZZ_REQUIRE(mark == dates.marks.size() && fix == dates.repairs.size(), QStringLiteral("marks in row order"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startProcess(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const quint8 flags = in.byte();
    const int year = 1900 + in.u16() % 512;
    const int month = in.byte(), day = in.byte(), hour = in.byte(), minute = in.byte(), second = in.byte();
    const QDateTime t(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
    const int span = in.byte();
    const QByteArray raw = in.rest();
    const QString text = (flags & 1) ? QString::fromUtf8(raw) : QString::fromLatin1(raw);

    QList<DataPosRow> rows;
    QList<QString> frames; // the frame of each row
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size() && i < kMostLines; ++i) {
        const QString &frame = lines.at(i);
        StoredFrameDecode d;
        DecodeStoredFrame(frame, d);
        checkLayers(frame, d);
        checkRecord(frame, d);
        if (const std::optional<DataPosRow> row = checkRow(i + 1, frame, d)) {
            rows << *row;
            frames << frame;
        }
        checkF1(frame, t.isValid() ? t : QDateTime(QDate(2026, 3, 5), QTime(8, 9, 10), Qt::UTC));
        checkRewrite(frame, d, t);
    }
    const QDate firstDay = t.date().isValid() ? t.date() : QDate(2026, 3, 5);
    checkAnalysis(rows, frames, firstDay, firstDay.addDays(span), flags & 2);
    return 0;
}
