/*
 * Holds the fixed data of the requests, each row a code, a method name, a base length and a growth
 * rule, in two tables: one for the device link's methods and one for the set-up requests. Each
 * table is a compile-time array that pairs a row with its id, and a static assertion proves that
 * the ids run in step with the positions. On first use the rows are copied without their ids into
 * a list that lives until the program ends. A lookup by id is then a plain index, while a lookup
 * by method name walks the first list.
 */
#include "protocol/CommandTable.h"

#include <array>
#include <utility>

namespace commands {

namespace {

// The id is held beside its row so that the order can be proved at compile time; the lists handed
// out carry the rows alone.
template <class Id>
struct Entry
{
    Id id;
    CommandRow row;
};

// Each row stands at the index of its id.
template <class Id, std::size_t N>
constexpr bool inIdOrder(const Entry<Id> (&entries)[N])
{
    // The ids are enumerators without explicit values, so they count from 0 and an id converted to
    // a number is the index its row must have. The loop looks at the rows present and not at the
    // number of enumerators, so an id appended to the enum needs its row appended to the array in
    // the same change.
    for (std::size_t i = 0; i < N; ++i)
        if (std::size_t(entries[i].id) != i)
            return false;
    return true;
}

// The code is no key: 0x62 serves AddCardWithName and EditCardToAllChannel with 23 bytes and
// EditCardToAllChannelVemra with 31, so a row is found by id or by method name. The length is the
// fixed part, and no row is below the 10 header bytes. A DisplayInfor request whose text takes 5
// bytes has 18 + 5 = 23 bytes, and AddCardsBlocksBitList with 3 blocks has 15 + 8 x 3 = 39.
constexpr Entry<Cmd> kCommands[] = {
    {Cmd::GetHeartBeatOK, {0x03, "DEVP2P_GetHeartBeatOK", 10, Growth::None}},
    {Cmd::Vemra_RTACK, {0x04, "DEVP2P_Vemra_RTACK", 37, Growth::TextBytes}},
    {Cmd::AutoGetPosRecordOK, {0x05, "DEVP2P_AutoGetPosRecordOK", 12, Growth::None}},
    {Cmd::Vemra_RTACK_ByPW, {0x08, "DEVP2P_Vemra_RTACK_ByPW", 53, Growth::TextBytes}},
    {Cmd::PosACK, {0x08, "DEVP2P_PosACK", 37, Growth::TextBytes}},
    {Cmd::ChangeUserPW, {0x11, "DEVP2P_ChangeUserPW", 18, Growth::None}},
    {Cmd::SetTime, {0x20, "DEVP2P_SetTime", 16, Growth::None}},
    {Cmd::GetTime, {0x21, "DEVP2P_GetTime", 10, Growth::None}},
    {Cmd::GetRecordCounts, {0x30, "DEVP2P_GetRecordCounts", 10, Growth::None}},
    {Cmd::GetNewRecordCounts, {0x31, "DEVP2P_GetNewRecordCounts", 10, Growth::None}},
    {Cmd::GetRecordTheNo, {0x32, "DEVP2P_GetRecordTheNo", 12, Growth::None}},
    {Cmd::GetRecord, {0x33, "DEVP2P_GetRecord", 10, Growth::None}},
    {Cmd::ClearRecords, {0x34, "DEVP2P_ClearRecords", 10, Growth::None}},
    {Cmd::GetRecordsBlock, {0x35, "DEVP2P_GetRecordsBlock", 10, Growth::None}},
    {Cmd::SetRecordTheNo, {0x39, "DEVP2P_SetRecordTheNo", 12, Growth::None}},
    {Cmd::SetChannelWorkMode, {0x40, "DEVP2P_SetChannelWorkMode", 13, Growth::None}},
    {Cmd::GetChannelWorkMode, {0x41, "DEVP2P_GetChannelWorkMode", 11, Growth::None}},
    {Cmd::SetChannelRelay, {0x42, "DEVP2P_SetChannelRelay", 13, Growth::None}},
    {Cmd::GetChannelAD, {0x43, "DEVP2P_GetChannelAD", 11, Growth::None}},
    {Cmd::AddTimesToChannelNo, {0x45, "DEVP2P_AddTimesToChannelNo", 16, Growth::None}},
    {Cmd::GetTimesAtChannelNo, {0x46, "DEVP2P_GetTimesAtChannelNo", 12, Growth::None}},
    {Cmd::DelTheTimesAtChannelNo, {0x47, "DEVP2P_DelTheTimesAtChannelNo", 12, Growth::None}},
    {Cmd::GetCardCounts, {0x50, "DEVP2P_GetCardCounts", 10, Growth::None}},
    {Cmd::AddCardToChannelNo, {0x51, "DEVP2P_AddCardToChannelNo", 17, Growth::None}},
    {Cmd::EditCardAtChannelNo, {0x52, "DEVP2P_EditCardAtChannelNo", 17, Growth::None}},
    {Cmd::GetCardAtChannelNo, {0x53, "DEVP2P_GetCardAtChannelNo", 15, Growth::None}},
    {Cmd::ClearCards, {0x54, "DEVP2P_ClearCards", 10, Growth::None}},
    {Cmd::SetCardLife, {0x55, "DEVP2P_SetCardLife", 27, Growth::None}},
    {Cmd::SetCardLifeBolto, {0x56, "DEVP2P_SetCardLifeBolto", 26, Growth::None}},
    {Cmd::DelTheCard, {0x59, "DEVP2P_DelTheCard", 14, Growth::None}},
    {Cmd::AddCardToAllChannel, {0x61, "DEVP2P_AddCardToAllChannel", 23, Growth::None}},
    {Cmd::AddCardWithName, {0x62, "DEVP2P_AddCardWithName", 23, Growth::None}},
    {Cmd::EditCardToAllChannel, {0x62, "DEVP2P_EditCardToAllChannel", 23, Growth::None}},
    {Cmd::EditCardToAllChannelVemra, {0x62, "DEVP2P_EditCardToAllChannelVemra", 31, Growth::None}},
    {Cmd::GetCardAtAllChannel, {0x63, "DEVP2P_GetCardAtAllChannel", 14, Growth::None}},
    {Cmd::AddCardListToChannelNo, {0x63, "DEVP2P_AddCardListToChannelNo", 142, Growth::None}},
    {Cmd::AddCardsBlocksBitList, {0x64, "DEVP2P_AddCardsBlocksBitList", 15, Growth::EightPerBlock}},
    {Cmd::AddCardsBlockToAllChannel, {0x66, "DEVP2P_AddCardsBlockToAllChannel", 75, Growth::None}},
    {Cmd::EditCardsBlockToAllChannel, {0x67, "DEVP2P_EditCardsBlockToAllChannel", 75, Growth::None}},
    {Cmd::EditCardsBlockToAllChannelVemra, {0x67, "DEVP2P_EditCardsBlockToAllChannelVemra", 115, Growth::None}},
    {Cmd::SetCardFanKey, {0x70, "DEVP2P_SetCardFanKey", 19, Growth::None}},
    {Cmd::GetCardFanData, {0x71, "DEVP2P_GetCardFanData", 17, Growth::None}},
    {Cmd::SetCardFanData, {0x72, "DEVP2P_SetCardFanData", 65, Growth::None}},
    {Cmd::SetCardSysInfor, {0x75, "DEVP2P_SetCardSysInfor", 17, Growth::None}},
    {Cmd::ClearCardSysInfor, {0x77, "DEVP2P_ClearCardSysInfor", 11, Growth::None}},
    {Cmd::SetAutoParameterQuenn, {0x80, "DEVP2P_SetAutoParameterQuenn", 26, Growth::None}},
    {Cmd::SetAutoParameter, {0x81, "DEVP2P_SetAutoParameter", 26, Growth::None}},
    {Cmd::DisplayInfor, {0x85, "DEVP2P_DisplayInfor", 18, Growth::TextBytes}},
    {Cmd::SetNameInfor, {0x86, "DEVP2P_SetNameInfor", 18, Growth::TextBytes}},
    {Cmd::SetCardedInterval, {0x90, "DEVP2P_SetCardedInterval", 14, Growth::None}},
    {Cmd::SetChannelPW, {0x94, "DEVP2P_SetChannelPW", 17, Growth::None}},
    {Cmd::SetPassWord, {0x95, "DEVP2P_SetPassWord", 16, Growth::None}},
    {Cmd::SetReAutoStatus, {0x96, "DEVP2P_SetReAutoStatus", 10, Growth::None}},
    {Cmd::SetPosWorkMode, {0xA0, "DEVP2P_SetPosWorkMode", 14, Growth::None}},
    {Cmd::SetPosCardClass, {0xA1, "DEVP2P_SetPosCardClass", 14, Growth::None}},
    {Cmd::SetPosLimitInCard, {0xA2, "DEVP2P_SetPosLimitInCard", 14, Growth::None}},
    {Cmd::SetPosParameter, {0xA3, "DEVP2P_SetPosParameter", 26, Growth::None}},
    {Cmd::SetPosTimesPrice, {0xA4, "DEVP2P_SetPosTimesPrice", 26, Growth::None}},
    {Cmd::SetPosNumberNamePrice, {0xA8, "DEVP2P_SetPosNumberNamePrice", 18, Growth::TextBytes}},
    {Cmd::ClearPosNumberList, {0xA9, "DEVP2P_ClearPosNumberList", 11, Growth::None}},
    {Cmd::SetPosSubsidyParameter, {0xAA, "DEVP2P_SetPosSubsidyParameter", 58, Growth::None}},
    {Cmd::SetPosParameterNew, {0xAB, "DEVP2P_SetPosParameterNew", 58, Growth::None}},
    {Cmd::SetPosTimeCardClassParameter, {0xAC, "DEVP2P_SetPosTimeCardClassParameter", 51, Growth::None}},
    {Cmd::Beep, {0xBB, "DEVP2P_Beep", 15, Growth::None}},
    {Cmd::TTLSR, {0xBC, "DEVP2P_TTLSR", 14, Growth::SendLen}},
    {Cmd::SetHolidays, {0xC0, "DEVP2P_SetHolidays", 267, Growth::None}},
    {Cmd::SetTimesRange, {0xC1, "DEVP2P_SetTimesRange", 267, Growth::None}},
    {Cmd::SetTimesGroup, {0xC2, "DEVP2P_SetTimesGroup", 75, Growth::None}},
    {Cmd::FormatDEV, {0xF0, "DEVP2P_FormatDEV", 10, Growth::None}},
    {Cmd::GetFRAMData, {0xF5, "DEVP2P_GetFRAMData", 21, Growth::None}},
    {Cmd::SetFRAMData, {0xF6, "DEVP2P_SetFRAMData", 21, Growth::DataLen}},
    {Cmd::EraseFLASHFAN, {0xF7, "DEVP2P_EraseFLASHFAN", 17, Growth::None}},
    {Cmd::GetFLASHData, {0xF8, "DEVP2P_GetFLASHData", 21, Growth::None}},
    {Cmd::SetFLASHData, {0xF9, "DEVP2P_SetFLASHData", 21, Growth::DataLen}},
    {Cmd::GetDeviceST, {0xFA, "DEVP2P_GetDeviceST", 13, Growth::None}},
    {Cmd::SetDeviceMAC, {0xFB, "DEVP2P_SetDeviceMAC", 19, Growth::None}},
    {Cmd::SetDeviceCR, {0xFC, "DEVP2P_SetDeviceCR", 29, Growth::None}},
    {Cmd::ResetDEV, {0xFF, "DEVP2P_ResetDEV", 10, Growth::None}},
};
// Stops the build when a row is moved, doubled or left out in the middle. PosACK, for example, has
// the value 4 in Cmd and must be at index 4; exchanged with Vemra_RTACK_ByPW, which has the same
// code 0x08, it would give callers the length 53 in place of 37.
static_assert(inIdOrder(kCommands));

// A table of its own because the codes overlap: 0x11 is SetConnectRT here and ChangeUserPW above.
// The ids are positions, not codes, so SetConnect with code 0x10 stands at index 5.
constexpr Entry<SetupCmd> kSetupCommands[] = {
    {SetupCmd::Search, {0x00, "DEV_Search", 10, Growth::None}},
    {SetupCmd::SetIP, {0x01, "DEV_SetIP", 22, Growth::None}},
    {SetupCmd::GetIP, {0x02, "DEV_GetIP", 10, Growth::None}},
    {SetupCmd::GetHeartBeatOK, {0x03, "DEV_GetHeartBeatOK", 10, Growth::None}},
    {SetupCmd::GetConnect, {0x09, "DEV_GetConnect", 10, Growth::None}},
    {SetupCmd::SetConnect, {0x10, "DEV_SetConnect", 18, Growth::None}},
    {SetupCmd::SetConnectRT, {0x11, "DEV_SetConnectRT", 18, Growth::None}},
    {SetupCmd::GetConnectRT, {0x12, "DEV_GetConnectRT", 10, Growth::None}},
};
static_assert(inIdOrder(kSetupCommands));

template <class Id, std::size_t N>
QList<CommandRow> rowsOf(const Entry<Id> (&entries)[N])
{
    // The array order must be kept, for the position is all that still ties a row to its id.
    // Copying a row copies just the pointer to its method name, a string literal that outlives the
    // list.
    QList<CommandRow> rows;
    for (const Entry<Id> &e : entries)
        rows.append(e.row);
    return rows;
}

} // namespace

const QList<CommandRow> &commandTable()
{
    // Built once, on the first call, and constant from then on, so references and pointers to its
    // rows stay valid for the callers.
    static const QList<CommandRow> rows = rowsOf(kCommands);
    return rows;
}

const QList<CommandRow> &setupCommandTable()
{
    static const QList<CommandRow> rows = rowsOf(kSetupCommands);
    return rows;
}

const CommandRow *commandRow(const QString &method)
{
    // The loop variable refers into the static list, so the address returned outlives the loop; a
    // copy would leave it dangling. The comparison is exact, letter case included, and the set-up
    // rows are not searched: "DEV_Search" gives nullptr.
    for (const CommandRow &row : commandTable())
        if (method == QLatin1String(row.method))
            return &row;
    return nullptr;
}

const CommandRow &command(Cmd method)
{
    // The enum value is the index, which holds because of the assertion on kCommands; the caller
    // must pass a named enumerator.
    return commandTable()[qsizetype(method)];
}

const CommandRow &command(SetupCmd method)
{
    // The enum type picks the list: GetHeartBeatOK is 0 in Cmd and 3 in SetupCmd, and both lead to
    // code 0x03 but to different method names.
    return setupCommandTable()[qsizetype(method)];
}

} // namespace commands
