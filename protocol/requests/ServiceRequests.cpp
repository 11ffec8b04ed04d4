/*
 * Builds the requests of the service and memory commands as header plus fields put at fixed byte
 * offsets. The public functions name a command and hand their arguments to readRequest,
 * writeRequest or a lambda run by enc, which receives a factory for the request and fills it.
 * Calls with an Init argument compare it with the configured trigger: on a match the three guard
 * bytes go to offset 10, otherwise an ordinary mark or nothing. The codes travel in
 * ServiceOptions, whose default argument reads the settings anew at each call, so nothing is
 * cached here.
 */
#include "protocol/requests/ServiceRequests.h"

#include <limits>

#include <QCoreApplication>

#include "platform/Settings.h"
#include "protocol/Hex.h"

namespace req {

namespace {

using commands::Cmd;
using enc::addressed;

// Each mark is three bytes long, like the guard that can take its place, so offsets 10 to 12 are
// filled either way and the next field starts at 13.
const QByteArray kReadMark = QByteArrayLiteral("RDF");
const QByteArray kWriteMark = QByteArrayLiteral("WRF");
const QByteArray kEraseMark = QByteArrayLiteral("ERF");

// Read at every call, so a changed environment or Pellix.ini takes effect at once.
// The environment variable is the one psettings derives from the key
// (Factory/Trigger -> PELLIX_FACTORY_TRIGGER).
QString settingText(const char *iniKey)
{
    // QCoreApplication::arguments() needs an application object; without one dataDir works from an
    // empty list.
    const QStringList args =
        QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    const psettings::Settings settings(psettings::dataDir(args));
    return settings.value(QString::fromLatin1(iniKey));
}

// Whether Init is the factory trigger. A trigger setting that cannot be read fails
// every call that takes Init rather than silently sending the ordinary request.
bool isTrigger(const ServiceOptions &opt, int Init)
{
    if (opt.factory.triggerInvalid)
        throw CallError(CallError::SettingMissing,
                        QStringLiteral("The factory trigger setting (%1 / %2) is not a 32-bit integer")
                            .arg(QLatin1String(kFactoryTriggerEnv), QLatin1String(kFactoryTriggerKey)));
    // An unset trigger holds no value, so even Init 0 does not match it.
    return opt.factory.trigger.has_value() && *opt.factory.trigger == Init;
}

// Called once isTrigger has said yes, so a missing guard fails factory requests and leaves
// ordinary ones working. The reference points into opt and is good for as long as opt lives.
const QByteArray &guardBytes(const ServiceOptions &opt)
{
    if (opt.factory.guard.size() != 3)
        throw CallError(CallError::SettingMissing,
                        QStringLiteral("The factory guard setting (%1 / %2) is not set to three bytes")
                            .arg(QLatin1String(kFactoryGuardEnv), QLatin1String(kFactoryGuardKey)));
    return opt.factory.guard;
}

// Shared by the FRAM and FLASH reads, which differ in the command alone. Mark or guard at 10,
// Address at 13 and datalen at 17, four bytes each.
BuiltRequest readRequest(Cmd method, const QString &mac, int Init, int Address, int datalen,
                         const ServiceOptions &opt)
{
    return addressed(method, mac, opt.targetError, [&](auto request) {
        const bool trigger = isTrigger(opt, Init);
        return request()
            .put(10, trigger ? guardBytes(opt) : kReadMark)
            .put(13, enc::ID32(Address))
            .put(17, enc::ID32(datalen))
            .built();
    });
}

// Same leading fields as readRequest, followed by the data from offset 21. The argument tests come
// before the trigger test, so a bad length is reported even when the trigger setting cannot be
// read.
BuiltRequest writeRequest(Cmd method, const QString &mac, int Init, int Address, int datalen,
                          const QString &strDatas, const ServiceOptions &opt)
{
    return addressed(method, mac, opt.targetError, [&](auto request) {
        // The length comes from the caller: refuse what cannot be a block of data before
        // anything is sized by it. A last pair cut to one digit still counts as a byte.
        if (datalen < 0)
            throw CallError(CallError::InvalidArgument,
                            QStringLiteral("datalen must not be negative"));
        // For datalen 3 at least 5 characters are needed: two full pairs and one digit. The qint64
        // keeps the doubling from overflowing for a datalen near the top of int.
        if (datalen > 0 && strDatas.size() < 2 * qint64(datalen) - 1)
            throw CallError(CallError::TypeMismatch,
                            QStringLiteral("strDatas holds fewer than datalen bytes"));
        const bool trigger = isTrigger(opt, Init);
        enc::Request r = request(); // datalen bytes more
        r.put(10, trigger ? guardBytes(opt) : kWriteMark);
        r.put(13, enc::ID32(Address));
        r.put(17, enc::ID32(datalen));
        // With datalen 0 the request ends after the length field and strDatas is ignored.
        if (datalen > 0)
            r.put(21, enc::HexBytes(strDatas, datalen));
        return r.built();
    });
}

// "00-1A-2B-3C-4D-5E": 17 characters, six parts of one or more hex digits each.
bool macTextWellFormed(const QString &strMAC)
{
    if (strMAC.size() != 17)
        return false;
    // Five dashes leave twelve digits but not two per part: "001-A-2B-3C-4D-5E" passes.
    // SetDeviceMAC therefore tests the value of each part again.
    const QStringList parts = strMAC.split(QLatin1Char('-'));
    if (parts.size() != 6)
        return false;
    for (const QString &p : parts) {
        if (p.isEmpty())
            return false;
        for (QChar c : p)
            if (phex::digit(c) < 0)
                return false;
    }
    return true;
}

} // namespace

// Throws no CallError of its own. An unreadable trigger is recorded in triggerInvalid and an
// unreadable guard leaves guard empty; isTrigger and guardBytes turn these into errors when a
// request needs them.
FactoryCodes FactoryCodes::parse(const QString &triggerText, const QString &guardText)
{
    FactoryCodes codes;

    const QString t = triggerText.trimmed();
    if (!t.isEmpty()) {
        bool ok = false;
        if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            const QString digits = t.mid(2);
            // The digits are a bit pattern, so 0xFFFFFFFF becomes -1. Nine or more digits skip the
            // conversion, which leaves ok false and marks the setting invalid.
            const uint bits = digits.size() <= 8 ? digits.toUInt(&ok, 16) : 0;
            if (ok && !digits.isEmpty())
                codes.trigger = static_cast<qint32>(bits);
            else
                ok = false;
        } else {
            // Parsed as 64 bits first, so that 2147483648 is read correctly and then refused by
            // the range test.
            const qint64 v = t.toLongLong(&ok, 10);
            if (ok && v >= std::numeric_limits<qint32>::min()
                && v <= std::numeric_limits<qint32>::max())
                codes.trigger = static_cast<qint32>(v);
            else
                ok = false;
        }
        // Set for non-blank text alone: a blank setting counts as unset, not as invalid.
        codes.triggerInvalid = !ok;
    }

