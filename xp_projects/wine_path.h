#pragma once

#include <QString>
#include <optional>

// The Wine prefix in use: $WINEPREFIX, or ~/.wine when it is unset or empty.
QString WinePrefixFolder();

// Finds the entry `name` in `folder` as Windows would: an exact match first, otherwise the first
// entry (in name order, hidden entries included) that equals `name` without regard to case.
// Returns the entry's real name, or an empty string when there is none.
QString FindEntryNoCase(const QString& folder, const QString& name);

// Maps a Windows path to the path of the same file on this machine through the Wine prefix's
// drive links: "C:\Users\me" becomes <prefix>/dosdevices/c: (usually a link to ../drive_c)
// followed by users/me, each folder name matched without regard to case. A UNC path
// "\\server\share\..." goes through <prefix>/dosdevices/unc. Forward slashes are accepted as
// separators, "." and ".." are resolved. Returns nothing when the path is relative, the drive
// has no link, or a component does not exist. The result has '/' separators, no trailing one,
// and starts at the drive link's resolved target.
std::optional<QString> MapWindowsPath(const QString& winePrefix, const QString& windowsPath);
