// porteval-cli as a program: its command line, its output and its exit status.

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

#ifndef _WIN32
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
        root_ = fs::temp_directory_path() /
                ("porteval_cli_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "work");
        project_ = root_ / "project";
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
            command += " " + conversion::QuoteWindowsArgument(a);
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
        imaging::TWorkspace ws(width, height, 0x203040);
        ws.Image().SetColour(0, 0, 0xFF00FF);
        ws.Image().SetColour(width - 1, height - 1, 0x00FF00);
        imaging::TWorkspaceIO io(&ws);
        io.Params.SampleBits = 8;
        io.Params.SampleCount = 3;
        auto path = project_ / folder / name;
        std::string ext = path.extension().string();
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
    EXPECT_NE(outcome.Out.find("Usage: porteval-cli --project DIR --target DIR"),
              std::string::npos);
    EXPECT_NE(outcome.Out.find("--no-correct-transparency"), std::string::npos);
    EXPECT_TRUE(outcome.Err.empty());
}

TEST_F(CliTest, BadCommandLinesGetTheUsage) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "project folder is missing"},
        {{"--project", "p"}, "target folder is missing"},
        {{"--project", "p", "--target", "t", "--filter", "bicubic"}, "unknown filter"},
        {{"--project", "p", "--target", "t", "--categories", "CharSet,Sprites"},
         "unknown category \"Sprites\""},
        {{"--project", "p", "--target", "t", "--frobnicate"}, "unknown option"},
        {{"--project", "p", "--target", "t", "--24bit=yes"}, "takes no value"},
        {{"--project", "p", "--target"}, "needs a value"},
    };
    for (const auto& [arguments, message] : cases) {
        auto outcome = Run(arguments);
        EXPECT_EQ(outcome.Status, 2) << message;
        EXPECT_NE(outcome.Err.find(message), std::string::npos) << outcome.Err;
        EXPECT_NE(outcome.Err.find("Usage:"), std::string::npos) << message;
    }
}

TEST_F(CliTest, ConvertsTheChosenCategoriesInTableOrderWithPlainLines) {
    Picture("Monster", "slime.bmp");
    Picture("Backdrop", "sky.PNG");
    Picture("Backdrop", "Field.bmp");
    Picture("Title", "title.bmp"); // not chosen
    auto arguments = Folders();
    arguments.insert(arguments.end(), {"--categories", "monster, BACKDROP", "--24bit"});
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
    EXPECT_EQ(ws.Image().Width(), 12);
    EXPECT_EQ(io.Params.SampleCount, 4); // 24 bits with the key colour transparent
}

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
    EXPECT_NE(outcome.Err.find("cannot be decoded"), std::string::npos) << outcome.Err;
    EXPECT_TRUE(fs::exists(target_ / "Backdrop" / "good.png"));
    EXPECT_FALSE(fs::exists(target_ / "Backdrop" / "later.png"));
}

TEST_F(CliTest, RefusesUnusableFoldersAndAMissingTool) {
    Picture("Backdrop", "sky.bmp");
    auto same = Run({"--project", project_.string(), "--target", project_.string() + "/",
                     "--categories", "all"});
    EXPECT_EQ(same.Status, 1);
    EXPECT_NE(same.Err.find("The target folder is the project folder"), std::string::npos)
        << same.Err;
    EXPECT_FALSE(fs::exists(project_ / "Backdrop" / "sky.png"));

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

} // namespace
