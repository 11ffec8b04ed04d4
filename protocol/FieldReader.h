#pragma once

// The one reader of data fields, for received frames and stored record text alike.
//
// Data byte dK is the pair of characters at origin + 2K (0-based): origin 26 in a frame
// text (d0 is payload byte 10, frame characters 27-28 counted from 1), 0 in the data text
// of a record. Fields are read at their fixed places whatever the length of the text, so a
// short reply yields its trailer's characters, but nothing is ever read outside the text:
// a number whose characters are missing or not hex digits is a failed conversion. Hex
// digits count in either case; text fields keep the letter case as it stands.
//
// The try forms report a failure in their result; the others throw ConversionError.

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <array>
#include <exception>
#include <optional>

namespace wire {

// A numeric field that lies (partly) beyond the end of the text or holds a character that
// is not a hexadecimal digit.
struct ConversionError : std::exception
{
    const char *what() const noexcept override { return "Type mismatch"; }
};

// Where d0 stands in a frame text.
inline constexpr qsizetype kFrameDataOrigin = 26;

// The date-time text of six byte values Y M D h m s: "YYYY-MM-DD hh:mm:ss", the year 2000 + Y,
// every other part with at least two digits (three above 99).
QString dateTimeText(const std::array<int, 6> &ymdhms);

template <class View> // QStringView or QLatin1StringView
class FieldReader
{
public:
    constexpr FieldReader(View text, qsizetype origin) : m_text(text), m_origin(origin) {}

    // dK as 0..255; -1 when it cannot be read.
    int tryByte(int k) const;
    // dK..dK+bytes-1 (1 to 4), least significant first.
    std::optional<quint32> tryLittleEndian(int k, int bytes) const;
    // Six bytes from dK.
    std::optional<std::array<int, 6>> tryDate(int k) const;
    // The two characters of dK as they stand; empty when the text lacks them.
    std::optional<View> tryChars(int k) const;

    // dK as 0..255.
    int byte(int k) const;
    // dK + 256 * dK+1: 0..65535.
    int u16(int k) const;
    // dK..dK+3, least significant first, as a signed 32-bit value (FF FF FF FF is -1).
    qint32 s32(int k) const;
    // charCount characters from dK's first character as they stand, cut short at the end
    // of the text; never failing.
    QString text(int k, qint64 charCount) const;
    // The characters of dK..dK+count-1 as they stand (cut short, never failing).
    QString hex(int k, int count = 1) const { return text(k, 2 * qint64(count)); }
    // Six bytes from dK as a date-time text (see dateTimeText).
    QString date6(int k) const;
    // Four bytes from dK as a dotted IPv4 address ("192.168.1.5").
    QString dotted(int k) const;

    View view() const { return m_text; }
    qsizetype index(int k) const { return m_origin + 2 * qsizetype(k); }

private:
    View m_text;
    qsizetype m_origin;
};

using FrameReader = FieldReader<QLatin1StringView>;
using TextReader = FieldReader<QStringView>;

extern template class FieldReader<QLatin1StringView>;
extern template class FieldReader<QStringView>;

} // namespace wire
