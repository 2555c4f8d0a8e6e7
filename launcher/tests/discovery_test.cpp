/*
 * GoogleTest checks of project discovery, error texts, launch commands and registry lookups. Each
 * test builds throw-away folder trees or Wine prefixes in a QTemporaryDir, using MakeFolder,
 * WriteFile, MakeWinePrefix and ScopedEnv from test_support.h. The Wine tests skip themselves on
 * Windows.
 */
#include "launch_command.h"
#include "test_support.h"
#include "xp_projects/base_location.h"
#include "xp_projects/discovery.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A projects folder: Alpha, gamma and Zeta are projects, delta too (its GAME.EXE differs only
// in case); beta is not, nor the hidden .secret, rxonly (only Game.rxproj) or exedir (whose
// Game.exe is a folder).
void MakeProjects(const QString& base) {
    // beta is a subfolder without Game.exe, so ListSubfolders lists it and ListProjects does not.
    MakeFolder(base + "/beta");
    WriteFile(base + "/Alpha/Game.exe");
    WriteFile(base + "/Alpha/Game.rxproj");
    WriteFile(base + "/gamma/Game.exe");
    WriteFile(base + "/Zeta/Game.exe");
    // Only the letter case differs from Game.exe, and the lookup ignores case, so delta is a
    // project.
    WriteFile(base + "/delta/GAME.EXE");
    // A leading dot makes the folder hidden on Unix, and hidden folders are not listed.
    WriteFile(base + "/.secret/Game.exe");
    WriteFile(base + "/rxonly/Game.rxproj");
    // A folder named Game.exe fails the isFile check.
    MakeFolder(base + "/exedir/Game.exe");
    // A Game.exe in the base folder itself must not count, since only subfolders are searched.
    WriteFile(base + "/Game.exe");
}

TEST(Discovery, ListsFoldersHoldingGameExeInNameOrder) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString shallow = temp.filePath("RPGXP");
    // The same tree, nested deeply, checks that depth does not change the result.
    const QString deep = temp.filePath("one/two/three/RPGXP");
    // `none` has subfolders but no project, while `empty` has no subfolder at all; both must give
    // an empty list.
    const QString none = temp.filePath("none");
    const QString empty = temp.filePath("empty");
    MakeProjects(shallow);
    MakeProjects(deep);
    MakeFolder(none + "/beta");
    WriteFile(none + "/rxonly/Game.rxproj");
    MakeFolder(empty);

    // The expected order ignores case: "Zeta" comes after "gamma".
    const QStringList projects{"Alpha", "delta", "gamma", "Zeta"};
    EXPECT_EQ(ListProjects(shallow), projects);
    // A trailing '/' on the folder must give the same list.
    EXPECT_EQ(ListProjects(shallow + "/"), projects);
    EXPECT_EQ(ListProjects(deep), projects);
    EXPECT_EQ(ListProjects(none), QStringList());
    EXPECT_EQ(ListProjects(empty), QStringList());
    // Non-projects are listed here too, but not the hidden .secret.
    EXPECT_EQ(ListSubfolders(shallow),
              QStringList({"Alpha", "beta", "delta", "exedir", "gamma", "rxonly", "Zeta"}));
}

TEST(Discovery, ErrorBoxesAndResult) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    MakeProjects(temp.filePath("RPGXP"));
    // The text expected for the KeyMissing and ValueMissing statuses.
    const QString installText =
        "Error : Please check if RPG Maker XP is correctly installed and if projects' default "
        "folder has correctly be defined.";
    // The registry path as shown, with a single trailing backslash added.
    const QString missingText = "Error : The directory \"C:\\Nowhere\\\" doesn't exist.\n"
                                "Please check if it's correctly entered in RPG Maker XP.";
    // Each row is a BaseLocation (status, registry value, local folder) with the box title and
    // text it must produce. "App" is passed as the application title, so it appears only where
    // that title is used.
    const struct {
        const char* Name;
        BaseLocation Location;
        QString Title;
        QString Text;
    } failures[] = {
        {"key missing", {BaseLocationStatus::KeyMissing, {}, {}}, "Error", installText},
        {"value missing or empty",
         {BaseLocationStatus::ValueMissing, {}, {}},
         "Error",
         installText},
        {"not a string",
         {BaseLocationStatus::NotAString, {}, {}},
         "App",
         "Invalid data type for 'BaseLocation'"},
        {"cannot be mapped", {BaseLocationStatus::Found, "C:\\Nowhere", {}}, "Error", missingText},
        {"trailing backslash kept single",
         {BaseLocationStatus::Found, "C:\\Nowhere\\", temp.filePath("Nowhere")},
         "Error",
         missingText},
        {"names a file",
         {BaseLocationStatus::Found, "C:\\Nowhere", temp.filePath("RPGXP/Alpha/Game.exe")},
         "Error",
         missingText},
    };
    // SCOPED_TRACE adds the row's name to any failure inside the loop.
    for (const auto& c : failures) {
        SCOPED_TRACE(c.Name);
        const Discovery d = DiscoverProjects(c.Location, "App");
        EXPECT_FALSE(d.Ok);
        EXPECT_EQ(d.ErrorTitle, c.Title);
        EXPECT_EQ(d.ErrorText, c.Text);
    }

    // The registry value and the local folder differ here; the result must use only LocalFolder,
    // with '/' appended.
    const Discovery d =
        DiscoverProjects({BaseLocationStatus::Found, "C:\\RPGXP", temp.filePath("RPGXP")}, "App");
    ASSERT_TRUE(d.Ok);
    EXPECT_EQ(d.BaseFolder, temp.filePath("RPGXP") + "/");
    EXPECT_EQ(d.Projects, QStringList({"Alpha", "delta", "gamma", "Zeta"}));
}

