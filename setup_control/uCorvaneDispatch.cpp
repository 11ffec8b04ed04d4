/*
 * Lets a host reach the members and events of uCorvane by number. Each row ties a number to a
 * name, a kind of use and a count, which is zero for properties and the number of arguments for
 * methods and events. dispatchTable() joins the rows with the class's meta-object, so that names
 * can be matched with the real members. An event's count has to agree with its field list in the
 * reply table: EventAutoGetHeartBeat has 13 here and 13 fields there. Numbers do not follow from a
 * row's position; the timer properties run downwards from 0x6803000B, so a new row needs its
 * number written out.
 */
#include "setup_control/uCorvaneDispatch.h"

#include "setup_control/uCorvane.h"

namespace corvane {

namespace {

using dispatch::Kind;

// Members in interface order.
constexpr dispatch::Row kRows[] = {
    {0x40030006, "DebugMe", Kind::GetPut, 0},
    {0x40030007, "AllNetCards", Kind::GetPut, 0},
    {0x40030008, "AllNetCardsIP", Kind::GetPut, 0},
    {0x6803000B, "TimerEnable", Kind::GetPut, 0},
    {0x6803000A, "TimerInterval", Kind::Put, 0},
    {0x68030009, "TimerTag", Kind::GetPut, 0},
    {0x6003000F, "sockBinds", Kind::Method, 2},
    {0x60030010, "sockBindsClose", Kind::Method, 0},
    {0x68030008, "DESUserPW", Kind::Put, 0},
    {0x60030015, "DEV_GetHeartBeatOK", Kind::Method, 1},
    {0x60030016, "DEV_Search", Kind::Method, 1},
    {0x60030017, "DEV_SetIP", Kind::Method, 3},
    {0x60030018, "DEV_GetIP", Kind::Method, 0},
    {0x60030019, "DEV_SetConnect", Kind::Method, 3},
    {0x6003001A, "DEV_SetConnectRT", Kind::Method, 3},
    {0x6003001B, "DEV_GetConnect", Kind::Method, 0},
    {0x6003001C, "DEV_GetConnectRT", Kind::Method, 0},
    {0x68030007, "sockLocalIP", Kind::Get, 0},
    {0x68030006, "sockLocalGateWay", Kind::Get, 0},
    {0x68030005, "sockLocalIPMark", Kind::Get, 0},
    {0x68030004, "sockLocalMAC", Kind::Get, 0},
    {0x68030003, "sockLocalPort", Kind::Get, 0},
    {0x68030002, "sockRemotePort", Kind::GetPut, 0},
    {0x68030001, "sockRemoteIP", Kind::GetPut, 0},
    {0x68030000, "sockRemoteMAC", Kind::GetPut, 0},
    {0x6003001D, "CheckIPFormat", Kind::Method, 2},
    {0x6003001E, "DEV_GetFLASHData", Kind::Method, 3},
    {0x6003001F, "DEV_SetFLASHData", Kind::Method, 4},
    {0x60030020, "DEV_EraseFLASHFAN", Kind::Method, 3},
    {0x60030021, "DEV_GetFRAMData", Kind::Method, 3},
    {0x60030022, "DEV_SetFRAMData", Kind::Method, 4},
    {0x60030023, "DEV_FormatDEV", Kind::Method, 0},
    {0x60030024, "DEV_ResetDEV", Kind::Method, 0},
    {0x60030025, "DEV_SetDeviceMAC", Kind::Method, 2},
    {0x60030026, "DEV_SetDeviceCR", Kind::Method, 2},
    {0x60030027, "DEV_GetDeviceST", Kind::Method, 1},

    // Events.
    {1, "EventError", Kind::Event, 4},
    {2, "EventSearchDEV", Kind::Event, 5},
    {3, "EventSetIP", Kind::Event, 3},
    {4, "EventGetIP", Kind::Event, 2},
    {5, "EventSetConnect", Kind::Event, 3},
    {6, "EventSetConnectRT", Kind::Event, 3},
    {7, "EventGetConnect", Kind::Event, 3},
    {8, "EventGetConnectRT", Kind::Event, 3},
    {9, "EventAutoGetHeartBeat", Kind::Event, 13},
    {10, "EventDebugMe", Kind::Event, 1},
    {11, "EventFormatDEV", Kind::Event, 0},
    {12, "EventResetDEV", Kind::Event, 0},
    {13, "EventGetDeviceST", Kind::Event, 1},
    {14, "EventSetDeviceMAC", Kind::Event, 1},
    {15, "EventSetDeviceCR", Kind::Event, 1},
    {16, "EventSetFRAMData", Kind::Event, 2},
    {17, "EventGetFRAMData", Kind::Event, 3},
    {18, "EventEraseFLASHFAN", Kind::Event, 2},
    {19, "EventSetFLASHData", Kind::Event, 2},
    {20, "EventGetFLASHData", Kind::Event, 3},
    {21, "EventTimer", Kind::Event, 1},
};

} // namespace

const dispatch::Table &dispatchTable()
{
    // Built on the first call and shared by later ones; C++ makes this initialisation happen once
    // even if threads race for it. The rows have static storage, so they stay valid as long as the
    // table that refers to them.
    static const dispatch::Table table{&uCorvane::staticMetaObject, kRows};
    return table;
}

} // namespace corvane
