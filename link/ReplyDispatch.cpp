// The receive path's dispatch on the reply code and its EventError for failure replies.

#include "link/Replies.h"
#include "link/uTandrel.h"

namespace {

// What a reply whose status is not "FF" does.
enum class Other { Error, Ignored, Always };

using Decoder = void (*)(uTandrel &, const wire::ReceivedFrame &);

// One row of the dispatch table: a reply code, the family function that decodes it, and what
// happens when the status is not "FF". A row marked Other::Error also needs a branch in errorText,
// or its failures are reported with an empty name and description.
struct Route
{
    // Two characters in upper case; the comparison in findRoute is case-sensitive, so "3a" would
    // not find the "3A" row.
    const char *code;
    Decoder decode;
    // Consulted only for a status other than "FF": Error raises EventError, Ignored drops the
    // reply, and Always decodes it as if it had succeeded.
    Other other;
};

// Codes 03-08 are decoded by the control itself (device-initiated frames).
constexpr Route kRoutes[] = {
    {"11", replies::device, Other::Ignored},
    {"20", replies::device, Other::Error},
    {"21", replies::device, Other::Error},
    {"30", replies::records, Other::Error},
    {"3A", replies::records, Other::Error},
    {"31", replies::records, Other::Error},
    {"3B", replies::records, Other::Error},
    {"34", replies::records, Other::Error},
    {"39", replies::records, Other::Error},
    {"40", replies::device, Other::Error},
    {"41", replies::device, Other::Error},
    {"42", replies::device, Other::Error},
    {"43", replies::device, Other::Error},
    {"45", replies::timeZones, Other::Error},
    {"46", replies::timeZones, Other::Error},
    {"47", replies::timeZones, Other::Error},
    {"50", replies::singleCards, Other::Error},
    {"5A", replies::singleCards, Other::Error},
    {"51", replies::singleCards, Other::Error},
    {"52", replies::singleCards, Other::Error},
    {"53", replies::singleCards, Other::Error},
    {"54", replies::singleCards, Other::Error},
    {"55", replies::singleCards, Other::Error},
    {"56", replies::singleCards, Other::Error},
    {"59", replies::singleCards, Other::Error},
    {"61", replies::allCards, Other::Error},
    {"62", replies::allCards, Other::Error},
    {"57", replies::allCards, Other::Error},
    {"63", replies::allCards, Other::Error},
    {"64", replies::allCards, Other::Error},
    {"66", replies::allCards, Other::Error},
    {"6A", replies::allCards, Other::Error},
    {"67", replies::allCards, Other::Error},
    {"70", replies::sectors, Other::Error},
    {"71", replies::sectors, Other::Error},
    {"72", replies::sectors, Other::Error},
    {"75", replies::sectors, Other::Error},
    {"77", replies::sectors, Other::Error},
    {"80", replies::device, Other::Error},
    {"81", replies::device, Other::Error},
    {"85", replies::device, Other::Error},
    {"86", replies::device, Other::Error},
    {"90", replies::device, Other::Error},
    {"94", replies::device, Other::Error},
    {"95", replies::device, Other::Error},
    {"96", replies::device, Other::Error},
    {"BB", replies::device, Other::Error},
    {"BC", replies::device, Other::Error},
    {"A0", replies::pos, Other::Error},
    {"A1", replies::pos, Other::Error},
    {"A2", replies::pos, Other::Error},
    {"A3", replies::pos, Other::Error},
    {"A4", replies::pos, Other::Error},
    {"A8", replies::pos, Other::Error},
    {"A9", replies::pos, Other::Error},
    {"AA", replies::pos, Other::Error},
    {"AB", replies::pos, Other::Error},
    {"AC", replies::pos, Other::Error},
    {"C0", replies::timeZones, Other::Error},
    {"C1", replies::timeZones, Other::Error},
    {"C2", replies::timeZones, Other::Error},
    {"F0", replies::service, Other::Always},
    {"F5", replies::service, Other::Error},
    {"F6", replies::service, Other::Error},
    {"F7", replies::service, Other::Error},
    {"F8", replies::service, Other::Error},
    {"F9", replies::service, Other::Error},
    {"FA", replies::service, Other::Ignored},
    {"FB", replies::service, Other::Ignored},
    {"FC", replies::service, Other::Ignored},
    {"FF", replies::service, Other::Always},
};

// Scans the table from the top, so the first of two rows with the same code would win. The pointer
// refers to the static table and stays valid; null means the code has no row, which includes 03 to
// 08.
const Route *findRoute(QLatin1StringView code)
{
    for (const Route &r : kRoutes)
        if (code == QLatin1String(r.code))
            return &r;
    return nullptr;
}

// The two texts that raiseReplyError passes on in EventError: the name of the event that success
// would have raised, and the echoed request fields joined by commas. The description is empty for
// codes that report no fields.
struct ErrorText
{
    QString name;
    QString description;
};

// strErrName and Description of a failure reply. In a failure reply d0 is the terminal's
// detail byte and the echoed request fields stand one byte later than in the success
// reply. Numeric reads may throw (the receive path then beeps instead).
ErrorText errorText(QLatin1StringView c, const replies::Reader &r, bool vemra)
{
    const QChar comma(QLatin1Char(','));
    auto is = [&c](const char *code) { return c == QLatin1String(code); };
    // Gives a number in decimal, while Reader::hex keeps the digits as they stand in the frame: a
    // byte "0A" becomes "10" through dec but stays "0A" through hex. Which of the two a branch
    // uses is therefore visible to receivers of the event.
    auto dec = [](int value) { return QString::number(value); };

    // Code 07 has no table row; dispatchReply sends its failures here directly. The description
    // repeats the detail byte that EventError also carries as its third argument.
    if (is("07"))
        return {QStringLiteral("EventP2PAutoGetStatus"), r.hex(0)};
    // The echoed time fills bytes 1 to 6, after the detail byte. If one of them does not parse,
    // date6 throws and no EventError is raised.
    if (is("20"))
        return {QStringLiteral("EventP2PSetTime"), r.date6(1)};
    if (is("21"))
        return {QStringLiteral("EventP2PGetTime"), {}};
    if (is("30") || is("3A"))
        return {QStringLiteral("EventP2PGetRecordCounts"), {}};
    if (is("31") || is("3B"))
        return {QStringLiteral("EventP2PGetNewRecordCounts"), {}};
    if (is("34"))
        return {QStringLiteral("EventP2PClearRecords"), {}};
    if (is("39"))
        return {QStringLiteral("EventP2PSetRecordTheNo"), dec(r.u16(1))};
    // These fields are read with hex, which does not throw on a short frame. Missing ones become
    // empty strings and the commas remain, so the description still has three positions.
    if (is("40"))
        return {QStringLiteral("EventP2PSetChannelWorkMode"), r.hex(1) + comma + r.hex(2) + comma + r.hex(3)};
    if (is("41"))
        return {QStringLiteral("EventP2PGetChannelWorkMode"), r.hex(1)};
    if (is("42"))
        return {QStringLiteral("EventP2PSetChannelRelay"), r.hex(1) + comma + r.hex(2) + comma + r.hex(3)};
    if (is("43"))
        return {QStringLiteral("EventP2PGetChannelAD"), r.hex(1)};
    if (is("45") || is("46") || is("47")) {
        // A comma follows the second number as well: bytes 1 and 2 holding 4 and 7 give "4,7,".
        // Both are read before the code is told apart, so an unreadable byte stops all three
        // events alike.
        const QString d = dec(r.byte(1)) + comma + dec(r.byte(2)) + comma;
        if (is("45"))
            return {QStringLiteral("EventP2PAddTimesToChannelNo"), d};
        if (is("46"))
            return {QStringLiteral("EventP2PGetTimesAtChannelNo"), d};
        return {QStringLiteral("EventP2PDelTimesAtChannelNo"), d};
    }
    if (is("50") || is("5A"))
        return {QStringLiteral("EventP2PGetCardCounts"), {}};
    if (is("51") || is("52")) {
        // The offsets follow the field widths: one byte at 1, four bytes at 2 to 5, then single
        // fields at 6 and 7. Values 1, 1001, "05" and 3 give "1,1001,05,3".
        const QString d = dec(r.byte(1)) + comma + dec(r.s32(2)) + comma + r.hex(6) + comma + dec(r.byte(7));
        return {is("51") ? QStringLiteral("EventP2PAddCardToChannelNo")
                         : QStringLiteral("EventP2PEditCardAtChannelNo"),
                d};
    }
    if (is("53"))
        return {QStringLiteral("EventP2PGetCardAtChannelNo"), dec(r.byte(1)) + comma + dec(r.s32(2))};
    if (is("54"))
        return {QStringLiteral("EventP2PClearCards"), {}};
    // Here and for 56 the description is taken from offset 0, the detail byte itself, not from the
    // echoed fields that start at 1.
    if (is("55"))
        return {QStringLiteral("EventP2PSetCardLife"), r.hex(0)};
    if (is("56"))
        return {QStringLiteral("EventP2PSetCardLifeBolto"), r.hex(0)};
    if (is("59"))
        return {QStringLiteral("EventP2PDelTheCard"), dec(r.s32(1))};
    // Four bytes at 1 to 4 are followed by eight at 5 to 12, shown as 16 hex characters, and one
    // number at 13.
    if (is("61"))
        return {QStringLiteral("EventP2PAddCardToAllChannel"),
                dec(r.s32(1)) + comma + r.hex(5, 8) + comma + dec(r.byte(13))};
    if (is("62") || is("57")) {
        // The mode changes the last field as well as the name. With it on, bytes 13 to 20 are
        // given as hex text and a short frame merely shortens them; with it off, byte 13 is read
        // as a number and throws when it is missing.
        if (vemra)
            return {QStringLiteral("EventP2PEditCardToAllChannelVemra"),
                    dec(r.s32(1)) + comma + r.hex(5, 8) + comma + r.hex(13, 8)};
        return {QStringLiteral("EventP2PEditCardToAllChannel"),
                dec(r.s32(1)) + comma + r.hex(5, 8) + comma + dec(r.byte(13))};
    }
    if (is("63"))
        return {QStringLiteral("EventP2PGetCardAtAllChannel"), dec(r.s32(1))};
    // The number starts at offset 2, one byte later than in 63, and byte 1 is not reported.
    if (is("64"))
        return {QStringLiteral("EventP2PAddCardsBlocksBitList"), dec(r.s32(2))};
    if (is("66"))
        return {QStringLiteral("EventP2PAddCardsBlockToAllChannel"), {}};
    // Only the name depends on the mode here; the description is empty in both cases.
    if (is("67"))
        return {vemra ? QStringLiteral("EventP2PEditCardsBlockToAllChannelVemra")
                      : QStringLiteral("EventP2PEditCardsBlockToAllChannel"),
                {}};
    if (is("6A"))
        return {QStringLiteral("EventP2PAddCardListToChannelNo"), {}};
    // The card-sector branches read the channel (and the card) before the status test.
    if (is("70")) {
        // The value is discarded, but the call matters: if the byte does not parse,
        // ConversionError leaves before the event is raised. Removing the line would let such a
        // frame produce an EventError.
        r.byte(0);
        return {QStringLiteral("EventP2PSetCardFanKeyA"), {}};
    }
    if (is("71") || is("72")) {
        r.byte(0);
        // This needs bytes 1 to 4 as well, so a frame that ends after the detail byte raises no
        // event for 71 and 72, though it would for 70.
        r.s32(1);
        return {is("71") ? QStringLiteral("EventP2PGetCardFanData") : QStringLiteral("EventP2PSetCardFanData"), {}};
    }
    if (is("75")) {
        r.byte(0);
        return {QStringLiteral("EventP2PSetCardSysInfor"), {}};
    }
    if (is("77")) {
        r.byte(0);
        return {QStringLiteral("EventP2PClearCardSysInfor"), {}};
    }
    // Both codes report the same name, as 94 and 95 do further down; receivers can tell them apart
    // by the code value in EventError.
    if (is("80") || is("81"))
        return {QStringLiteral("EventP2PSetAutoParameter"), {}};
    if (is("85"))
        return {QStringLiteral("EventP2PDisplayInfor"), {}};
    if (is("86"))
        return {QStringLiteral("EventP2PSetNameInfor"), {}};
    if (is("90"))
        return {QStringLiteral("EventP2PSetCardedInterval"), {}};
    if (is("94") || is("95"))
        return {QStringLiteral("EventP2PSetPassWord"), {}};
    if (is("96"))
        return {QStringLiteral("EventP2PMakeAutoGetStatus"), {}};
    if (is("A0"))
        return {QStringLiteral("EventP2PSetPosWorkMode"), {}};
    if (is("A1"))
        return {QStringLiteral("EventP2PSetPosCardClass"), {}};
    if (is("A2"))
        return {QStringLiteral("EventP2PSetPosLimitInCard"), {}};
    if (is("A3"))
        return {QStringLiteral("EventP2PSetPosParameter"), {}};
    if (is("A4"))
        return {QStringLiteral("EventP2PSetPosTimesPrice"), {}};
    // The description is fixed text; no field is read, so a short frame cannot stop this event.
    // The same holds for A9.
    if (is("A8"))
        return {QStringLiteral("EventP2PSetPosNumberNamePrice"), QStringLiteral("0,0")};
    if (is("A9"))
        return {QStringLiteral("EventP2PClearPosNumberList"), QStringLiteral("0")};
    if (is("AA"))
        return {QStringLiteral("EventP2PSetPosSubsidyParameter"), {}};
    if (is("AB"))
        return {QStringLiteral("EventP2PSetPosParameterNew"), {}};
    if (is("AC"))
        return {QStringLiteral("EventP2PSetPosTimeCardClassParameter"), {}};
    // The channel is read before the status test; BC's description is ReceiveLen.
    if (is("BB")) {
        r.byte(0);
        return {QStringLiteral("EventP2PBeep"), {}};
    }
    if (is("BC")) {
        r.byte(0);
        return {QStringLiteral("EventP2PTTLSR"), dec(r.byte(1))};
    }
    if (is("C0"))
        return {QStringLiteral("EventP2PSetHolidaysToDevice"), dec(r.byte(1))};
    if (is("C1"))
        return {QStringLiteral("EventP2PSetTimesToDevice"), dec(r.byte(1))};
    if (is("C2"))
        return {QStringLiteral("EventP2PSetTimesGroupToDevice"), dec(r.byte(1))};
    if (is("F5") || is("F6") || is("F8") || is("F9")) {
        // Two four-byte numbers, at 4 to 7 and 8 to 11, are shared by the four codes. They are
        // signed, so a value with the top bit set appears negative.
        const QString d = dec(r.s32(4)) + comma + dec(r.s32(8));
        if (is("F5"))
            return {QStringLiteral("EventP2PGetFRAMData"), d};
        if (is("F6"))
            return {QStringLiteral("EventP2PSetFRAMData"), d};
        if (is("F8"))
            return {QStringLiteral("EventP2PGetFLASHData"), d};
        return {QStringLiteral("EventP2PSetFLASHData"), d};
    }
    // F7 packs its two numbers into two bytes each, at 4 and 6, so it cannot share the four-byte
    // reads above.
    if (is("F7"))
        return {QStringLiteral("EventP2PEraseFLASHFAN"), dec(r.u16(4)) + comma + dec(r.u16(6))};
    // No row marked Other::Error currently ends here. A code that did would still raise
    // EventError, with both texts empty.
    return {};
}

} // namespace

