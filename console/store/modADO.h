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
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

inline constexpr char kDBFileName[] = "Pellix.db";
inline constexpr char kDBConnectionName[] = "modADO";

// The file OpenDB opens for a path: an existing folder (or a path ending in a
// separator) means Pellix.db inside it; anything else is the database file itself.
QString DBFilePath(const QString &folderOrFile);

// Why a write to the database failed, as the operator is told it.
enum class StoreFault {
    None,
    Refused,  // the table's rules refuse this row (a frame over 255 characters)
    NotOpen,  // no database open
    ReadOnly, // the file, its folder or its medium cannot be written
    Locked,   // another program holds a lock on the file
    DiskFull,
    Damaged,  // the file is damaged or a table the store needs is gone
    Other,
};
StoreFault StoreFaultOf(const QSqlError &error);

// What OpenDB found besides success.
struct DBOpenState
{
    // Opened for reading only: the file cannot be written now (readOnlyWhy says why). The
    // windows can read it; uploads are not stored until it can be written again.
    bool readOnly = false;
    QString readOnlyWhy;
};

// Told, before anything is written, which of the console's tables have gone missing from
// its file; OpenDB then creates them afresh, empty.
using BeforeRecreating = std::function<void(const QString &file, const QStringList &tables)>;

// Opens the program-wide connection, closing the one opened before. The file is looked at
// before anything is written to it: a missing or empty file becomes the console's database
// (a missing folder is created with it); a file holding the console's tables is opened,
// and any of them that has gone missing is made afresh after beforeRecreating was told; a
// file holding other tables, tables of another layout, or made by a later version is
// refused and left as it is. The file is put in write-ahead-log mode, so that a long read
// by another program never holds back a commit, with every commit synchronous. Foreign
// keys are switched on at every open. A file that cannot be written is opened for reading
// (*state says so). Returns false, with the reason in *errorText (naming the file, in
// the window's language where the file is refused), when it cannot be used; the connection
// is then closed.
bool OpenDB(const QString &folderOrFile, QString *errorText = nullptr,
            DBOpenState *state = nullptr, const BeforeRecreating &beforeRecreating = {});

// The program-wide connection (not open before a successful OpenDB).
QSqlDatabase ProgramDB();

// Closes the program-wide connection (at the program's end).
void CloseDB();

// A reading thread's connection of its own to the file of the program-wide connection,
// opened as that one is (for reading only, the file taken as unchanging, when it is).
struct sqlite3;
struct ReaderDBFile
{
    QByteArray name; // empty: no database open
    bool readOnly = false;
    bool uri = false;
};
// Taken on the thread of the program-wide connection.
ReaderDBFile ReaderDBFileOfProgramDB();
// Opened on the thread that reads through it, waiting at most kLockWaitMs for a lock. Null,
// with the reason, when it cannot be opened; sqlite3_close closes it.
sqlite3 *OpenReaderDB(const ReaderDBFile &file, QString *errorText = nullptr);

// --- Statements on the program-wide connection -------------------------------------

// One uploaded record frame, exactly as received. The database gives the row its
// autoID and DateStamp. Fails (and stores nothing) for a text over 255 characters.
bool InsertUDPReceive(const QString &frameText, qint64 *newAutoID = nullptr,
                      QString *errorText = nullptr);

// Frames stored together in one transaction, on the store's own connection to the file
// of the program-wide one (opened when first needed, and again after a failure that a new
// connection may cure: a file that could not be written, was replaced or gave an I/O
// error). It waits on another program's lock for a short moment only (kLockWaitMs); the
// insert is prepared once per connection. A frame the table refuses, one over 255
// characters, is left out alone: (*refused)[i] says why, and is empty for a frame stored.
// Returns false, with the reason and its kind, when the transaction does not commit: then
// none of them is stored.
bool InsertUDPReceiveGroup(const QStringList &frames, QStringList *refused,
                           QString *errorText = nullptr, StoreFault *fault = nullptr);

// The longest a statement on the window's thread waits for another program's lock.
inline constexpr int kLockWaitMs = 40;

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