    QString g = guardText;
    // Blanks go before the length is tested, so "1A 2B 3C" and "1A2B3C" give the same three bytes.
    g.remove(QLatin1Char(' '));
    if (g.size() == 6) {
        QByteArray bytes(3, '\0');
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) {
            const int v = phex::byteAt(g, 2 * k);
            // A negative result marks a pair that is not hexadecimal and ends the loop. The bytes
            // reach codes.guard after a full conversion, so the guard is never partly filled.
            ok = v >= 0;
            bytes[k] = static_cast<char>(v);
        }
        if (ok)
            codes.guard = bytes;
    }
    return codes;
}

FactoryCodes FactoryCodes::fromSettings()
{
    return parse(settingText(kFactoryTriggerKey), settingText(kFactoryGuardKey));
}

BuiltRequest FormatDEV(const QString &mac)
{
    // No target test: an empty MAC fails its conversion.
    return enc::unaddressed(Cmd::FormatDEV, mac, [](auto request) { return request().built(); });
}

// Takes no ServiceOptions, so a bad factory setting cannot fail it.
BuiltRequest ResetDEV(const QString &mac)
{
    return enc::unaddressed(Cmd::ResetDEV, mac, [](auto request) { return request().built(); });
}

BuiltRequest GetFRAMData(const QString &mac, int Init, int Address, int datalen,
                         const ServiceOptions &opt)
{
    return readRequest(Cmd::GetFRAMData, mac, Init, Address, datalen, opt);
}

