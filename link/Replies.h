#pragma once

// Reply decoders of the device link control, one function per command family, and the
// reader of reply fields they share.
//
// The receive path calls a family's function only when the reply is to raise its success
// event (status "FF"; for F0 and FF whatever the status). The error branch of every code
// (EventError) is the receive path's own. A decoder reads its fields with Reader and
// raises the event directly on the control:
//
//     void replies::device(uTandrel &ctl, const FrameCmdParts &cmd)
//     {
//         replies::Reader r(ctl);
//         if (cmd.code == u"21")
//             emit ctl.EventP2PGetTime(r.date6(0));
//         ...
//     }
//
// A field that cannot be read throws replies::ConversionError; the receive path catches
// it, sounds the beep and raises nothing, so a decoder reads all of an event's arguments
// before raising it.

#include <QString>

#include <exception>

#include "protocol/modTandrel.h"

class uTandrel;

namespace replies {

// A numeric field that lies (partly) beyond the end of the frame text or holds a
// character that is not a hexadecimal digit.
struct ConversionError : std::exception
{
    const char *what() const noexcept override { return "Type mismatch"; }
};

// Fields of a reply at their fixed places in the frame text: data byte dK (payload byte
// 10 + K) is the pair of characters at positions 27 + 2K and 28 + 2K (counted from 1).
// Reads may run into the trailer, as the terminals' replies are not length-checked, but
// never outside the text. Hexadecimal digits count in either case.
class Reader
{
public:
    explicit Reader(const QString &frame) : m_frame(frame) {}
    // The frame being dispatched by the control.
    explicit Reader(const uTandrel &control);

    // dK as 0..255.
    int byte(int k) const;
    // dK + 256 * dK+1: 0..65535.
    int u16(int k) const;
    // dK..dK+3, least significant first, as a signed 32-bit value (FF FF FF FF is -1).
    int s32(int k) const;
    // The characters of dK..dK+count-1 as they stand (letter case kept); cut short at the
    // end of the text, never failing.
    QString hex(int k, int count = 1) const;
    // charCount characters from dK's first character, cut short at the end of the text.
    QString text(int k, qint64 charCount) const;
    // Six bytes dK..dK+5 as "YYYY-MM-DD hh:mm:ss" (year 2000 + Y, the rest with at least two
    // digits, three above 99).
    QString date6(int k) const;

    QString code() const { return m_frame.mid(22, 2); }
    QString status() const { return m_frame.mid(24, 2); }
    const QString &frame() const { return m_frame; }

    static QString dec(int value) { return QString::number(value); }
    // 0-based index of dK's first character.
    static qint64 charIndex(int k) { return 26 + 2 * qint64(k); }

private:
    const QString m_frame;
};

void device(uTandrel &, const FrameCmdParts &);      // 11,20,21,40-43,80,81,85,86,90,94-96,BB,BC
void records(uTandrel &, const FrameCmdParts &);     // 30,31,34,39,3A,3B
void singleCards(uTandrel &, const FrameCmdParts &); // 50-56,59,5A
void allCards(uTandrel &, const FrameCmdParts &);    // 57,61-64,66,67,6A
void timeZones(uTandrel &, const FrameCmdParts &);   // 45-47,C0-C2
void pos(uTandrel &, const FrameCmdParts &);         // A0-A4,A8,A9,AA-AC
void sectors(uTandrel &, const FrameCmdParts &);     // 70-72,75,77
void service(uTandrel &, const FrameCmdParts &);     // F0,F5-F9,FA-FC,FF

} // namespace replies
