/*
 * Reads and writes the user's settings through a QSettings opened anew on each call, in the
 * platform's native format at user scope. A write is synced at once, and a failed sync raises
 * TSettingsError naming the setting and the store's file.
 */
#include "converter/gui/settings_store.h"

#include <QSettings>

namespace porteval {

namespace {

QSettings OpenSettings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromLatin1(SettingsOrganisation),
                     QString::fromLatin1(SettingsApplication));
}

} // namespace

std::optional<QString> TUserSettings::Read(const QString& name) {
    const QVariant value = OpenSettings().value(name);
    // An absent name gives an invalid QVariant, so a setting stored as an empty string still reads
    // as a value.
    if (!value.isValid()) return std::nullopt;
    return value.toString();
}

void TUserSettings::Write(const QString& name, const QString& value) {
    QSettings settings = OpenSettings();
    settings.setValue(name, value);
    // Syncing here makes status() report whether this write reached the store.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        throw TSettingsError(QStringLiteral("Cannot store the setting \"%1\" in %2.")
                                 .arg(name, settings.fileName())
                                 .toStdString());
    }
}

} // namespace porteval
