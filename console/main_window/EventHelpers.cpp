/*
 * Builds the texts shown for terminal records, reports and errors, works out the answers to swipe,
 * delay and payment requests, and converts retry tags, grid cells and block texts to and from
 * values. Nothing is kept between calls; the caller passes in the time, the ticked boxes and the
 * typed texts. SwipeEnd and SwipeOutputMask yield the end and mask that SwipeAnswer takes, as
 * DelayEnd and DelayChannelMask do for DelayAnswer, and the answers are all filled in by one
 * helper, answer(). Card numbers stay signed 32-bit values in calculations and become unsigned for
 * display. Number and date readers return an empty optional for input they cannot read, so the
 * caller must test the result before using it.
 */
#include "console/main_window/EventHelpers.h"

#include "console/store/modADO.h"
#include "platform/CodePage936.h"
#include "protocol/Hex.h"

#include <QLocale>
#include <QVariant>

#include <cmath>
#include <limits>

namespace evh {

namespace {

const QString kTab = QStringLiteral("\t");

QString dec(qint64 v)
{
    return QString::number(v);
}

// Results are worked out in 64 bits and checked here before they are narrowed to qint32, because
// the narrowing itself would silently drop the high bits.
bool fitsInt32(qint64 v)
{
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

// Half to even, as the terminal software rounds.
double roundHalfEven(double v)
{
    const double f = std::floor(v);
    const double diff = v - f;
    if (diff < 0.5)
        return f;
    if (diff > 0.5)
        return f + 1;
    // Exactly a half: the even neighbour wins, so 2.5 gives 2 and 3.5 gives 4. It holds below zero
    // too: for -0.5 the floor is -1, which is odd, so the result is 0.
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1;
}

} // namespace

// ---- numbers and cards ------------------------------------------------------------

QString UnsignedCardText(qint32 card)
{
    return QString::number(quint32(card));
}

QString YuanText(qint64 fen)
{
    const bool negative = fen < 0;
    // |fen| of any qint32 argument fits; a qint64 minimum is out of every caller's range.
    const quint64 a = negative ? quint64(0) - quint64(fen) : quint64(fen);
    // The remainder is padded to two digits; without that, 1205 fen would read "12.5" instead of
    // "12.05". The sign is put on afterwards, since -50 / 100 alone would lose it.
    QString s = QString::number(a / 100) + QLatin1Char('.')
                + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + s : s;
}

qint32 NextCard(qint32 card, qint32 step)
{
    // The sum is taken unsigned because signed overflow is undefined in C++, while unsigned
    // addition wraps.
    return qint32(quint32(card) + quint32(step));
}

// ---- uploads, heartbeats, reports ---------------------------------------------------

QString AccessStatusText(qint32 cardST)
{
    QString s;
    if (BitIsSet(cardST, 7))
        s += QStringLiteral("ID");
    if (BitIsSet(cardST, 6))
        s += QStringLiteral("实时");
    // The low three bits are the result code, 0 to 7. The unsigned cast keeps the remainder from
    // going negative for a negative cardST, which would index before the names table.
    const int result = int(quint32(cardST) % 8u);
    // Result 0 needs the extra "未" because its name, "通过", follows directly. With bits 6 and 3 set
    // and result 0 (72) the text is "实时异常未通过"; with bit 3 and result 3 (11) it is "异常密码错".
    if (BitIsSet(cardST, 3))
        s += result == 0 ? QStringLiteral("异常未") : QStringLiteral("异常");
    static const char *const names[8] = {"通过", "非法卡", "无权限", "密码错",
                                         "过期限", "无时限", "常闭未通过", "常开通过"};
    return s + QString::fromUtf8(names[result]);
}

// Flags are appended in a fixed order, not in bit order, and bit 0 closes the text as refund or
// purchase. For example 65, bits 6 and 0, gives "实时退款".
QString PosStatusText(qint32 cardST)
{
    QString s;
    if (BitIsSet(cardST, 6))
        s += QStringLiteral("实时");
    if (BitIsSet(cardST, 7))
        s += QStringLiteral("ID");
    if (BitIsSet(cardST, 5))
        s += QStringLiteral("赊账");
    if (BitIsSet(cardST, 3))
        s += QStringLiteral("异常");
    if (BitIsSet(cardST, 2))
        s += QStringLiteral("补助");
    s += BitIsSet(cardST, 0) ? QStringLiteral("退款") : QStringLiteral("消费");
    return s;
}

QString PosTimesStatusText(qint32 cardST)
{
    QString s = BitIsSet(cardST, 5) ? QStringLiteral("联网") : QStringLiteral("断网");
    s += QLatin1Char(' ');
    // Bits 5 and 6 are cleared first so that the remaining value can be compared as a whole: 33
    // (bit 5 plus 1) gives "联网 卡号+密码开电". Any other bit left over leads to the default, and the
    // text then ends after the blank.
    switch (SetBit(SetBit(cardST, 5, false), 6, false)) {
    case 0: s += QStringLiteral("刷卡开电"); break;
    case 1: s += QStringLiteral("卡号+密码开电"); break;
    case 2: s += QStringLiteral("管理员密码开电"); break;
    default: break;
    }
    return s;
}

QString AccessCardText(qint32 card)
{
    // An unsigned 32-bit number has at most ten digits, so the padding gives a constant width and
    // cuts nothing off.
    return UnsignedCardText(card).leftJustified(10, QLatin1Char(' '));
}

// card10 is inserted as given, so padding it, as AccessCardText does, is up to the caller. The
// status words are worked out here from cardST.
QString AccessRecordText(qint32 channelNo, const QString &card10, const QString &dateTime,
                         qint32 cardST, qint32 recordNo)
{
    return QStringLiteral("通道=") + dec(channelNo) + kTab + QStringLiteral("卡号=") + card10
           + kTab + dateTime + QLatin1Char(' ') + AccessStatusText(cardST)
           + QStringLiteral(" 机号=") + dec(recordNo);
}

QString PosRecordText(qint32 channelNo, qint32 card, const QString &dateTime, qint32 cardST,
                      qint32 account, qint32 posPay, qint32 posNo)
{
    return dec(channelNo) + QLatin1Char(' ') + UnsignedCardText(card) + QLatin1Char(' ')
           + dateTime + QLatin1Char(' ') + PosStatusText(cardST) + QStringLiteral(" 余额￥")
           + YuanText(account) + QStringLiteral(" 消费￥") + YuanText(posPay)
           + QStringLiteral(" 次数：") + dec(posNo);
}

QString PosTimesRecordText(qint32 channelNo, qint32 card, const QString &dateTime,
                           qint32 cardST, const QString &dateTimeE, qint32 posTimesPay)
{
    return dec(channelNo) + QLatin1Char(' ') + UnsignedCardText(card) + QLatin1Char(' ')
           + dateTime + QLatin1Char(' ') + PosTimesStatusText(cardST) + QStringLiteral(" 截止")
           + dateTimeE + QStringLiteral(" 耗时") + dec(posTimesPay) + QStringLiteral("秒");
}

QString HeartBeatText(qint32 st1, qint32 st2, const QString &dateTime)
{
    return QStringLiteral("<--") + dateTime + QLatin1Char(' ') + dec(st1) + QLatin1Char('-')
           + dec(st2);
}

QString StatusReportText(qint32 st1, qint32 st2, qint32 st3, qint32 st4,
                         const QString &dateTime)
{
    return dec(st1) + QStringLiteral(" - ") + dec(st2) + QStringLiteral(" - ") + dec(st3)
           + QStringLiteral(" - ") + dec(st4) + QStringLiteral("  ") + dateTime;
}

QString StoreFailureText(StoreFault fault)
{
    QString why;
    // There is no default branch, so a new StoreFault value needs its own case; without one the
    // reason in the message stays empty. None shares the general text with Other.
    switch (fault) {
    case StoreFault::DiskFull: why = QStringLiteral("磁盘已满"); break;
    case StoreFault::ReadOnly: why = QStringLiteral("数据库文件只读，无法写入"); break;
    case StoreFault::Locked: why = QStringLiteral("数据库被其他程序锁定"); break;
    case StoreFault::Damaged: why = QStringLiteral("数据库文件已损坏或缺少数据表"); break;
    case StoreFault::NotOpen: why = QStringLiteral("数据库未打开"); break;
    case StoreFault::Refused: why = QStringLiteral("数据库不接受此记录（超长或格式不符）"); break;
    case StoreFault::None:
    case StoreFault::Other: why = QStringLiteral("数据库读写错误"); break;
    }
    return QStringLiteral("记录保存失败，未确认：%1。设备将重发此记录。").arg(why);
}

QString MCCardText(const QString &cardHex)
{
    // Pairs read: one more than half the length less one, rounded half to even. An even
    // length reads every pair; an odd one may read its last digit alone or not at all.
    const double half = double(cardHex.size()) / 2.0 - 1.0;
    // Length 8 gives half = 3 and so 4 pairs. Length 5 gives 1.5, rounded to 2, so 3 pairs, the
    // last being a single digit. Length 7 gives 2.5, also rounded to 2, so 3 pairs, and the
    // seventh digit is not read. An empty text gives -1 and so no pairs.
    const qsizetype pairs = qsizetype(roundHalfEven(half)) + 1;
    QString out;
    for (qsizetype k = 0; k < pairs; ++k) {
        const QString pair = cardHex.mid(2 * k, 2);
        int value = 0;
        for (const QChar c : pair) {
            // One character that is no hex digit discards what has been decoded so far and returns
            // the whole input unchanged. Digits beyond the last pair are not examined.
            const int d = phex::digit(c);
            if (d < 0)
                return cardHex;
            value = value * 16 + d;
        }
        if (pair.isEmpty())
            break;
        // Codes below 0x80 are the same in ASCII and Unicode and are taken over directly. Higher
        // ones go through code page 936 one byte at a time, so two pairs are not joined into one
        // double-byte character.
        if (value < 0x80)
            out += QChar(value);
        else
            out += cp936::toUnicode(QByteArray(1, char(value)));
    }
    return out;
}

// ---- real-time answers --------------------------------------------------------------

bool IsNumberText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // The C locale fixes the point as decimal sign whatever the system's settings are. The finite
    // check below is needed because Qt also reads "inf" and "nan" as numbers.
    const double v = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(v);
}

QString SecondsText(qint64 seconds)
{
    // UTC keeps the system's time zone and daylight saving out of the text: 86399 gives
    // "1970-01-01 23:59:59" on any machine.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

std::optional<qint32> SwipeEnd(qint64 now, const QString &secondsText)
{
    if (!IsNumberText(secondsText))
        return std::nullopt;
    // The sum is rounded, not the typed seconds, so which way a half goes depends on now: with
    // "2.5", now = 100 gives 102 and now = 101 gives 104.
    const double end = roundHalfEven(double(now) + QLocale::c().toDouble(secondsText.trimmed()));
    // The range is checked while the value is still a double, because converting a double that
    // does not fit into an integer is undefined. A text such as "1e300" passes IsNumberText and is
    // turned away here.
    if (!(end >= double(std::numeric_limits<qint32>::min())
          && end <= double(std::numeric_limits<qint32>::max())))
        return std::nullopt;
    return qint32(end);
}

std::optional<qint32> DelayEnd(qint64 now, qint32 minutes)
{
    // minutes is widened before the multiplication; in 32 bits the product would overflow from
    // 35791395 minutes on.
    const qint64 end = now + qint64(minutes) * 60;
    if (!fitsInt32(end))
        return std::nullopt;
    return qint32(end);
}

// Box k sets bit k, so boxes 0 and 2 give 5. With no box ticked the result is 128, not 0, so an
// empty selection differs from every ticked combination.
qint32 SwipeOutputMask(const std::array<bool, 3> &ticked)
{
    qint32 mask = 0;
    for (int k = 0; k < 3; ++k)
        if (ticked[std::size_t(k)])
            mask = SetBit(mask, k, true);
    return mask == 0 ? 128 : mask;
}

qint32 DelayChannelMask(qint32 channelNo, const std::array<bool, 3> &ticked)
{
    // The range test must stand before the array access, since channelNo may lie outside the three
    // boxes. A ticked channel 2 gives 4.
    if (channelNo < 0 || channelNo > 2 || !ticked[std::size_t(channelNo)])
        return 0;
    return SetBit(0, channelNo, true);
}

QString DelayRequestText(qint32 channelNo, const QString &cardSN, qint32 delayMinutes)
{
    return QStringLiteral("通道") + dec(channelNo) + QStringLiteral(" CardID=") + cardSN
           + QStringLiteral(" 请求延时") + dec(delayMinutes) + QStringLiteral("分钟");
}

QString PaymentText(qint32 channelNo, const QString &card, const QString &dateTime,
                    qint32 cardST, qint32 account, qint32 posPay, qint32 posNo)
{
    return QStringLiteral("通道=") + dec(channelNo) + QStringLiteral(" 卡号=") + card
           + QLatin1Char(' ') + dateTime + QStringLiteral(" 状态=") + dec(cardST)
           + QStringLiteral(" 余额￥") + YuanText(account) + QStringLiteral(" 消费￥")
           + YuanText(posPay) + QStringLiteral(" 卡使用次数=") + dec(posNo);
}

namespace {

// Fills the fields shared by all real-time answers. The beep fields tell the outcome: one beep of
// 300 (500 for PosACK) when allowed, three of 100 when refused. Whether relay fits the outcome is
// left to the caller.
RTAnswer answer(RTMethod m, qint32 account, qint32 posPay, qint32 relay, bool allow)
{
    RTAnswer a;
    a.method = m;
    a.Account = account;
    a.PosPay = posPay;
    a.Relay = relay;
    a.Interval = 3;
    if (allow) {
        a.Beep = m == RTMethod::PosACK ? 500 : 300;
        a.BeepDelay = 0;
        a.BeepCount = 1;
    } else {
        a.Beep = 100;
        a.BeepDelay = 30;
        a.BeepCount = 3;
    }
    return a;
}

// Sent as Account when PaymentAnswer cannot give the worked balance, so the refusal differs from a
// plain one, which returns the account as it came.
constexpr qint32 kRefusedBalance = 9999999;

} // namespace

// The end time goes into both Account and PosPay. The password merely selects the method and is
// not part of the returned answer, so whoever sends the answer must supply it.
RTAnswer DelayAnswer(qint32 end, qint32 channelMask, const QString &password0)
{
    const RTMethod m = password0.isEmpty() ? RTMethod::Vemra_RTACK : RTMethod::Vemra_RTACK_ByPW;
    return answer(m, end, end, channelMask, true);
}

RTAnswer SwipeAnswer(bool dualOutput, bool allow, qint32 end, qint32 outputMask,
                     const QString &password0, const QString &password1)
{
    // With a single output the end time and the mask are ignored, and Relay is just 1 for allowed
    // or 0 for refused.
    if (!dualOutput)
        return answer(RTMethod::PosACK, 0, 0, allow ? 1 : 0, allow);
    // A refusal on dual output still carries the output mask, but both time fields are 0 and the
    // passwords play no part.
    if (!allow)
        return answer(RTMethod::Vemra_RTACK, 0, 0, outputMask, false);
    // Both passwords must hold more than blanks here, unlike DelayAnswer, where the first one
    // alone decides and blanks count.
    const bool byPW = !password0.trimmed().isEmpty() && !password1.trimmed().isEmpty();
    return answer(byPW ? RTMethod::Vemra_RTACK_ByPW : RTMethod::Vemra_RTACK, end, end,
                  outputMask, true);
}

RTAnswer PaymentAnswer(bool allow, qint32 account, qint32 posPay, qint32 cardST,
                       const std::optional<QString> &setAccount)
{
    // This refusal comes before any calculation, so setAccount has no effect on it.
    if (!allow)
        return answer(RTMethod::PosACK, account, posPay, 0, false);
    // Worked in 64 bits so that the sum or difference of two 32-bit amounts cannot overflow before
    // it is checked.
    qint64 balance = account;
    // With bit 7 set or a balance of 0 the amount is not applied and the balance goes back as it
    // came. Otherwise bit 0 marks a refund: 500 with a payment of 120 gives 380, or 620 when bit 0
    // is set.
    if (!BitIsSet(cardST, 7) && balance != 0) {
        balance = BitIsSet(cardST, 0) ? balance + posPay : balance - posPay;
        // Below 0, or a refund past what 32 bits hold: refused.
        if (balance < 0 || !fitsInt32(balance))
            return answer(RTMethod::PosACK, kRefusedBalance, posPay, 0, false);
    }
    // The write-back replaces the worked balance, but it comes after the check above and so cannot
    // turn a refusal into an approval.
    if (setAccount) {
        // A write-back that is no whole 32-bit number is left out: the worked balance goes.
        if (const auto v = TagNumber(*setAccount))
            balance = *v;
    }
    // The narrowing loses nothing: balance is the 32-bit account, a sum that passed fitsInt32, or
    // a number from TagNumber.
    return answer(RTMethod::PosACK, qint32(balance), posPay, 1, true);
}

// ---- error events -------------------------------------------------------------------

ErrorMessage ErrorEventMessage(const QString &name, const QString &st, const QString &description)
{
    const QString N = QStringLiteral("当前设备没有此通道！");
    const QString S = QStringLiteral("已没有空间！");
    const QString W = QStringLiteral("工作模式参数错误！");
    const QString C = QStringLiteral("当前通道还未下载此卡！");
    const QString F = QStringLiteral("操作失败！");
    const QString noZone = QStringLiteral("当前通道没有此时段！");
    const QString badLife = QStringLiteral("有效期错误！");

    auto msg = [](const QString &text) { return ErrorMessage{true, false, text}; };
    // Used for code "02" of the two card queries and the card deletion, where the card is not in
    // the terminal; the other messages leave the beep flag off.
    auto beep = [](const QString &text) { return ErrorMessage{true, true, text}; };
    const ErrorMessage nothing{false, false, QString()};
    // Row of the table: messages for codes "01", "02", "03" and any other.
    auto pick = [&st](const ErrorMessage &c1, const ErrorMessage &c2, const ErrorMessage &c3,
                      const ErrorMessage &other) {
        if (st == QLatin1String("01"))
            return c1;
        if (st == QLatin1String("02"))
            return c2;
        if (st == QLatin1String("03"))
            return c3;
        return other;
    };

    // These events carry their message in description, so the code is not looked at.
    if (name == QLatin1String("EventP2PConnBreak") || name == QLatin1String("EventUDPSendP2P"))
        return msg(description);
    if (name == QLatin1String("EventP2PAddCardToChannelNo")
        || name == QLatin1String("EventP2PEditCardAtChannelNo"))
        return pick(msg(N), msg(S), msg(F), msg(F));
    if (name == QLatin1String("EventP2PAddCardToAllChannel")
        || name == QLatin1String("EventP2PAddCardsBlockToAllChannel")
        || name == QLatin1String("EventP2PEditCardsBlockToAllChannel"))
        return pick(msg(F), msg(S), msg(F), msg(F));
    if (name == QLatin1String("EventP2PEditCardToAllChannel")
        || name == QLatin1String("EventP2PEditCardToAllChannelVemra"))
        return pick(msg(badLife), msg(S), msg(F), msg(F));
    if (name == QLatin1String("EventP2PGetCardAtChannelNo"))
        return pick(msg(N), beep(C), msg(F), msg(F));
    if (name == QLatin1String("EventP2PGetCardAtAllChannel"))
        return pick(msg(F), beep(C), msg(F), msg(F));
    if (name == QLatin1String("EventP2PDelTheCard"))
        return pick(msg(F), beep(QStringLiteral("此卡还未下载！")), msg(F), msg(F));
    if (name == QLatin1String("EventP2PClearCards"))
        return msg(F);
    if (name == QLatin1String("EventP2PSetChannelWorkMode"))
        return pick(msg(N), msg(W), msg(F), msg(F));
    if (name == QLatin1String("EventP2PGetChannelWorkMode"))
        return pick(msg(N), msg(F), msg(F), msg(F));
    if (name == QLatin1String("EventP2PSetChannelRelay"))
        return pick(msg(N), msg(W), msg(W), msg(W));
    if (name == QLatin1String("EventP2PAddTimesToChannelNo"))
        return pick(msg(N), msg(noZone), msg(QStringLiteral("时段格式错误！")), nothing);
    if (name == QLatin1String("EventP2PGetTimesAtChannelNo"))
        return pick(msg(N), msg(noZone), msg(QStringLiteral("当前通道时段未设置！")), msg(F));
    if (name == QLatin1String("EventP2PDelTimesAtChannelNo"))
        return pick(msg(N), msg(noZone), msg(F), msg(F));
    if (name == QLatin1String("EventP2PSetPosSubsidyParameter"))
        return pick(msg(QStringLiteral("所指定的补助扇区号错误！")), nothing, nothing, nothing);
    if (name == QLatin1String("EventP2PTTLSR"))
        return msg(QStringLiteral("TTL串口转发后接收超时！已收数据长度=") + description);
    // An unlisted event still gets a message, built from its own name, so it does not pass
    // unnoticed.
    return msg(name + QStringLiteral(" 操作失败！"));
}

// ---- retry tags and the continuous card test ---------------------------------------

QString RetryTag(const QString &method, const QStringList &parts)
{
    QStringList all{method};
    all += parts;
    return all.join(QLatin1Char('|'));
}

QStringList RetryTagParts(const QString &tag)
{
    return tag.split(QLatin1Char('|'));
}

std::optional<qint32> TagNumber(const QString &part)
{
    bool ok = false;
    // toInt also fails on overflow, so "2147483648" gives no value. Cards in the upper half must
    // therefore be written signed, for example -1 rather than 4294967295.
    const qint32 v = part.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

// From 2147483646 the list runs 2147483646, 2147483647, -2147483648, -2147483647, -2147483646.
QList<int> BlockCards(qint32 first)
{
    QList<int> cards;
    for (int k = 0; k < 5; ++k)
        cards.append(NextCard(first, k));
    return cards;
}

// Each branch checks all the parts it needs before it fills c, and a failed check returns the
// untouched none, so the caller does not get a half-filled call. Parts beyond the needed ones are
// ignored. The part order must match what was given to RetryTag.
RetryCall RetryCallFromTag(const QString &tag)
{
    const QStringList p = RetryTagParts(tag);
    RetryCall none;
    auto number = [&p](int k) -> std::optional<qint32> {
        if (k >= p.size())
            return std::nullopt;
        return TagNumber(p.at(k));
    };
    auto hasText = [&p](int k) { return k < p.size(); };

    RetryCall c;
    // Splitting yields at least one part even for an empty tag, so reading part 0 needs no size
    // check.
    const QString &m = p.at(0);
    if (m == QLatin1String("DEVP2P_AddCardToChannelNo")
        || m == QLatin1String("DEVP2P_EditCardAtChannelNo")) {
        // Layout: method|channel|card|times|purview. times may be empty but must be present.
        const auto ch = number(1), card = number(2), purview = number(4);
        if (!ch || !card || !hasText(3) || !purview)
            return none;
        c.kind = m == QLatin1String("DEVP2P_AddCardToChannelNo") ? RetryCall::AddCardToChannelNo
                                                                 : RetryCall::EditCardAtChannelNo;
        c.channel = *ch;
        c.card = *card;
        c.times = p.at(3);
        c.purview = *purview;
        return c;
    }
    if (m == QLatin1String("DEVP2P_GetCardAtChannelNo")) {
        const auto ch = number(1), card = number(2);
        if (!ch || !card)
            return none;
        c.kind = RetryCall::GetCardAtChannelNo;
        c.channel = *ch;
        c.card = *card;
        return c;
    }
    if (m == QLatin1String("DEVP2P_AddCardToAllChannel")
        || m == QLatin1String("DEVP2P_EditCardToAllChannel")) {
        // Layout: method|card|times. The tag holds no purview for these two commands, so 255 is
        // filled in below.
        const auto card = number(1);
        if (!card || !hasText(2))
            return none;
        c.kind = m == QLatin1String("DEVP2P_AddCardToAllChannel") ? RetryCall::AddCardToAllChannel
                                                                  : RetryCall::EditCardToAllChannel;
        c.card = *card;
        c.times = p.at(2);
        c.purview = 255;
        return c;
    }
    if (m == QLatin1String("DEVP2P_GetCardAtAllChannel")) {
        const auto card = number(1);
        if (!card)
            return none;
        c.kind = RetryCall::GetCardAtAllChannel;
        c.card = *card;
        return c;
    }
    if (m == QLatin1String("DEVP2P_AddCardsBlockToAllChannel")
        || m == QLatin1String("DEVP2P_EditCardsBlockToAllChannel")) {
        // Layout: method|card|times|purview. The tag names just the first card; BlockCards
        // rebuilds the other four, and the single times and purview values are repeated so that
        // the three lists stay equally long.
        const auto card = number(1), purviews = number(3);
        if (!card || !hasText(2) || !purviews)
            return none;
        c.kind = m == QLatin1String("DEVP2P_AddCardsBlockToAllChannel")
                     ? RetryCall::AddCardsBlockToAllChannel
                     : RetryCall::EditCardsBlockToAllChannel;
        c.card = *card;
        c.cards = BlockCards(*card);
        for (int k = 0; k < 5; ++k) {
            c.timesList.append(p.at(2));
            c.purviews.append(*purviews);
        }
        return c;
    }
    return none;
}

std::optional<qint32> RowDataCard(const QVariant &rowData)
{
    if (!rowData.isValid() || rowData.isNull())
        return 0;
    // Text is handled apart from numbers so that an empty string counts as 0. A text of blanks
    // alone is not empty and gives no value.
    if (rowData.typeId() == QMetaType::QString) {
        const QString t = rowData.toString();
        if (t.isEmpty())
            return 0;
        return TagNumber(t);
    }
    bool ok = false;
    const qlonglong v = rowData.toLongLong(&ok);
    // A stored number is not wrapped into 32 bits: 4294967295 gives no value, not -1.
    if (!ok || !fitsInt32(v))
        return std::nullopt;
    return qint32(v);
}

QString ChannelCardAnswerText(qint32 channelNo, qint32 card, const QString &purviewTimes,
                              qint32 purview)
{
    return dec(channelNo) + QLatin1Char(' ') + UnsignedCardText(card) + QLatin1Char(' ')
           + purviewTimes + QLatin1Char(' ') + dec(purview);
}

QString AllChannelAnswerText(qint32 card, const QString &allPurviewTimes, qint32 allPurviews)
{
    return UnsignedCardText(card) + QLatin1Char(' ') + allPurviewTimes + QLatin1Char(' ')
           + dec(allPurviews);
}

QString VemraAnswerText(qint32 card, const QString &name, const QString &oneLife)
{
    return UnsignedCardText(card) + QLatin1Char(' ') + name + QLatin1Char(' ') + oneLife;
}

std::optional<QDateTime> CellDateTime(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The fixed forms are tried first, so a year-first date reads the same under any system
    // locale; the locale's own formats and ISO follow as fallbacks. A form without a time gives
    // midnight.
    static const char *const forms[] = {
        "yyyy-MM-dd hh:mm:ss", "yyyy-M-d H:mm:ss", "yyyy/M/d H:mm:ss", "yyyy-MM-dd",
        "yyyy/M/d",
    };
    for (const char *f : forms) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    const QLocale loc;
    for (const auto fmt : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QDateTime d = loc.toDateTime(t, fmt);
        if (d.isValid())
            return d;
    }
    const QDateTime iso = QDateTime::fromString(t, Qt::ISODate);
    if (iso.isValid())
        return iso;
    return std::nullopt;
}

QString TestTimerText(qint64 seconds)
{
    return QStringLiteral("测试持续：") + dec(seconds);
}

// ---- bit grid -----------------------------------------------------------------------

QString BlockTextFromCells(const QStringList &cells)
{
    QString out;
    for (int r = 0; r < 8; ++r) {
        int byte = 0;
        for (int c = 0; c < 8; ++c) {
            const int k = r * 8 + c;
            // The first column is the lowest bit: "True" in columns 1 and 4 gives 1 + 8 = 9,
            // written "09". Missing cells count as clear, so the text has 16 digits for any list
            // length.
            if (k < cells.size() && cells.at(k) == QLatin1String("True"))
                byte |= 1 << c;
        }
        out += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QStringList CellsFromBlockText(const QString &blockText)
{
    QStringList cells;
    for (int r = 0; r < 8; ++r) {
        // A negative result stands for an unreadable pair and is raised to 0; shifted as it is, -1
        // would turn all eight cells to "True". The bit order mirrors BlockTextFromCells, so "09"
        // sets columns 1 and 4.
        const int byte = qMax(0, phex::byteAt(blockText, 2 * r));
        for (int c = 0; c < 8; ++c)
            cells.append((byte >> c) & 1 ? QStringLiteral("True") : QStringLiteral("False"));
    }
    return cells;
}

std::optional<QString> CardUnderPointerText(const QString &blocksText, int row, int col)
{
    if (row < 1 || row > 8 || col < 1 || col > 8)
        return std::nullopt;
    const QString label = QStringLiteral("卡号：");
    const auto block = TagNumber(blocksText);
    if (!block)
        return label;
    // A block covers 64 cards, eight to a row: block 2, row 3, column 5 gives 128 + 16 + 4 = 148.
    // The product is taken in 64 bits because a large block number times 64 does not fit in 32.
    return label + dec(qint64(*block) * 64 + (row - 1) * 8 + (col - 1));
}

} // namespace evh
