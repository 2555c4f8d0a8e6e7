// porteval-cli as a program: its command line, its output and its exit status.

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <sstream>
#include <string>

#ifdef _WIN32
#include "converter/core/tool_runner.h"

#include <process.h>
#define getpid _getpid
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Status stays -1 when the program did not end normally, a value no test expects.
struct TOutcome {
    int Status = -1;
    std::string Out;
    std::string Err;
};

std::string ReadText(const fs::path& path) {
    // Text mode: on Windows the program writes CR LF line ends, read back as "\n".
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Binary mode, so output files are compared byte for byte with no line-end translation.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

#ifndef _WIN32
// Each single quote becomes '\'' (close, escaped quote, reopen), so any text reaches the program
// as one word. Example: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
#endif

class CliTest : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The folder name holds the process id and the test name, so parallel test processes never
        // share it. Clearing it first removes what an earlier, aborted run left behind.
        root_ = fs::temp_directory_path() /
                ("porteval_cli_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "work");
        project_ = root_ / "project";
        // The target folder is not created here, because several tests check that a refused run
        // never creates it.
        target_ = root_ / "target";
        fs::create_directories(project_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Runs porteval-cli with `arguments` in the folder "work" (its start-up folder).
    TOutcome Run(const std::vector<std::string>& arguments) {
#ifdef _WIN32
        // Through cmd.exe: arguments quoted as the program's runtime reads them back, an extra
        // pair of quotes around the line for cmd /c, "cd /d" as the folder may be on another
        // drive, and the program's path made absolute for the same reason.
        auto quoted = [](const fs::path& path) { return "\"" + path.string() + "\""; };
        std::string command =
            "cd /d " + quoted(root_ / "work") + " && " + quoted(fs::absolute(PORTEVAL_CLI));
        for (const auto& a : arguments)
            command += " " + platform::QuoteWindowsArgument(a);
        // Output goes to files, so the program does not see a terminal and prints plain lines.
        // Input comes from NUL, so nothing can wait on the keyboard.
        command += " >" + quoted(root_ / "out.txt") + " 2>" + quoted(root_ / "err.txt") + " <NUL";
        TOutcome outcome;
        outcome.Status = std::system(("\"" + command + "\"").c_str());
#else
        std::string command =
            "cd " + ShellQuoted((root_ / "work").string()) + " && " + ShellQuoted(PORTEVAL_CLI);
        for (const auto& a : arguments)
            command += " " + ShellQuoted(a);
        command += " >" + ShellQuoted((root_ / "out.txt").string()) + " 2>" +
                   ShellQuoted((root_ / "err.txt").string()) + " </dev/null";
        TOutcome outcome;
        int status = std::system(command.c_str());
        // A program killed by a signal gives -1 rather than a status, so it fails every status
        // check.
        outcome.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
        outcome.Out = ReadText(root_ / "out.txt");
        outcome.Err = ReadText(root_ / "err.txt");
        return outcome;
    }

    // A small picture in project/FOLDER/NAME, written in the format of its extension.
    void Picture(const std::string& folder, const std::string& name, int32_t width = 6,
                 int32_t height = 4) {
        fs::create_directories(project_ / folder);
        // The background colour, with different colours in two corners, keeps the picture from
        // being uniform. The top-left pixel is the one later read as the key colour.
        imaging::TWorkspace ws(width, height, 0x203040);
        ws.Image().SetColour(0, 0, 0xFF00FF);
        ws.Image().SetColour(width - 1, height - 1, 0x00FF00);
        imaging::TWorkspaceIO io(&ws);
        // Eight bits times three samples: a 24-bit RGB file.
        io.Params.SampleBits = 8;
        io.Params.SampleCount = 3;
        auto path = project_ / folder / name;
        std::string ext = path.extension().string();
        // Only the .png and .PNG extensions are written as PNG; every other name, whatever its
        // extension, gets a BMP.
        if (ext == ".png" || ext == ".PNG")
            io.SavePngFile(path);
        else
            io.SaveBmpFile(path);
    }

    std::vector<std::string> Folders() {
        return {"--project", project_.string(), "--target", target_.string()};
    }

    fs::path root_, project_, target_;
};

TEST_F(CliTest, HelpExplainsTheCommandLine) {
    auto outcome = Run({"--help"});
    EXPECT_EQ(outcome.Status, 0);
    EXPECT_NE(
        outcome.Out.find("Usage: porteval-cli --project DIR (--target DIR | --xp-project XPDIR "
                         "[--overwrite])"),
        std::string::npos);
    EXPECT_NE(outcome.Out.find("--no-correct-transparency"), std::string::npos);
    EXPECT_TRUE(outcome.Err.empty());
}

TEST_F(CliTest, BadCommandLinesGetTheUsage) {
    // Each case pairs the arguments with part of the expected message. Every case must exit with 2
    // and print the usage after the message. --jobs 0 is refused here even though a Jobs value of
    // 0 in the options means one job per processor core.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "project folder is missing"},
        {{"--project", "p"}, "target folder is missing"},
        {{"--project", "p", "--target", "t", "--filter", "bicubic"}, "unknown filter"},
        {{"--project", "p", "--target", "t", "--categories", "CharSet,Sprites"},
         "unknown category \"Sprites\""},
        {{"--project", "p", "--target", "t", "--frobnicate"}, "unknown option"},
        {{"--project", "p", "--target", "t", "--24bit=yes"}, "takes no value"},
        {{"--project", "p", "--target"}, "needs a value"},
        {{"--project", "p", "--target", "t", "--jobs", "0"}, "--jobs needs a whole number"},
        {{"--project", "p", "--target", "t", "--jobs", "2x"}, "--jobs needs a whole number"},
        {{"--project", "p", "--target", "t", "--xp-project", "x"}, "exclude each other"},
        {{"--project", "p", "--target", "t", "--overwrite"}, "applies to --xp-project only"},
        {{"--project", "p", "--xp-project", ""}, "RPG Maker XP project folder is missing"},
    };
    for (const auto& [arguments, message] : cases) {
        auto outcome = Run(arguments);
        EXPECT_EQ(outcome.Status, 2) << message;
        EXPECT_NE(outcome.Err.find(message), std::string::npos) << outcome.Err;
        EXPECT_NE(outcome.Err.find("Usage:"), std::string::npos) << message;
    }
}

// The category names are matched regardless of case and spacing. Files come out in table order
// (Backdrop before Monster) and, within a folder, in name order. The percentage on each line is
// the share done before that file: 0, then 1/3 as 33, then 2/3 as 67. Outputs get a lowercase
// .png.
TEST_F(CliTest, ConvertsTheChosenCategoriesInTableOrderWithPlainLines) {
    Picture("Monster", "slime.bmp");
    Picture("Backdrop", "sky.PNG");
    Picture("Backdrop", "Field.bmp");
    Picture("Title", "title.bmp"); // not chosen
    auto arguments = Folders();
    arguments.insert(arguments.end(),
                     {"--categories", "monster, BACKDROP", "--24bit", "--jobs", "1"});
    auto outcome = Run(arguments);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;
    EXPECT_EQ(outcome.Out,
              "  0% Backdrop/Field.bmp\n 33% Backdrop/sky.PNG\n 67% Monster/slime.bmp\n"
              "3 files converted into \"" +
                  target_.string() + "\"\n");
    EXPECT_TRUE(fs::exists(target_ / "Backdrop" / "sky.png"));
    EXPECT_TRUE(fs::exists(target_ / "Backdrop" / "Field.png"));
    EXPECT_TRUE(fs::exists(target_ / "Monster" / "slime.png"));
    EXPECT_FALSE(fs::exists(target_ / "Title"));

    imaging::TWorkspace ws;
    imaging::TWorkspaceIO io(&ws);
    io.LoadPngFile(target_ / "Monster" / "slime.png");
    // The 6-pixel-wide source is doubled to 12.
    EXPECT_EQ(ws.Image().Width(), 12);
    EXPECT_EQ(io.Params.SampleCount, 4); // 24 bits with the key colour transparent
}

// One job and three jobs must give the same lines in the same order and byte-identical outputs.
TEST_F(CliTest, SeveralJobsShowEveryFileInOrderAndGiveTheSameOutputs) {
    for (int i = 0; i < 6; ++i)
        Picture("Backdrop", "b" + std::to_string(i) + ".bmp", 40 + i, 30);
    Picture("Monster", "slime.png");
    auto arguments = Folders();
    arguments.insert(arguments.end(), {"--categories", "Backdrop,Monster", "--jobs", "1"});
    ASSERT_EQ(Run(arguments).Status, 0);
    const fs::path oneJob = root_ / "one";
    // The one-job outputs are moved aside, so the second run writes into a fresh target.
    fs::rename(target_, oneJob);
    // This replaces the "1" that follows --jobs, the last argument.
    arguments.back() = "3";
    auto outcome = Run(arguments);
    ASSERT_EQ(outcome.Status, 0) << outcome.Err;

    // One line per file, in list order, the percentages never going back.
    std::istringstream lines(outcome.Out);
    std::vector<std::string> files;
    int previous = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("files converted") != std::string::npos) {
            EXPECT_EQ(line, "7 files converted into \"" + target_.string() + "\"");
            continue;
        }
        // A line is "%3d%% " then the name: the first three characters hold the number (std::stoi
        // skips the leading spaces), and the name starts after the five characters "NNN% ".
        const int percent = std::stoi(line.substr(0, 3));
        EXPECT_GE(percent, previous) << line;
        previous = percent;
        files.push_back(line.substr(5));
    }
    EXPECT_EQ(files, (std::vector<std::string>{"Backdrop/b0.bmp", "Backdrop/b1.bmp",
                                               "Backdrop/b2.bmp", "Backdrop/b3.bmp",
                                               "Backdrop/b4.bmp", "Backdrop/b5.bmp",
                                               "Monster/slime.png"}));
    for (const char* name : {"Backdrop/b0.png", "Backdrop/b5.png", "Monster/slime.png"})
        EXPECT_TRUE(ReadBytes(target_ / name) == ReadBytes(oneJob / name)) << name;
}

