// Result display: each success answer of a control becomes one line in its row, the row is
// marked online and the message turns blue. The element index is the grid row.

#include "console/main_window/frmPellix.h"
#include "console/main_window/DevicePanels.h"
#include "console/main_window/SectorToolsPanel.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The 64-bit parameter takes int values without loss, and a negative value keeps its minus sign.
QString n(qint64 v)
{
    return QString::number(v);
}

// A card number as the terminals mean it: unsigned 32 bits.
QString unsignedCard(int card)
{
    // The control delivers the number as a signed int, so cards from 2147483648 up arrive
    // negative. The cast brings them back: -1294967296 becomes 3000000000.
    return QString::number(quint32(card));
}

// Bytes given as hexadecimal text, read pairwise; nothing for a text that is not whole pairs
// of hexadecimal digits.
std::optional<QByteArray> hexBytes(const QString &text)
{
    // An odd length such as "1A2" is refused as a whole. An empty text passes this test and yields
    // an empty array, which callers must tell apart from nullopt.
    if (text.size() % 2 != 0)
        return std::nullopt;
    QByteArray out;
    for (int i = 0; i < text.size(); i += 2) {
        bool ok = false;
        const uint b = text.mid(i, 2).toUInt(&ok, 16);
        // toUInt takes a leading plus sign, so without the extra test "+5" would count as the byte
        // 05.
        if (!ok || text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))
            return std::nullopt;
        // Two hexadecimal digits give at most 255, so the value fits one byte. Where char is
        // signed, bytes from 0x80 up read back negative, which is why the readers cast to quint8
        // first.
        out.append(char(b));
    }
    return out;
}

// Shared by the handlers whose answer holds nothing worth showing; a change here changes the
// message of all of them.
const QString kDone = QStringLiteral("操作成功！");

} // namespace