TEST(Discovery, ListsTheProjectsOfAWinePrefix) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Wine prefixes and their drive links exist on Unix-like systems only";
#endif
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // The canonical path keeps symbolic links in the temporary folder from making `base` differ in
    // spelling from the LocalFolder expected below.
    const QString prefix = QFileInfo(temp.path()).canonicalFilePath() + "/prefix";
    // The registry spells the folder in other letter cases than the disk does
    // ("USERS\Player\…\rpgxp #1" against "users/player/…/RPGXP #1"). The mapped LocalFolder must
    // still equal the real path.
    MakeWinePrefix(prefix, UserRegWithBaseLocation("C:\\USERS\\Player\\My Documents\\rpgxp #1"));
    const QString base = prefix + "/drive_c/users/player/My Documents/RPGXP #1";
    MakeProjects(base);

    // WINEPREFIX points at the new prefix only while `env` lives.
    ScopedEnv env("WINEPREFIX", prefix.toUtf8());
    const BaseLocation location = ReadBaseLocation();
    EXPECT_EQ(location.Status, BaseLocationStatus::Found);
    // Value keeps the registry's own spelling for the error boxes; only LocalFolder follows the
    // disk.
    EXPECT_EQ(location.Value, "C:\\USERS\\Player\\My Documents\\rpgxp #1");
    EXPECT_EQ(location.LocalFolder, base);
    const Discovery d = DiscoverProjects(location, "App");
    ASSERT_TRUE(d.Ok) << d.ErrorText.toStdString();
    EXPECT_EQ(d.Projects, QStringList({"Alpha", "delta", "gamma", "Zeta"}));

    // A folder that the prefix does not hold is reported with the path as RPG Maker XP has it.
    WriteFile(prefix + "/user.reg", UserRegWithBaseLocation("C:\\users\\player\\Gone"));
    const Discovery gone = DiscoverProjects(ReadBaseLocation(), "App");
    EXPECT_EQ(gone.ErrorText, MissingFolderText("C:\\users\\player\\Gone\\") +
                                  "\n(Read from the Wine prefix \"" + prefix + "\".)");

    // A prefix without user.reg (Wine never run) has no RPG Maker XP either.
    ScopedEnv fresh("WINEPREFIX", temp.filePath("empty-prefix").toUtf8());
    EXPECT_EQ(ReadBaseLocation().Status, BaseLocationStatus::KeyMissing);
}