// An XP target must hold Game.rxproj. Monster pictures land in Graphics/Battlers and Battle
// pictures in Graphics/Animations. A second run without --overwrite is refused, lists the existing
// outputs and leaves them untouched.
TEST_F(CliTest, WritesIntoAnRpgMakerXpProjectWithoutReplacingFilesUnasked) {
    Picture("Monster", "slime.bmp");
    Picture("Battle", "fire.png");
    const fs::path xp = root_ / "xp project";
    const std::vector<std::string> arguments = {"--project", project_.string(), "--xp-project",
                                                xp.string(), "--categories",    "all"};

    fs::create_directories(xp / "Graphics");
    auto notAProject = Run(arguments);
    EXPECT_EQ(notAProject.Status, 1);
    EXPECT_NE(notAProject.Err.find("is not an RPG Maker XP project: it holds no Game.rxproj"),
              std::string::npos)
        << notAProject.Err;

    std::ofstream(xp / "Game.rxproj") << "RPGXP 1.02\n";
    auto first = Run(arguments);
    ASSERT_EQ(first.Status, 0) << first.Err;
    EXPECT_NE(first.Out.find("2 files converted into \"" + xp.string() + "\""), std::string::npos)
        << first.Out;
    EXPECT_TRUE(fs::exists(xp / "Graphics" / "Battlers" / "slime.png"));
    EXPECT_TRUE(fs::exists(xp / "Graphics" / "Animations" / "fire.png"));

    // Real transparency: the key colour (the top-left pixel) has alpha 0 in a paletted file.
    imaging::TWorkspace ws;
    imaging::TWorkspaceIO io(&ws);
    io.LoadPngFile(xp / "Graphics" / "Battlers" / "slime.png");
    ASSERT_FALSE(io.IoAborted);
    EXPECT_EQ(ws.Image().AlphaAt(0, 0), 0);
    EXPECT_EQ(ws.Image().AlphaAt(5, 5), 255);

    // The write time is kept to prove that the refused run below does not rewrite the file.
    const auto written = fs::last_write_time(xp / "Graphics" / "Battlers" / "slime.png");
    auto again = Run(arguments);
    EXPECT_EQ(again.Status, 1);
    EXPECT_NE(again.Err.find("2 files of this conversion already exist"), std::string::npos)
        << again.Err;
    // The existing files are listed relative to the project and sorted by name.
    EXPECT_NE(again.Err.find("Graphics/Animations/fire.png, Graphics/Battlers/slime.png"),
              std::string::npos)
        << again.Err;
    EXPECT_NE(again.Err.find("add --overwrite to replace them"), std::string::npos) << again.Err;
    EXPECT_EQ(fs::last_write_time(xp / "Graphics" / "Battlers" / "slime.png"), written);

    auto withOverwrite = arguments;
    withOverwrite.push_back("--overwrite");
    auto replaced = Run(withOverwrite);
    EXPECT_EQ(replaced.Status, 0) << replaced.Err;
}

