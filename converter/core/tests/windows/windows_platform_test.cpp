// The converter's Windows pieces, run on Windows (or under Wine): the tool runner's command line,
// working directory and exit code; file names through the wide API; category folders whatever
// their case; paths joined with the platform's separator.

#include "../test_support.h"

#include "converter/core/errors.h"
#include "converter/core/file_listing.h"
#include "converter/core/paths.h"
#include "converter/core/tool_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/windows_api.h"
// (after windows.h, which it needs)
#include <shellapi.h>

namespace {

using namespace convtest;
using conversion::PathFromUtf8;
using conversion::Utf8FromPath;

// Arguments that a naive quoting would change: spaces, tabs, quotes, backslashes before quotes
// and at the end, cmd.exe's special characters, and characters outside every ANSI code page.
const std::vector<std::string> TrickyArguments = {
    "temp.bmp",
    "",
    "two words",
    "tab\there",
    "say \"hi\"",
    "\"",
    "a\\\"b",
    "\\",
    "C:\\dir\\",
    "C:\\my dir\\",
    "\\\\server\\share\\two  spaces\\\\",
    "%PATH% ^&|<>()",
    "*.bmp",
    "Forêt n°1",
    "日本語 ☃",
    "emoji \xF0\x9F\x98\x80",
    "line\nbreak",
};

// Converts through fs::path and Utf8FromPath, the same conversion the code under test uses, so
// both sides of each comparison are encoded alike.
std::string Utf8(const wchar_t* text) {
    return Utf8FromPath(fs::path(text));
}

// The names in `folder` exactly as the file system keeps them, sorted.
std::vector<std::wstring> NamesIn(const fs::path& folder) {
    // Reads the raw wide names with FindFirstFileW and FindNextFileW rather than through fs::path,
    // so a name stored with an ANSI byte instead of the intended character would show up as a
    // mismatch.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder / L"*").c_str(), &found);
    // A missing or unreadable folder gives an empty list, which then fails the size and content
    // checks instead of crashing the test.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // Sorting makes comparisons independent of the order in which the file system enumerates
    // entries.
    std::sort(names.begin(), names.end());
    return names;
}

bool Contains(const std::vector<std::wstring>& names, const std::wstring& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What record_arguments wrote: its arguments (program name first), then its working directory.
std::vector<std::string> ReadRecord(const fs::path& path) {
    // Binary mode keeps every byte, including NULs and the line break inside one of the arguments.
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> entries;
    size_t start = 0;
    // Splits on each NUL; every entry the recorder writes ends with one, so "a\0b\0" gives {"a",
    // "b"}, and any bytes after the last NUL are dropped.
    for (size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        entries.push_back(bytes.substr(start, end - start));
    return entries;
}

// A copy of record_arguments at a path with spaces and characters outside the ANSI code page.
fs::path RecorderIn(const TScratch& scratch) {
    // Both the folder and the file name hold spaces and characters outside every ANSI code page,
    // so starting the copy exercises wide paths as well as quoting.
    const fs::path folder = scratch.Root / PathFromUtf8("tool folder n°1 ☃");
    fs::create_directories(folder);
    const fs::path program = folder / PathFromUtf8("record arguments é.exe");
    // overwrite_existing lets the helper be called again in the same scratch folder without
    // failing.
    fs::copy_file(RECORD_ARGUMENTS, program, fs::copy_options::overwrite_existing);
    return program;
}

TEST(WindowsCommandLine, CommandLineToArgvWReadsEveryQuotedArgumentBack) {
    // Each argument is quoted with QuoteWindowsArgument and joined after a program name;
    // CommandLineToArgvW then parses the line, and index 0, the program name, is skipped when
    // reading the arguments back.
    std::string line = "program.exe";
    for (const auto& argument : TrickyArguments)
        line += " " + platform::QuoteWindowsArgument(argument);
    int count = 0;
    // PathFromUtf8 turns the UTF-8 line into the native wide string, so the non-ANSI arguments
    // survive into the parser.
    LPWSTR* parsed = CommandLineToArgvW(PathFromUtf8(line).c_str(), &count);
    ASSERT_NE(parsed, nullptr);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(Utf8(parsed[i]));
    LocalFree(parsed);
    EXPECT_EQ(arguments, TrickyArguments);
}

TEST(WindowsToolRunner, ArgumentsReachTheProgramUnchangedInItsWorkingDirectory) {
    TScratch scratch;
    const fs::path program = RecorderIn(scratch);
    const fs::path work = scratch.Root / PathFromUtf8("start folder Ünï 日本");
    fs::create_directories(work);

    // Both the program's path and the working directory contain spaces and non-ANSI characters,
    // alongside the tricky arguments themselves.
    auto status = platform::RunProgram(program, TrickyArguments, work);
    EXPECT_TRUE(status.Success());

    // The record begins with argv[0] as the child saw it, which must be the program path, followed
    // by every argument in order.
    std::vector<std::string> expected{Utf8FromPath(program)};
    expected.insert(expected.end(), TrickyArguments.begin(), TrickyArguments.end());
    auto record = ReadRecord(work / "arguments.txt");
    // The record holds one more entry than the argument list: the working directory.
    // fs::equivalent compares it, since its spelling may differ from work while naming the same
    // folder; it is then popped before the argument comparison.
    ASSERT_EQ(record.size(), expected.size() + 1);
    EXPECT_TRUE(fs::equivalent(PathFromUtf8(record.back()), work)) << record.back();
    record.pop_back();
    EXPECT_EQ(record, expected);
}

TEST(WindowsToolRunner, ReadsTheExitCode) {
    TScratch scratch;
    const fs::path program = RecorderIn(scratch);
    // 3221225477 is 0xC0000005, the code of a program ended by an access violation.
    for (uint32_t code : {0u, 7u, 255u, 70000u, 3221225477u}) {
        // TEnv sets the variable for this iteration only, and the child inherits it and exits with
        // that code.
        TEnv exitCode("RECORD_ARGUMENTS_EXIT", std::to_string(code));
        auto status = platform::RunProgram(program, {}, scratch.Work);
        EXPECT_TRUE(status.Exited) << code;
        // 70000 checks that codes above 255 are not cut to a byte; 3221225477 does not fit int32_t
        // and is compared in its wrapped, negative signed form, -1073741819.
        EXPECT_EQ(status.Code, static_cast<int32_t>(code));
        EXPECT_EQ(status.Success(), code == 0) << code;
    }
}

TEST(WindowsToolRunner, FailuresToStartAndFailedToolsAreReported) {
    TScratch scratch;
    const fs::path program = RecorderIn(scratch);
    // A missing program, a missing working directory and a text file named .exe are three distinct
    // start failures, and each must surface as std::system_error.
    EXPECT_THROW(platform::RunProgram(scratch.Root / "absent.exe", {}, scratch.Work),
                 std::system_error);
    EXPECT_THROW(platform::RunProgram(program, {}, scratch.Root / "no such folder"),
                 std::system_error);
    std::ofstream(scratch.Root / "text.exe") << "not a program\n";
    EXPECT_THROW(platform::RunProgram(scratch.Root / "text.exe", {}, scratch.Work),
                 std::system_error);

    struct TCase {
        fs::path Tool;
        std::string ExitCode;
        std::string Message;
    } cases[] = {
        {scratch.Root / PathFromUtf8("missing n°2.exe"), "0", "cannot be started"},
        {program, "4", "failed with exit status 4"},
    };
    for (const auto& c : cases) {
        // The exit code only matters for the recorder case; for the missing tool it is set anyway
        // so each case runs under the same setup.
        TEnv exitCode("RECORD_ARGUMENTS_EXIT", c.ExitCode);
        conversion::TToolRunner runner;
        runner.ToolPath = c.Tool;
        runner.WorkingDirectory = scratch.Work;
        try {
            runner.Run();
            ADD_FAILURE() << "no exception for " << c.Message;
        } catch (const conversion::TToolError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(Utf8FromPath(c.Tool)), std::string::npos) << what;
            EXPECT_NE(what.find(c.Message), std::string::npos) << what;
        }
    }
}

TEST(WindowsToolRunner, FindsTheToolBesideTheProgramThenOnPathWhateverItsCase) {
    const fs::path self = platform::RunningExecutablePath();
    EXPECT_EQ(self.filename(), "windows_platform_tests.exe");
    EXPECT_TRUE(fs::is_regular_file(self));
    // The tool's expected file name is all upper case; the search below must still match a copy
    // spelled in lower case.
    EXPECT_EQ(conversion::ToolFileName, "2XSAI.EXE");
    const fs::path beside = self.parent_path() / "2XSAI.EXE";
    // LocateTool is only checked when a copy really sits beside the test binary; fs::equivalent
    // tolerates a different spelling of the same file.
    if (fs::exists(beside)) {
        auto located = conversion::LocateTool();
        ASSERT_TRUE(located.has_value());
        EXPECT_TRUE(fs::equivalent(*located, beside));
    }

    TScratch scratch;
    const fs::path second = scratch.Root / PathFromUtf8("second dir é");
    fs::create_directories(scratch.Root / "first");
    fs::create_directories(second);
    fs::create_directories(scratch.Root / "third");
    std::ofstream(second / "2xsai.exe") << "x"; // the name in another case
    std::ofstream(scratch.Root / "third" / "2XSAI.EXE") << "x";
    // The search path has an empty entry (";;"), which must be skipped; first holds nothing,
    // second holds the name in lower case, and third the exact spelling. Lookup ignores case, so
    // second must win by its position alone.
    TEnv path("PATH", Utf8FromPath(scratch.Root / "first") + ";;" + Utf8FromPath(second) + ";" +
                          Utf8FromPath(scratch.Root / "third"));
    auto found = platform::FindOnSearchPath("2XSAI.EXE");
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(fs::equivalent(*found, second / "2xsai.exe")) << Utf8FromPath(*found);
}

TEST(WindowsNames, OutputNamesCarryTheDegreeSignAndSourceNamesKeepTheirCharacters) {
    TScratch scratch;
    // Each source goes into a folder named after its category inside the source project; the
    // CharSet sheet must give eight character files and the ChipSet sheet seventeen, both placed
    // under a folder named after the source's base name.
    WritePicture(scratch.Source("CharSet", "héros.bmp"), Small(288, 256, 1));
    WritePicture(scratch.Source("ChipSet", "tiles.bmp"), Small(480, 256, 2));
    WritePicture(scratch.Source("Backdrop", "Forêt ☃ 日本.png"), Small(8, 6, 3));
    THarness run(scratch);
    auto failure = run.Run(Settings(scratch, {"Backdrop", "CharSet", "ChipSet"}));
    ASSERT_FALSE(failure) << failure->Message();

    // Read back through the wide API: U+00B0, not the byte 0xB0 of an ANSI code page.
    const auto characters = NamesIn(scratch.Target / "CharSet" / L"h\u00E9ros");
    EXPECT_EQ(characters.size(), 8u);
    for (int n = 1; n <= 8; ++n)
        EXPECT_TRUE(Contains(characters, L"Character n\u00B0" + std::to_wstring(n) + L".png")) << n;
    const auto tiles = NamesIn(scratch.Target / "ChipSet" / "tiles");
    EXPECT_EQ(tiles.size(), 17u);
    EXPECT_TRUE(Contains(tiles, L"tiles.png"));
    for (int n = 1; n <= 16; ++n)
        EXPECT_TRUE(Contains(tiles, L"AutoTile n\u00B0" + std::to_wstring(n) + L".png")) << n;
    // A Backdrop source becomes a single PNG whose name keeps every original character, with only
    // the extension changed.
    EXPECT_EQ(NamesIn(scratch.Target / "Backdrop"),
              std::vector<std::wstring>{L"For\u00EAt \u2603 \u65E5\u672C.png"});
    EXPECT_EQ(NamesIn(scratch.Target / "CharSet"), std::vector<std::wstring>{L"h\u00E9ros"});
}

TEST(WindowsNames, CategoryFoldersAreFoundWhateverTheirCase) {
    TScratch scratch;
    // The category folders are spelled in lower, upper and mixed case; FindSubfolder matches
    // "CharSet" without regard to case and returns the folder as it exists on disk.
    WritePicture(scratch.Project / "charset" / "hero.bmp", Small(288, 256, 1));
    WritePicture(scratch.Project / "BACKDROP" / "sky.png", Small(8, 6, 3));
    WritePicture(scratch.Project / "monster" / "Slime.Bmp", Small(6, 5, 4));
    auto folder = conversion::FindSubfolder(scratch.Project, "CharSet");
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(fs::equivalent(*folder, scratch.Project / "charset"));

    THarness run(scratch);
    auto failure = run.Run(Settings(scratch, {"Backdrop", "CharSet", "Monster"}));
    ASSERT_FALSE(failure) << failure->Message();
    // The listed source files use the canonical category name but keep each file's own spelling
    // (Slime.Bmp), while output folders are written in canonical case with .png names.
    EXPECT_EQ(run.View.Files, (std::vector<std::string>{"Backdrop/sky.png", "CharSet/hero.bmp",
                                                        "Monster/Slime.Bmp"}));
    EXPECT_EQ(NamesIn(scratch.Target),
              (std::vector<std::wstring>{L"Backdrop", L"CharSet", L"Monster"}));
    EXPECT_EQ(NamesIn(scratch.Target / "Monster"), std::vector<std::wstring>{L"Slime.png"});
    EXPECT_EQ(NamesIn(scratch.Target / "CharSet" / "hero").size(), 8u);
}

TEST(WindowsNames, PathsAreJoinedWithTheBackslash) {
    TScratch scratch;
    WritePicture(scratch.Source("Backdrop", "a.bmp"), Small(8, 6, 3));
    fs::create_directories(scratch.Project / "Backdrop");
    // b.png holds text rather than a picture, so the run must fail on it, and the failure's path
    // shows how the path was joined.
    std::ofstream(scratch.Project / "Backdrop" / "b.png") << "no picture";
    // The project path holds no forward slash, so any '/' in the results below could only come
    // from the joining code.
    ASSERT_EQ(scratch.Project.native().find(L'/'), std::wstring::npos);

    conversion::TFileList list;
    list.SetFolder(scratch.Project / "Backdrop");
    list.Select(0);
    EXPECT_EQ(list.FileName().native(), scratch.Project.native() + L"\\Backdrop\\a.bmp");

    THarness run(scratch);
    auto failure = run.Run(Settings(scratch, {"Backdrop"}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->File.native(), scratch.Project.native() + L"\\Backdrop\\b.png");
    EXPECT_NE(failure->Message().find(Utf8FromPath(scratch.Project) + "\\Backdrop\\b.png"),
              std::string::npos)
        << failure->Message();
}

TEST(WindowsToolRunner, ToolPassesRunFromFoldersWithSpacesAndOtherCharacters) {
    // The fake tool always runs; the real tool is added only when RealTool finds one.
    std::vector<fs::path> tools{FakeTool()};
    if (auto real = RealTool()) tools.push_back(*real);
    for (const auto& tool : tools) {
        SCOPED_TRACE(Utf8FromPath(tool));
        TScratch scratch;
        // The exchange folder goes under the user's temporary folder (GetTempPathW: TMP, then
        // TEMP), here one whose name has spaces and other characters.
        const fs::path temp = scratch.Root / PathFromUtf8("temp folder n°3 日本");
        fs::create_directories(temp);
        // Both TMP and TEMP point at the odd folder, so GetTempPathW returns it whichever variable
        // it reads.
        TEnv tmp("TMP", Utf8FromPath(temp));
        TEnv tempVariable("TEMP", Utf8FromPath(temp));
        // The copy keeps the tool's expected name but sits in a folder with a non-ASCII character,
        // so starting it exercises wide paths.
        const fs::path copy = scratch.Root / PathFromUtf8("tools é") / "2XSAI.EXE";
        fs::create_directories(copy.parent_path());
        fs::copy_file(tool, copy);
        WritePicture(scratch.Source("Backdrop", "sky.bmp"), Small(8, 6, 3));
        THarness run(scratch);
        run.Form.Conv().ToolPath = copy;
        // The Super2xSaI pass doubles the picture, so the 8 x 6 source must come back as 16 x 12.
        auto failure = run.Run(Settings(scratch, {"Backdrop"}, conversion::TFilter::Super2xSaI));
        ASSERT_FALSE(failure) << failure->Message();
        auto result = ReadPng(scratch.Target / "Backdrop" / "sky.png");
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->W, 16);
        EXPECT_EQ(result->H, 12);
        // The run's exchange folder is gone, and nothing went into the start-up folder.
        EXPECT_TRUE(fs::is_empty(temp));
        EXPECT_TRUE(fs::is_empty(scratch.Work));
    }
}

} // namespace
