#pragma once

// The F1 export of stored frames: one fixed-format line per frame, cut from the frame text
// by character positions with fixed texts between the cuts. Nothing is decoded, so the
// numbers keep the hex digits and byte order of the frame. A frame too short for a cut
// gives that cut the characters it has.

#include <QByteArray>
#include <QDateTime>
#include <QString>

// 101 characters for a POS record frame:
// "AUTO" + frame 12-17 + "F1000000000703FFXF0040" + 27-30 (record index) + "0000"
// + 33-38 (card, three low bytes) + 67-74 (amount) + 59-66 (balance) + 41-52 (date)
// + 75-78 (card serial) + "00" + "0020FF008000FFE5OOK0A".
QString F1Line(const QString &frameText);

// The line as the export file holds it: the grid's comma-separated save of a one-cell row
// (the cell quoted, its quotes doubled, when it holds a comma, a quote or a line break),
// in UTF-8, ended by CR LF.
QByteArray F1FileLine(const QString &frameText);

// "F1_" + characters 12-17 of the last frame listed + "_" + "yyyymmdd hhmmss" + ".txt".
// Any character of the frame that is not a letter or digit becomes "_", so a stored
// text can never lead the file out of the data folder.
QString F1FileName(const QString &lastFrameText, const QDateTime &now);