TEST(Discovery, UnderWineTheBoxesNameThePrefixAndWhatIsMissingInIt) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Wine prefixes exist on Unix-like systems only";
#endif
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString home = temp.filePath("home");
    const QString prefix = temp.filePath("prefix");
    const QString userReg = prefix + "/user.reg";
    // HOME is redirected so that the default prefix ~/.wine lies inside the temporary folder.
    ScopedEnv homeEnv("HOME", home.toUtf8());
    const QString check = "\nPlease check if RPG Maker XP is correctly installed in this prefix "
                          "and if projects' default folder has correctly be defined.\n";
    const QString named = "(The Wine prefix is the one that WINEPREFIX names.)";
    const QString key = "HKEY_CURRENT_USER\\Software\\Enterbrain\\RPGXP";
    // The first line of a Wine registry file.
    const QString header = "WINE REGISTRY Version 2\n";

    struct Case {
        const char* Name;
        std::function<void()> Make; // builds the prefix
        QString Text;
    };
    // Each case states how it builds the prefix and the exact error text expected. The cases go
    // from no prefix folder at all to a BaseLocation value of the wrong type.
    const Case cases[] = {
        {"no prefix", [] {}, "Error : There is no Wine prefix \"" + prefix + "\"." + check + named},
        {"a prefix where Wine never ran", [&] { MakeFolder(prefix); },
         "Error : The Wine prefix \"" + prefix +
             "\" has no user registry (user.reg): Wine has not been run in it." + check + named},
        {"no key", [&] { WriteFile(userReg, (header + "[Software\\\\Wine]\n").toUtf8()); },
         "Error : The Wine prefix \"" + prefix +
             "\" holds no settings of RPG Maker XP: its user.reg has no key " + key + "." + check +
             named},
        {"no value",
         [&] {
             // A key with some value but not BaseLocation.
             WriteFile(
                 userReg,
                 (header + "[Software\\\\Enterbrain\\\\RPGXP]\n\"Language\"=dword:9\n").toUtf8());
         },
         "Error : In the Wine prefix \"" + prefix + "\", the key " + key +
             " has no value \"BaseLocation\" (the projects' default folder), or it is empty." +
             check + named},
        {"not a string",
         [&] {
             // BaseLocation stored as a dword, which gives the NotAString status.
             WriteFile(userReg, (header + "[Software\\\\Enterbrain\\\\RPGXP]\n"
                                          "\"BaseLocation\"=dword:1\n")
                                    .toUtf8());
         },
         "Invalid data type for 'BaseLocation'\n(Read from the Wine prefix \"" + prefix + "\".)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Starting from no prefix at all keeps one case's files from leaking into the next.
        QDir(prefix).removeRecursively();
        c.Make();
        // WINEPREFIX is set only after the prefix is built, and anew for each case.
        ScopedEnv prefixEnv("WINEPREFIX", prefix.toUtf8());
        EXPECT_EQ(DiscoverProjects(ReadBaseLocation(), "App").ErrorText, c.Text);
    }

    // Without WINEPREFIX the box says that the default prefix was read, and names it.
    ScopedEnv unset("WINEPREFIX", "");
    EXPECT_EQ(DiscoverProjects(ReadBaseLocation(), "App").ErrorText,
              "Error : There is no Wine prefix \"" + home + "/.wine\"." + check +
                  "(WINEPREFIX is not set, so the default prefix ~/.wine was read; set "
                  "WINEPREFIX to read another one.)");
}

TEST(Discovery, PrefixMadeByTheTestScript) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Wine prefixes and their drive links exist on Unix-like systems only";
#endif
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString prefix = temp.filePath("prefix");
    QProcess script;
    // LAUNCHER_TESTS_DIR locates make_wine_prefix.sh, which builds a prefix at the given path.
    // Waiting up to 30 s bounds a hung script, and a non-zero exit reports its error output.
    script.start("sh", {LAUNCHER_TESTS_DIR "/make_wine_prefix.sh", prefix});
    ASSERT_TRUE(script.waitForFinished(30000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();

    // Reads the given prefix directly, without WINEPREFIX.
    const BaseLocation location = ReadWineBaseLocation(prefix);
    ASSERT_EQ(location.Status, BaseLocationStatus::Found);
    const Discovery d = DiscoverProjects(location, "App");
    ASSERT_TRUE(d.Ok) << d.ErrorText.toStdString();
    // Quotes, '#' and spaces in folder names must survive discovery, and the list still ignores
    // case in its order.
    EXPECT_EQ(d.Projects, QStringList({"Dragon Quest \"Remix\"", "Forest #2", "gamma"}));
}

TEST(LaunchCommand, EditorAndGameWithAndWithoutWine) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
#ifdef Q_OS_WIN
    // Windows file names cannot hold '"', so single quotes test quoting there; elsewhere double
    // quotes do.
    const QString project = temp.filePath("It's a 'quest' #2");
#else
    const QString project = temp.filePath("It's a \"quest\" #2");
#endif
    // The game file is lower case on disk; the project file matches the looked-up name exactly.
    WriteFile(project + "/game.exe");
    WriteFile(project + "/Game.rxproj");

    const LaunchCommand editor = BuildLaunchCommand(LaunchKind::Editor, project, "/usr/bin/wine");
    EXPECT_TRUE(editor.StartProgram);
    EXPECT_EQ(editor.Program, "/usr/bin/wine");
    // The path is one argument, unquoted, since no shell is involved.
    EXPECT_EQ(editor.Arguments, QStringList({"start", "/unix", project + "/Game.rxproj"}));
    EXPECT_EQ(editor.WorkingFolder, project);

    const LaunchCommand game = BuildLaunchCommand(LaunchKind::Game, project, "/usr/bin/wine");
#ifdef Q_OS_WIN
    // Names differing in case only are one file there: either spelling opens it.
    ASSERT_EQ(game.Arguments.size(), 1);
    EXPECT_EQ(game.Arguments[0].compare(project + "/game.exe", Qt::CaseInsensitive), 0);
    EXPECT_EQ(game.TargetPath.compare(project + "/game.exe", Qt::CaseInsensitive), 0);
#else
    // The game's file is named as it really is: game.exe.
    EXPECT_EQ(game.Arguments, QStringList({project + "/game.exe"}));
    EXPECT_EQ(game.TargetPath, project + "/game.exe");
#endif
    EXPECT_EQ(game.WorkingFolder, project);

    // An empty wine path hands the file to the desktop instead.
    const LaunchCommand desktop = BuildLaunchCommand(LaunchKind::Editor, project, "");
    EXPECT_FALSE(desktop.StartProgram);
    EXPECT_EQ(desktop.TargetPath, project + "/Game.rxproj");

    // A file deleted since discovery is still named; opening it fails unreported.
    EXPECT_EQ(LaunchTargetPath(LaunchKind::Game, temp.filePath("gone")),
              temp.filePath("gone") + "/Game.exe");
}