// Connects the result signals of one control, with index as the row that its answers are written
// to. A new result needs two things: a line here, and a handler that takes the index first and
// then the signal's arguments in their order.
void frmPellix::wireEventsResults(uTandrel *ctl, int index)
{
    onEvent(ctl, &uTandrel::EventDebugMe, index, &frmPellix::OnTandrelEventDebugMe);
    onEvent(ctl, &uTandrel::EventP2PGetTime, index, &frmPellix::OnTandrelEventP2PGetTime);
    onEvent(ctl, &uTandrel::EventP2PSetTime, index, &frmPellix::OnTandrelEventP2PSetTime);
    onEvent(ctl, &uTandrel::EventP2PChangeUserPW, index, &frmPellix::OnTandrelEventP2PChangeUserPW);
    onEvent(ctl, &uTandrel::EventP2PSetReAutoStatus, index, &frmPellix::OnTandrelEventP2PSetReAutoStatus);
    onEvent(ctl, &uTandrel::EventP2PClearRecords, index, &frmPellix::OnTandrelEventP2PClearRecords);
    onEvent(ctl, &uTandrel::EventP2PSetRecordTheNo, index, &frmPellix::OnTandrelEventP2PSetRecordTheNo);
    onEvent(ctl, &uTandrel::EventP2PClearCards, index, &frmPellix::OnTandrelEventP2PClearCards);
    onEvent(ctl, &uTandrel::EventP2PDelTimesAtChannelNo, index,
            &frmPellix::OnTandrelEventP2PDelTimesAtChannelNo);
    onEvent(ctl, &uTandrel::EventP2PBeep, index, &frmPellix::OnTandrelEventP2PBeep);
    onEvent(ctl, &uTandrel::EventP2PClearCardSysInfor, index,
            &frmPellix::OnTandrelEventP2PClearCardSysInfor);
    onEvent(ctl, &uTandrel::EventP2PClearPosNumberList, index,
            &frmPellix::OnTandrelEventP2PClearPosNumberList);
    onEvent(ctl, &uTandrel::EventP2PSetNameInfor, index, &frmPellix::OnTandrelEventP2PSetNameInfor);
    onEvent(ctl, &uTandrel::EventP2PDisplayInfor, index, &frmPellix::OnTandrelEventP2PDisplayInfor);
    onEvent(ctl, &uTandrel::EventP2PSetPassWord, index, &frmPellix::OnTandrelEventP2PSetPassWord);
    onEvent(ctl, &uTandrel::EventP2PFormatDEV, index, &frmPellix::OnTandrelEventP2PFormatDEV);
    onEvent(ctl, &uTandrel::EventP2PResetDEV, index, &frmPellix::OnTandrelEventP2PResetDEV);
    onEvent(ctl, &uTandrel::EventP2PGetRecordCounts, index, &frmPellix::OnTandrelEventP2PGetRecordCounts);
    onEvent(ctl, &uTandrel::EventP2PGetNewRecordCounts, index,
            &frmPellix::OnTandrelEventP2PGetNewRecordCounts);
    onEvent(ctl, &uTandrel::EventP2PGetCardCounts, index, &frmPellix::OnTandrelEventP2PGetCardCounts);
    onEvent(ctl, &uTandrel::EventP2PDelTheCard, index, &frmPellix::OnTandrelEventP2PDelTheCard);
    onEvent(ctl, &uTandrel::EventP2PSetCardedInterval, index,
            &frmPellix::OnTandrelEventP2PSetCardedInterval);
    onEvent(ctl, &uTandrel::EventP2PSetChannelRelay, index, &frmPellix::OnTandrelEventP2PSetChannelRelay);
    onEvent(ctl, &uTandrel::EventP2PSetChannelWorkMode, index,
            &frmPellix::OnTandrelEventP2PSetChannelWorkMode);
    onEvent(ctl, &uTandrel::EventP2PGetChannelWorkMode, index,
            &frmPellix::OnTandrelEventP2PGetChannelWorkMode);
    onEvent(ctl, &uTandrel::EventP2PGetChannelAD, index, &frmPellix::OnTandrelEventP2PGetChannelAD);
    onEvent(ctl, &uTandrel::EventP2PAddTimesToChannelNo, index,
            &frmPellix::OnTandrelEventP2PAddTimesToChannelNo);
    onEvent(ctl, &uTandrel::EventP2PGetTimesAtChannelNo, index,
            &frmPellix::OnTandrelEventP2PGetTimesAtChannelNo);
    onEvent(ctl, &uTandrel::EventP2PAddCardListToChannelNo, index,
            &frmPellix::OnTandrelEventP2PAddCardListToChannelNo);
    onEvent(ctl, &uTandrel::EventP2PAddCardsBlocksBitList, index,
            &frmPellix::OnTandrelEventP2PAddCardsBlocksBitList);
    onEvent(ctl, &uTandrel::EventP2PSetCardLife, index, &frmPellix::OnTandrelEventP2PSetCardLife);
    onEvent(ctl, &uTandrel::EventP2PSetCardLifeBolto, index,
            &frmPellix::OnTandrelEventP2PSetCardLifeBolto);
    onEvent(ctl, &uTandrel::EventP2PSetAutoParameter, index,
            &frmPellix::OnTandrelEventP2PSetAutoParameter);
    onEvent(ctl, &uTandrel::EventP2PSetPosWorkMode, index, &frmPellix::OnTandrelEventP2PSetPosWorkMode);
    onEvent(ctl, &uTandrel::EventP2PSetPosCardClass, index, &frmPellix::OnTandrelEventP2PSetPosCardClass);
    onEvent(ctl, &uTandrel::EventP2PSetPosLimitInCard, index,
            &frmPellix::OnTandrelEventP2PSetPosLimitInCard);
    onEvent(ctl, &uTandrel::EventP2PSetPosTimesPrice, index,
            &frmPellix::OnTandrelEventP2PSetPosTimesPrice);
    onEvent(ctl, &uTandrel::EventP2PSetPosParameter, index, &frmPellix::OnTandrelEventP2PSetPosParameter);
    onEvent(ctl, &uTandrel::EventP2PSetPosNumberNamePrice, index,
            &frmPellix::OnTandrelEventP2PSetPosNumberNamePrice);
    onEvent(ctl, &uTandrel::EventP2PSetPosTimeCardClassParameter, index,
            &frmPellix::OnTandrelEventP2PSetPosTimeCardClassParameter);
    onEvent(ctl, &uTandrel::EventP2PSetPosParameterNew, index,
            &frmPellix::OnTandrelEventP2PSetPosParameterNew);
    onEvent(ctl, &uTandrel::EventP2PSetPosSubsidyParameter, index,
            &frmPellix::OnTandrelEventP2PSetPosSubsidyParameter);
    onEvent(ctl, &uTandrel::EventP2PSetCardSysInfor, index, &frmPellix::OnTandrelEventP2PSetCardSysInfor);
    onEvent(ctl, &uTandrel::EventP2PSetCardFanKey, index, &frmPellix::OnTandrelEventP2PSetCardFanKey);
    onEvent(ctl, &uTandrel::EventP2PSetCardFanData, index, &frmPellix::OnTandrelEventP2PSetCardFanData);
    onEvent(ctl, &uTandrel::EventP2PGetCardFanData, index, &frmPellix::OnTandrelEventP2PGetCardFanData);
    onEvent(ctl, &uTandrel::EventP2PTTLSR, index, &frmPellix::OnTandrelEventP2PTTLSR);
    onEvent(ctl, &uTandrel::EventP2PGetDeviceST, index, &frmPellix::OnTandrelEventP2PGetDeviceST);
    onEvent(ctl, &uTandrel::EventP2PGetCommST, index, &frmPellix::OnTandrelEventP2PGetCommST);
    onEvent(ctl, &uTandrel::EventP2PSetDeviceMAC, index, &frmPellix::OnTandrelEventP2PSetDeviceMAC);
    onEvent(ctl, &uTandrel::EventP2PEraseFLASHFAN, index, &frmPellix::OnTandrelEventP2PEraseFLASHFAN);
    onEvent(ctl, &uTandrel::EventP2PGetFLASHData, index, &frmPellix::OnTandrelEventP2PGetFLASHData);
    onEvent(ctl, &uTandrel::EventP2PSetFLASHData, index, &frmPellix::OnTandrelEventP2PSetFLASHData);
    onEvent(ctl, &uTandrel::EventP2PGetFRAMData, index, &frmPellix::OnTandrelEventP2PGetFRAMData);
    onEvent(ctl, &uTandrel::EventP2PSetFRAMData, index, &frmPellix::OnTandrelEventP2PSetFRAMData);
}