// good.bmp sorts before later.png, so it is converted first, and its output stays after the run
// fails on the undecodable file.
TEST_F(CliTest, FailuresNameTheFileAndTheReason) {
    Picture("Backdrop", "good.bmp");
    fs::create_directories(project_ / "Backdrop");
    std::ofstream(project_ / "Backdrop" / "later.png") << "this is no picture";
    auto arguments = Folders();
    arguments.insert(arguments.end(), {"--categories", "Backdrop"});
    auto outcome = Run(arguments);
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_NE(outcome.Err.find((project_ / "Backdrop" / "later.png").string()), std::string::npos)
        << outcome.Err;
    EXPECT_NE(outcome.Err.find("cannot be decoded: not a PNG file"), std::string::npos)
        << outcome.Err;
    EXPECT_TRUE(fs::exists(target_ / "Backdrop" / "good.png"));
    EXPECT_FALSE(fs::exists(target_ / "Backdrop" / "later.png"));
}

TEST_F(CliTest, RefusesUnusableFoldersAndAMissingTool) {
    Picture("Backdrop", "sky.bmp");
    // The trailing slash must not hide that both folders are one; nothing is written into the
    // project.
    auto same = Run({"--project", project_.string(), "--target", project_.string() + "/",
                     "--categories", "all"});
    EXPECT_EQ(same.Status, 1);
    EXPECT_NE(same.Err.find("The target folder is the project folder"), std::string::npos)
        << same.Err;
    EXPECT_FALSE(fs::exists(project_ / "Backdrop" / "sky.png"));

    // Without --categories the default categories apply; the run fails because the project folder
    // is missing.
    auto missing = Run({"--project", (root_ / "nowhere").string(), "--target", target_.string()});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Err.find("does not exist"), std::string::npos) << missing.Err;

    auto arguments = Folders();
    arguments.insert(arguments.end(), {"--categories", "Backdrop", "--filter", "Super2xSaI",
                                       "--tool", (root_ / "no-such-tool").string()});
    auto noTool = Run(arguments);
    EXPECT_EQ(noTool.Status, 1);
    EXPECT_NE(noTool.Err.find("no-such-tool"), std::string::npos) << noTool.Err;
    EXPECT_NE(noTool.Err.find("cannot be started"), std::string::npos) << noTool.Err;
}

