/*
 * Turns what the operator types or ticks in the panels into the numbers, packed words and texts
 * the commands carry, and answers unusable input with an empty or false result. Number text goes
 * through numberFromText to a double and then through roundToInt32, which guards the 32-bit range.
 * The packed words are summed as doubles in between, so rounding and the range check happen once,
 * on the total. Nothing here keeps state between calls, and callers must test an optional result
 * before using it.
 */
#include "console/main_window/ServiceHelpers.h"

#include <cmath>
#include <limits>

#include "platform/Settings.h"
#include "protocol/Hex.h"
#include "protocol/requests/DeviceRequests.h"
#include "protocol/requests/ServiceRequests.h"

namespace svc {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Sum of a number field: empty when it is no number or leaves the 32-bit field.
std::optional<qint32> wordFromSum(double sum)
{
    const std::optional<qint32> v = roundToInt32(sum);
    // A negative total is refused after rounding, not before: -0.4 becomes 0 and passes, -0.6
    // becomes -1 and does not.
    if (!v || *v < 0)
        return std::nullopt;
    return v;
}

} // namespace

std::optional<double> numberFromText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t.startsWith(QLatin1String("&h"), Qt::CaseInsensitive)) {
        const QString digits = t.mid(2);
        // Eight digits fill the 32 bits; a ninth would push the first one out of the word
        // unnoticed.
        if (digits.isEmpty() || digits.size() > 8)
            return std::nullopt;
        quint32 bits = 0;
        for (QChar c : digits) {
            const int d = phex::digit(c);
            if (d < 0)
                return std::nullopt;
            bits = (bits << 4) | quint32(d);
        }
        // Only bit 31 makes the value negative: "&hFFFF" gives 65535, "&h80000000" gives
        // -2147483648.
        return double(static_cast<qint32>(bits));
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<qint32> roundToInt32(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::nearbyint(value); // default rounding: half to even
    // Compared as doubles before the cast, because converting an out-of-range double to an integer
    // is undefined in C++. Both limits are exact in a double: 2147483647.4 still passes,
    // 2147483647.5 rounds up and is refused.
    if (r < double(std::numeric_limits<qint32>::min())
        || r > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return static_cast<qint32>(r);
}

std::optional<qint32> int32FromText(const QString &text)
{
    const std::optional<double> v = numberFromText(text);
    if (!v)
        return std::nullopt;
    return roundToInt32(*v);
}

int flashSector(qint32 address)
{
    // Addresses 4096 to 8191 give sector 1. An address of -1 gives 0, so the result alone does not
    // reveal a negative address.
    return address / kFlashSectorSize; // C++ division truncates toward zero
}

QString flashTestPattern()
{
    QString s;
    s.reserve(2 * kFlashBlockSize);
    for (int b = 0; b < kFlashBlockSize; ++b)
        s += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return s;
}

QString nextFlashAddressText(qint32 address)
{
    // Widened before the addition: 2147483647 + 256 would overflow a qint32, but here gives
    // "2147483903", for which int32FromText returns empty.
    return QString::number(qint64(address) + kFlashBlockSize);
}

bool isHexByteText(const QString &text)
{
    const QString t = text.trimmed();
    // The length is tested first, so byteAt has two characters to read and longer text cannot pass
    // on its first pair.
    return t.size() == 2 && phex::byteAt(t, 0) >= 0;
}

QString formatConfirmText()
{
    return QStringLiteral("此操作将清空机内全部刷卡记录和已下载的卡片，") + kCrLf
        + QStringLiteral("此操作不可恢复，请谨慎使用！") + kCrLf + QStringLiteral("是否要继续操作?");
}

TriggerLookup serviceTrigger()
{
    const req::FactoryCodes codes = req::FactoryCodes::fromSettings();
    TriggerLookup out;
    // The trigger is judged before the guard bytes, so one problem is reported at a time. The
    // value is filled in only when both are usable.
    if (codes.triggerInvalid || !codes.trigger)
        out.problem = QStringLiteral("未设置有效的服务触发值（设置项 %1 或环境变量 %2）。")
                          .arg(QLatin1String(req::kFactoryTriggerKey),
                               QLatin1String(req::kFactoryTriggerEnv));
    else if (codes.guard.size() != 3)
        out.problem = QStringLiteral("未设置有效的出厂保护字节（设置项 %1 或环境变量 %2）。")
                          .arg(QLatin1String(req::kFactoryGuardKey),
                               QLatin1String(req::kFactoryGuardEnv));
    else
        out.value = codes.trigger;
    return out;
}

bool userPasswordEncodable(const QString &text)
{
    try {
        // The encoding itself is the test, and an exception of any type means no. Only success
        // matters here, so the bytes made from the password are overwritten at once.
        QByteArray block = req::userKeyBlock(text);
        block.fill('\0');
        return true;
    } catch (...) {
        return false;
    }
}

QString rtAckChannelText(bool channel0, bool channel1)
{
    QString list;
    if (channel0 && channel1)
        list = QStringLiteral("0 + 1");
    else if (channel0)
        list = QStringLiteral("0");
    else if (channel1)
        list = QStringLiteral("1");
    return QStringLiteral("姓名: 实时姓名") + kCrLf + QStringLiteral("编号: CRC-12345") + kCrLf
        + QStringLiteral("由由服务器实时控制") + kCrLf + QStringLiteral("通道= ") + list;
}

QString rtAckAllowText()
{
    return QStringLiteral("人员: 合法") + kCrLf + QStringLiteral("此屏信息可随意显示") + kCrLf
        + QStringLiteral("由服务器实时控制") + kCrLf + QStringLiteral("允许此卡使用.");
}

QString rtAckDenyText()
{
    return QStringLiteral("人员: 无权") + kCrLf + QStringLiteral("此屏信息可随意显示") + kCrLf
        + QStringLiteral("由服务器实时控制") + kCrLf + QStringLiteral("禁止此卡使用!");
}

QString rtBeepAllowText()
{
    return QStringLiteral("长鸣一声");
}

QString rtBeepDenyText()
{
    return QStringLiteral("短促鸣叫三声");
}

QStringList recordFilterItems()
{
    // An item's position is its bit number in saveRecordCtrl, so reordering the list changes what
    // a tick means.
    return {QStringLiteral("ISOK"),       QStringLiteral("ISNOEXIST "), QStringLiteral("ISNOPURVIEW"),
            QStringLiteral("ISERRPW"),    QStringLiteral("ISOVERTIME"), QStringLiteral("ISNOTIMES"),
            QStringLiteral("ISCLOSE"),    QStringLiteral("ISOPEN")};
}

int saveRecordCtrl(const std::array<bool, 8> &itemTicked, bool whiteList)
{
    int word = 0;
    // With only items 0 and 2 ticked, bits 1 and 3 to 7 are set, giving 250; with all eight ticked
    // these bits give 0.
    for (int i = 0; i < 8; ++i)
        if (!itemTicked[std::size_t(i)])
            word |= 1 << i;
    if (whiteList)
        word |= 1 << 8;
    return word;
}

std::optional<qint32> heartBeatWord(const QString &channel1, const QString &channel2,
                                    const QString &channel3)
{
    const std::optional<double> h0 = numberFromText(channel1);
    const std::optional<double> h1 = numberFromText(channel2);
    const std::optional<double> h2 = numberFromText(channel3);
    if (!h0 || !h1 || !h2)
        return std::nullopt;
    // Texts 10, 20 and 30 give 10 + 5120 + 1966080 = 1971210. A fraction counts before rounding:
    // 0.5 in channel2 adds 128.
    return wordFromSum(*h0 + *h1 * 256.0 + *h2 * 65536.0);
}

std::optional<qint32> autoStatusWord(const QString &alarmDelay, bool autoStatus)
{
    const std::optional<double> m = numberFromText(alarmDelay);
    if (!m)
        return std::nullopt;
    // A delay of 5 with the box ticked gives 327681. The largest whole delay that fits is 32767,
    // since 32768 * 65536 is one above the field's limit.
    return wordFromSum(*m * 65536.0 + (autoStatus ? 1.0 : 0.0));
}

DisplayFlags displayFlags(bool repeatTicked, bool clearTicked, bool backlightTicked)
{
    return {repeatTicked ? 0 : 1, clearTicked ? 0 : 1, backlightTicked ? 0 : 1};
}

std::optional<QString> nameSample(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("  智能IC卡ARM刷卡机");
    case 1:
        return QStringLiteral(" 设备1-温度测试仪  ");
    case 2:
        return QStringLiteral(" 设备2-高分子显微镜");
    default:
        return std::nullopt;
    }
}

QStringList presetEntries(const QString &settingText)
{
    QStringList out;
    const QStringList parts = settingText.split(QLatin1Char(','));
    for (const QString &p : parts) {
        const QString e = p.trimmed();
        // " 01 02 ,, 03" gives the two entries "01 02" and "03".
        if (!e.isEmpty())
            out << e;
    }
    return out;
}

QStringList userPasswordPresets(const psettings::Settings &settings)
{
    return presetEntries(settings.value(QString::fromLatin1(kUserPasswordsKey)));
}

} // namespace svc