// The debug lines of the elements are ignored.
void frmPellix::OnTandrelEventDebugMe(int, const QString &) {}

// The terminal's time is shown as the text that arrived; it is neither parsed nor compared with
// the local clock.
void frmPellix::OnTandrelEventP2PGetTime(int index, const QString &TimeNow)
{
    showRowResult(index, TimeNow);
}

void frmPellix::OnTandrelEventP2PSetTime(int index, const QString &DateTime)
{
    showRowResult(index, DateTime);
}

// Passes an empty text instead of kDone, so the row is updated through showRowResult without
// success words from here.
void frmPellix::OnTandrelEventP2PChangeUserPW(int index)
{
    showRowResult(index, QString());
}

// From here to OnTandrelEventP2PFormatDEV the arrival of the signal is itself the success.
// Arguments the signal also carries, such as the ints of the Beep answer, stay unnamed because the
// line does not use them.
void frmPellix::OnTandrelEventP2PSetReAutoStatus(int index) { showRowResult(index, kDone); }
void frmPellix::OnTandrelEventP2PClearRecords(int index) { showRowResult(index, kDone); }
void frmPellix::OnTandrelEventP2PSetRecordTheNo(int index, int) { showRowResult(index, kDone); }
void frmPellix::OnTandrelEventP2PClearCards(int index) { showRowResult(index, kDone); }
void frmPellix::OnTandrelEventP2PDelTimesAtChannelNo(int index, int, int) { showRowResult(index, kDone); }
void frmPellix::OnTandrelEventP2PBeep(int index, int, int, quint8, quint8) { showRowResult(index, kDone); }
void frmPellix::OnTandrelEventP2PClearCardSysInfor(int index, int) { showRowResult(index, kDone); }
void frmPellix::OnTandrelEventP2PClearPosNumberList(int index, int) { showRowResult(index, kDone); }
void frmPellix::OnTandrelEventP2PSetNameInfor(int index) { showRowResult(index, kDone); }
void frmPellix::OnTandrelEventP2PDisplayInfor(int index) { showRowResult(index, kDone); }
void frmPellix::OnTandrelEventP2PSetPassWord(int index) { showRowResult(index, kDone); }
void frmPellix::OnTandrelEventP2PFormatDEV(int index) { showRowResult(index, kDone); }