// In each case the run must fail before it creates the target folder. The default categories are
// CharSet and ChipSet, and "all" lists all sixteen.
TEST_F(CliTest, RefusesRunsThatWouldConvertNothing) {
    Picture("Backdrop", "sky.bmp");
    std::ofstream(root_ / "file.txt") << "not a folder";
    fs::create_directories(root_ / "empty");
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Message;
    } cases[] = {
        {{"--project", (root_ / "file.txt").string(), "--target", target_.string()},
         "is a file, not a folder"},
        {{"--project", project_.string(), "--target", target_.string(), "--categories", ""},
         "No category is chosen"},
        {{"--project", (root_ / "empty").string(), "--target", target_.string()},
         "holds none of the category folders looked for (CharSet, ChipSet)"},
        {{"--project", (root_ / "empty").string(), "--target", target_.string(), "--categories",
          "all"},
         "(Backdrop, Battle, Battle2, BattleCharSet, BattleWeapon, CharSet, ChipSet, FaceSet, "
         "Frame, GameOver, Monster, Panorama, Picture, System, System2, Title)"},
    };
    for (const auto& c : cases) {
        auto outcome = Run(c.Arguments);
        EXPECT_EQ(outcome.Status, 1) << c.Message;
        EXPECT_NE(outcome.Err.find(c.Message), std::string::npos) << outcome.Err;
        EXPECT_FALSE(fs::exists(target_)) << c.Message;
    }
}

