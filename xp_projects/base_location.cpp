/*
 * Finds RPG Maker XP's projects folder setting and, when it is absent, records why. Under Wine the
 * text of the prefix's user.reg is searched and the stored Windows path is mapped to a local one
 * through the prefix's drive links; on Windows the registry is read through QSettings. Both give a
 * BaseLocation whose Status tells a missing key, a missing or empty value, a value that is not a
 * string, and a found value apart.
 */
#include "xp_projects/base_location.h"

#include "xp_projects/user_reg.h"
#include "xp_projects/wine_path.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <QDir>
#include <QSettings>
#include <QVariant>
#endif

BaseLocation ReadWineBaseLocation(const QString& winePrefix) {
    BaseLocation result;
    result.WinePrefix = winePrefix;
    QFile file(winePrefix + QStringLiteral("/user.reg"));
    // When user.reg cannot be opened, the status stays KeyMissing and the flags tell whether the
    // prefix folder itself is missing.
    if (!file.open(QIODevice::ReadOnly)) {
        result.PrefixExists = QFileInfo(winePrefix).isDir();
        result.UserRegExists = false;
        return result;
    }
    const RegString reg = ReadUserRegString(file.readAll(), kRpgxpKey, kBaseLocationValue);

    switch (reg.Status) {
    case RegStatus::KeyMissing:
        result.Status = BaseLocationStatus::KeyMissing;
        break;
    case RegStatus::ValueMissing:
        result.Status = BaseLocationStatus::ValueMissing;
        break;
    case RegStatus::NotAString:
        result.Status = BaseLocationStatus::NotAString;
        break;
    case RegStatus::Found:
        // An empty string counts as a missing value, so Found never comes with an empty Value.
        result.Status =
            reg.Value.isEmpty() ? BaseLocationStatus::ValueMissing : BaseLocationStatus::Found;
        break;
    }
    if (result.Status == BaseLocationStatus::Found) {
        result.Value = reg.Value;
        // A path that cannot be mapped leaves LocalFolder empty while Status stays Found;
        // DiscoverProjects then reports the folder as missing.
        result.LocalFolder = MapWindowsPath(winePrefix, reg.Value).value_or(QString());
    }
    return result;
}

#ifdef Q_OS_WIN

BaseLocation ReadBaseLocation() {
    // QSettings cannot tell an empty key from a missing one, so the parent is asked for it.
    QSettings parent(QStringLiteral("HKEY_CURRENT_USER\\Software\\Enterbrain"),
                     QSettings::NativeFormat);
    // The default BaseLocation is KeyMissing with an empty WinePrefix.
    if (!parent.childGroups().contains(QStringLiteral("RPGXP"), Qt::CaseInsensitive)) return {};

    QSettings key(QStringLiteral("HKEY_CURRENT_USER\\") + kRpgxpKey, QSettings::NativeFormat);
    const QVariant value = key.value(kBaseLocationValue);
    BaseLocation result;
    if (!value.isValid()) {
        result.Status = BaseLocationStatus::ValueMissing;
    } else if (value.typeId() != QMetaType::QString) {
        result.Status = BaseLocationStatus::NotAString;
    } else if (value.toString().isEmpty()) {
        result.Status = BaseLocationStatus::ValueMissing;
    } else {
        result.Status = BaseLocationStatus::Found;
        result.Value = value.toString();
        // With its backslash, "C:" names the drive's root rather than its current folder.
        result.LocalFolder = QDir::fromNativeSeparators(
            result.Value.endsWith(u'\\') ? result.Value : result.Value + u'\\');
    }
    return result;
}

#else

BaseLocation ReadBaseLocation() {
    BaseLocation result = ReadWineBaseLocation(WinePrefixFolder());
    // Only records whether WINEPREFIX was set; the folder itself comes from WinePrefixFolder.
    result.PrefixFromEnvironment = !qEnvironmentVariableIsEmpty("WINEPREFIX");
    return result;
}

#endif
