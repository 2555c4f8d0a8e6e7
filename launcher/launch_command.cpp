/*
 * Works out which file a launch opens and whether it goes through wine or is handed to the
 * desktop, and reads a Wine prefix's registry files to see whether some program opens an
 * extension. WinePrefixOpens first turns the extension into a file type through its default value,
 * taking user.reg before system.reg. It then scans every key name in both files for a non-blank
 * shell\<verb>\command under the extension or under that type.
 */
#include "launch_command.h"

#include "xp_projects/discovery.h"
#include "xp_projects/user_reg.h"

#include <QFile>

namespace {

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives an empty array, which the "no registry files" test case
    // expects to open nothing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True when `key` is <base>\shell\<verb>\command for some verb.
bool IsShellCommandKey(const QString& key, const QString& base) {
    // Example: for base "Software\Classes\RPGXP.Project", the key "…\shell\open\command" leaves
    // ["open", "command"] and matches. "…\shell\open" leaves one part, and "…\shell\\command" has
    // an empty verb, so neither matches. The prefix compare ignores case.
    const QString shell = base + QStringLiteral("\\shell\\");
    if (!key.startsWith(shell, Qt::CaseInsensitive)) return false;
    const QStringList rest = key.mid(shell.size()).split(u'\\');
    return rest.size() == 2 && !rest[0].isEmpty() &&
           rest[1].compare(QStringLiteral("command"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString LaunchTargetPath(LaunchKind kind, const QString& projectFolder) {
    return ProjectFilePath(projectFolder, kind == LaunchKind::Editor ? QStringLiteral("Game.rxproj")
                                                                     : QStringLiteral("Game.exe"));
}

LaunchCommand BuildLaunchCommand(LaunchKind kind, const QString& projectFolder,
                                 const QString& wineProgram) {
    LaunchCommand command;
    command.TargetPath = LaunchTargetPath(kind, projectFolder);
    // Without wine only TargetPath is filled, and StartProgram stays false.
    if (wineProgram.isEmpty()) return command;

    command.StartProgram = true;
    command.Program = wineProgram;
    // `wine start /unix` opens a document with the prefix's own file associations, which is
    // how RPG Maker XP's editor is reached; a Windows program is run by wine directly.
    if (kind == LaunchKind::Editor)
        command.Arguments = {QStringLiteral("start"), QStringLiteral("/unix"), command.TargetPath};
    else
        command.Arguments = {command.TargetPath};
    command.WorkingFolder = projectFolder;
    return command;
}

bool WinePrefixOpens(const QString& winePrefix, const QString& extension) {
    // The user's classes come before the machine's, as in HKEY_CLASSES_ROOT.
    const QByteArray files[] = {ReadFile(winePrefix + QStringLiteral("/user.reg")),
                                ReadFile(winePrefix + QStringLiteral("/system.reg"))};
    const QString classes = QStringLiteral("Software\\Classes\\");
    // The extension's own key is a candidate too, so a command right under ".rxproj\shell\…"
    // counts.
    QStringList types{classes + extension};
    for (const QByteArray& file : files) {
        const RegString type = ReadUserRegString(file, classes + extension, QString());
        // A blank default value names no type, so the search goes on to the next file.
        if (type.Status == RegStatus::Found && !type.Value.trimmed().isEmpty()) {
            types << classes + type.Value.trimmed();
            // The first file naming a type wins. Because user.reg is read first, a user's type
            // hides the machine's even when only the machine's type has a program.
            break;
        }
    }
    // Every key of both files is tested against every candidate, so a type named in user.reg can
    // find its command in system.reg.
    for (const QByteArray& file : files) {
        for (const QString& key : ReadRegKeyNames(file)) {
            for (const QString& type : types) {
                if (!IsShellCommandKey(key, type)) continue;
                const RegString command = ReadUserRegString(file, key, QString());
                // A command key whose value is missing or blank does not make the prefix open the
                // extension.
                if (command.Status == RegStatus::Found && !command.Value.trimmed().isEmpty())
                    return true;
            }
        }
    }
    return false;
}