TEST_F(CliTest, CollidingOutputsMislabelledAndOversizedSources) {
    // Two sources, one output: refused before anything is written, both named.
    Picture("Backdrop", "sky.bmp");
    Picture("Monster", "a.bmp");
    Picture("Monster", "a.png");
    auto arguments = Folders();
    arguments.insert(arguments.end(), {"--categories", "all"});
    auto collide = Run(arguments);
    EXPECT_EQ(collide.Status, 1);
    EXPECT_NE(collide.Err.find((project_ / "Monster" / "a.bmp").string() + "\" and \"" +
                               (project_ / "Monster" / "a.png").string()),
              std::string::npos)
        << collide.Err;
    EXPECT_FALSE(fs::exists(target_));
    fs::remove(project_ / "Monster" / "a.png");

    // A BMP named .PNG is read for what it is.
    Picture("Monster", "b.bmp", 7, 5);
    // A BMP file with a .PNG name; its output must still be the doubled picture, 7 to 14 pixels
    // wide.
    fs::rename(project_ / "Monster" / "b.bmp", project_ / "Monster" / "b.PNG");
    auto mislabelled = Run(arguments);
    EXPECT_EQ(mislabelled.Status, 0) << mislabelled.Err;
    imaging::TWorkspace ws;
    imaging::TWorkspaceIO io(&ws);
    io.LoadPngFile(target_ / "Monster" / "b.png");
    EXPECT_EQ(ws.Image().Width(), 14);

    // Wider than the converter can double: the run ends naming the picture and the limit.
    Picture("Panorama", "wide.bmp", 8193, 2);
    auto wide = Run(arguments);
    EXPECT_EQ(wide.Status, 1);
    EXPECT_NE(wide.Err.find("wide.bmp"), std::string::npos) << wide.Err;
    EXPECT_NE(wide.Err.find("8193 \xC3\x97 2 pixels exceeds the limit of 8192 pixels a side"),
              std::string::npos)
        << wide.Err;
    // The earlier outputs exist in the target from the previous run, but the oversized picture
    // must leave none.
    EXPECT_FALSE(fs::exists(target_ / "Panorama" / "wide.png"));
}

#ifndef _WIN32

// --- process-level cases that need a POSIX shell ---------------------------------------------

