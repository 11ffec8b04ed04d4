#include "protocol/CommandTable.h"

namespace commands {

const QList<CommandRow> &commandTable()
{
    static const QList<CommandRow> rows{
        {0x03, "DEVP2P_GetHeartBeatOK", 10, Growth::None},
        {0x04, "DEVP2P_Vemra_RTACK", 37, Growth::TextBytes},
        {0x05, "DEVP2P_AutoGetPosRecordOK", 12, Growth::None},
        {0x08, "DEVP2P_Vemra_RTACK_ByPW", 53, Growth::TextBytes},
        {0x08, "DEVP2P_PosACK", 37, Growth::TextBytes},
        {0x11, "DEVP2P_ChangeUserPW", 18, Growth::None},
        {0x20, "DEVP2P_SetTime", 16, Growth::None},
        {0x21, "DEVP2P_GetTime", 10, Growth::None},
        {0x30, "DEVP2P_GetRecordCounts", 10, Growth::None},
        {0x31, "DEVP2P_GetNewRecordCounts", 10, Growth::None},
        {0x32, "DEVP2P_GetRecordTheNo", 12, Growth::None},
        {0x33, "DEVP2P_GetRecord", 10, Growth::None},
        {0x34, "DEVP2P_ClearRecords", 10, Growth::None},
        {0x35, "DEVP2P_GetRecordsBlock", 10, Growth::None},
        {0x39, "DEVP2P_SetRecordTheNo", 12, Growth::None},
        {0x40, "DEVP2P_SetChannelWorkMode", 13, Growth::None},
        {0x41, "DEVP2P_GetChannelWorkMode", 11, Growth::None},
        {0x42, "DEVP2P_SetChannelRelay", 13, Growth::None},
        {0x43, "DEVP2P_GetChannelAD", 11, Growth::None},
        {0x45, "DEVP2P_AddTimesToChannelNo", 16, Growth::None},
        {0x46, "DEVP2P_GetTimesAtChannelNo", 12, Growth::None},
        {0x47, "DEVP2P_DelTheTimesAtChannelNo", 12, Growth::None},
        {0x50, "DEVP2P_GetCardCounts", 10, Growth::None},
        {0x51, "DEVP2P_AddCardToChannelNo", 17, Growth::None},
        {0x52, "DEVP2P_EditCardAtChannelNo", 17, Growth::None},
        {0x53, "DEVP2P_GetCardAtChannelNo", 15, Growth::None},
        {0x54, "DEVP2P_ClearCards", 10, Growth::None},
        {0x55, "DEVP2P_SetCardLife", 27, Growth::None},
        {0x56, "DEVP2P_SetCardLifeBolto", 26, Growth::None},
        {0x59, "DEVP2P_DelTheCard", 14, Growth::None},
        {0x61, "DEVP2P_AddCardToAllChannel", 23, Growth::None},
        {0x62, "DEVP2P_AddCardWithName", 23, Growth::None},
        {0x62, "DEVP2P_EditCardToAllChannel", 23, Growth::None},
        {0x62, "DEVP2P_EditCardToAllChannelVemra", 31, Growth::None},
        {0x63, "DEVP2P_GetCardAtAllChannel", 14, Growth::None},
        {0x63, "DEVP2P_AddCardListToChannelNo", 142, Growth::None},
        {0x64, "DEVP2P_AddCardsBlocksBitList", 15, Growth::EightPerBlock},
        {0x66, "DEVP2P_AddCardsBlockToAllChannel", 75, Growth::None},
        {0x67, "DEVP2P_EditCardsBlockToAllChannel", 75, Growth::None},
        {0x67, "DEVP2P_EditCardsBlockToAllChannelVemra", 115, Growth::None},
        {0x70, "DEVP2P_SetCardFanKey", 19, Growth::None},
        {0x71, "DEVP2P_GetCardFanData", 17, Growth::None},
        {0x72, "DEVP2P_SetCardFanData", 65, Growth::None},
        {0x75, "DEVP2P_SetCardSysInfor", 17, Growth::None},
        {0x77, "DEVP2P_ClearCardSysInfor", 11, Growth::None},
        {0x80, "DEVP2P_SetAutoParameterQuenn", 26, Growth::None},
        {0x81, "DEVP2P_SetAutoParameter", 26, Growth::None},
        {0x85, "DEVP2P_DisplayInfor", 18, Growth::TextBytes},
        {0x86, "DEVP2P_SetNameInfor", 18, Growth::TextBytes},
        {0x90, "DEVP2P_SetCardedInterval", 14, Growth::None},
        {0x94, "DEVP2P_SetChannelPW", 17, Growth::None},
        {0x95, "DEVP2P_SetPassWord", 16, Growth::None},
        {0x96, "DEVP2P_SetReAutoStatus", 10, Growth::None},
        {0xA0, "DEVP2P_SetPosWorkMode", 14, Growth::None},
        {0xA1, "DEVP2P_SetPosCardClass", 14, Growth::None},
        {0xA2, "DEVP2P_SetPosLimitInCard", 14, Growth::None},
        {0xA3, "DEVP2P_SetPosParameter", 26, Growth::None},
        {0xA4, "DEVP2P_SetPosTimesPrice", 26, Growth::None},
        {0xA8, "DEVP2P_SetPosNumberNamePrice", 18, Growth::TextBytes},
        {0xA9, "DEVP2P_ClearPosNumberList", 11, Growth::None},
        {0xAA, "DEVP2P_SetPosSubsidyParameter", 58, Growth::None},
        {0xAB, "DEVP2P_SetPosParameterNew", 58, Growth::None},
        {0xAC, "DEVP2P_SetPosTimeCardClassParameter", 51, Growth::None},
        {0xBB, "DEVP2P_Beep", 15, Growth::None},
        {0xBC, "DEVP2P_TTLSR", 14, Growth::SendLen},
        {0xC0, "DEVP2P_SetHolidays", 267, Growth::None},
        {0xC1, "DEVP2P_SetTimesRange", 267, Growth::None},
        {0xC2, "DEVP2P_SetTimesGroup", 75, Growth::None},
        {0xF0, "DEVP2P_FormatDEV", 10, Growth::None},
        {0xF5, "DEVP2P_GetFRAMData", 21, Growth::None},
        {0xF6, "DEVP2P_SetFRAMData", 21, Growth::DataLen},
        {0xF7, "DEVP2P_EraseFLASHFAN", 17, Growth::None},
        {0xF8, "DEVP2P_GetFLASHData", 21, Growth::None},
        {0xF9, "DEVP2P_SetFLASHData", 21, Growth::DataLen},
        {0xFA, "DEVP2P_GetDeviceST", 13, Growth::None},
        {0xFB, "DEVP2P_SetDeviceMAC", 19, Growth::None},
        {0xFC, "DEVP2P_SetDeviceCR", 29, Growth::None},
        {0xFF, "DEVP2P_ResetDEV", 10, Growth::None},
    };
    return rows;
}

const CommandRow *commandRow(const QString &method)
{
    for (const CommandRow &row : commandTable())
        if (method == QLatin1String(row.method))
            return &row;
    return nullptr;
}

} // namespace commands