BuiltRequest GetFLASHData(const QString &mac, int Init, int Address, int datalen,
                          const ServiceOptions &opt)
{
    return readRequest(Cmd::GetFLASHData, mac, Init, Address, datalen, opt);
}

// strDatas is hexadecimal text with two digits to the byte, while datalen counts bytes, not
// characters.
BuiltRequest SetFRAMData(const QString &mac, int Init, int Address, int datalen,
                         const QString &strDatas, const ServiceOptions &opt)
{
    return writeRequest(Cmd::SetFRAMData, mac, Init, Address, datalen, strDatas, opt);
}

BuiltRequest SetFLASHData(const QString &mac, int Init, int Address, int datalen,
                          const QString &strDatas, const ServiceOptions &opt)
{
    return writeRequest(Cmd::SetFLASHData, mac, Init, Address, datalen, strDatas, opt);
}

// Laid out like the memory requests up to offset 12, then the two FAN numbers as two bytes each at
// 13 and 15.
BuiltRequest EraseFLASHFAN(const QString &mac, int Init, int BeginFAN, int EndFAN,
                           const ServiceOptions &opt)
{
    return addressed(Cmd::EraseFLASHFAN, mac, opt.targetError, [&](auto request) {
        const bool trigger = isTrigger(opt, Init);
        return request()
            .put(10, trigger ? guardBytes(opt) : kEraseMark)
            .put(13, enc::U16LE(BeginFAN))
            .put(15, enc::U16LE(EndFAN))
            .built();
    });
}

BuiltRequest GetDeviceST(const QString &mac, int Init, const ServiceOptions &opt)
{
    return addressed(Cmd::GetDeviceST, mac, opt.targetError, [&](auto request) {
        const bool trigger = isTrigger(opt, Init);
        enc::Request r = request();
        // This command has no ordinary mark: without the trigger nothing is put behind the header.
        if (trigger)
            r.put(10, guardBytes(opt));
        return r.built();
    });
}

BuiltRequest SetDeviceMAC(const QString &mac, int Init, const QString &strMAC,
                          const ServiceOptions &opt)
{
    return addressed(Cmd::SetDeviceMAC, mac, opt.targetError, [&](auto request) {
        const bool trigger = isTrigger(opt, Init);
        // A malformed strMAC matters with the trigger alone, since otherwise it is not sent. It
        // comes back as an error result, not as an exception.
        if (trigger && !macTextWellFormed(strMAC))
            return BuiltRequest::error(kServiceMacError);
        // Without the trigger the new MAC does not leave the control: header and zeros.
        enc::Request r = request();
        if (trigger) {
            r.put(10, guardBytes(opt));
            int pos = 13;
            // The six parts go to offsets 13 to 18, one byte each. A part may have more than two
            // digits, so "001" gives 01 while "100" is 256 and overflows.
            for (const QString &p : strMAC.split(QLatin1Char('-'))) {
                bool ok = false;
                const qulonglong v = p.toULongLong(&ok, 16);
                if (!ok || v > 0xFF)
                    throw CallError(CallError::Overflow, QStringLiteral("Overflow"));
                r.put(pos++, QByteArray(1, static_cast<char>(v)));
            }
        }
        return r.built();
    });
}

BuiltRequest SetDeviceCR(const QString &mac, int Init, const QString &strData,
                         const ServiceOptions &opt)
{
    return addressed(Cmd::SetDeviceCR, mac, opt.targetError, [&](auto request) {
        // Thirty-two digits make the sixteen bytes put at 13. The length is tested before the
        // trigger, so a wrong one is refused even where strData would not be sent.
        if (strData.size() != 32)
            return BuiltRequest::error(kServiceDataError);
        const bool trigger = isTrigger(opt, Init);
        enc::Request r = request();
        if (trigger) {
            r.put(10, guardBytes(opt));
            r.put(13, enc::HexBytes(strData, 16));
        }
        return r.built();
    });
}

} // namespace req
