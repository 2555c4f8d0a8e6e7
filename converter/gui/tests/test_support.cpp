/*
 * Builds one sandbox folder per test process under the system temporary folder, points the
 * temporary, runtime and config locations and the user-scope settings paths into it, and offers
 * helpers to the tests. Those helpers are a settings store opened under fixed names, an in-memory
 * settings double, scratch project and target folders, generated pictures, sorted file listings
 * and an event-processing wait. SetUpSandbox fills the sandbox and program paths that SandboxRoot,
 * ProgramUnderTest and TScratch rely on, so it must run first; RemoveSandbox deletes the tree at
 * the end. TKeptUserSettings takes a copy of the stored settings when built and puts exactly that
 * copy back when destroyed.
 */
#include "test_support.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>

namespace guitest {

namespace {

// Both stay empty until SetUpSandbox sets them.
fs::path sandbox;
fs::path program;

// Every settings helper opens the store through here, so all of them read and write the same
// organization and application, under the user-scope path that SetUpSandbox redirects.
QSettings OpenSettings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorvast"),
                     QStringLiteral("Ostrel"));
}

} // namespace

void SetUpSandbox() {
    // Made absolute before the working folder moves: a path that the build wrote without a
    // drive (a cross-built test run under Wine) is relative to the drive of the folder it
    // started in.
    program = fs::absolute(PORTEVAL_PROGRAM);
    const fs::path base = fs::temp_directory_path();
    // create_directories returns false when the folder already exists, so a folder left by an
    // earlier process with the same id moves on to the next attempt: "...-1234-0" taken gives
    // "...-1234-1".
    for (int attempt = 0;; ++attempt) {
        sandbox =
            base / ("porteval-gui-test-" + std::to_string(QCoreApplication::applicationPid()) +
                    "-" + std::to_string(attempt));
        if (fs::create_directories(sandbox)) break;
    }
    fs::create_directories(sandbox / "config");
    fs::create_directories(sandbox / "tmp");
    fs::create_directories(sandbox / "work");
    fs::create_directories(sandbox / "runtime");
    // Replaces the permissions with owner-only access, as the XDG rules require of a runtime
    // folder.
    fs::permissions(sandbox / "runtime", fs::perms::owner_all);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString((sandbox / "runtime").string()));
    // Locks, sockets and temporary folders of this process, and of the programs it starts.
    qputenv("TMPDIR", QByteArray::fromStdString((sandbox / "tmp").string()));
#ifdef _WIN32
    // Windows finds its temporary folder through TMP, then TEMP.
    qputenv("TMP", QByteArray::fromStdString((sandbox / "tmp").string()));
    qputenv("TEMP", QByteArray::fromStdString((sandbox / "tmp").string()));
#endif
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((sandbox / "config").string()));
    // Both formats are redirected, so settings land in the sandbox whichever format the code under
    // test uses.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((sandbox / "config").string()));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString((sandbox / "config").string()));
    // The start-up folder (the Super2xSaI tool's exchange folders go under TMPDIR).
    fs::current_path(sandbox / "work");
}

fs::path SandboxRoot() {
    return sandbox;
}

fs::path ProgramUnderTest() {
    return program;
}

void RemoveSandbox() {
    std::error_code ignored;
    // Leaves the work folder before removing the tree that contains it; errors are ignored so
    // cleanup never throws.
    fs::current_path(sandbox.parent_path(), ignored);
    fs::remove_all(sandbox, ignored);
}

void ClearSettings() {
    QSettings settings = OpenSettings();
    settings.clear();
    settings.sync();
}

void StoreSetting(const QString& name, const QString& value) {
    QSettings settings = OpenSettings();
    settings.setValue(name, value);
    settings.sync();
}

QVariant StoredSetting(const QString& name) {
    return OpenSettings().value(name);
}

TKeptUserSettings::TKeptUserSettings() {
    const QSettings settings = OpenSettings();
    for (const QString& key : settings.allKeys())
        values_.insert(key, settings.value(key));
}

TKeptUserSettings::~TKeptUserSettings() {
    QSettings settings = OpenSettings();
    // Cleared first, so keys written by tests that the copy lacks are dropped.
    settings.clear();
    for (auto value = values_.cbegin(); value != values_.cend(); ++value)
        settings.setValue(value.key(), value.value());
    settings.sync();
}

std::optional<QString> TMemorySettings::Read(const QString& name) {
    const auto found = Values.find(name);
    if (found == Values.end()) return std::nullopt;
    return found->second;
}

void TMemorySettings::Write(const QString& name, const QString& value) {
    // A test sets FailWrites to make every write throw; nothing is stored or recorded then.
    if (FailWrites) {
        throw porteval::TSettingsError("Cannot store the setting \"" + name.toStdString() +
                                       "\": access denied");
    }
    Values[name] = value;
    // Writes keeps each write in order as "name=value", repeats included, while Values keeps only
    // the last value.
    Writes.push_back(name + QLatin1Char('=') + value);
}

TScratch::TScratch() {
    // Each TScratch gets its own folder: scratch-0, scratch-1, and so on.
    static std::atomic<int> counter{0};
    Root = sandbox / ("scratch-" + std::to_string(counter++));
    Project = Root / "project";
    Target = Root / "target";
    fs::create_directories(Project);
    fs::create_directories(Target);
}

TScratch::~TScratch() {
    std::error_code ignored;
    // Owner access is added back first, so remove_all can also delete folders that a test left
    // read-only.
    fs::permissions(Root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(Root, ignored);
}

QString TScratch::ProjectText() const {
    return ToQString(Project);
}
QString TScratch::TargetText() const {
    return ToQString(Target);
}

QString ToQString(const fs::path& path) {
    return QDir::toNativeSeparators(QString::fromStdString(path.string()));
}

QImage Picture(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Colours change per 8x8 block and per seed: x=9, y=0, seed=1 gives block 36, red 40 +
            // 1332 % 180 = 112.
            const int block = (x / 8) * 7 + (y / 8) * 13 + seed * 29;
            image.setPixel(
                x, y,
                qRgb(40 + (block * 37) % 180, 30 + (block * 53) % 190, 20 + (block * 71) % 200));
        }
    }
    image.setPixel(0, 0, qRgb(255, 0, 255));
    return image;
}

void WritePicture(const fs::path& path, const QImage& image) {
    fs::create_directories(path.parent_path());
    const QString name = QString::fromStdString(path.string());
    // The extension check ignores case, so "field.BMP" is written as BMP and "sky.PNG" as PNG.
    const bool bmp = name.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive);
    const QImage out = image.convertToFormat(QImage::Format_RGB888);
    // A picture that cannot be written ends the whole test program rather than leave a test
    // without its input.
    if (!out.save(name, bmp ? "BMP" : "PNG")) std::abort();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> FilesUnder(const fs::path& folder) {
    std::vector<std::string> files;
    // A missing folder gives an empty list instead of an iterator error.
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            // Paths relative to the folder with '/' separators, then sorted, so comparisons do not
            // depend on the platform or the listing order.
            files.push_back(entry.path().lexically_relative(folder).generic_string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    // Processes events while it polls, so signals queued by worker threads are delivered; false
    // when the time runs out.
    return QTest::qWaitFor(done, timeoutMs);
}

} // namespace guitest
