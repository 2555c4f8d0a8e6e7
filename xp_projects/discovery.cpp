/*
 * Turns a BaseLocation into either the list of project folders or the title and text of an error
 * box. DiscoverProjects chooses the error by status, under Wine naming the prefix and the missing
 * piece, then checks the mapped local folder and lists those of its subfolders that hold a
 * Game.exe file, whose name is matched without regard to case. Subfolders come sorted without
 * regard to case, and on Windows those marked as system folders are left out.
 */
#include "xp_projects/discovery.h"

#include "xp_projects/wine_path.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#ifdef Q_OS_WIN
#include "platform/windows_api.h"
#endif

namespace {

bool IsSystemFolder([[maybe_unused]] const QString& path) {
#ifdef Q_OS_WIN
    // Qt lists folders marked "system" like any other; the folder list box did not.
    const DWORD attributes = GetFileAttributesW(
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()));
    // A path whose attributes cannot be read does not count as a system folder, so it stays in the
    // list.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
#else
    return false;
#endif
}

QString Quoted(const QString& path) {
    return u'"' + QDir::toNativeSeparators(path) + u'"';
}

// Which prefix was read and why, as the last line of the boxes shown under Wine.
QString PrefixNote(const BaseLocation& location) {
    return location.PrefixFromEnvironment
               ? QStringLiteral("(The Wine prefix is the one that WINEPREFIX names.)")
               : QStringLiteral("(WINEPREFIX is not set, so the default prefix ~/.wine was read; "
                                "set WINEPREFIX to read another one.)");
}

// The box for a prefix that holds no projects folder setting: what is missing in which prefix.
QString WineNotInstalledText(const BaseLocation& location) {
    const QString prefix = Quoted(location.WinePrefix);
    const QString key = QStringLiteral("HKEY_CURRENT_USER\\") + kRpgxpKey;
    QString missing;
    // Tested from the outermost cause inward: no prefix, no user.reg, no key, and otherwise the
    // value; only the first that applies is told.
    if (!location.PrefixExists) {
        missing = QStringLiteral("There is no Wine prefix ") + prefix + u'.';
    } else if (!location.UserRegExists) {
        missing = QStringLiteral("The Wine prefix ") + prefix +
                  QStringLiteral(" has no user registry (user.reg): Wine has not been run in it.");
    } else if (location.Status == BaseLocationStatus::KeyMissing) {
        missing = QStringLiteral("The Wine prefix ") + prefix +
                  QStringLiteral(" holds no settings of RPG Maker XP: its user.reg has no key ") +
                  key + u'.';
    } else {
        missing = QStringLiteral("In the Wine prefix ") + prefix + QStringLiteral(", the key ") +
                  key + QStringLiteral(" has no value \"") + kBaseLocationValue +
                  QStringLiteral("\" (the projects' default folder), or it is empty.");
    }
    return QStringLiteral("Error : ") + missing +
           QStringLiteral("\nPlease check if RPG Maker XP is correctly installed in this prefix "
                          "and if projects' default folder has correctly be defined.\n") +
           PrefixNote(location);
}

// Under Wine, the boxes about the value name the prefix it was read from.
QString InPrefix(const BaseLocation& location, const QString& text) {
    if (location.WinePrefix.isEmpty()) return text;
    return text + QStringLiteral("\n(Read from the Wine prefix ") + Quoted(location.WinePrefix) +
           QStringLiteral(".)");
}

} // namespace

QString MissingFolderText(const QString& shownFolder) {
    return QStringLiteral("Error : The directory \"") + shownFolder +
           QStringLiteral("\" doesn't exist.\nPlease check if it's correctly entered in RPG Maker "
                          "XP.");
}

QString NotAStringText() {
    return QStringLiteral("Invalid data type for '") + kBaseLocationValue + u'\'';
}

QStringList ListSubfolders(const QString& folder) {
    const QDir dir(folder);
    QStringList names;
    // Without QDir::Hidden, hidden folders (a leading dot on Unix) are left out.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted))
        if (!IsSystemFolder(dir.filePath(name))) names << name;
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        // Case-insensitive order first, then a case-sensitive tie-break so names differing only in
        // case keep a fixed order: "Demo" comes before "demo".
        const int noCase = a.compare(b, Qt::CaseInsensitive);
        return noCase != 0 ? noCase < 0 : a < b;
    });
    return names;
}

QStringList ListProjects(const QString& folder) {
    QStringList projects;
    for (const QString& name : ListSubfolders(folder)) {
        const QString projectFolder = QDir(folder).filePath(name);
        // A folder is a project only when it holds a file named Game.exe in any letter case; a
        // folder of that name does not count.
        if (QFileInfo(ProjectFilePath(projectFolder, QStringLiteral("Game.exe"))).isFile())
            projects << name;
    }
    return projects;
}

QString ProjectFilePath(const QString& projectFolder, const QString& fileName) {
    // Without a case-insensitive match the name is used as given, so the returned path may not
    // exist.
    const QString found = FindEntryNoCase(projectFolder, fileName);
    return projectFolder + u'/' + (found.isEmpty() ? fileName : found);
}

Discovery DiscoverProjects(const BaseLocation& location, const QString& applicationTitle) {
    Discovery result;
    switch (location.Status) {
    case BaseLocationStatus::KeyMissing:
    case BaseLocationStatus::ValueMissing:
        // A missing key and a missing or empty value share one box; only under Wine, where
        // WinePrefix is set, does the text say which piece is missing.
        result.ErrorTitle = kErrorBoxTitle;
        result.ErrorText =
            location.WinePrefix.isEmpty() ? kNotInstalledText : WineNotInstalledText(location);
        return result;
    case BaseLocationStatus::NotAString:
        // This box takes the application's title instead of the error box title.
        result.ErrorTitle = applicationTitle;
        result.ErrorText = InPrefix(location, NotAStringText());
        return result;
    case BaseLocationStatus::Found:
        break;
    }

    QString shown = location.Value;
    if (!shown.endsWith(u'\\')) shown += u'\\';
    // An unmappable path (empty LocalFolder) and a folder that does not exist give the same box.
    if (location.LocalFolder.isEmpty() || !QFileInfo(location.LocalFolder).isDir()) {
        result.ErrorTitle = kErrorBoxTitle;
        result.ErrorText = InPrefix(location, MissingFolderText(shown));
        return result;
    }

    result.Ok = true;
    result.BaseFolder = location.LocalFolder;
    // On success BaseFolder always ends in a slash, so a project's folder is BaseFolder followed
    // by its name.
    if (!result.BaseFolder.endsWith(u'/')) result.BaseFolder += u'/';
    result.Projects = ListProjects(result.BaseFolder);
    return result;
}
