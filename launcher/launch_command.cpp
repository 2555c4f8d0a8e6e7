#include "launch_command.h"

#include "discovery.h"

QString LaunchTargetPath(LaunchKind kind, const QString& projectFolder) {
    return ProjectFilePath(projectFolder, kind == LaunchKind::Editor ? QStringLiteral("Game.rxproj")
                                                                     : QStringLiteral("Game.exe"));
}

LaunchCommand BuildLaunchCommand(LaunchKind kind, const QString& projectFolder,
                                 const QString& wineProgram) {
    LaunchCommand command;
    command.TargetPath = LaunchTargetPath(kind, projectFolder);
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
