#pragma once

#include <QString>

#include <utility>

// Where RPG Maker XP keeps its projects: the string value "BaseLocation" of the key
// HKEY_CURRENT_USER\Software\Enterbrain\RPGXP. On Windows it is read from the registry; elsewhere
// RPG Maker XP runs under Wine, and the value is read from the Wine prefix's user.reg.

enum class BaseLocationStatus {
    KeyMissing,   // the key does not exist (or no registry could be read)
    ValueMissing, // the key exists, the value is missing or empty
    NotAString,   // the value has a type other than a string
    Found,
};

struct BaseLocation {
    BaseLocation() = default;
    BaseLocation(BaseLocationStatus status, QString value, QString localFolder,
                 QString winePrefix = QString())
        : Status(status), Value(std::move(value)), LocalFolder(std::move(localFolder)),
          WinePrefix(std::move(winePrefix)) {}

    BaseLocationStatus Status = BaseLocationStatus::KeyMissing;
    // The value as RPG Maker XP stored it (a Windows path); set when Status is Found.
    QString Value;
    // The same folder as a path of this machine; empty when it cannot be found (under Wine: the
    // drive has no link or a folder on the way is missing).
    QString LocalFolder;

    // Under Wine: the prefix that was read ($WINEPREFIX, else ~/.wine) and whether $WINEPREFIX
    // named it; and, when the key is missing, whether that was because the prefix folder or
    // its user.reg is missing. WinePrefix is empty where the registry is the system's own.
    QString WinePrefix;
    bool PrefixFromEnvironment = false;
    bool PrefixExists = true;
    bool UserRegExists = true;
};

// The registry key and value, relative to HKEY_CURRENT_USER.
inline const QString kRpgxpKey = QStringLiteral("Software\\Enterbrain\\RPGXP");
inline const QString kBaseLocationValue = QStringLiteral("BaseLocation");

// Reads the value the way this platform provides it.
BaseLocation ReadBaseLocation();

// Reads the value from the Wine prefix `winePrefix` (its user.reg), mapping the path through
// the prefix's drive links.
BaseLocation ReadWineBaseLocation(const QString& winePrefix);
