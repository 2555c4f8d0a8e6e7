/*
 * Helpers that build test fixtures on disk and in the environment: files, folders, symbolic links,
 * a Wine prefix with its C: drive link and user.reg, and a registry text holding BaseLocation.
 * Each disk helper reports a failure through gtest ASSERT macros when a step cannot be done.
 */
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

void WriteFile(const QString& path, const QByteArray& content) {
    MakeFolder(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

void MakeFolder(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

void MakeLink(const QString& target, const QString& link) {
    MakeFolder(QFileInfo(link).path());
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
}

// Records whether the variable was set at all, so the destructor can tell an empty old value from
// an absent one and unset it in the latter case.
ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : Name(name), HadValue(qEnvironmentVariableIsSet(name)), OldValue(qgetenv(name)) {
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv() {
    if (HadValue)
        qputenv(Name, OldValue);
    else
        qunsetenv(Name);
}

void MakeWinePrefix(const QString& prefix, const QByteArray& userReg) {
    MakeFolder(prefix + "/drive_c/windows");
    // The relative target resolves against dosdevices and lands on the prefix's drive_c.
    MakeLink("../drive_c", prefix + "/dosdevices/c:");
    WriteFile(prefix + "/user.reg", userReg);
}

QByteArray UserRegWithBaseLocation(const QString& windowsPath) {
    QString escaped = windowsPath;
    // The registry format doubles backslashes inside quoted strings, so C:\x is written as C:\\x.
    escaped.replace("\\", "\\\\");
    return "WINE REGISTRY Version 2\n"
           ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
           "\n#arch=win64\n\n"
           "[Software\\\\Enterbrain\\\\RPGXP] 1797079310\n"
           "#time=1d9f3c2a4b5e6f0\n"
           "\"BaseLocation\"=\"" +
           escaped.toUtf8() + "\"\n";
}