TEST(LaunchCommand, APrefixOpensRxprojFilesOnlyWithAProgramRegisteredForThem) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray header = "WINE REGISTRY Version 2\n";
    // The registry files double each backslash, and the C++ literals double them again.
    const QByteArray type = "[Software\\\\Classes\\\\.rxproj] 1797141389\n@=\"RPGXP.Project\"\n";
    const QByteArray command =
        "[Software\\\\Classes\\\\RPGXP.Project\\\\shell\\\\open\\\\command]\n"
        "@=\"\\\"C:\\\\RPGXP\\\\RPGXP.exe\\\" \\\"%1\\\"\"\n";
    // What a fresh prefix holds: other file types, with their programs.
    const QByteArray others = "[Software\\\\Classes\\\\.txt]\n@=\"txtfile\"\n"
                              "[Software\\\\Classes\\\\txtfile\\\\shell\\\\open\\\\command]\n"
                              "@=\"notepad \\\"%1\\\"\"\n";
    // Each case gives user.reg and system.reg contents and whether ".rxproj" must count as opened.
    // A fresh prefix, a type without a program and a blank command must not. A user's type must
    // hide the machine's.
    const struct {
        const char* Name;
        QByteArray User, System;
        bool Opens;
    } cases[] = {
        {"no registry files", {}, {}, false},
        {"a fresh prefix", header, header + others, false},
        {"registered for the machine", header, header + others + type + command, true},
        {"type for the user, program for the machine", header + type, header + command, true},
        {"type without a program", header, header + type + others, false},
        {"a command without a command line", header,
         header + type +
             "[Software\\\\Classes\\\\RPGXP.Project\\\\shell\\\\open\\\\command]\n@=\"\"\n",
         false},
        {"a program under the extension itself", header,
         header + "[Software\\\\Classes\\\\.rxproj\\\\shell\\\\edit\\\\command]\n@=\"rpgxp %1\"\n",
         true},
        {"names in other letter cases", header,
         header + "[Software\\\\Classes\\\\.RXPROJ]\n@=\"rpgxp.project\"\n" + command, true},
        {"the user's type comes first", header + "[Software\\\\Classes\\\\.rxproj]\n@=\"Other\"\n",
         header + type + command, false},
        {"not a registry file", {}, "[Software\\\\Classes\\\\.rxproj]\n" + command, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own prefix folder, named after the case; the names hold spaces and an
        // apostrophe.
        const QString prefix = temp.filePath(c.Name);
        MakeFolder(prefix);
        // Empty contents mean the file is not written at all.
        if (!c.User.isEmpty()) WriteFile(prefix + "/user.reg", c.User);
        if (!c.System.isEmpty()) WriteFile(prefix + "/system.reg", c.System);
        EXPECT_EQ(WinePrefixOpens(prefix, ".rxproj"), c.Opens);
    }
}

} // namespace
