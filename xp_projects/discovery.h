#pragma once

#include "xp_projects/base_location.h"

#include <QString>
#include <QStringList>

// Texts of the error boxes shown when discovery cannot list any project.
inline const QString kErrorBoxTitle = QStringLiteral("Error");
inline const QString kNotInstalledText =
    QStringLiteral("Error : Please check if RPG Maker XP is correctly installed and if projects' "
                   "default folder has correctly be defined.");
// `shownFolder` is the projects folder as RPG Maker XP stores it, with its trailing backslash.
QString MissingFolderText(const QString& shownFolder);
// Shown (with the application's title as caption) when "BaseLocation" is not a string.
QString NotAStringText();

// The subfolders of `folder` sorted by name without regard to case; hidden and system folders
// and "." and ".." left out.
QStringList ListSubfolders(const QString& folder);

// The subfolders of `folder` (in ListSubfolders order) that hold a file "Game.exe". The file
// name matches without regard to case, as on Windows.
QStringList ListProjects(const QString& folder);

// The path of the file `fileName` in the project folder `projectFolder`, under the name it
// really has there when it differs only in case; `projectFolder` + "/" + `fileName` when absent.
QString ProjectFilePath(const QString& projectFolder, const QString& fileName);

struct Discovery {
    bool Ok = false;
    // Set when Ok is false: the error box to show before the program ends.
    QString ErrorTitle;
    QString ErrorText;
    // Set when Ok is true: the projects folder on this machine, ending in '/', and the names of
    // its projects.
    QString BaseFolder;
    QStringList Projects;
};

// Checks the value and lists the projects of the folder it names. Under Wine (the location
// names a prefix) the error boxes name the prefix that was read and what is missing in it.
Discovery DiscoverProjects(const BaseLocation& location, const QString& applicationTitle);
