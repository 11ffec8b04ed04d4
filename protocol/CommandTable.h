#pragma once

// The request codes of both controls with their methods and request lengths (header
// included): the source the request builders take them from. The device link's methods'
// dispatch numbers are in its dispatch table (link/uTandrelDispatch.h), which lists every
// method of this table.

#include <QList>
#include <QString>

namespace commands {

// What a variable request adds to its fixed length.
enum class Growth {
    None,
    TextBytes,     // + n, the code-page-936 bytes of its text (closing 00 counted in the base)
    EightPerBlock, // + 8 x BlocksLen
    SendLen,       // + SendLen
    DataLen,       // + datalen
};

// The DEVP2P_ methods of uTandrel, in the order of the table (code order).
enum class Cmd : quint8 {
    GetHeartBeatOK, Vemra_RTACK, AutoGetPosRecordOK, Vemra_RTACK_ByPW, PosACK, ChangeUserPW,
    SetTime, GetTime, GetRecordCounts, GetNewRecordCounts, GetRecordTheNo, GetRecord,
    ClearRecords, GetRecordsBlock, SetRecordTheNo, SetChannelWorkMode, GetChannelWorkMode,
    SetChannelRelay, GetChannelAD, AddTimesToChannelNo, GetTimesAtChannelNo,
    DelTheTimesAtChannelNo, GetCardCounts, AddCardToChannelNo, EditCardAtChannelNo,
    GetCardAtChannelNo, ClearCards, SetCardLife, SetCardLifeBolto, DelTheCard,
    AddCardToAllChannel, AddCardWithName, EditCardToAllChannel, EditCardToAllChannelVemra,
    GetCardAtAllChannel, AddCardListToChannelNo, AddCardsBlocksBitList,
    AddCardsBlockToAllChannel, EditCardsBlockToAllChannel, EditCardsBlockToAllChannelVemra,
    SetCardFanKey, GetCardFanData, SetCardFanData, SetCardSysInfor, ClearCardSysInfor,
    SetAutoParameterQuenn, SetAutoParameter, DisplayInfor, SetNameInfor, SetCardedInterval,
    SetChannelPW, SetPassWord, SetReAutoStatus, SetPosWorkMode, SetPosCardClass,
    SetPosLimitInCard, SetPosParameter, SetPosTimesPrice, SetPosNumberNamePrice,
    ClearPosNumberList, SetPosSubsidyParameter, SetPosParameterNew,
    SetPosTimeCardClassParameter, Beep, TTLSR, SetHolidays, SetTimesRange, SetTimesGroup,
    FormatDEV, GetFRAMData, SetFRAMData, EraseFLASHFAN, GetFLASHData, SetFLASHData,
    GetDeviceST, SetDeviceMAC, SetDeviceCR, ResetDEV
};

// The set-up requests of uCorvane (its service and memory commands are the Cmd rows).
enum class SetupCmd : quint8 {
    Search, SetIP, GetIP, GetHeartBeatOK, GetConnect, SetConnect, SetConnectRT, GetConnectRT
};

struct CommandRow
{
    quint8 code;
    const char *method;
    int length; // fixed part
    Growth growth;
};

// In code order; codes 08, 62, 63 and 67 have several rows.
const QList<CommandRow> &commandTable();
const QList<CommandRow> &setupCommandTable();

// The row of a method of the device link control, or nullptr.
const CommandRow *commandRow(const QString &method);

const CommandRow &command(Cmd method);
const CommandRow &command(SetupCmd method);

} // namespace commands
