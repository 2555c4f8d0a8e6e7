/*
 * Finds the RPG Maker XP projects under the base folder taken from the settings, or builds the
 * title and text of an error box when that folder cannot be used. DiscoverProjects first checks
 * the status of the BaseLocation. It then checks that LocalFolder is a real folder. Only then does
 * it call ListProjects, which filters the sorted, non-system subfolders from ListSubfolders down
 * to those holding a file Game.exe. The name is looked up through ProjectFilePath, so any letter
 * case matches. The Discovery result carries either Ok with BaseFolder and the project names, or
 * an error title and text.
 */
#include "discovery.h"

#include "wine_path.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Off Windows this is always false. On Windows a folder whose attributes cannot be read counts as
// not a system folder.
bool IsSystemFolder([[maybe_unused]] const QString& path) {
#ifdef Q_OS_WIN
    // Qt lists folders marked "system" like any other; the folder list box did not.
    const DWORD attributes = GetFileAttributesW(
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()));
    // INVALID_FILE_ATTRIBUTES has every bit set, so it is tested first; otherwise a failed lookup
    // would read as a system folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
#else
    return false;
#endif
}

} // namespace

// `shownFolder` is expected to end with one backslash already, as DiscoverProjects makes sure.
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
    // Orders names ignoring case, so "Alpha", "delta", "gamma", "Zeta" keep that order even though
    // 'Z' sorts before 'a' in code units. Only names equal but for case fall back to the
    // case-sensitive compare, which puts "A" (65) before "a" (97), so the order never depends on
    // the unsorted listing.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int noCase = a.compare(b, Qt::CaseInsensitive);
        return noCase != 0 ? noCase < 0 : a < b;
    });
    return names;
}

QStringList ListProjects(const QString& folder) {
    QStringList projects;
    for (const QString& name : ListSubfolders(folder)) {
        const QString projectFolder = QDir(folder).filePath(name);
        // isFile rejects a folder named Game.exe. A missing file falls back to the exact name,
        // which then also fails here.
        if (QFileInfo(ProjectFilePath(projectFolder, QStringLiteral("Game.exe"))).isFile())
            projects << name;
    }
    return projects;
}

QString ProjectFilePath(const QString& projectFolder, const QString& fileName) {
    // An empty result means no entry matched in any case. The path is then formed with `fileName`
    // as given, so a caller still gets a path for a file that is absent.
    const QString found = FindEntryNoCase(projectFolder, fileName);
    return projectFolder + u'/' + (found.isEmpty() ? fileName : found);
}

Discovery DiscoverProjects(const BaseLocation& location, const QString& applicationTitle) {
    Discovery result;
    // Every status returns here except Found. The two "missing" statuses share the installation
    // text under kErrorBoxTitle, while a non-string value uses the application's title.
    switch (location.Status) {
    case BaseLocationStatus::KeyMissing:
    case BaseLocationStatus::ValueMissing:
        result.ErrorTitle = kErrorBoxTitle;
        result.ErrorText = kNotInstalledText;
        return result;
    case BaseLocationStatus::NotAString:
        result.ErrorTitle = applicationTitle;
        result.ErrorText = NotAStringText();
        return result;
    case BaseLocationStatus::Found:
        break;
    }

    QString shown = location.Value;
    // The shown path always ends with exactly one backslash: "C:\Nowhere" becomes "C:\Nowhere\",
    // and "C:\Nowhere\" stays as it is.
    if (!shown.endsWith(u'\\')) shown += u'\\';
    // An empty LocalFolder means the registry path had no local counterpart. A path naming a file
    // fails isDir, so both report the folder as missing, in its registry spelling.
    if (location.LocalFolder.isEmpty() || !QFileInfo(location.LocalFolder).isDir()) {
        result.ErrorTitle = kErrorBoxTitle;
        result.ErrorText = MissingFolderText(shown);
        return result;
    }

    result.Ok = true;
    result.BaseFolder = location.LocalFolder;
    // The trailing '/' lets callers append a project name directly. ListProjects gives the same
    // list with or without it.
    if (!result.BaseFolder.endsWith(u'/')) result.BaseFolder += u'/';
    result.Projects = ListProjects(result.BaseFolder);
    return result;
}
