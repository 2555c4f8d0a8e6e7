#pragma once
// Helpers of the window tests: the per-process sandbox (settings, temporary files, working
// directory), the stored folder settings, pictures written in code, and waiting while the
// window's thread keeps processing its events.

#include "converter/gui/settings_store.h"

#include <QImage>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace guitest {

namespace fs = std::filesystem;

// Set up once by main before the application object: a folder of its own holding the settings
// location, TMPDIR (locks and sockets) and the working directory (the exchange files).
void SetUpSandbox();
fs::path SandboxRoot();
// The converter program itself, as an absolute path.
fs::path ProgramUnderTest();
void RemoveSandbox();

// The folder settings as the window reads and writes them.
void ClearSettings();
void StoreSetting(const QString& name, const QString& value);
// Invalid QVariant when absent.
QVariant StoredSetting(const QString& name);

// Keeps the user's own folder settings and puts them back when it ends. On Windows the native
// settings are the registry, which the sandbox cannot move: a test that uses them must not lose
// what a developer running it had stored.
class TKeptUserSettings {
public:
    TKeptUserSettings();
    ~TKeptUserSettings();
    TKeptUserSettings(const TKeptUserSettings&) = delete;
    TKeptUserSettings& operator=(const TKeptUserSettings&) = delete;

private:
    QVariantMap values_;
};

// Folder settings in memory, recording every write as "NAME=VALUE".
class TMemorySettings : public porteval::TSettingsStore {
public:
    std::map<QString, QString> Values;
    std::vector<QString> Writes;
    bool FailWrites = false;

    std::optional<QString> Read(const QString& name) override;
    void Write(const QString& name, const QString& value) override;
};

// A scratch folder per test with "project" and "target" inside; removed afterwards.
class TScratch {
public:
    TScratch();
    ~TScratch();
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;

    fs::path Root, Project, Target;
    QString ProjectText() const;
    QString TargetText() const;
};

QString ToQString(const fs::path& path);

// A colourful picture: a different colour per 8 x 8 block, the top-left pixel magenta.
QImage Picture(int width, int height, int seed = 0);
// Writes `image` as 24-bit BMP or PNG (by extension), creating the folders.
void WritePicture(const fs::path& path, const QImage& image);
void WriteBytes(const fs::path& path, const std::string& bytes);

// Every file under `folder`, relative to it, with '/' separators, sorted.
std::vector<std::string> FilesUnder(const fs::path& folder);

// Processes events until `done` holds or `timeoutMs` has passed; returns `done()`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000);

} // namespace guitest
