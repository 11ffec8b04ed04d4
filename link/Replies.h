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

#include "protocol/Frame.h"

class uTandrel;

namespace replies {

using Reader = wire::FrameReader;
using ConversionError = wire::ConversionError;

void device(uTandrel &, const wire::ReceivedFrame &);      // 11,20,21,40-43,80,81,85,86,90,94-96,BB,BC
void records(uTandrel &, const wire::ReceivedFrame &);     // 30,31,34,39,3A,3B
void singleCards(uTandrel &, const wire::ReceivedFrame &); // 50-56,59,5A
void allCards(uTandrel &, const wire::ReceivedFrame &);    // 57,61-64,66,67,6A
void timeZones(uTandrel &, const wire::ReceivedFrame &);   // 45-47,C0-C2
void pos(uTandrel &, const wire::ReceivedFrame &);         // A0-A4,A8,A9,AA-AC
void sectors(uTandrel &, const wire::ReceivedFrame &);     // 70-72,75,77
void service(uTandrel &, const wire::ReceivedFrame &);     // F0,F5-F9,FA-FC,FF

} // namespace replies
