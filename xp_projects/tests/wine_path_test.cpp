/*
 * Tests Wine path mapping against a temporary prefix built on disk, and the choice of the prefix
 * folder from WINEPREFIX and HOME. Both tests are skipped on Windows.
 */
#include "test_support.h"
#include "xp_projects/wine_path.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(WinePath, MapsWindowsPathsThroughTheDriveLinks) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Wine prefixes and their drive links exist on Unix-like systems only";
#endif
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // MapWindowsPath returns the canonical target of the drive link, so the expected paths are
    // built on the canonical temporary path to match it as text.
    const QString prefix = QFileInfo(temp.path()).canonicalFilePath() + "/pfx";
    MakeFolder(prefix + "/drive_c/users/Me/Documents/RPGXP");
    // Both Docs and docs exist: C:\docs matches docs exactly, while C:\DOCS matches neither
    // exactly and gets the first entry in name order, which the test expects to be Docs.
    MakeFolder(prefix + "/drive_c/Docs");
    MakeFolder(prefix + "/drive_c/docs");
    MakeLink("../drive_c", prefix + "/dosdevices/c:");
    MakeLink("/", prefix + "/dosdevices/z:");
    MakeFolder(prefix + "/dosdevices/unc/Server/Share/Games");
    // The prefix seen through Z:, which links to /, so a path under it must map back to the
    // prefix's own folder.
    QString prefixAsZ = "Z:" + prefix;
    prefixAsZ.replace('/', '\\');

    const QString rpgxp = prefix + "/drive_c/users/Me/Documents/RPGXP";
    const struct {
        QString Windows;
        std::optional<QString> Local;
    } cases[] = {
        {"C:\\users\\me\\documents\\rpgxp", rpgxp},
        {"c:/Users/Me/Documents/RPGXP/", rpgxp},
        {"C:\\users\\.\\nobody\\..\\ME\\Documents\\\\RPGXP\\", rpgxp},
        {"C:\\..\\users\\me\\documents\\rpgxp", rpgxp},
        {"C:\\", prefix + "/drive_c"},
        {"C:", prefix + "/drive_c"},
        {"C:\\docs", prefix + "/drive_c/docs"},
        {"C:\\DOCS", prefix + "/drive_c/Docs"},
        {prefixAsZ + "\\drive_c\\USERS", prefix + "/drive_c/users"},
        {"Z:\\", "/"},
        {"\\\\server\\share\\games", prefix + "/dosdevices/unc/Server/Share/Games"},
        {"C:\\users\\nobody", std::nullopt},
        {"D:\\Games", std::nullopt},
        {"users\\me", std::nullopt},
        {"\\users\\me", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Windows.toStdString());
        EXPECT_EQ(MapWindowsPath(prefix, c.Windows).value_or("(none)"), c.Local.value_or("(none)"));
    }
}

TEST(WinePath, PrefixComesFromWineprefixOrHome) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows reads RPG Maker XP's setting from its own registry, not a Wine prefix";
#endif
    ScopedEnv home("HOME", "/home/player");
    {
        ScopedEnv prefix("WINEPREFIX", "/games/rpg-prefix");
        EXPECT_EQ(WinePrefixFolder(), "/games/rpg-prefix");
    }
    // An empty WINEPREFIX counts as unset, so the fallback under HOME is used; the second check
    // shows that QDir::homePath follows the HOME set above.
    ScopedEnv prefix("WINEPREFIX", "");
    EXPECT_EQ(WinePrefixFolder(), QDir::homePath() + "/.wine");
    EXPECT_EQ(WinePrefixFolder(), "/home/player/.wine");
}

} // namespace
