#pragma once

#include <QString>
#include <QStringList>

// The program's data folder and its settings file Pellix.ini.
//
// Data folder: "--data-dir DIR" (or "--data-dir=DIR") on the command line, else the
// environment variable PELLIX_DATA_DIR, else the user's application-data folder.
//
// A setting is named "Section/Name" and read from Pellix.ini ([Section] Name=value).
// The environment variable PELLIX_<SECTION>_<NAME> (upper case) overrides the file.
// Secrets among them (cipher keys, passwords) have no built-in value and must never be
// logged or shown; nothing here prints a value.
namespace psettings {

inline constexpr const char *kFileName = "Pellix.ini";
// Every setting's environment variable begins with it.
inline constexpr const char *kEnvPrefix = "PELLIX_";

// Cipher key settings and the environment variables the cipher library reads.
inline constexpr const char *kKeySysCommDes = "Key/SysCommDes";     // PELLIX_KEY_SYSCOMMDES
inline constexpr const char *kKeySysCommUnDes = "Key/SysCommUnDes"; // PELLIX_KEY_SYSCOMMUNDES
inline constexpr const char *kKeySysDes = "Key/SysDes";             // PELLIX_KEY_SYSDES

// Resolves the data folder from a host's arguments (arguments[0] is the program).
QString dataDir(const QStringList &arguments);

// "PELLIX_KEY_SYSCOMMDES" for "Key/SysCommDes".
QByteArray envName(const QString &key);

class Settings
{
public:
    explicit Settings(const QString &dataDir);

    const QString &dataDir() const { return m_dataDir; }
    QString filePath() const;
    // Pellix.ini exists but is not a regular file (a FIFO, a device, a folder): it is never
    // opened, since reading it could block or never end, and its settings count as unset.
    bool fileRefused() const;

    // The setting's value: environment first, then Pellix.ini; "" when unset.
    QString value(const QString &key) const;
    bool has(const QString &key) const { return !value(key).isEmpty(); }

private:
    QString m_dataDir;
};

// Where a cipher key comes from and whether it is one: the environment variable when it is
// set, else Pellix.ini. A key is exactly 16 hexadecimal digits (the file's value may have
// blanks around it). `origin` names the setting that holds it, never its value.
struct CipherKey
{
    enum class State { Unset, Valid, Malformed };
    State state = State::Unset;
    QString origin; // "PELLIX_KEY_SYSCOMMDES" or "Pellix.ini [Key] SysCommDes"
};
CipherKey cipherKey(const Settings &settings, const QString &key);

// Puts the three cipher keys into the environment for the cipher library, each only when
// its variable is not set yet and the setting holds exactly 16 hexadecimal digits.
// Returns the names (never the values) of keys that are set but malformed.
QStringList exportCipherKeys(const Settings &settings);

// What a host does at start-up: resolve the data folder, create it, export the keys.
// A data folder that names something else (a file) is neither created nor read.
struct HostStart
{
    enum class Folder { Ready, NotAFolder, CannotCreate };
    Settings settings{QString()};
    Folder folder = Folder::Ready;
};
HostStart startHost(const QStringList &arguments);

} // namespace psettings
