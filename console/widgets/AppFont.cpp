#include "console/widgets/AppFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>

namespace appfont {

namespace {

// Characters of the windows' menus, tabs and buttons.
const QString kSample = QStringLiteral("搜索删除设备时间刷卡记录控制与设置消费实时上报信息发布系统"
                                       "获取补采数据清空已提卡片权限标准版操作执行中在线密码");

bool drawsSample(const QFont &font)
{
    return missingCharacters(font, {kSample}).isEmpty();
}

// Whether the family the font resolves to has the Chinese characters itself. A Latin font
// that borrows them from another family draws each text in two fonts, with the Latin
// one's metrics, often much wider, for the letters and digits.
bool ownsSample(const QFont &font)
{
    const QString family = QFontInfo(font).family();
    return QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese)
        && drawsSample(font);
}

} // namespace

QString missingCharacters(const QFont &font, const QStringList &texts)
{
    const QFontMetrics metrics(font);
    QString missing;
    for (const QString &text : texts) {
        for (const char32_t c : text.toUcs4()) {
            if (c < 0x20 || QChar::isSpace(c))
                continue;
            const QString ch = QString::fromUcs4(&c, 1);
            if (!metrics.inFontUcs4(c) && !missing.contains(ch))
                missing += ch;
        }
    }
    return missing;
}

bool useChineseCapableFont()
{
    const QFont current = QApplication::font();
    if (ownsSample(current))
        return true;
    QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    std::stable_partition(families.begin(), families.end(),
                          [](const QString &f) { return !QFontDatabase::isFixedPitch(f); });
    for (const QString &family : families) {
        QFont font = current;
        font.setFamilies({family});
        if (ownsSample(font)) {
            QApplication::setFont(font);
            return true;
        }
    }
    return drawsSample(current);
}

} // namespace appfont
