/*
 * Describes how a terminal's reply becomes an event of uCorvane. Each row joins a reply code to a
 * signal, a rule for other statuses and the fields cut from the reply, listed in the order of the
 * signal's arguments. Rows marked Other::Error also carry a Failure, made by setupFails() or
 * memoryFails(); the others have none. The table is constant and keeps no state between replies.
 */
#include "setup_control/uCorvaneReplies.h"

#include "setup_control/uCorvane.h"

namespace corvane {

namespace {

using namespace replies;
using C = uCorvane;

// A failed set-up request names the event it would have raised, with fixed texts.
constexpr Failure setupFails(const char *errName)
{
    // No field here reads the reply, so even one without data can be reported.
    return {errName, literal("0"), fields<4>(literal("DEV return Error!"))};
}

// A failed memory command reports the terminal's status byte and the echoed request,
// which starts one byte later than in a success reply.
template <class... F>
constexpr Failure memoryFails(const char *errName, F... description)
{
    // The size 4 is fixed although two descriptions are passed, so that results of different calls
    // share the one Failure type.
    return {errName, hex(0), fields<4>(description...)};
}

// Device type and subclass, then edition, date and board of the terminal.
constexpr auto kIdentity = fields(hex(-4), hex(-3), hex(0, 3), hex(3, 3), hex(6, 3));
// Argument order, not byte order: the value at bytes 6-7 comes first, then the address at 0-3 and
// the value at 4-5.
constexpr auto kConnect = fields(u16(6), dotted(0), u16(4));
// Two 32-bit values fill bytes 3-6 and 7-10, so the data starts at 11.
constexpr auto kMemoryRead = fields(s32(3), s32(7), memoryData(11, 7));
constexpr auto kMemoryWrite = fields(s32(3), s32(7));

// The heartbeat row takes the pair at 23 and 27 before the pair at 17 and 21. Sorting the offsets
// would swap event arguments of the same types, which the compiler could not notice.
constexpr ReplyRow kRows[] = {
    row<&C::EventSearchDEV>(0x00, Other::Error, kIdentity, setupFails("EventSearchDEV")),
    row<&C::EventSetIP>(0x01, Other::Error, fields(dotted(0), dotted(4), dotted(8)), setupFails("EventSetIP")),
    row<&C::EventGetIP>(0x02, Other::Error, fields(dotted(0), dotted(4)), setupFails("EventGetIP")),
    row<&C::EventAutoGetHeartBeat>(0x03, Other::Ignored,
                                   fields(hex(-4), hex(-3), hex(0, 3), hex(3, 3), hex(6, 3), dotted(9),
                                          dotted(13), dotted(23), u16(27), dotted(17), u16(21),
                                          dotted(29), u16(33))),
    row<&C::EventGetConnect>(0x09, Other::Error, kConnect, setupFails("EventGetConnect")),
    row<&C::EventSetConnect>(0x10, Other::Error, kConnect, setupFails("EventSetConnect")),
    row<&C::EventSetConnectRT>(0x11, Other::Error, kConnect, setupFails("EventSetConnectRT")),
    row<&C::EventGetConnectRT>(0x12, Other::Error, kConnect, setupFails("EventGetConnectRT")),
    row<&C::EventFormatDEV>(0xF0, Other::Always, {}),
    row<&C::EventGetFRAMData>(0xF5, Other::Error, kMemoryRead, memoryFails("EventGetFRAMData", s32(4), s32(8))),
    row<&C::EventSetFRAMData>(0xF6, Other::Error, kMemoryWrite, memoryFails("EventSetFRAMData", s32(4), s32(8))),
    row<&C::EventEraseFLASHFAN>(0xF7, Other::Error, fields(u16(3), u16(5)),
                                memoryFails("EventEraseFLASHFAN", u16(4), u16(6))),
    row<&C::EventGetFLASHData>(0xF8, Other::Error, kMemoryRead, memoryFails("EventGetFLASHData", s32(4), s32(8))),
    row<&C::EventSetFLASHData>(0xF9, Other::Error, kMemoryWrite, memoryFails("EventSetFLASHData", s32(4), s32(8))),
    row<&C::EventGetDeviceST>(0xFA, Other::Ignored, fields(hex(0, 6))),
    row<&C::EventSetDeviceMAC>(0xFB, Other::Ignored, fields(joined(3, 6))),
    row<&C::EventSetDeviceCR>(0xFC, Other::Ignored, fields(hex(3, 16))),
    row<&C::EventResetDEV>(0xFF, Other::Always, {}),
};

} // namespace

std::span<const ReplyRow> replyTable()
{
    // The span only views kRows, which lives as long as the program.
    return kRows;
}

} // namespace corvane
