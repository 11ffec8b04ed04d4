#pragma once

// The console's record store: the one program-wide database connection, the statements
// that write the stored frames and decoded records, and the bit and random helpers the
// console's handlers share. The stored-frame parsers are in StoredFrameParsers.h.
//
// Database: SQLite file Pellix.db in the data folder, reached through QtSql.
// Column representation:
//   Long            INTEGER, checked to be a whole number within signed 32 bits
//   Text(n)         TEXT, checked to be text of at most n characters
//   DateTime        TEXT "yyyy-MM-dd hh:mm:ss" (local wall clock, no zone), checked to be a real date
//                   and time in exactly that form; use DBDateTimeText() to bind one
//   Currency        INTEGER in fen (1/100 yuan): exact, no binary floating point;
//                   FenToYuanText() gives the yuan text the windows show
// Every statement binds its values; nothing is spliced into SQL text.

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QtGlobal>

inline constexpr char kDBFileName[] = "Pellix.db";
inline constexpr char kDBConnectionName[] = "modADO";

// The file OpenDB opens for a path: an existing folder (or a path ending in a
// separator) means Pellix.db inside it; anything else is the database file itself.
QString DBFilePath(const QString &folderOrFile);

// Opens the program-wide connection, closing the one opened before. A missing file is
// created with the empty schema (and a missing folder with it); an existing file keeps
// its data. Foreign keys are switched on at every open. Returns false, with the reason
// in *errorText, when the file cannot be opened or is not a record database of this
// program; the connection is then closed.
bool OpenDB(const QString &folderOrFile, QString *errorText = nullptr);

// The program-wide connection (not open before a successful OpenDB).
QSqlDatabase ProgramDB();

// Closes the program-wide connection (at the program's end).
void CloseDB();

// --- Statements on the program-wide connection -------------------------------------

// One uploaded record frame, exactly as received. The database gives the row its
// autoID and DateStamp. Fails (and stores nothing) for a text over 255 characters.
bool InsertUDPReceive(const QString &frameText, qint64 *newAutoID = nullptr,
                      QString *errorText = nullptr);

// Frames stored together in one transaction (the insert is prepared once per opening of
// the connection). A frame the table refuses, one over 255 characters, is left out alone:
// (*refused)[i] says why, and is empty for a frame stored. Returns false, with the reason,
// when the transaction does not commit: then none of them is stored.
bool InsertUDPReceiveGroup(const QStringList &frames, QStringList *refused,
                           QString *errorText = nullptr);

// Replaces the text of one stored frame (date repair). False when no row has that id.
bool UpdateUDPData(qint64 autoID, const QString &frameText, QString *errorText = nullptr);

// One decoded record. Amounts in fen.
struct DataPosRow
{
    qint64 UDPReceiveID = 0;
    QString MAC;
    qint32 NodeID = 0;
    qint32 CardID = 0;
    QString DayTime;      // "yyyy-MM-dd hh:mm:ss"
    qint64 AccountFen = 0;
    qint64 PosPayFen = 0; // negative for a refund
    qint32 PosNo = 0;
    qint32 PosTimes = 0;
    qint32 RecordNo = 0;
    qint32 Status = 0;
};

// Refused for a frame id that is not stored or already has its decoded row.
bool InsertDataPos(const DataPosRow &row, QString *errorText = nullptr);


// "delete from DataPos", then "delete from DataAccess".
bool DeleteDecodedRecords(QString *errorText = nullptr);

// Empties UDPReceive; the decoded rows go with their frames.
bool DeleteStoredFrames(QString *errorText = nullptr);

// --- Value forms ------------------------------------------------------------------

// The stored form of a DateTime column: the value's own date and time of day.
QString DBDateTimeText(const QDateTime &dateTime);
// Back from the stored form; invalid for anything else. A stored DateTime is a wall-clock
// reading with no zone, so it comes back as a UTC QDateTime: every stored text is representable
// (also one inside a local daylight-saving gap) and adding seconds is calendar
// arithmetic. Compare it with the local clock through DBDateTimeText or its date() and
// time(), not as an instant.
QDateTime DBDateTimeFromText(const QString &text);

// "yyyy-MM-dd hh:mm:ss" with ASCII digits, read as a real date and time of day; false for
// anything else.
bool ReadDateTimeText(QStringView text, QDate *date, QTime *time);

// Fen as yuan in plain decimal, leading zero, no trailing zeros:
// 1250 -> "12.5", 1200 -> "12", 5 -> "0.05", -50 -> "-0.5".
QString FenToYuanText(qint64 fen);

// --- Bit and random helpers -------------------------------------------------------

// Bit 0 is the least significant. Bit 31 is the sign bit. A bit number below 0 or
// above 31 names no bit: BitIsSet answers false, SetBit returns the value unchanged.
bool BitIsSet(qint32 value, qint32 bitNo);
qint32 SetBit(qint32 value, qint32 bitNo, bool on);

// A uniformly drawn whole number from low to high, both included (bounds in either
// order). One generator for the program, seeded once.
qint32 RandomBetween(qint32 low, qint32 high);
