/*
 * Describes, as one compile-time table, how a reply frame from a terminal becomes a signal of the
 * control. Each ordinary row ties a reply code to a signal and to the byte positions of its
 * arguments; rows marked Other::Error also hold the error name and the positions used for a
 * failure. Codes 04, 05 and 08 go to functions of their own in uploads, while counts and status
 * reports use the raise functions below, which also act on the control. Codes 57, 62 and 67 stand
 * twice, told apart by Mode, so a lookup by code alone is ambiguous for them. The rows are
 * constant; what changes lives in the control.
 */
#include "link/uTandrelReplies.h"

#include "link/Uploads.h"
#include "link/uTandrel.h"

namespace tandrel {

namespace {

using namespace replies;
using C = uTandrel;

// A failure reply: d0 is the terminal's detail byte (strErrST), and the echoed request
// fields stand one byte later than in the success reply.
template <class... F>
constexpr Failure fails(const char *errName, F... description)
{
    // The detail byte at 0 is fixed here, so a row lists just its description fields, four at
    // most, and may list none. Positions are written out by hand and are not shifted here: reply
    // 42 has its channel at u8(0) on success, and its failure must say hex(1). A change to a
    // success layout therefore needs the same change in the failure beside it. The error name is
    // not derived from the signal either, so a renamed signal leaves it as it was.
    return {errName, hex(0), fields<4>(description...)};
}

// Record counts are stored before their event, so a handler reading TotalRecordCounts
// sees the new one.
template <auto Signal>
void storeCountThenRaise(QObject &control, const wire::ReceivedFrame &frame, const ReplyRow &row)
{
    // The frame is decoded once and the same values serve both the stored count and the event, so
    // the two cannot differ.
    const Values v = decode(frame, row.args);
    // The cast is unchecked: the control handed in must really be a uTandrel. The first field must
    // decode to an int, as u16(0) and s32(0) do in the rows that come here; another type in front
    // would make std::get throw. All five count codes write the same number, so TotalRecordCounts
    // holds whichever came last: a total, a count of new records, or the record index from reply
    // 39.
    static_cast<uTandrel &>(control).storeTotalRecordCounts(std::get<int>(v.at[0]));
    // Signals of the control are delivered directly, so handlers run inside this call. Raising
    // before the store above would let them read the previous count.
    raiseValues<Signal>(control, v);
}

// Makes a row for a reply whose first field is a record number, so that storing it cannot be
// forgotten when a code is added. The same event can have two codes of different width: 30 and 31
// carry 16 bits, up to 65535, while 3A and 3B carry 32 bits and are read as signed. The caller
// passes the matching field in args.
template <auto Signal>
consteval ReplyRow countRow(quint8 code, Args args, Failure failure)
{
    // Signal is used twice, once for the row and once for the function that raises it. Both must
    // be the same, because the arguments in args are laid out for that signal's parameters.
    return row<Signal>(code, Other::Error, args, failure).raisedBy(&storeCountThenRaise<Signal>);
}

// A status report is acknowledged after the host has seen it; the host's handler may have
// changed the MAC the answer carries.
template <auto Signal>
void raiseThenAcknowledge(QObject &control, const wire::ReceivedFrame &frame, const ReplyRow &row)
{
    // Direct delivery means the host's handlers have returned by the time the next line runs, so a
    // slow handler also delays the acknowledgement.
    raiseDecoded<Signal>(control, frame, row);
    // The acknowledgement takes hex text, two digits to a byte, so 20 digits are the first ten
    // data bytes. These are exactly the bytes the event was decoded from: four status bytes at 0
    // to 3 and the six-byte date at 4 to 9. The text that AutoGetStatusOK returns is dropped here.
    static_cast<uTandrel &>(control).AutoGetStatusOK(frame.fields().text(0, 20));
}

// Five records of 13 bytes each, 65 in all: a four-byte card number, eight bytes shown as hex, and
// one last byte. The second argument is the step from card to card, so card 0 has its number at 0,
// its hex at 4 and its last byte at 12, and card 1 has them at 13, 17 and 25. The fields are
// gathered by column because the event takes one list per field.
constexpr auto kFiveCards = fields(fiveS32(0, 13), fiveHex(4, 13, 8), fiveU8(12, 13));
// The Vemra record has a second eight-byte hex field, which makes the step 21 and the five cards
// 105 bytes. Card 1 starts at 21 here and at 13 in the plain layout, so reading a reply 67 in the
// wrong mode garbles all cards after the first, and the first one's last byte too.
constexpr auto kFiveVemraCards =
    fields(fiveS32(0, 21), fiveHex(4, 21, 8), fiveHex(12, 21, 8), fiveU8(20, 21));
// Shared by replies 51, 52 and 53, seven bytes long. The failures of 51 and 52 list the same four
// fields at 1, 2, 6 and 7; that of 53 has just the channel and the card.
constexpr auto kChannelCard = fields(u8(0), s32(1), hex(5), u8(6));
// One card in the same 13 bytes as a record of kFiveCards. Replies 61 and 63 use it in either
// mode, 57 and 62 in plain mode alone.
constexpr auto kCardAllChannels = fields(s32(0), hex(4, 8), u8(12));
// The range takes four bytes, 2 to 5. Bytes 10, 30, 17, 45 in decimal read as 10:30~17:45.
constexpr auto kTimesAtChannel = fields(u8(0), u8(1), timeRange(2));
// Starts at 3 because bytes 0 to 2 are the echoed guard or mark. The address is at 3 to 6, the
// length at 7 to 10 and the data from 11. The 7 in memoryData is the position of that length, not
// a size: with a length of 16 the data are bytes 11 to 26. If the length field moves, both sevens
// must follow.
constexpr auto kMemoryRead = fields(s32(3), s32(7), memoryData(11, 7));
// The same head as kMemoryRead without the data, since a write is confirmed by address and length
// alone.
constexpr auto kMemoryWrite = fields(s32(3), s32(7));
// Replies AA and AB share these positions although their events name the first four bytes
// differently. The eight card classes follow at 16, four bytes each, so class k is at 16 + 4k:
// class 0 at 16, class 7 at 44, and the layout ends after 48 bytes.
constexpr auto kPosLimits = fields(u8(0), u8(1), u8(2), u8(3), s32(4), s32(8), s32(12), classes32(16));

// Device-initiated frames first: they are the most frequent.
constexpr ReplyRow kRows[] = {
    row<&C::EventP2PAutoGetHeartBeat>(0x03, Other::Ignored, fields(u8(0), u8(1), u16(2), date6(4))),
    custom(0x04, Other::Ignored, &uploads::swipe),
    custom(0x05, Other::Ignored, &uploads::record),
    row<&C::EventP2PAutoGetStatus>(0x06, Other::Ignored, fields(u8(0), u8(1), u8(2), u8(3), date6(4)))
        .raisedBy(&raiseThenAcknowledge<&C::EventP2PAutoGetStatus>),
    row<&C::EventP2PAutoMCCard>(0x07, Other::Error, fields(u8(2), hex(3, 30), prefixed(2)),
                                fails("EventP2PAutoGetStatus", hex(0))),
    custom(0x08, Other::F0Too, &uploads::realTime),

    row<&C::EventP2PChangeUserPW>(0x11, Other::Ignored, {}),
    row<&C::EventP2PSetTime>(0x20, Other::Error, fields(date6(0)), fails("EventP2PSetTime", date6(1))),
    row<&C::EventP2PGetTime>(0x21, Other::Error, fields(date6(0)), fails("EventP2PGetTime")),

    countRow<&C::EventP2PGetRecordCounts>(0x30, fields(u16(0)), fails("EventP2PGetRecordCounts")),
    countRow<&C::EventP2PGetRecordCounts>(0x3A, fields(s32(0)), fails("EventP2PGetRecordCounts")),
    countRow<&C::EventP2PGetNewRecordCounts>(0x31, fields(u16(0)), fails("EventP2PGetNewRecordCounts")),
    countRow<&C::EventP2PGetNewRecordCounts>(0x3B, fields(s32(0)), fails("EventP2PGetNewRecordCounts")),
    row<&C::EventP2PClearRecords>(0x34, Other::Error, {}, fails("EventP2PClearRecords")),
    countRow<&C::EventP2PSetRecordTheNo>(0x39, fields(u16(0)), fails("EventP2PSetRecordTheNo", u16(1))),

    row<&C::EventP2PSetChannelWorkMode>(0x40, Other::Error, fields(u8(0), u8(1), u8(2)),
                                        fails("EventP2PSetChannelWorkMode", hex(1), hex(2), hex(3))),
    row<&C::EventP2PGetChannelWorkMode>(0x41, Other::Error, fields(u8(0), u8(1), u8(2)),
                                        fails("EventP2PGetChannelWorkMode", hex(1))),
    row<&C::EventP2PSetChannelRelay>(0x42, Other::Error, fields(u8(0), u8(1), u8(2)),
                                     fails("EventP2PSetChannelRelay", hex(1), hex(2), hex(3))),
    row<&C::EventP2PGetChannelAD>(0x43, Other::Error, fields(u8(0), u8(1), u8(2)),
                                  fails("EventP2PGetChannelAD", hex(1))),

    row<&C::EventP2PAddTimesToChannelNo>(0x45, Other::Error, kTimesAtChannel,
                                         fails("EventP2PAddTimesToChannelNo", u8(1), u8(2), literal(""))),
    row<&C::EventP2PGetTimesAtChannelNo>(0x46, Other::Error, kTimesAtChannel,
                                         fails("EventP2PGetTimesAtChannelNo", u8(1), u8(2), literal(""))),
    row<&C::EventP2PDelTimesAtChannelNo>(0x47, Other::Error, fields(u8(0), u8(1)),
                                         fails("EventP2PDelTimesAtChannelNo", u8(1), u8(2), literal(""))),

    row<&C::EventP2PGetCardCounts>(0x50, Other::Error, fields(u16(0)), fails("EventP2PGetCardCounts")),
    row<&C::EventP2PGetCardCounts>(0x5A, Other::Error, fields(s32(0)), fails("EventP2PGetCardCounts")),
    row<&C::EventP2PAddCardToChannelNo>(0x51, Other::Error, kChannelCard,
                                        fails("EventP2PAddCardToChannelNo", u8(1), s32(2), hex(6), u8(7))),
    row<&C::EventP2PEditCardAtChannelNo>(0x52, Other::Error, kChannelCard,
                                         fails("EventP2PEditCardAtChannelNo", u8(1), s32(2), hex(6), u8(7))),
    row<&C::EventP2PGetCardAtChannelNo>(0x53, Other::Error, kChannelCard,
                                        fails("EventP2PGetCardAtChannelNo", u8(1), s32(2))),
    row<&C::EventP2PClearCards>(0x54, Other::Error, {}, fails("EventP2PClearCards")),
    row<&C::EventP2PSetCardLife>(0x55, Other::Error,
                                 fields(s32(0), lifeBegin(4, 10), lifeEnd(4, 10), u8(16)),
                                 fails("EventP2PSetCardLife", hex(0))),
    row<&C::EventP2PSetCardLifeBolto>(0x56, Other::Error, fields(s32(0), lifeBegin(4, 10), lifeEnd(4, 10)),
                                      fails("EventP2PSetCardLifeBolto", hex(0))),
    row<&C::EventP2PDelTheCard>(0x59, Other::Error, fields(s32(0)), fails("EventP2PDelTheCard", s32(1))),

    // The terminal's reply does not say which layout it has; the last edit command sent
    // decides (the control's Vemra mode).
    row<&C::EventP2PAddCardToAllChannel>(0x61, Other::Error, kCardAllChannels,
                                         fails("EventP2PAddCardToAllChannel", s32(1), hex(5, 8), u8(13))),
    row<&C::EventP2PEditCardToAllChannel>(0x62, Other::Error, kCardAllChannels,
                                          fails("EventP2PEditCardToAllChannel", s32(1), hex(5, 8), u8(13)))
        .inMode(Mode::Plain),
    row<&C::EventP2PEditCardToAllChannelVemra>(
        0x62, Other::Error, fields(s32(0), hex(4, 8), hex(12, 8), zero()),
        fails("EventP2PEditCardToAllChannelVemra", s32(1), hex(5, 8), hex(13, 8)))
        .inMode(Mode::Vemra),
    row<&C::EventP2PEditCardToAllChannel>(0x57, Other::Error, kCardAllChannels,
                                          fails("EventP2PEditCardToAllChannel", s32(1), hex(5, 8), u8(13)))
        .inMode(Mode::Plain),
    row<&C::EventP2PEditCardToAllChannelVemra>(
        0x57, Other::Error, fields(s32(0), hex(4, 8), hex(12, 8), zero()),
        fails("EventP2PEditCardToAllChannelVemra", s32(1), hex(5, 8), hex(13, 8)))
        .inMode(Mode::Vemra),
    // A reply 63 also answers the card list on one channel, which shares its code.
    row<&C::EventP2PGetCardAtAllChannel>(0x63, Other::Error, kCardAllChannels,
                                         fails("EventP2PGetCardAtAllChannel", s32(1))),
    // Eight bytes per block, as the request carried them.
    row<&C::EventP2PAddCardsBlocksBitList>(0x64, Other::Error, fields(u8(0), s32(1), hexCount(5, 8, 0)),
                                           fails("EventP2PAddCardsBlocksBitList", s32(2))),
    row<&C::EventP2PAddCardsBlockToAllChannel>(0x66, Other::Error, kFiveCards,
                                               fails("EventP2PAddCardsBlockToAllChannel")),
    row<&C::EventP2PEditCardsBlockToAllChannel>(0x67, Other::Error, kFiveCards,
                                                fails("EventP2PEditCardsBlockToAllChannel"))
        .inMode(Mode::Plain),
    row<&C::EventP2PEditCardsBlockToAllChannelVemra>(0x67, Other::Error, kFiveVemraCards,
                                                     fails("EventP2PEditCardsBlockToAllChannelVemra"))
        .inMode(Mode::Vemra),
    row<&C::EventP2PAddCardListToChannelNo>(0x6A, Other::Error, fields(u8(0), s32(1), u16(5)),
                                            fails("EventP2PAddCardListToChannelNo")),

    // The card-sector branches read the channel (and the card) before the status test.
    row<&C::EventP2PSetCardFanKey>(0x70, Other::Error, fields(u8(0), u8(1), hex(2, 6), u8(8)),
                                   fails("EventP2PSetCardFanKeyA"))
        .readingFirst(1),
    row<&C::EventP2PGetCardFanData>(0x71, Other::Error, fields(u8(0), s32(1), u8(5), u8(6), hex(7, 48)),
                                    fails("EventP2PGetCardFanData"))
        .readingFirst(2),
    row<&C::EventP2PSetCardFanData>(0x72, Other::Error, fields(u8(0), s32(1), u8(5), u8(6)),
                                    fails("EventP2PSetCardFanData"))
        .readingFirst(2),
    row<&C::EventP2PSetCardSysInfor>(0x75, Other::Error,
                                     fields(u8(0), u8(1), u8(2), u8(3), u8(4), u8(5), u8(6)),
                                     fails("EventP2PSetCardSysInfor"))
        .readingFirst(1),
    row<&C::EventP2PClearCardSysInfor>(0x77, Other::Error, fields(u8(0)), fails("EventP2PClearCardSysInfor"))
        .readingFirst(1),

    // One event for both layouts: reply 81 carries a 32-bit status word.
    row<&C::EventP2PSetAutoParameter>(0x80, Other::Error, fields(u16(0), u16(4), u16(8), u16(12)),
                                      fails("EventP2PSetAutoParameter")),
    row<&C::EventP2PSetAutoParameter>(0x81, Other::Error, fields(u16(0), u16(4), s32(8), u16(12)),
                                      fails("EventP2PSetAutoParameter")),
    row<&C::EventP2PDisplayInfor>(0x85, Other::Error, {}, fails("EventP2PDisplayInfor")),
    row<&C::EventP2PSetNameInfor>(0x86, Other::Error, {}, fails("EventP2PSetNameInfor")),
    row<&C::EventP2PSetCardedInterval>(0x90, Other::Error, fields(s32(0)), fails("EventP2PSetCardedInterval")),
    // The channel password is confirmed like the super password.
    row<&C::EventP2PSetPassWord>(0x94, Other::Error, {}, fails("EventP2PSetPassWord")),
    row<&C::EventP2PSetPassWord>(0x95, Other::Error, {}, fails("EventP2PSetPassWord")),
    row<&C::EventP2PSetReAutoStatus>(0x96, Other::Error, {}, fails("EventP2PMakeAutoGetStatus")),
    // The channel is read before the status test; BC's description is ReceiveLen.
    row<&C::EventP2PBeep>(0xBB, Other::Error, fields(u8(0), u16(1), byte(3), byte(4)), fails("EventP2PBeep"))
        .readingFirst(1),
    row<&C::EventP2PTTLSR>(0xBC, Other::Error, fields(u8(0), u8(1), bytes(2, 1)), fails("EventP2PTTLSR", u8(1)))
        .readingFirst(1),

    row<&C::EventP2PSetPosWorkMode>(0xA0, Other::Error, fields(s32(0)), fails("EventP2PSetPosWorkMode")),
    // The mask comes back as the terminal wrote it, least significant byte first.
    row<&C::EventP2PSetPosCardClass>(0xA1, Other::Error, fields(hex(0, 4)), fails("EventP2PSetPosCardClass")),
    row<&C::EventP2PSetPosLimitInCard>(0xA2, Other::Error, fields(hex(0, 4)), fails("EventP2PSetPosLimitInCard")),
    row<&C::EventP2PSetPosParameter>(0xA3, Other::Error, fields(s32(0), s32(4), u16(8), u16(12)),
                                     fails("EventP2PSetPosParameter")),
    row<&C::EventP2PSetPosTimesPrice>(0xA4, Other::Error, fields(u16(0), u16(4), u16(8), u16(12)),
                                      fails("EventP2PSetPosTimesPrice")),
    row<&C::EventP2PSetPosNumberNamePrice>(0xA8, Other::Error, fields(u16(0), u16(5), name(7, 14)),
                                           fails("EventP2PSetPosNumberNamePrice", literal("0,0"))),
    row<&C::EventP2PClearPosNumberList>(0xA9, Other::Error, fields(u8(0)),
                                        fails("EventP2PClearPosNumberList", literal("0"))),
    row<&C::EventP2PSetPosSubsidyParameter>(0xAA, Other::Error, kPosLimits, fails("EventP2PSetPosSubsidyParameter")),
    row<&C::EventP2PSetPosParameterNew>(0xAB, Other::Error, kPosLimits, fails("EventP2PSetPosParameterNew")),
    // FF FF FF FF, the mark of a slot without a valid range, reads 255:255~255:255.
    row<&C::EventP2PSetPosTimeCardClassParameter>(
        0xAC, Other::Error, fields(u8(0), name(1, 4), timeRange(5), classes16(9), classes16(25)),
        fails("EventP2PSetPosTimeCardClassParameter")),

    row<&C::EventP2PSetHolidaysToDevice>(0xC0, Other::Error, fields(u8(0)),
                                         fails("EventP2PSetHolidaysToDevice", u8(1))),
    row<&C::EventP2PSetTimesToDevice>(0xC1, Other::Error, fields(u8(0)), fails("EventP2PSetTimesToDevice", u8(1))),
    row<&C::EventP2PSetTimesGroupToDevice>(0xC2, Other::Error, fields(u8(0)),
                                           fails("EventP2PSetTimesGroupToDevice", u8(1))),

    // Service and memory: d0-d2 echo the guard or the operation mark.
    row<&C::EventP2PFormatDEV>(0xF0, Other::Always, {}),
    row<&C::EventP2PGetFRAMData>(0xF5, Other::Error, kMemoryRead, fails("EventP2PGetFRAMData", s32(4), s32(8))),
    row<&C::EventP2PSetFRAMData>(0xF6, Other::Error, kMemoryWrite, fails("EventP2PSetFRAMData", s32(4), s32(8))),
    row<&C::EventP2PEraseFLASHFAN>(0xF7, Other::Error, fields(u16(3), u16(5)),
                                   fails("EventP2PEraseFLASHFAN", u16(4), u16(6))),
    row<&C::EventP2PGetFLASHData>(0xF8, Other::Error, kMemoryRead, fails("EventP2PGetFLASHData", s32(4), s32(8))),
    row<&C::EventP2PSetFLASHData>(0xF9, Other::Error, kMemoryWrite, fails("EventP2PSetFLASHData", s32(4), s32(8))),
    row<&C::EventP2PGetDeviceST>(0xFA, Other::Ignored, fields(hex(0, 6))),
    row<&C::EventP2PSetDeviceMAC>(0xFB, Other::Ignored, fields(joined(3, 6))),
    row<&C::EventP2PSetDeviceCR>(0xFC, Other::Ignored, fields(hex(3, 16))),
    row<&C::EventP2PResetDEV>(0xFF, Other::Always, {}),
};

} // namespace

// Gives the dispatcher a read-only view of the rows in their written order. For codes with two
// rows the caller has to compare the row's mode with the control's vemraMode() as well as the
// code.
std::span<const ReplyRow> replyTable()
{
    // The span does not own the rows; it stays valid because kRows has static storage and lasts as
    // long as the program.
    return kRows;
}

} // namespace tandrel
