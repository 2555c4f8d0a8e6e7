// The pieces around the run: file listing, category folder lookup, meters, refusal rules,
// output names and command-line quoting.

#include "test_support.h"

#include "converter/core/file_listing.h"
#include "converter/core/paths.h"
#include "converter/core/progress_meter.h"
#include "converter/core/run_settings.h"
#include "converter/core/tool_runner.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/windows_api.h"

namespace {

using namespace convtest;
using conversion::PathFromUtf8;

// Makes the parent folders first, so a name inside a fresh folder can be written, and writes one
// byte so the file exists.
void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// Names are ordered without regard to case: "A.bmp" precedes "a.png" because "a.bmp" < "a.png",
// and "sky.PNG" precedes "Zeta.xyz" because s < z once case is ignored, though 'Z' is the smaller
// byte. Of the names written here, notes.txt, x.jpeg, archive.png.bak, bmp and the hidden file are
// in neither expected list.
TEST(FileListing, TakesPicturesOnlySortedWithoutRegardToCase) {
    TScratch scratch;
    auto folder = scratch.Project / "Backdrop";
    for (const char* name : {"sky.PNG", "b.bmp", "a.png", "A.bmp", "Zeta.xyz", "c.Bmp",
                             ".hidden.png", "notes.txt", "archive.png.bak", "bmp", "x.jpeg"})
        Touch(folder / name);
    // A folder whose name ends in .png is in neither expected list, so only files are taken.
    fs::create_directories(folder / "sub.png");
#ifdef _WIN32
    // Hidden is an attribute there; links need rights that a test does not have.
    SetFileAttributesW((folder / ".hidden.png").c_str(), FILE_ATTRIBUTE_HIDDEN);
    const std::vector<std::string> expected{"A.bmp", "a.png",   "b.bmp",
                                            "c.Bmp", "sky.PNG", "Zeta.xyz"};
#else
    // A link to an existing picture is listed under the link's own name, while the link whose
    // target is missing is left out.
    fs::create_symlink(folder / "b.bmp", folder / "link.bmp");
    fs::create_symlink(folder / "missing.bmp", folder / "dangling.bmp");
    const std::vector<std::string> expected{"A.bmp",    "a.png",   "b.bmp",   "c.Bmp",
                                            "link.bmp", "sky.PNG", "Zeta.xyz"};
#endif

    std::vector<std::string> names;
    for (const auto& entry : conversion::ListPictureFiles(folder))
        names.push_back(entry.string());
    EXPECT_EQ(names, expected);
}

TEST(FileListing, AnUnreadableFolderIsAFailureNamingIt) {
    TScratch scratch;
    try {
        conversion::ListPictureFiles(scratch.Project / "Nothing");
        FAIL() << "no exception";
    } catch (const conversion::TConversionError& e) {
        // The message must carry the folder's name, so the folder that could not be read can be
        // told apart from others.
        EXPECT_NE(std::string(e.what()).find("Nothing"), std::string::npos) << e.what();
    }
}

TEST(FileListing, TheFileListSelectsEntries) {
    TScratch scratch;
    Touch(scratch.Project / "x" / "b.png");
    Touch(scratch.Project / "x" / "a.bmp");
    conversion::TFileList list;
    list.SetFolder(scratch.Project / "x");
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_TRUE(list.FileName().empty());
    // Select counts from zero: index 1 is the second entry in sorted order ("b.png" after
    // "a.bmp"), and FileName gives it joined to the folder.
    list.Select(1);
    EXPECT_EQ(list.FileName(), scratch.Project / "x" / "b.png");
    // An index past the last entry (2 of 2 entries) gives an empty name rather than failing.
    list.Select(2);
    EXPECT_TRUE(list.FileName().empty());
}

// Windows file systems do not tell case apart: there the folder is found by its exact name
// whatever its case (windows/ tests that).
#ifndef _WIN32
TEST(FileListing, CategoryFoldersAreFoundWhateverTheirCaseExactMatchFirst) {
    TScratch scratch;
    // Both spellings can only exist side by side on a file system that tells case apart.
    fs::create_directories(scratch.Project / "charset");
    fs::create_directories(scratch.Project / "CHARSET");
    fs::create_directories(scratch.Project / "ChipSet");
    fs::create_directories(scratch.Project / "chipset");
    // A file with the looked-for name is no match, and "Monsters" has one letter more, so
    // "Monster" finds nothing below.
    Touch(scratch.Project / "monster"); // a file, not a folder
    fs::create_directories(scratch.Project / "Monsters");

    EXPECT_EQ(conversion::FindSubfolder(scratch.Project, "ChipSet"), scratch.Project / "ChipSet");
    // No exact match: the first of the case-insensitive matches in list order.
    EXPECT_EQ(conversion::FindSubfolder(scratch.Project, "CharSet"), scratch.Project / "CHARSET");
    EXPECT_EQ(conversion::FindSubfolder(scratch.Project, "Monster"), std::nullopt);
    // A parent folder that does not exist gives no match instead of an exception.
    EXPECT_EQ(conversion::FindSubfolder(scratch.Root / "absent", "CharSet"), std::nullopt);
}
#endif

TEST(ProgressMeter, FollowsTheMeterRules) {
    conversion::TProgressMeter meter;
    EXPECT_EQ(meter.Maximum(), 100);
    meter.SetMaximum(0); // equal to the minimum: ignored
    EXPECT_EQ(meter.Maximum(), 100);
    meter.SetMaximum(30);
    // Adding 40 to 0 with a maximum of 30 stops at 30, so Percent reads 100.
    meter.Add(40);
    EXPECT_EQ(meter.Value(), 30); // kept within the range
    EXPECT_EQ(meter.Percent(), 100);
    meter.SetValue(-5);
    EXPECT_EQ(meter.Value(), 0);
    // Percent rounds halves up: 1/8 = 12.5 gives 13, 3/8 = 37.5 gives 38, 1/200 = 0.5 gives 1,
    // 199/200 = 99.5 gives 100, while 1/201 is just under 0.5 and gives 0.
    const std::pair<int32_t, int32_t> rounding[] = {{1, 3},   {2, 7},   {1, 8},     {3, 8},
                                                    {1, 200}, {1, 201}, {199, 200}, {7, 7}};
    const int32_t expected[] = {33, 29, 13, 38, 1, 0, 100, 100};
    for (size_t i = 0; i < std::size(rounding); ++i) {
        // The maximum is set before the value, so each value is held within the new range rather
        // than the range left by the previous pair.
        meter.SetMaximum(rounding[i].second);
        meter.SetValue(rounding[i].first);
        EXPECT_EQ(meter.Percent(), expected[i]) << rounding[i].first << "/" << rounding[i].second;
    }
    meter.SetMaximum(40);
    meter.SetValue(25);
    meter.SetMaximum(20); // a smaller maximum pulls the value in
    EXPECT_EQ(meter.Value(), 20);
    meter.ResetPercent();
    EXPECT_EQ(meter.Value(), 0);
    EXPECT_EQ(meter.Percent(), 0);
}

TEST(RunSettings, DefaultsAreTheWindowsFirstStart) {
    conversion::TRunSettings settings;
    for (int32_t i = 0; i < conversion::CategoryCount; ++i)
        EXPECT_EQ(settings.Ticked[i],
                  i == conversion::CharSetIndex || i == conversion::ChipSetIndex)
            << conversion::Categories[i].Name;
    EXPECT_EQ(settings.Filter, conversion::TFilter::None);
    EXPECT_FALSE(settings.ConvertTo24Bits);
    EXPECT_TRUE(settings.CorrectTransparency);
}

TEST(RunSettings, RefusesEmptyFoldersAndATargetThatIsTheProject) {
    TScratch scratch;
    fs::create_directories(scratch.Target);
    fs::create_directories(scratch.Project / "sub");
    fs::create_directories(scratch.Project / "CharSet");
    fs::create_directories(scratch.Root / "empty");
    std::ofstream(scratch.Root / "file.txt") << "not a folder";
#ifndef _WIN32
    // A link to the project is still the project for the refusal rule, although the two paths
    // differ as text.
    fs::create_directory_symlink(scratch.Project, scratch.Root / "link");
#endif
    // Refusal holds part of the expected message. A trailing separator, a ".." step and a link all
    // lead back to the project and are refused. A subfolder of the project and a folder not yet
    // made are accepted.
    struct TCase {
        fs::path Project, Target;
        std::optional<std::string> Refusal; // nothing: accepted
        bool NoCategory = false;
    } cases[] = {
        {scratch.Project, scratch.Target, std::nullopt},
        {"", scratch.Target, "No project folder"},
        {scratch.Project, "", "No target folder"},
        {scratch.Project, scratch.Project, "The target folder is the project folder"},
        {scratch.Project, scratch.Project / "", "The target folder is the project folder"},
        {scratch.Project, scratch.Project / "sub" / "..",
         "The target folder is the project folder"},
#ifndef _WIN32
        {scratch.Project, scratch.Root / "link", "The target folder is the project folder"},
#endif
        {scratch.Project, scratch.Project / "sub", std::nullopt},
        {scratch.Project, scratch.Root / "new" / "folder", std::nullopt},
        // Nothing to convert is refused, never a success that did nothing.
        {scratch.Root / "missing", scratch.Target, "\"" + (scratch.Root / "missing").string() +
                                                       "\" does not exist"},
        {scratch.Root / "file.txt", scratch.Target, "is a file, not a folder"},
        {scratch.Root / "empty", scratch.Target,
         "holds none of the category folders looked for (CharSet, ChipSet)"},
        {scratch.Project, scratch.Target, "No category is chosen", true},
    };
    for (const auto& c : cases) {
        conversion::TRunSettings settings;
        settings.ProjectFolder = c.Project;
        settings.TargetFolder = c.Target;
        // Clearing the ticks only here lets every other case keep the default CharSet and ChipSet
        // ticks, which the empty-folder message lists.
        if (c.NoCategory) settings.Ticked.fill(false);
        auto reason = conversion::RefusalReason(settings);
        if (!c.Refusal) {
            EXPECT_FALSE(reason.has_value()) << c.Target << ": " << reason.value_or("");
        } else {
            ASSERT_TRUE(reason.has_value()) << c.Target;
            // Only part of the reason must match, so the quoted path or folder list around it may
            // vary.
            EXPECT_NE(reason->find(*c.Refusal), std::string::npos) << *reason;
        }
    }
}

// The output names put the degree sign U+00B0 between the word and the number; u8string gives the
// name as UTF-8 whatever the narrow encoding.
TEST(OutputNames, UseTheDegreeSignInTheFileNameEncoding) {
    // Compared as bytes: this GoogleTest cannot print char8_t strings.
    EXPECT_TRUE(conversion::TConverter::CharacterFileName(3).u8string() ==
                std::u8string(u8"Character n\u00B0"
                              u8"3.png"));
    EXPECT_TRUE(conversion::TConverter::AutoTileFileName(16).u8string() ==
                std::u8string(u8"AutoTile n\u00B0"
                              u8"16.png"));
    // UTF-8 bytes on Linux: 0xC2 0xB0.
    EXPECT_EQ(conversion::TConverter::AutoTileFileName(1).string(), "AutoTile n\xC2\xB0"
                                                                    "1.png");
}

TEST(Text, DropsTheLastCharactersAndComparesWithoutCase) {
    // Counts characters, not bytes: dropping 4 from "sky.PNG" removes ".PNG".
    EXPECT_EQ(conversion::DropLastCharacters("sky.PNG", 4), "sky");
    EXPECT_EQ(conversion::DropLastCharacters("a.b", 4), "");
    // Each two-byte sequence counts as one character: the last five characters are \xC2\xB0 and
    // ".bmp", six bytes in all, and the earlier two-byte sequence is kept whole.
    EXPECT_EQ(conversion::DropLastCharacters("h\xC3\xA9ros\xC2\xB0.bmp", 5), "h\xC3\xA9ros");
    EXPECT_TRUE(conversion::LessNoCase("a.bmp", "A.png"));
    EXPECT_TRUE(conversion::LessNoCase("A.bmp", "a.bmp")); // same but for case: by bytes
    EXPECT_FALSE(conversion::LessNoCase("b", "A"));
}

TEST(ToolRunner, QuotesArgumentsAsCommandLineToArgvWReadsThem) {
    // An argument without a space or tab stays bare, even with a trailing backslash. In a quoted
    // one, backslashes just before a quote or before the closing quote are doubled, so "C:\my
    // dir\" ends in two backslashes and the closing quote still closes. An inner quote becomes \"
    // after its doubled backslashes, and an empty argument becomes two quotes so it is not lost.
    const std::pair<std::string, std::string> cases[] = {
        {"temp.bmp", "temp.bmp"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"C:\\Program Files\\2XSAI.EXE", "\"C:\\Program Files\\2XSAI.EXE\""},
        {"C:\\dir\\", "C:\\dir\\"},
        {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"tab\there", "\"tab\there\""},
    };
    for (const auto& [argument, quoted] : cases)
        EXPECT_EQ(platform::QuoteWindowsArgument(argument), quoted) << argument;
}

} // namespace
