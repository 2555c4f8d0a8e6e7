#pragma once

#include <QString>
#include <QStringList>

// How a project is opened: in the RPG Maker XP editor (through its Game.rxproj) or by running
// its game (Game.exe).
enum class LaunchKind { Editor, Game };

struct LaunchCommand {
    // True: start `Program` with `Arguments` (no shell) in `WorkingFolder`, detached. False:
    // hand `TargetPath` to the desktop, which opens it with its associated program.
    bool StartProgram = false;
    QString TargetPath;
    QString Program;
    QStringList Arguments;
    QString WorkingFolder;
};

// The file that a launch opens: `projectFolder`/Game.rxproj or `projectFolder`/Game.exe, under
// the name it really has when it differs only in case.
QString LaunchTargetPath(LaunchKind kind, const QString& projectFolder);

// Builds the command that opens the project in `projectFolder`. With `wineProgram` (the path of
// Wine's `wine`; empty when Wine is absent or on Windows) the game runs as
// `wine <Game.exe>` and the editor as `wine start /unix <Game.rxproj>`, in the project folder;
// without it, the path is handed to the desktop.
LaunchCommand BuildLaunchCommand(LaunchKind kind, const QString& projectFolder,
                                 const QString& wineProgram);

// Whether the Wine prefix `winePrefix` has a program that opens files ending in `extension`
// (".rxproj"), as Wine's shell looks it up: the key Software\Classes\<extension> in the
// prefix's user.reg (the user's classes) or system.reg (the machine's), whose default value
// names a file type with a command under shell\<verb>\command; a command under the extension's
// own key counts too. False when the prefix has no registry files.
bool WinePrefixOpens(const QString& winePrefix, const QString& extension);