// Has a text of its own rather than kDone, so a restart can be told from the other plain successes
// in the grid.
void frmPellix::OnTandrelEventP2PResetDEV(int index)
{
    showRowResult(index, QStringLiteral("重启设备成功！"));
}

void frmPellix::OnTandrelEventP2PGetRecordCounts(int index, int RecordCounts)
{
    showRowResult(index, QStringLiteral("总记录数: ") + n(RecordCounts));
}

void frmPellix::OnTandrelEventP2PGetNewRecordCounts(int index, int NewRecordCounts)
{
    showRowResult(index, QStringLiteral("新记录数: ") + n(NewRecordCounts));
}

void frmPellix::OnTandrelEventP2PGetCardCounts(int index, int CardsCounts)
{
    showRowResult(index, QStringLiteral("卡片数量: ") + n(CardsCounts));
}

// The deleted card is the whole message, written unsigned so that it reads like the number in the
// card boxes.
void frmPellix::OnTandrelEventP2PDelTheCard(int index, int CardID)
{
    showRowResult(index, unsignedCard(CardID));
}

void frmPellix::OnTandrelEventP2PSetCardedInterval(int index, int Interval)
{
    showRowResult(index, n(Interval));
}

// Three bare numbers in the order channel, status, delay: channel 2, status 1 and delay 5 give "2
// 1 5".
void frmPellix::OnTandrelEventP2PSetChannelRelay(int index, int ChannelNo, int Status, int AutoDelay)
{
    showRowResult(index, n(ChannelNo) + QLatin1Char(' ') + n(Status) + QLatin1Char(' ') + n(AutoDelay));
}

// The mode that was set is echoed as its number, while OnTandrelEventP2PGetChannelWorkMode below
// turns the same kind of value into a word.
void frmPellix::OnTandrelEventP2PSetChannelWorkMode(int index, int ChannelNo, int WorkMode,
                                                    int AutoDelay)
{
    showRowResult(index,
                  n(ChannelNo) + QLatin1Char(' ') + n(WorkMode) + QLatin1Char(' ') + n(AutoDelay));
}

void frmPellix::OnTandrelEventP2PGetChannelWorkMode(int index, int ChannelNo, int WorkMode,
                                                    int AutoDelay)
{
    QString mode;
    // Modes 0 to 2 have a word; another value leaves the word empty and the rest of the line
    // stands. Channel 1 with mode 3 and delay 5 gives "1", two spaces and "5秒".
    switch (WorkMode) {
    case 0: mode = QStringLiteral("常开"); break;
    case 1: mode = QStringLiteral("常闭"); break;
    case 2: mode = QStringLiteral("自动"); break;
    default: break;
    }
    showRowResult(index, n(ChannelNo) + QLatin1Char(' ') + mode + QLatin1Char(' ') + n(AutoDelay)
                             + QStringLiteral("秒"));
}

// The argument between channel and value is unnamed and not shown; channel 1 with the value 512
// gives "1 AD=512".
void frmPellix::OnTandrelEventP2PGetChannelAD(int index, int ChannelNo, int, int ValueAD)
{
    showRowResult(index, n(ChannelNo) + QStringLiteral(" AD=") + n(ValueAD));
}