class CliShellTest : public CliTest {
protected:
    // Runs a shell script in the folder "work" with PORTEVAL_CLI and ROOT set; returns its exit
    // status.
    int Shell(const std::string& script) {
        // set -u makes any unset variable stop the script. CLI and ROOT are plain shell variables;
        // scripts that start children needing them export them.
        std::ofstream(root_ / "script.sh") << "set -u\nCLI=" << ShellQuoted(PORTEVAL_CLI)
                                           << "\nROOT=" << ShellQuoted(root_.string()) << "\n"
                                           << script;
        std::string command = "cd " + ShellQuoted((root_ / "work").string()) + " && sh " +
                              ShellQuoted((root_ / "script.sh").string()) + " >" +
                              ShellQuoted((root_ / "out.txt").string()) + " 2>" +
                              ShellQuoted((root_ / "err.txt").string()) + " </dev/null";
        int status = std::system(command.c_str());
        out_ = ReadText(root_ / "out.txt");
        err_ = ReadText(root_ / "err.txt");
        // As in Run, a shell killed by a signal gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A fake tool: a shell script with `body`.
    fs::path Tool(const std::string& body) {
        fs::path tool = root_ / "tool.sh";
        std::ofstream(tool) << "#!/bin/sh\n" << body << "\n";
        // owner_all includes the execute bit, so the script can be started directly through its
        // #!/bin/sh line.
        fs::permissions(tool, fs::perms::owner_all);
        return tool;
    }
    std::string Arguments(const std::string& more) {
        return "--project " + ShellQuoted(project_.string()) + " --target " +
               ShellQuoted(target_.string()) + " " + more;
    }
    std::string out_, err_;
};

TEST_F(CliShellTest, SignalsStopTheRunEndTheToolAndRemoveTheExchangeFolder) {
    Picture("Backdrop", "a.bmp");
    Picture("Backdrop", "b.bmp");
    // exec replaces the shell with sleep, so the recorded process id is that of the process still
    // running when the signal arrives.
    fs::path tool = Tool("echo $$ > \"$ROOT/tool.pid\"\nexec sleep 600");
    for (const char* signal : {"TERM", "HUP", "INT"}) {
        SCOPED_TRACE(signal);
        fs::remove_all(root_ / "tmp");
        fs::create_directories(root_ / "tmp");
        fs::remove(root_ / "tool.pid");
        // ROOT is exported for the fake tool. The script waits up to 200 × 0.05 s = 10 s for the
        // tool to write its id, signals the program and waits for it. kill -0 then checks whether
        // the tool is still alive. TMPDIR points at a fresh folder, so any exchange files left
        // behind are visible.
        int status = Shell("export ROOT\nTMPDIR=\"$ROOT/tmp\" \"$CLI\" " +
                           Arguments("--categories Backdrop --filter super2xsai --tool " +
                                     ShellQuoted(tool.string())) +
                           " &\npid=$!\n"
                           "i=0; while [ ! -s \"$ROOT/tool.pid\" ] && [ $i -lt 200 ]; do sleep 0.05; "
                           "i=$((i+1)); done\n"
                           "kill -" + std::string(signal) + " $pid\nwait $pid\nstatus=$?\n"
                           "kill -0 \"$(cat \"$ROOT/tool.pid\")\" 2>/dev/null && echo tool-alive\n"
                           "exit $status\n");
        EXPECT_EQ(status, 130) << err_;
        EXPECT_EQ(out_.find("tool-alive"), std::string::npos) << "the tool was left running";
        EXPECT_NE(err_.find("interrupted"), std::string::npos) << err_;
        EXPECT_TRUE(fs::is_empty(root_ / "tmp")) << "the exchange folder was left behind";
        // The stop comes while a.bmp is in progress, so b.bmp is never converted.
        EXPECT_FALSE(fs::exists(target_ / "Backdrop" / "b.png"));
    }
}

TEST_F(CliShellTest, AToolPastItsTimeLimitIsEndedAndNamed) {
    Picture("Backdrop", "a.bmp");
    fs::path tool = Tool("exec sleep 600");
    fs::create_directories(root_ / "tmp");
    // A limit of half a second against a tool that sleeps for ten minutes.
    int status = Shell("TMPDIR=\"$ROOT/tmp\" \"$CLI\" " +
                       Arguments("--categories Backdrop --filter super2xsai --tool-timeout 0.5 "
                                 "--tool " +
                                 ShellQuoted(tool.string())));
    EXPECT_EQ(status, 1);
    EXPECT_NE(err_.find("did not end within the limit of 0.5 s and was ended"), std::string::npos)
        << err_;
    EXPECT_TRUE(fs::is_empty(root_ / "tmp"));
    // A value that is not a number is a command-line error, exit 2, checked before any folder is
    // looked at.
    auto bad = Run({"--project", "p", "--target", "t", "--tool-timeout", "soon"});
    EXPECT_EQ(bad.Status, 2);
    EXPECT_NE(bad.Err.find("--tool-timeout needs a number of seconds"), std::string::npos);
}

TEST_F(CliShellTest, AToolResultOfTheWrongSizeIsRefused) {
    Picture("CharSet", "hero.bmp", 288, 256);
    // Returns its input as it is.
    fs::path tool = Tool("cp \"$1\" \"$2\"");
    int status = Shell("\"$CLI\" " + Arguments("--categories CharSet --filter super2xsai --tool " +
                                               ShellQuoted(tool.string())));
    EXPECT_EQ(status, 1);
    // The 288 × 256 source must come back as 576 × 512.
    EXPECT_NE(err_.find("tool.sh\" returned a picture of 288 \xC3\x97 256 pixels instead of "
                        "576 \xC3\x97 512"),
              std::string::npos)
        << err_;
    EXPECT_FALSE(fs::exists(target_ / "CharSet" / "hero"));
}

TEST_F(CliShellTest, ConcurrentRunsFromOneFolderKeepTheirExchangeFilesApart) {
    // Two projects, two targets, one start-up folder holding pictures named like the exchange
    // files, and a category folder holding such pictures too: all converted, none touched.
    const fs::path first = project_;
    // Pictures are named like the program's exchange files, with sizes that differ between the two
    // projects, so a mixed-up exchange file would show as a wrong size.
    Picture("Battle", "Arrow.png", 480, 288);
    Picture("Battle", "temp.bmp", 40, 30);
    Picture("Battle", "Result.bmp", 50, 20);
    project_ = root_ / "project2";
    Picture("Battle", "Arrow.png", 320, 240);
    project_ = first;
    Picture("Battle", "temp.bmp", 40, 30);
    // The start-up folder gets copies of such pictures too; at the end it must hold exactly these
    // two files.
    fs::copy_file(project_ / "Battle" / "temp.bmp", root_ / "work" / "temp.bmp");
    fs::copy_file(project_ / "Battle" / "Result.bmp", root_ / "work" / "Result.bmp");
    const std::string tool = (fs::path(PORTEVAL_CLI).parent_path() / "2xsai").string();
    // The real tool is needed here; without it beside the program the test is skipped.
    if (!fs::exists(tool)) GTEST_SKIP() << "no Super2xSaI tool beside porteval-cli";
    auto run = [&](const fs::path& project, const fs::path& target) {
        return "\"$CLI\" --project " + ShellQuoted(project.string()) + " --target " +
               ShellQuoted(target.string()) + " --categories Battle --filter super2xsai";
    };
    // Three rounds of two runs at once from the shared start-up folder, exit 11 or 12 naming the
    // run that failed. Then a run started inside the category folder itself.
    int status = Shell("for i in 1 2 3; do\n" + run(first, root_ / "t1") + " >/dev/null & a=$!\n" +
                       run(root_ / "project2", root_ / "t2") +
                       " >/dev/null & b=$!\n"
                       "wait $a || exit 11\nwait $b || exit 12\ndone\n"
                       "cd " + ShellQuoted((first / "Battle").string()) + " && " +
                       run(first, root_ / "t3") + " >/dev/null\n");
    ASSERT_EQ(status, 0) << err_;
    auto size = [](const fs::path& path) {
        imaging::TWorkspace ws;
        imaging::TWorkspaceIO io(&ws);
        io.LoadPngFile(path);
        return std::pair{ws.Image().Width(), ws.Image().Height()};
    };
    // Each output must be the doubled size of its own source: 480 × 288 gives 960 × 576, and 320 ×
    // 240 gives 640 × 480.
    EXPECT_EQ(size(root_ / "t1" / "Battle" / "Arrow.png"), std::pair(960, 576));
    EXPECT_EQ(size(root_ / "t2" / "Battle" / "Arrow.png"), std::pair(640, 480));
    EXPECT_EQ(size(root_ / "t3" / "Battle" / "temp.png"), std::pair(80, 60));
    EXPECT_EQ(size(root_ / "t3" / "Battle" / "Result.png"), std::pair(100, 40));
    // The start-up folders hold what they held.
    std::vector<std::string> work;
    for (const auto& entry : fs::directory_iterator(root_ / "work"))
        work.push_back(entry.path().filename().string());
    std::sort(work.begin(), work.end());
    EXPECT_EQ(work, (std::vector<std::string>{"Result.bmp", "temp.bmp"}));
    imaging::TWorkspace ws;
    imaging::TWorkspaceIO io(&ws);
    io.LoadBmpFile(project_ / "Battle" / "Result.bmp");
    // The source named like an exchange file must still be 50 pixels wide, not overwritten by the
    // tool.
    EXPECT_EQ(ws.Image().Width(), 50);
}

TEST_F(CliShellTest, ASuper2xSaIRunStartedFromAFolderThatCannotBeWrittenWorks) {
    // As a Start-menu shortcut into Program Files starts it: a read-only start-up folder (a
    // read-only tmpfs, which even root cannot write, in a mount namespace of its own).
    Picture("Backdrop", "sky.bmp", 16, 12);
    const fs::path readOnly = root_ / "read-only";
    fs::create_directories(readOnly);
    // Exit 99 means no tmpfs can be mounted, 98 that the folder cannot be entered, and 97 that the
    // folder is writable after all, which would make the test meaningless.
    std::ofstream(root_ / "inner.sh")
        << "mount -t tmpfs -o ro tmpfs " << ShellQuoted(readOnly.string()) << " || exit 99\n"
        << "cd " << ShellQuoted(readOnly.string()) << " || exit 98\n"
        << "touch probe 2>/dev/null && exit 97\n"
        << "\"$CLI\" " << Arguments("--categories Backdrop --filter super2xsai") << "\n";
    int status = Shell("export CLI ROOT\nunshare -m sh \"$ROOT/inner.sh\"");
    // Environments without mount rights or without unshare skip the test instead of failing it.
    if (status == 99 || (status == 1 && err_.find("unshare") != std::string::npos))
        GTEST_SKIP() << "no read-only tmpfs can be mounted here: " << err_;
    ASSERT_EQ(status, 0) << err_;
    imaging::TWorkspace ws;
    imaging::TWorkspaceIO io(&ws);
    io.LoadPngFile(target_ / "Backdrop" / "sky.png");
    // The 16-pixel-wide sky doubled to 32 proves the tool ran.
    EXPECT_EQ(ws.Image().Width(), 32);
}

TEST_F(CliShellTest, AFailedWriteKeepsTheOldOutputAndSaysWhy) {
    // A picture of noise, whose output cannot shrink much: first a good output, then runs that
    // cannot write it.
    fs::create_directories(project_ / "Backdrop");
    imaging::TWorkspace noise(60, 40);
    // A linear congruential step per pixel gives reproducible noise that compresses badly.
    uint32_t seed = 12345;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 60; ++x) {
            seed = seed * 1103515245u + 12345u;
            noise.Image().SetColour(x, y, (seed >> 8) & 0xFFFFFF);
        }
    imaging::TWorkspaceIO noiseIo(&noise);
    noiseIo.Params.SampleBits = 8;
    noiseIo.Params.SampleCount = 3;
    noiseIo.SaveBmpFile(project_ / "Backdrop" / "sky.bmp");
    const std::string args = Arguments("--categories Backdrop --24bit");
    ASSERT_EQ(Shell("\"$CLI\" " + args), 0) << err_;
    const fs::path output = target_ / "Backdrop" / "sky.png";
    // Over 4 KiB, so the output can fit neither under the 2 KiB file-size limit nor in the space
    // left on the small disk.
    ASSERT_GT(fs::file_size(output), 4096u);
    fs::copy_file(output, root_ / "good.png");
    // True when the output is unchanged and the folder holds only that one file, so no temporary
    // file was left.
    auto sameAsGood = [&] {
        return ReadText(output) == ReadText(root_ / "good.png") &&
               std::distance(fs::directory_iterator(target_ / "Backdrop"),
                             fs::directory_iterator()) == 1;
    };

