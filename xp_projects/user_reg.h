#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reading one string value out of a Wine registry file (the prefix's user.reg).
//
// The file starts with the line "WINE REGISTRY Version 2". Keys are sections such as
//   [Software\\Enterbrain\\RPGXP] 1797079310
// (backslashes doubled, the modification time after the bracket optional), followed by
// their values:
//   "BaseLocation"="C:\\Users\\me\\Documents\\RPGXP"
//   @="the default value"
//   "Count"=dword:00000001
//   "Expand"=str(2):"%USERPROFILE%\\Games"
//   "Bytes"=hex:01,02,03
// (long hex data goes on over lines ending in a backslash). Lines that start with ';' or '#' are
// comments or metadata (#time=, #arch=). Quoted texts use the escapes \\, \", \[, \], \xHHHH (one
// to four hex digits, a UTF-16 code unit), \a \b \t \n \v \f \r \e and octal \ooo.

enum class RegStatus {
    KeyMissing,   // no such section, or the text is not a Wine registry file
    ValueMissing, // the section exists, the value does not
    NotAString,   // the value exists with a type that is not a (possibly expandable) string
    Found,
};

struct RegString {
    RegStatus Status = RegStatus::KeyMissing;
    QString Value; // set when Status is Found
};

// Looks up the value `valueName` (empty for the default value "@") of the key `keyPath`
// (single backslashes, e.g. "Software\\Enterbrain\\RPGXP" in C++ notation). Key and value
// names match without regard to case, as in the registry. Plain strings, expandable strings
// (str(2), left unexpanded) and their hex(1)/hex(2) forms count as strings. When the key or
// the value occurs more than once, the last one wins, as when Wine loads the file.
RegString ReadUserRegString(const QByteArray& fileText, const QString& keyPath,
                            const QString& valueName);

// The names of all keys that the file holds, as their sections name them (single
// backslashes), in the order of the file; empty when the text is not a Wine registry file.
QStringList ReadRegKeyNames(const QByteArray& fileText);