// OneTimes is shown just as the control reports it, after the channel and the index of the range.
void frmPellix::OnTandrelEventP2PAddTimesToChannelNo(int index, int ChannelNo, int TimesIndex,
                                                     const QString &OneTimes)
{
    showRowResult(index, n(ChannelNo) + QLatin1Char(' ') + n(TimesIndex) + QLatin1Char(' ') + OneTimes);
}

// The box gets the first five and the last five characters, whatever stands between them:
// "08:00-17:30" becomes "08:00～17:30". A text of five characters or fewer is used whole on both
// sides, so "08:00" gives "08:00～08:00". The row message is written for any sender, the box just
// for a registered one.
void frmPellix::OnTandrelEventP2PGetTimesAtChannelNo(int index, int ChannelNo, int TimesIndex,
                                                     const QString &OneTimes)
{
    showRowResult(index, n(ChannelNo) + QLatin1Char(' ') + n(TimesIndex) + QLatin1Char(' ') + OneTimes);
    // The range goes into the masked box; parts that do not fit its digit places are dropped
    // by the mask, the message above stands anyway. The time-range commands send from the
    // box, so only the row's terminal fills it.
    if (senderIsRegistered(index))
        m_p.device->mebTimesOne->setText(OneTimes.left(5) + QStringLiteral("～") + OneTimes.right(5));
}

void frmPellix::OnTandrelEventP2PAddCardListToChannelNo(int index, int, int CardID, int ListLen)
{
    showRowResult(index, QStringLiteral("起始卡号：") + n(CardID) + QStringLiteral("    名单长度：")
                             + n(ListLen));
}

// The signal gives the length before the block number, but the line shows the number first. Both
// are int, so a swap would compile and show wrong values. The bit list itself is left out.
void frmPellix::OnTandrelEventP2PAddCardsBlocksBitList(int index, int BlocksLen, int BlockNo,
                                                       const QString &)
{
    showRowResult(index, QStringLiteral("起始块号：") + n(BlockNo) + QStringLiteral("    块长度：")
                             + n(BlocksLen));
}

// Begin and end are shown as the texts that arrived, joined by "~", with the index of the validity
// period last.
void frmPellix::OnTandrelEventP2PSetCardLife(int index, int CardID, const QString &strDateTimeB,
                                             const QString &strDateTimeE, int IndexLife)
{
    showRowResult(index, n(CardID) + QLatin1Char(' ') + strDateTimeB + QLatin1Char('~') + strDateTimeE
                             + QLatin1Char(' ') + n(IndexLife));
}

// Same line as for OnTandrelEventP2PSetCardLife, but this signal has no index, so the line ends
// with the end time.
void frmPellix::OnTandrelEventP2PSetCardLifeBolto(int index, int CardID, const QString &strDateTimeB,
                                                  const QString &strDateTimeE)
{
    showRowResult(index, n(CardID) + QLatin1Char(' ') + strDateTimeB + QLatin1Char('~') + strDateTimeE);
}

// AutoSTInterval holds two numbers in one int, split at 65536. With 131077 the quotient is 2 and
// the remainder 5, so the values 1, 3, 131077 and 0 give "1 3 2秒5 0".
void frmPellix::OnTandrelEventP2PSetAutoParameter(int index, int SaveRecordCtrl,
                                                  int AutoCardedInterval, int AutoSTInterval,
                                                  int AutoCardFanData)
{
    // Quotient toward zero, remainder with the dividend's sign (no overflow for any int).
    const int high = AutoSTInterval / 65536;
    const int low = AutoSTInterval % 65536;
    showRowResult(index, n(SaveRecordCtrl) + QLatin1Char(' ') + n(AutoCardedInterval) + QLatin1Char(' ')
                             + n(high) + QStringLiteral("秒") + n(low) + QLatin1Char(' ')
                             + n(AutoCardFanData));
}

// The mode is shown as a bare number; no table of words is kept here, unlike for the channel
// modes.
void frmPellix::OnTandrelEventP2PSetPosWorkMode(int index, int WorkMode)
{
    showRowResult(index, QStringLiteral("消费工作模式：") + n(WorkMode));
}