    // The file-size limit: the system refuses writes past 2 KiB ("File too large").
    int status = Shell("ulimit -f 4\ntrap '' XFSZ\n\"$CLI\" " + args);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err_.find("Cannot write file \"" + output.string() + "\": " +
                        std::generic_category().message(EFBIG)),
              std::string::npos)
        << err_;
    EXPECT_TRUE(sameAsGood());

    // A full disk, where a tmpfs can be mounted (root, in a mount namespace of its own).
    std::ofstream(root_ / "inner.sh")
        << "mount -t tmpfs -o size=64k tmpfs " << ShellQuoted(target_.string()) << " || exit 99\n"
        << "mkdir -p " << ShellQuoted((target_ / "Backdrop").string()) << "\n"
        << "cp \"$ROOT/good.png\" " << ShellQuoted(output.string()) << "\n"
        << "dd if=/dev/zero of=" << ShellQuoted((target_ / "filler").string())
        << " bs=1k count=64 2>/dev/null\n"
        << "\"$CLI\" " << args << " 2>\"$ROOT/err2.txt\"; echo $? >\"$ROOT/status2.txt\"\n"
        << "cmp -s \"$ROOT/good.png\" " << ShellQuoted(output.string())
        << " && echo same >\"$ROOT/same.txt\"\n"
        << "ls -A " << ShellQuoted((target_ / "Backdrop").string()) << " >\"$ROOT/left.txt\"\n";
    status = Shell("export CLI ROOT\nunshare -m sh \"$ROOT/inner.sh\"");
    // status2.txt is written only if the program ran, so its absence means the mount failed.
    if (!fs::exists(root_ / "status2.txt"))
        GTEST_SKIP() << "no tmpfs can be mounted here (status " << status << "): " << err_;
    EXPECT_EQ(ReadText(root_ / "status2.txt"), "1\n");
    const std::string err2 = ReadText(root_ / "err2.txt");
    EXPECT_NE(err2.find("sky.png\": " + std::generic_category().message(ENOSPC)),
              std::string::npos)
        << err2;
    EXPECT_TRUE(fs::exists(root_ / "same.txt"));
    // Only the old output remains: the failed write left no partial or temporary file.
    EXPECT_EQ(ReadText(root_ / "left.txt"), "sky.png\n");
}

#endif

} // namespace