// Routes one received frame by code, then by status. Codes 03 to 08 go to decodeUpload under their
// own status rules and return early; other codes go through the table, and one without a row is
// dropped silently.
void uTandrel::dispatchReply(const wire::ReceivedFrame &frame)
{
    const bool success = frame.statusIs("FF");

    // A failure status on these four codes is dropped without an event, unlike 07 below, which
    // reports it.
    if (frame.codeIs("03") || frame.codeIs("04") || frame.codeIs("05") || frame.codeIs("06")) {
        if (success)
            decodeUpload(frame);
        return;
    }
    if (frame.codeIs("07")) {
        if (success)
            decodeUpload(frame);
        else
            raiseReplyError(frame);
        return;
    }
    if (frame.codeIs("08")) {
        // Status "F0" is decoded here as well as "FF"; the whole frame is handed on, so the
        // decoder can still tell the two apart.
        if (success || frame.statusIs("F0"))
            decodeUpload(frame);
        return;
    }

    const Route *route = findRoute(frame.code());
    if (!route)
        return;
    // For example, 21 with "FF" is decoded and with another status raises EventError; FA with
    // another status does nothing; F0 is decoded either way.
    if (success || route->other == Other::Always)
        route->decode(*this, frame);
    else if (route->other == Other::Error)
        raiseReplyError(frame);
}

void uTandrel::raiseReplyError(const wire::ReceivedFrame &frame)
{
    const replies::Reader r = frame.fields();
    // All texts are built before the emit, so a ConversionError from a numeric read leaves this
    // method with no event raised. The mode flag is read now, when the reply is handled, so
    // changing it between request and reply changes the reported name.
    const ErrorText e = errorText(frame.code(), r, blnVemraMode);
    emit EventError(frame.codeValue(), e.name, r.hex(0), e.description);
}