void frmPellix::OnTandrelEventP2PSetPosCardClass(int index, const QString &CardClass)
{
    showRowResult(index, QStringLiteral("限制：") + CardClass);
}

void frmPellix::OnTandrelEventP2PSetPosLimitInCard(int index, const QString &LimitInCard)
{
    showRowResult(index, QStringLiteral("卡内限制：") + LimitInCard);
}

// The four prices keep the order A to D and are shown without a unit.
void frmPellix::OnTandrelEventP2PSetPosTimesPrice(int index, int PosTimePriceA, int PosTimePriceB,
                                                  int PosTimePriceC, int PosTimePriceD)
{
    showRowResult(index, n(PosTimePriceA) + QLatin1Char(' ') + n(PosTimePriceB) + QLatin1Char(' ')
                             + n(PosTimePriceC) + QLatin1Char(' ') + n(PosTimePriceD));
}

// Amounts stay in fen, as the label says, and are not divided: a limit of 1500 is shown as 1500分,
// which is 15 yuan. The last two arguments do not appear in the line.
void frmPellix::OnTandrelEventP2PSetPosParameter(int index, int PayMax, int TodayAllPayMax, int, int)
{
    showRowResult(index, QStringLiteral("单次限额=") + n(PayMax) + QStringLiteral("分   累计限额=")
                             + n(TodayAllPayMax) + QStringLiteral("分"));
}

// The name comes last in the signal but stands before the price in the line: number 3, price 250
// and name "A" give "编号3 A: ￥250分". The price is in fen in spite of the yuan sign.
void frmPellix::OnTandrelEventP2PSetPosNumberNamePrice(int index, int Number, int Price,
                                                       const QString &TheName)
{
    showRowResult(index, QStringLiteral("编号") + n(Number) + QLatin1Char(' ') + TheName
                             + QStringLiteral(": ￥") + n(Price) + QStringLiteral("分"));
}

// The two lists the signal also carries are left out; index, name and time range are enough to
// identify the entry.
void frmPellix::OnTandrelEventP2PSetPosTimeCardClassParameter(int index, int PosTimesIndex,
                                                              const QString &DisplayName,
                                                              const QString &PosTimesOne,
                                                              const QList<int> &, const QList<int> &)
{
    showRowResult(index, n(PosTimesIndex) + QStringLiteral(": ") + DisplayName + QLatin1Char(' ')
                             + PosTimesOne);
}

// The unnamed int arguments hold places in the signal. PayMax stands between two of them, so a
// parameter added or removed here would put another value under the limit label without an error
// from the compiler.
void frmPellix::OnTandrelEventP2PSetPosParameterNew(int index, int PosSelfOrSubsidy, int CheckPosLife,
                                                    int CheckPosPW, int, int PayMax, int,
                                                    int CardedInterval, const QList<int> &)
{
    showRowResult(index, QStringLiteral("补贴=") + n(PosSelfOrSubsidy) + QStringLiteral(" 有效期限=")
                             + n(CheckPosLife) + QStringLiteral(" 启用密码=") + n(CheckPosPW)
                             + QStringLiteral(" 次限额=") + n(PayMax) + QStringLiteral("分  刷卡间隔=")
                             + n(CardedInterval) + QStringLiteral("秒"));
}

// As with OnTandrelEventP2PSetPosParameterNew, the values are picked by position among unnamed
// arguments. Limits are shown in fen and the card interval in seconds.
void frmPellix::OnTandrelEventP2PSetPosSubsidyParameter(int index, int, int SubsidySector,
                                                        int SubsidyDay, int, int PayMax,
                                                        int TodayAllPayMax, int CardedInterval,
                                                        const QList<int> &)
{
    showRowResult(index, QStringLiteral("扇区=") + n(SubsidySector) + QStringLiteral(" 发放日期=")
                             + n(SubsidyDay) + QStringLiteral(" 单次限额=") + n(PayMax)
                             + QStringLiteral("分  累计限额=") + n(TodayAllPayMax)
                             + QStringLiteral("分  刷卡间隔=") + n(CardedInterval) + QStringLiteral("秒"));
}

