#pragma once

// Requests of the service and memory commands (format, reset, FRAM and FLASH access,
// status block, factory writes). Pure builders shared by both controls: the device
// link control sends them under DEVP2P_ names, the set-up control under DEV_ names
// through its own sender. Target MAC text first, then the method's arguments, then
// the options (factory codes and the caller's own target-error text).
//
// The factory trigger value and the guard bytes are deployment settings without a
// built-in value:
//   trigger: env PELLIX_FACTORY_TRIGGER, else key Factory/Trigger in Pellix.ini;
//            a signed 32-bit decimal number, or 0x followed by up to 8 hex digits
//            (the bit pattern of the 32-bit value).
//   guard:   env PELLIX_FACTORY_GUARD, else key Factory/Guard in Pellix.ini;
//            three bytes as six hex digits, blanks between pairs allowed.
// Unset trigger: no Init matches it, the ordinary requests go out. Neither value is
// ever logged or put into an error text.

#include <optional>

#include <QByteArray>
#include <QString>

#include "protocol/Encoders.h"

namespace req {

inline const QString kServiceMacError = QStringLiteral("strMAC Format Error\uFF01");
inline const QString kServiceDataError = QStringLiteral("strData Format Error\uFF01");

inline constexpr const char *kFactoryTriggerEnv = "PELLIX_FACTORY_TRIGGER";
inline constexpr const char *kFactoryGuardEnv = "PELLIX_FACTORY_GUARD";
inline constexpr const char *kFactoryTriggerKey = "Factory/Trigger";
inline constexpr const char *kFactoryGuardKey = "Factory/Guard";

struct FactoryCodes
{
    std::optional<qint32> trigger; // empty: no Init is the trigger
    bool triggerInvalid = false;   // a value is set but cannot be read
    QByteArray guard;              // three bytes, or empty when unset or unreadable

    // Reads both settings now (environment first, then Pellix.ini).
    static FactoryCodes fromSettings();
    // Parses setting texts as found; empty text means unset.
    static FactoryCodes parse(const QString &triggerText, const QString &guardText);
};

struct ServiceOptions
{
    FactoryCodes factory;
    // Returned when the target MAC is empty; the set-up control may pass its own.
    QString targetError = kRemoteMacError;

    static ServiceOptions current() { return {FactoryCodes::fromSettings(), kRemoteMacError}; }
};

BuiltRequest FormatDEV(const QString &mac);
BuiltRequest ResetDEV(const QString &mac);

BuiltRequest GetFRAMData(const QString &mac, int Init, int Address, int datalen,
                         const ServiceOptions &opt = ServiceOptions::current());
BuiltRequest GetFLASHData(const QString &mac, int Init, int Address, int datalen,
                          const ServiceOptions &opt = ServiceOptions::current());
BuiltRequest SetFRAMData(const QString &mac, int Init, int Address, int datalen,
                         const QString &strDatas,
                         const ServiceOptions &opt = ServiceOptions::current());
BuiltRequest SetFLASHData(const QString &mac, int Init, int Address, int datalen,
                          const QString &strDatas,
                          const ServiceOptions &opt = ServiceOptions::current());
BuiltRequest EraseFLASHFAN(const QString &mac, int Init, int BeginFAN, int EndFAN,
                           const ServiceOptions &opt = ServiceOptions::current());
BuiltRequest GetDeviceST(const QString &mac, int Init,
                         const ServiceOptions &opt = ServiceOptions::current());
BuiltRequest SetDeviceMAC(const QString &mac, int Init, const QString &strMAC,
                          const ServiceOptions &opt = ServiceOptions::current());
BuiltRequest SetDeviceCR(const QString &mac, int Init, const QString &strData,
                         const ServiceOptions &opt = ServiceOptions::current());

} // namespace req
