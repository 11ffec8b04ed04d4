#pragma once

// Pure helpers of the system/service, memory-tool and real-time/display panels: number
// reading as the window does it, the packed parameter words, fixed texts, presets.

#include <array>
#include <optional>

#include <QString>
#include <QStringList>

namespace psettings {
class Settings;
}

namespace svc {

// ---- numbers typed into the panels ----

// A number as the window reads it: decimal text (sign, fraction, exponent allowed) or
// "&h" followed by 1 to 8 hex digits (the bit pattern of a 32-bit value, so "&hFFFFFFFF"
// is -1). Blanks around it are ignored. Empty when the text is no (finite) number.
std::optional<double> numberFromText(const QString &text);

// Rounded to a whole number, an exact half to the even neighbour; empty outside the
// signed 32-bit range.
std::optional<qint32> roundToInt32(double value);

// numberFromText followed by roundToInt32.
std::optional<qint32> int32FromText(const QString &text);

// ---- memory tools ----

inline constexpr int kFlashSectorSize = 4096;
inline constexpr int kFlashBlockSize = 256;
inline constexpr int kFramAddress = 8190;
inline constexpr int kFramLength = 1;

// The sector holding a FLASH byte address: quotient truncated toward zero.
int flashSector(qint32 address);

// The 256-byte write test pattern 00 01 ... FF as 512 upper-case hex digits.
QString flashTestPattern();

// The address text after a block read: address + 256 in decimal. Worked in 64 bits, so
// an address at the top of the range gives a text the next click refuses.
QString nextFlashAddressText(qint32 address);

// Exactly two hex digits (blanks around them ignored).
bool isHexByteText(const QString &text);

// ---- system and service ----

inline constexpr int kRevealClicks = 10;
inline constexpr int kStatusInit = 1;

// The three lines of the format confirmation.
QString formatConfirmText();

// The service trigger value as the console passes it as Init. Empty value with a problem
// text (naming the setting, never a value) when the trigger or its guard bytes are not
// set up, so the console can say so instead of sending the ordinary request.
struct TriggerLookup
{
    std::optional<qint32> value;
    QString problem;
};
TriggerLookup serviceTrigger();

// Whether the control can turn the text into the 8-byte user key (at least eight
// blank-separated hex pairs).
bool userPasswordEncodable(const QString &text);

// ---- real-time tab ----

// Answer text written from the channel boxes 0 and 1.
QString rtAckChannelText(bool channel0, bool channel1);
QString rtAckAllowText();
QString rtAckDenyText();
QString rtBeepAllowText();
QString rtBeepDenyText();

// Record filter items, bits 0 to 7 (the second ends in a blank).
QStringList recordFilterItems();

// Record filter word: bit i set when item i is NOT ticked; bit 8 for the white-list box.
int saveRecordCtrl(const std::array<bool, 8> &itemTicked, bool whiteList);

// H0 + H1*256 + H2*65536, rounded; empty when a text is no number or the sum does not
// fit the 32-bit field (0..2147483647).
std::optional<qint32> heartBeatWord(const QString &channel1, const QString &channel2,
                                    const QString &channel3);

// M*65536 + S (S = 1 when the report box is ticked); empty as for heartBeatWord.
std::optional<qint32> autoStatusWord(const QString &alarmDelay, bool autoStatus);

// ---- publishing tab ----

struct DisplayFlags
{
    int rePlay = 0;
    int clear = 0;
    int backLed = 0;
};

// Each flag 1 when its box is NOT ticked.
DisplayFlags displayFlags(bool repeatTicked, bool clearTicked, bool backlightTicked);

// Sample text of name option 0..2; empty for any other index.
std::optional<QString> nameSample(int index);

// ---- presets (secrets: settings with no built-in value) ----

// Setting holding the new user password presets, entries separated by "," (as the other
// preset lists of the console).
inline constexpr const char *kUserPasswordsKey = "Console/UserPasswords";

// The entries of a preset setting text: split at ",", blanks around each entry trimmed
// (the blanks inside stay), empty entries dropped.
QStringList presetEntries(const QString &settingText);

QStringList userPasswordPresets(const psettings::Settings &settings);

} // namespace svc
