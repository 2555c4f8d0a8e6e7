#include "base_location.h"
#include "discovery.h"
#include "launch_command.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A projects folder: Alpha, gamma and Zeta are projects, delta too (its GAME.EXE differs only
// in case); beta is not, nor the hidden .secret, rxonly (only Game.rxproj) or exedir (whose
// Game.exe is a folder).
void MakeProjects(const QString& base) {
    MakeFolder(base + "/beta");
    WriteFile(base + "/Alpha/Game.exe");
    WriteFile(base + "/Alpha/Game.rxproj");
    WriteFile(base + "/gamma/Game.exe");
    WriteFile(base + "/Zeta/Game.exe");
    WriteFile(base + "/delta/GAME.EXE");
    WriteFile(base + "/.secret/Game.exe");
    WriteFile(base + "/rxonly/Game.rxproj");
    MakeFolder(base + "/exedir/Game.exe");
    WriteFile(base + "/Game.exe");
}

TEST(Discovery, ListsFoldersHoldingGameExeInNameOrder) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString shallow = temp.filePath("RPGXP");
    const QString deep = temp.filePath("one/two/three/RPGXP");
    const QString none = temp.filePath("none");
    const QString empty = temp.filePath("empty");
    MakeProjects(shallow);
    MakeProjects(deep);
    MakeFolder(none + "/beta");
    WriteFile(none + "/rxonly/Game.rxproj");
    MakeFolder(empty);

    const QStringList projects{"Alpha", "delta", "gamma", "Zeta"};
    EXPECT_EQ(ListProjects(shallow), projects);
    EXPECT_EQ(ListProjects(shallow + "/"), projects);
    EXPECT_EQ(ListProjects(deep), projects);
    EXPECT_EQ(ListProjects(none), QStringList());
    EXPECT_EQ(ListProjects(empty), QStringList());
    EXPECT_EQ(ListSubfolders(shallow),
              QStringList({"Alpha", "beta", "delta", "exedir", "gamma", "rxonly", "Zeta"}));
}

TEST(Discovery, ErrorBoxesAndResult) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    MakeProjects(temp.filePath("RPGXP"));
    const QString installText =
        "Error : Please check if RPG Maker XP is correctly installed and if projects' default "
        "folder has correctly be defined.";
    const QString missingText = "Error : The directory \"C:\\Nowhere\\\" doesn't exist.\n"
                                "Please check if it's correctly entered in RPG Maker XP.";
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
    for (const auto& c : failures) {
        SCOPED_TRACE(c.Name);
        const Discovery d = DiscoverProjects(c.Location, "App");
        EXPECT_FALSE(d.Ok);
        EXPECT_EQ(d.ErrorTitle, c.Title);
        EXPECT_EQ(d.ErrorText, c.Text);
    }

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
    const QString prefix = QFileInfo(temp.path()).canonicalFilePath() + "/prefix";
    MakeWinePrefix(prefix, UserRegWithBaseLocation("C:\\USERS\\Player\\My Documents\\rpgxp #1"));
    const QString base = prefix + "/drive_c/users/player/My Documents/RPGXP #1";
    MakeProjects(base);

    ScopedEnv env("WINEPREFIX", prefix.toUtf8());
    const BaseLocation location = ReadBaseLocation();
    EXPECT_EQ(location.Status, BaseLocationStatus::Found);
    EXPECT_EQ(location.Value, "C:\\USERS\\Player\\My Documents\\rpgxp #1");
    EXPECT_EQ(location.LocalFolder, base);
    const Discovery d = DiscoverProjects(location, "App");
    ASSERT_TRUE(d.Ok) << d.ErrorText.toStdString();
    EXPECT_EQ(d.Projects, QStringList({"Alpha", "delta", "gamma", "Zeta"}));

    // A folder that the prefix does not hold is reported with the path as RPG Maker XP has it.
    WriteFile(prefix + "/user.reg", UserRegWithBaseLocation("C:\\users\\player\\Gone"));
    const Discovery gone = DiscoverProjects(ReadBaseLocation(), "App");
    EXPECT_EQ(gone.ErrorText, MissingFolderText("C:\\users\\player\\Gone\\"));

    // A prefix without user.reg (Wine never run) has no RPG Maker XP either.
    ScopedEnv fresh("WINEPREFIX", temp.filePath("empty-prefix").toUtf8());
    EXPECT_EQ(ReadBaseLocation().Status, BaseLocationStatus::KeyMissing);
}

TEST(Discovery, PrefixMadeByTheTestScript) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Wine prefixes and their drive links exist on Unix-like systems only";
#endif
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString prefix = temp.filePath("prefix");
    QProcess script;
    script.start("sh", {LAUNCHER_TESTS_DIR "/make_wine_prefix.sh", prefix});
    ASSERT_TRUE(script.waitForFinished(30000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();

    const BaseLocation location = ReadWineBaseLocation(prefix);
    ASSERT_EQ(location.Status, BaseLocationStatus::Found);
    const Discovery d = DiscoverProjects(location, "App");
    ASSERT_TRUE(d.Ok) << d.ErrorText.toStdString();
    EXPECT_EQ(d.Projects, QStringList({"Dragon Quest \"Remix\"", "Forest #2", "gamma"}));
}

TEST(LaunchCommand, EditorAndGameWithAndWithoutWine) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
#ifdef Q_OS_WIN
    const QString project = temp.filePath("It's a 'quest' #2");
#else
    const QString project = temp.filePath("It's a \"quest\" #2");
#endif
    WriteFile(project + "/game.exe");
    WriteFile(project + "/Game.rxproj");

    const LaunchCommand editor = BuildLaunchCommand(LaunchKind::Editor, project, "/usr/bin/wine");
    EXPECT_TRUE(editor.StartProgram);
    EXPECT_EQ(editor.Program, "/usr/bin/wine");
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

    const LaunchCommand desktop = BuildLaunchCommand(LaunchKind::Editor, project, "");
    EXPECT_FALSE(desktop.StartProgram);
    EXPECT_EQ(desktop.TargetPath, project + "/Game.rxproj");

    // A file deleted since discovery is still named; opening it fails unreported.
    EXPECT_EQ(LaunchTargetPath(LaunchKind::Game, temp.filePath("gone")),
              temp.filePath("gone") + "/Game.exe");
}

} // namespace
