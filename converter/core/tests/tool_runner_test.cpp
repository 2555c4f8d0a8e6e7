// Starting programs: argument vector, working directory, exit status, lookup of the tool.

#include "test_support.h"

#include "converter/core/errors.h"
#include "converter/core/tool_runner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <system_error>

namespace {

using namespace convtest;

// These tests start shell scripts; the Windows counterparts, with programs of their own, are in
// windows/.
#ifndef _WIN32

fs::path Script(const fs::path& path, const std::string& body, bool executable = true) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    // Owner-only permissions: owner_all makes the script runnable, while owner_read alone leaves a
    // file that exists but cannot be executed, which the start-failure and search tests rely on.
    fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read);
    return path;
}

// Reads the whole file through rdbuf, so the trailing newline that pwd writes is kept and can be
// compared exactly.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RunProgram, PassesTheArgumentsUnchangedInTheWorkingDirectory) {
    TScratch scratch;
    auto log = scratch.Root / "log.txt";
    // The script wraps each argument in brackets, so an empty argument shows as [] and a split
    // argument would show as two bracketed pieces; pwd then appends the directory it runs in, and
    // exit 7 gives a known non-zero status.
    auto script = Script(scratch.Root / "bin" / "record",
                         "for a in \"$@\"; do printf '[%s]' \"$a\"; done > '" + log.string() +
                             "'; pwd >> '" + log.string() + "'; exit 7");
    // The arguments carry a glob, a variable reference, a quote with a semicolon and an empty
    // string; the expected log holds each one literally, so nothing between RunProgram and the
    // script expanded, split or dropped them.
    auto status = platform::RunProgram(
        script, {"temp.bmp", "two words", "*.bmp", "$HOME", "a\"b;c", ""}, scratch.Work);
    EXPECT_TRUE(status.Exited);
    EXPECT_EQ(status.Code, 7);
    // A normal exit is not enough for Success: with Exited true and Code 7 it still reports
    // failure.
    EXPECT_FALSE(status.Success());
    EXPECT_EQ(ReadText(log),
              "[temp.bmp][two words][*.bmp][$HOME][a\"b;c][]" + scratch.Work.string() + "\n");
}

TEST(RunProgram, ReportsSignalsAndProgramsThatCannotStart) {
    TScratch scratch;
    // The shell sends SIGTERM to itself, so the status reports no normal exit and Code holds the
    // signal number, 15, instead of an exit code.
    auto killed = Script(scratch.Root / "killed", "kill -TERM $$");
    auto status = platform::RunProgram(killed, {}, scratch.Work);
    EXPECT_FALSE(status.Exited);
    EXPECT_EQ(status.Code, 15);

    // A missing program, a file without execute permission and a working directory that does not
    // exist each make RunProgram throw std::system_error rather than return a status.
    EXPECT_THROW(platform::RunProgram(scratch.Root / "absent", {}, scratch.Work),
                 std::system_error);
    auto notExecutable = Script(scratch.Root / "plain", "exit 0", false);
    EXPECT_THROW(platform::RunProgram(notExecutable, {}, scratch.Work), std::system_error);
    auto fine = Script(scratch.Root / "fine", "exit 0");
    EXPECT_THROW(platform::RunProgram(fine, {}, scratch.Root / "no-such-folder"),
                 std::system_error);
}

TEST(ToolRunner, FailuresNameTheTool) {
    TScratch scratch;
    struct TCase {
        std::string Body; // empty: no tool file at all
        std::string Message;
    } cases[] = {
        {"", "cannot be started"},
        {"exit 4", "failed with exit status 4"},
        {"kill -KILL $$", "was ended by signal 9"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own name (tool0, tool1, tool2), so the case with an empty body leaves
        // tool0 absent instead of reusing a script from an earlier case.
        auto tool = scratch.Root / ("tool" + std::to_string(n++));
        if (!c.Body.empty()) Script(tool, c.Body);
        conversion::TToolRunner runner;
        runner.ToolPath = tool;
        runner.WorkingDirectory = scratch.Work;
        try {
            // ADD_FAILURE records the case if Run returns normally; otherwise the TToolError
            // message must hold both the tool's full path and the case's phrase, e.g. "failed with
            // exit status 4" for exit 4.
            runner.Run();
            ADD_FAILURE() << "no exception for " << c.Message;
        } catch (const conversion::TToolError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(tool.string()), std::string::npos) << what;
            EXPECT_NE(what.find(c.Message), std::string::npos) << what;
        }
    }
}

TEST(ToolRunner, FindsTheToolBesideTheProgramThenOnPath) {
    TScratch scratch;
    Script(scratch.Root / "first" / "2xsai", "exit 0", false); // not executable: skipped
    auto second = Script(scratch.Root / "second" / "2xsai", "exit 0");
    Script(scratch.Root / "third" / "2xsai", "exit 0");
    // The search order is first, second, third; first's copy is not executable, so
    // FindOnSearchPath must return second's copy and never reach third.
    TEnv path("PATH", (scratch.Root / "first").string() + ":" + (scratch.Root / "second").string() +
                          ":" + (scratch.Root / "third").string());
    EXPECT_EQ(platform::FindOnSearchPath("2xsai"), second);

    // LocateTool looks beside the running executable before PATH, so the expected result depends
    // on whether a 2xsai already sits next to the test binary.
    auto beside = platform::RunningExecutablePath().parent_path() / "2xsai";
    if (fs::exists(beside))
        EXPECT_EQ(conversion::LocateTool(), beside);
    else
        EXPECT_EQ(conversion::LocateTool(), second);

    // PATH now names only a folder that is never created; with no copy beside the program, Resolve
    // finds nothing and its error must quote the name "2xsai".
    TEnv empty("PATH", (scratch.Root / "nowhere").string());
    if (!fs::exists(beside)) {
        conversion::TToolRunner runner;
        try {
            runner.Resolve();
            ADD_FAILURE() << "no exception";
        } catch (const conversion::TToolError& e) {
            EXPECT_NE(std::string(e.what()).find("\"2xsai\""), std::string::npos) << e.what();
        }
    }
}

#endif // !_WIN32

TEST(ToolRunner, TheRunningExecutableIsThisTest) {
    // stem drops any extension, so the same check holds whether or not the binary's file name has
    // a suffix; it sits outside the POSIX-only block and runs on every platform.
    EXPECT_EQ(platform::RunningExecutablePath().stem(), "conversion_tests");
}

} // namespace