void frmPellix::OnTandrelEventP2PSetCardSysInfor(int index, int, int MyAddress, int SYS_Version,
                                                 int SYS_AppType, int SYS_UserFanNo,
                                                 int V3_AppFanNo, int AddressFixed)
{
    showRowResult(index, QStringLiteral("地址＝") + n(MyAddress) + QStringLiteral("\u3000系统＝")
                             + n(SYS_Version) + QStringLiteral(" 类型＝") + n(SYS_AppType)
                             + QStringLiteral(" 主扇＝") + n(SYS_UserFanNo) + QStringLiteral(" 应扇＝")
                             + n(V3_AppFanNo) + QStringLiteral(" 固定＝") + n(AddressFixed));
}

// Builds one asterisk for each character of the key: sector 3 with a key of six characters gives
// "3 ******".
void frmPellix::OnTandrelEventP2PSetCardFanKey(int index, int, int FanNo, const QString &strKey, int)
{
    // The key itself never reaches the grid.
    showRowResult(index, n(FanNo) + QLatin1Char(' ') + QString(strKey.size(), QLatin1Char('*')));
}

// The card is written unsigned and the sector stands in full-width brackets. The two unnamed
// arguments are left out.
void frmPellix::OnTandrelEventP2PSetCardFanData(int index, int, int CardID, int FanNo, int)
{
    showRowResult(index, QStringLiteral("写卡") + unsignedCard(CardID) + QStringLiteral(" 扇区（")
                             + n(FanNo) + QStringLiteral("） 操作成功！"));
}

// The row line names card and sector but not the content, which goes to txtWR alone and replaces
// what was there. The swipe handler OnTandrelEventP2PAutoGetCarded fills the same box, so the
// later of the two wins.
void frmPellix::OnTandrelEventP2PGetCardFanData(int index, int, int CardID, int FanNo, int,
                                                const QString &strFanData)
{
    showRowResult(index, QStringLiteral("读卡") + unsignedCard(CardID) + QStringLiteral(" 扇区（")
                             + n(FanNo) + QStringLiteral("） 操作成功！"));
    // "写扇区内容" writes cards from the box: only the row's terminal fills it.
    if (senderIsRegistered(index))
        m_p.sectorTools->txtWR->setPlainText(strFanData);
}

void frmPellix::OnTandrelEventP2PTTLSR(int index, int ChannelNo, int ReceiveLen,
                                       const QByteArray &ReceiveData)
{
    // The dump never reads past the bytes that arrived.
    const int len = qBound(0, ReceiveLen, int(ReceiveData.size()));
    // Two uppercase digits for each byte with no separator: the bytes 10 and 255 become "0AFF".
    const QString dump = QString::fromLatin1(ReceiveData.left(len).toHex().toUpper());
    showRowResult(index, n(ChannelNo) + QStringLiteral(" LEN=") + n(ReceiveLen) + QStringLiteral(": ")
                             + dump);
}

// A worked case: "0100020003FF" is the bytes 01 00 02 00 03 FF, so the words are 1, 2 and 0xFF03,
// shown as 65283.
void frmPellix::OnTandrelEventP2PGetDeviceST(int index, const QString &ST)
{
    // Three 16-bit little-endian words, shown unsigned; missing bytes count as 0 and a text
    // that is not hexadecimal is shown as it came.
    const std::optional<QByteArray> bytes = hexBytes(ST);
    if (!bytes) {
        showRowResult(index, QStringLiteral("ST=") + ST);
        return;
    }
    // Word k takes the bytes 2k and 2k+1, the lower one first. The bytes are widened to int before
    // the shift, so the result stays between 0 and 65535.
    auto word = [&](int k) {
        // The bounds test lets short texts through: "0100" gives 1, 0 and 0, and an empty text
        // gives three zeros. The cast to quint8 keeps a byte from 0x80 up from turning negative.
        const auto b = [&](int i) { return i < bytes->size() ? quint8(bytes->at(i)) : quint8(0); };
        return n(b(2 * k) | (b(2 * k + 1) << 8));
    };
    showRowResult(index, QStringLiteral("ST=") + word(0) + QStringLiteral("\t\t运行=") + word(1)
                             + QStringLiteral("\t\tWD=") + word(2));
}

