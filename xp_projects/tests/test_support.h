#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

// Lets the test framework print texts in its failure messages.
void PrintTo(const QString& text, std::ostream* out);

// Creates the file `path` (and its folders) holding `content`; fails the test when impossible.
void WriteFile(const QString& path, const QByteArray& content = "x");
// Creates the folder `path` with its parents.
void MakeFolder(const QString& path);
// Makes a symbolic link `link` pointing at `target` (which may be relative).
void MakeLink(const QString& target, const QString& link);

// Sets an environment variable for the lifetime of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* Name;
    bool HadValue;
    QByteArray OldValue;
};

// A Wine prefix as Wine lays it out: user.reg with `userReg`, dosdevices/c: -> ../drive_c.
void MakeWinePrefix(const QString& prefix, const QByteArray& userReg);

// A user.reg whose RPGXP key holds "BaseLocation" = `windowsPath` (single backslashes).
QByteArray UserRegWithBaseLocation(const QString& windowsPath);
