/*
 * Finds the Wine prefix and turns Windows paths into local paths through the prefix's dosdevices
 * links. MapWindowsPath picks the drive or UNC entry, resolves it to its canonical target,
 * collapses . and .. on the text, then looks up each remaining name on disk with FindEntryNoCase.
 */
#include "xp_projects/wine_path.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString WinePrefixFolder() {
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    return prefix.isEmpty() ? QDir::homePath() + QStringLiteral("/.wine") : prefix;
}

QString FindEntryNoCase(const QString& folder, const QString& name) {
    if (name.isEmpty()) return {};
    // The exact name is tried first, so when both Docs and docs exist, the given spelling wins.
    if (QFileInfo::exists(folder + u'/' + name)) return name;
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
    return {};
}

std::optional<QString> MapWindowsPath(const QString& winePrefix, const QString& windowsPath) {
    QString path = windowsPath;
    path.replace(u'/', u'\\');

    QString root = winePrefix + QStringLiteral("/dosdevices");
    QStringList names;
    // Only ASCII letters count as drives; the lowercased pair, such as "c:", is then looked up
    // among the dosdevices entries.
    if (path.size() >= 2 && path[1] == u':' && path[0].isLetter() && path[0].unicode() < 128) {
        // "C:foo" is relative to the drive's current folder, which is its root for a new process.
        names << path.left(2).toLower();
        path.remove(0, 2);
    } else if (path.startsWith(QStringLiteral("\\\\"))) {
        names << QStringLiteral("unc");
        path.remove(0, 2);
    } else {
        return std::nullopt;
    }
    names += path.split(u'\\', Qt::SkipEmptyParts);

    // The drive link itself is resolved, so that results read /prefix/drive_c/... rather than
    // /prefix/dosdevices/c:/...
    const QString drive = FindEntryNoCase(root, names.front());
    if (drive.isEmpty()) return std::nullopt;
    const QString driveRoot = QFileInfo(root + u'/' + drive).canonicalFilePath();
    if (driveRoot.isEmpty() || !QFileInfo(driveRoot).isDir()) return std::nullopt;
    names.removeFirst();

    // Windows resolves "." and ".." on the text of the path, before looking at the disk.
    QStringList wanted;
    for (const QString& name : names) {
        if (name == u'.') continue;
        if (name == QStringLiteral("..")) {
            if (!wanted.isEmpty()) wanted.removeLast();
            continue;
        }
        wanted << name;
    }

    QStringList found;
    for (const QString& name : wanted) {
        const QString folder = found.isEmpty() ? driveRoot : driveRoot + u'/' + found.join(u'/');
        const QString entry = FindEntryNoCase(folder, name);
        if (entry.isEmpty()) return std::nullopt;
        found << entry;
    }
    if (found.isEmpty()) return driveRoot;
    // A drive resolving to / would otherwise give a double slash; with the check, Z:\tmp maps to
    // /tmp.
    return (driveRoot == u'/' ? QString() : driveRoot) + u'/' + found.join(u'/');
}