// The two texts are decoded independently, so one can appear as a number while the other appears
// as it came. "01020000" gives 513, that is 1 plus 2 times 256.
void frmPellix::OnTandrelEventP2PGetCommST(int index, const QString &ST, const QString &ErrST)
{
    // 32-bit little-endian values, shown unsigned; a text that is not hexadecimal as it came.
    auto value = [](const QString &text) -> QString {
        const std::optional<QByteArray> bytes = hexBytes(text);
        if (!bytes)
            return text;
        quint32 v = 0;
        // Takes at most four bytes; fewer leave the upper part 0 and further ones are ignored. The
        // cast to quint8 comes first because a negative char would otherwise spread ones over the
        // higher bytes, and the one to quint32 keeps the shift by 24 out of the sign bit of an
        // int.
        for (int i = 0; i < 4 && i < bytes->size(); ++i)
            v |= quint32(quint8(bytes->at(i))) << (8 * i);
        return QString::number(v);
    };
    showRowResult(index, value(ST) + QStringLiteral(" : ") + value(ErrST));
}

void frmPellix::OnTandrelEventP2PSetDeviceMAC(int index, const QString &strMAC)
{
    showRowResult(index, QStringLiteral("MAC：") + strMAC);
}

// Shows the first and last sector as reported: 4 and 7 give "4-7" after the label.
void frmPellix::OnTandrelEventP2PEraseFLASHFAN(int index, int FLASHBeginFAN, int FLASHEndFAN)
{
    showRowResult(index, QStringLiteral("擦除FLASH成功！ 扇区区间：") + n(FLASHBeginFAN)
                             + QLatin1Char('-') + n(FLASHEndFAN));
}

// Address and length are in decimal, so address 0x1000 reads 4096. The length is the reported
// figure, not one counted from the text in FLASHDatas, which is appended unchanged.
void frmPellix::OnTandrelEventP2PGetFLASHData(int index, int FLASHAddress, int FLASHDtatLen,
                                              const QString &FLASHDatas)
{
    showRowResult(index, QStringLiteral("读FLASH成功！ 地址：") + n(FLASHAddress)
                             + QStringLiteral(", 长度：") + n(FLASHDtatLen) + QStringLiteral("数据：")
                             + FLASHDatas);
}

// The signal for a write brings back no data, so the line confirms just the address and the
// length.
void frmPellix::OnTandrelEventP2PSetFLASHData(int index, int FLASHAddress, int FLASHDtatLen)
{
    showRowResult(index, QStringLiteral("写FLASH成功！ 地址：") + n(FLASHAddress)
                             + QStringLiteral(", 长度：") + n(FLASHDtatLen));
}

// Laid out like the FLASH read line; the memory name in the text is what tells the two apart in
// the grid.
void frmPellix::OnTandrelEventP2PGetFRAMData(int index, int FRAMAddress, int FRAMDtatLen,
                                             const QString &FRAMDatas)
{
    showRowResult(index, QStringLiteral("读FRAM成功！ 地址：") + n(FRAMAddress)
                             + QStringLiteral(", 长度：") + n(FRAMDtatLen) + QStringLiteral("数据：")
                             + FRAMDatas);
}

// Counterpart of OnTandrelEventP2PSetFLASHData: address first, then length, both in decimal.
void frmPellix::OnTandrelEventP2PSetFRAMData(int index, int FRAMAddress, int FRAMDtatLen)
{
    showRowResult(index, QStringLiteral("写FRAM成功！ 地址：") + n(FRAMAddress)
                             + QStringLiteral(", 长度：") + n(FRAMDtatLen));
}
