// Runs into an RPG Maker XP project: every output in its Graphics folder under its name and at
// its size, the refusals (no Game.rxproj, outputs that exist already, two sources for one
// output) before anything is written, replacing on request, and folders found in another case.
// golden_test.cpp checks the pixels and the transparency of each kind of output.

#include "test_support.h"

#include "converter/core/output_plan.h"
#include "converter/core/paths.h"

#include "samples/sample_project.h"

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

namespace {

using namespace convtest;
using conversion::TFilter;

struct TSize {
    // The defaulted == lets EXPECT_EQ compare both sides as a pair and print which size differed.
    int32_t W = 0, H = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// Loads the picture through the imaging workspace; on an aborted load the EXPECT records a
// failure, but a size is still returned, namely whatever the workspace holds.
TSize SizeOf(const fs::path& picture) {
    imaging::TWorkspace ws;
    imaging::TWorkspaceIO io(&ws);
    io.LoadImageFile(picture);
    EXPECT_FALSE(io.IoAborted) << picture;
    return {ws.Image().Width(), ws.Image().Height()};
}

std::string Utf8(const fs::path& path) {
    return conversion::Utf8FromPath(path);
}

// What a conversion of `project` must write under Graphics/, worked out from the sources'
// sizes: the file (relative to Graphics, generic form) and its width and height.
std::map<std::string, TSize> ExpectedGraphics(const fs::path& project) {
    // Maps each source category to its Graphics folder; CharSet and ChipSet are handled separately
    // below. at() throws for any category missing here, so an unexpected folder in the sample
    // project fails the test.
    static const std::map<std::string, std::string> folderOf = {{"Backdrop", "Battlebacks"},
                                                                {"Battle", "Animations"},
                                                                {"Battle2", "Animations"},
                                                                {"BattleCharSet", "BattleCharSet"},
                                                                {"BattleWeapon", "BattleWeapon"},
                                                                {"FaceSet", "FaceSet"},
                                                                {"Frame", "Frame"},
                                                                {"GameOver", "Gameovers"},
                                                                {"Monster", "Battlers"},
                                                                {"Panorama", "Panoramas"},
                                                                {"Picture", "Pictures"},
                                                                {"System", "System"},
                                                                {"System2", "System2"},
                                                                {"Title", "Titles"}};
    std::map<std::string, TSize> expected;
    for (const auto& folder : fs::directory_iterator(project)) {
        const std::string category = Utf8(folder.path().filename());
        for (const auto& file : fs::directory_iterator(folder.path())) {
            const std::string name = Utf8(file.path().filename());
            // Drops the last four characters, which assumes a three-letter extension after a dot:
            // "hero.bmp" gives "hero".
            const std::string base = name.substr(0, name.size() - 4);
            const TSize source = SizeOf(file.path());
            if (category == "CharSet") {
                // Counts characters in the doubled sheet, rounding up: 144 columns and 256 rows
                // per character. A 288 x 256 sheet doubles to 576 x 512, giving 576/144 = 4 across
                // and 512/256 = 2 down, so eight files of 192 x 256.
                const int32_t across = (2 * source.W + 143) / 144,
                              down = (2 * source.H + 255) / 256;
                for (int32_t n = 1; n <= across * down; ++n)
                    expected["Characters/" + base + "_" + std::to_string(n) + ".png"] = {192, 256};
            } else if (category == "ChipSet") {
                // A chip set always gives sixteen 96 x 128 autotiles and one 192 x 1536 tileset,
                // whatever the size of its source.
                for (int32_t n = 1; n <= 16; ++n)
                    expected["Autotiles/" + base + "_" + std::to_string(n) + ".png"] = {96, 128};
                expected["Tilesets/" + base + ".png"] = {192, 1536};
            } else {
                // Every other category is simply doubled in both dimensions, e.g. 4 x 4 becomes 8
                // x 8.
                expected[folderOf.at(category) + "/" + base + ".png"] = {2 * source.W,
                                                                         2 * source.H};
            }
        }
    }
    return expected;
}

TEST(XpProject, TheSampleProjectLandsInTheGraphicsFoldersAtTheExpectedSizes) {
    TScratch scratch;
    samples::WriteProject(samples::PlanProject(0), scratch.Project);
    const auto expected = ExpectedGraphics(scratch.Project);
    const auto graphics = scratch.Target / "Graphics";

    for (TFilter filter : {TFilter::None, TFilter::Super2xSaI}) {
        SCOPED_TRACE(filter == TFilter::None ? "None" : "Super2xSaI");
        // Each filter pass starts from an empty target; XpSettings, called after the removal, sets
        // the project up again.
        fs::remove_all(scratch.Target);
        auto settings = XpSettings(scratch, {}, filter);
        // Ticking every category makes the run convert each folder in the sample project.
        settings.Ticked.fill(true);
        THarness run(scratch);
        run.Form.Conv().ToolPath = FakeTool();
        // Files of a folder converted side by side write into the project as one at a time do.
        run.Jobs = 2;
        auto failure = run.Run(settings);
        ASSERT_FALSE(failure) << failure->Message();

        std::vector<std::string> names;
        // The names are collected in the map's key order, the order in which the listed files are
        // compared.
        for (const auto& [name, size] : expected)
            names.push_back(name);
        ASSERT_EQ(FilesUnder(graphics), names);
        for (const auto& [name, size] : expected)
            EXPECT_EQ(SizeOf(graphics / conversion::PathFromUtf8(name)), size) << name;
        // Nothing else was written into the project.
        EXPECT_EQ(FilesUnder(scratch.Target).size(), names.size() + 1);
    }
}

TEST(XpProject, AFolderThatIsNoRpgMakerXpProjectIsRefusedBeforeAnythingIsWritten) {
    TScratch scratch;
    WritePicture(scratch.Source("Backdrop", "sky.bmp"), Small(4, 4, 1));
    auto settings = XpSettings(scratch, {"Backdrop"});
    // Removing Game.rxproj turns the target into an ordinary folder with no project marker.
    fs::remove(scratch.Target / "Game.rxproj");
    std::ofstream(scratch.Root / "file.txt") << "a file";

    // Four refusals: a folder without the marker, a missing path, a regular file and an empty
    // path; each must fail with its own reason before any source file is listed.
    const struct {
        fs::path Folder;
        std::string Says;
    } cases[] = {
        {scratch.Target, "is not an RPG Maker XP project: it holds no Game.rxproj"},
        {scratch.Root / "absent", "does not exist"},
        {scratch.Root / "file.txt", "is a file, not a folder"},
        {fs::path(), "No RPG Maker XP project is chosen"},
    };
    for (const auto& c : cases) {
        settings.TargetFolder = c.Folder;
        THarness run(scratch);
        auto failure = run.Run(settings);
        ASSERT_TRUE(failure) << c.Says;
        EXPECT_NE(failure->Reason.find(c.Says), std::string::npos) << failure->Reason;
        EXPECT_TRUE(run.View.Files.empty());
    }
    EXPECT_EQ(FilesUnder(scratch.Target), std::vector<std::string>{});

    // A project copied from elsewhere may spell the file in another case.
    std::ofstream(scratch.Target / "GAME.RXPROJ") << "RPGXP";
    // A nullopt refusal means the folder is accepted as a project.
    EXPECT_EQ(conversion::XpProjectRefusal(scratch.Target), std::nullopt);
}

TEST(XpProject, OutputsThatExistAreNamedAndKeptUntilReplacingIsAllowed) {
    TScratch scratch;
    WritePicture(scratch.Source("Backdrop", "sky.bmp"), Small(4, 4, 1));
    WritePicture(scratch.Source("CharSet", "hero.bmp"), Small(288, 256, 2));
    auto settings = XpSettings(scratch, {"Backdrop", "CharSet"});
    const auto graphics = scratch.Target / "Graphics";
    fs::create_directories(graphics / "Characters");
    fs::create_directories(graphics / "Battlebacks");
    // hero_3.png and sky.png are names this run would write (the sheet gives hero_1 to hero_8), so
    // they collide; hero_9.png and mine.png are not outputs of this run.
    std::ofstream(graphics / "Characters" / "hero_3.png") << "the user's own character";
    std::ofstream(graphics / "Battlebacks" / "sky.png") << "the user's own battleback";
    // Not an output of this run (the sheet gives eight characters), and not the user's either.
    std::ofstream(graphics / "Characters" / "hero_9.png") << "kept";
    std::ofstream(graphics / "Characters" / "mine.png") << "kept";

    THarness refused(scratch);
    auto failure = refused.Run(settings);
    ASSERT_TRUE(failure);
    // The refusal lists exactly the two colliding files, and the check that follows shows that all
    // four files are left in place.
    EXPECT_EQ(failure->ExistingOutputs,
              (std::vector<fs::path>{graphics / "Battlebacks" / "sky.png",
                                     graphics / "Characters" / "hero_3.png"}));
    EXPECT_NE(failure->Reason.find("2 files of this conversion already exist in the RPG Maker XP "
                                   "project"),
              std::string::npos)
        << failure->Reason;
    EXPECT_NE(failure->Reason.find("Graphics/Battlebacks/sky.png, Graphics/Characters/hero_3.png"),
              std::string::npos)
        << failure->Reason;
    EXPECT_EQ(FilesUnder(graphics),
              (std::vector<std::string>{"Battlebacks/sky.png", "Characters/hero_3.png",
                                        "Characters/hero_9.png", "Characters/mine.png"}));
    EXPECT_TRUE(refused.View.Files.empty());

    // With Overwrite set, the colliding files are replaced: the battleback, the eight characters,
    // and the two unrelated files still there make 1 + 8 + 2.
    settings.Overwrite = true;
    THarness replaced(scratch);
    failure = replaced.Run(settings);
    ASSERT_FALSE(failure) << failure->Message();
    EXPECT_EQ(SizeOf(graphics / "Battlebacks" / "sky.png"), (TSize{8, 8}));
    EXPECT_EQ(SizeOf(graphics / "Characters" / "hero_3.png"), (TSize{192, 256}));
    EXPECT_EQ(FilesUnder(graphics).size(), 1u + 8u + 2u);
    std::ifstream kept(graphics / "Characters" / "mine.png");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "kept");
}

TEST(XpProject, SourcesOfTwoCategoriesThatShareAFolderCollide) {
    TScratch scratch;
    // Battle and Battle2 both go to Animations; in category folders they do not meet.
    WritePicture(scratch.Source("Battle", "fire.png"), Small(4, 4, 1));
    WritePicture(scratch.Source("Battle2", "fire.bmp"), Small(4, 4, 2));
    THarness folders(scratch);
    auto failure = folders.Run(Settings(scratch, {"Battle", "Battle2"}));
    EXPECT_FALSE(failure) << failure->Message();

    THarness xp(scratch);
    failure = xp.Run(XpSettings(scratch, {"Battle", "Battle2"}));
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->Reason.find(conversion::Quoted(scratch.Source("Battle", "fire.png")) +
                                   " and " +
                                   conversion::Quoted(scratch.Source("Battle2", "fire.bmp"))),
              std::string::npos)
        << failure->Reason;
    // The collision is found before any writing, so not even the Animations folder is created.
    EXPECT_FALSE(fs::exists(scratch.Target / "Graphics" / "Animations"));

    // Sheets "a" and "a_1" give a_1 ... a_8 and a_1_1 ... a_1_8: no collision.
    TScratch sheets;
    WritePicture(sheets.Source("CharSet", "a.bmp"), Small(288, 256, 3));
    WritePicture(sheets.Source("CharSet", "a_1.bmp"), Small(288, 256, 4));
    THarness two(sheets);
    failure = two.Run(XpSettings(sheets, {"CharSet"}));
    EXPECT_FALSE(failure) << failure->Message();
    // Two sheets of eight characters each give sixteen files with distinct names.
    EXPECT_EQ(FilesUnder(sheets.Target / "Graphics" / "Characters").size(), 16u);
}

TEST(XpProject, PartialCharactersLeaveTheUncoveredCanvasTransparent) {
    TScratch scratch;
    // Doubled to 300 x 256: two whole characters and a third of 12 columns.
    const TImg sheet = Small(150, 128, 5);
    WritePicture(scratch.Source("CharSet", "edge.bmp"), sheet);
    THarness run(scratch);
    auto failure = run.Run(XpSettings(scratch, {"CharSet"}, TFilter::None, true));
    ASSERT_FALSE(failure) << failure->Message();

    // The set of colours used in the source sheet; every opaque output pixel must be one of them.
    const std::set<uint32_t> colours(sheet.C.begin(), sheet.C.end());
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        auto png = ReadPng(scratch.Target / "Graphics" / "Characters" /
                           ("edge_" + std::to_string(n) + ".png"));
        ASSERT_TRUE(png);
        int transparent = 0;
        for (int32_t y = 0; y < png->H; ++y)
            for (int32_t x = 0; x < png->W; ++x) {
                // Transparent pixels are counted and skipped; every other pixel must carry a sheet
                // colour, and never Magenta.
                if (png->Alpha(x, y) == 0) {
                    ++transparent;
                    continue;
                }
                // Every opaque pixel comes from the sheet: no canvas colour shows.
                ASSERT_TRUE(colours.count(png->Colour(x, y))) << x << "," << y;
                ASSERT_NE(png->Colour(x, y), Magenta) << x << "," << y;
            }
        // The third character is 12 columns of the sheet on a transparent canvas.
        if (n == 3) {
            // For the partial third character the test expects both corners transparent, the pixel
            // at (50, 100) opaque, and more than 150 x 256 transparent pixels overall.
            EXPECT_EQ(png->Alpha(0, 0), 0);
            EXPECT_EQ(png->Alpha(191, 255), 0);
            EXPECT_EQ(png->Alpha(50, 100), 255);
            EXPECT_GT(transparent, 150 * 256);
        }
    }
}

TEST(XpProject, ATilesetIsAsTransparentAsInCategoryFolders) {
    // A chip set too narrow for the key colour probe: the reassembly's canvas, uncovered, is
    // what the tileset makes transparent, whatever layout it is written in.
    for (TFilter filter : {TFilter::None, TFilter::Super2xSaI}) {
        SCOPED_TRACE(filter == TFilter::None ? "None" : "Super2xSaI");
        TScratch scratch;
        WritePicture(scratch.Source("ChipSet", "narrow.bmp"), Small(200, 256, 8));
        THarness folders(scratch);
        folders.Form.Conv().ToolPath = FakeTool();
        auto failure = folders.Run(Settings(scratch, {"ChipSet"}, filter));
        ASSERT_FALSE(failure) << failure->Message();
        THarness xp(scratch);
        xp.Form.Conv().ToolPath = FakeTool();
        failure = xp.Run(XpSettings(scratch, {"ChipSet"}, filter));
        ASSERT_FALSE(failure) << failure->Message();

        auto inFolders = ReadPng(scratch.Target / "ChipSet" / "narrow" / "narrow.png");
        auto inXp = ReadPng(scratch.Target / "Graphics" / "Tilesets" / "narrow.png");
        ASSERT_TRUE(inFolders && inXp);
        // Both layouts must give the same size and the same alpha at each pixel, and the same
        // colour wherever the pixel is opaque.
        ASSERT_EQ(inXp->W, inFolders->W);
        ASSERT_EQ(inXp->H, inFolders->H);
        int32_t transparent = 0;
        for (int32_t y = 0; y < inXp->H; ++y)
            for (int32_t x = 0; x < inXp->W; ++x) {
                ASSERT_EQ(inXp->Alpha(x, y), inFolders->Alpha(x, y)) << x << "," << y;
                if (inXp->Alpha(x, y) == 0)
                    ++transparent;
                else
                    ASSERT_EQ(inXp->Colour(x, y), inFolders->Colour(x, y)) << x << "," << y;
            }
        // At least one transparent pixel must show that the uncovered canvas was made transparent
        // in both layouts.
        EXPECT_GT(transparent, 0);
    }
}

TEST(XpProject, FoldersThatExistInAnotherCaseAreUsed) {
    TScratch scratch;
    WritePicture(scratch.Source("CharSet", "hero.bmp"), Small(144, 128, 6));
    WritePicture(scratch.Source("Backdrop", "sky.bmp"), Small(4, 4, 7));
    MakeXpProject(scratch.Target);
    fs::rename(scratch.Target / "Graphics", scratch.Target / "graphics");
    // On a file system that folds case, both spellings name one folder and the test has nothing to
    // check.
    if (fs::exists(scratch.Target / "Graphics"))
        GTEST_SKIP() << "the scratch folder folds case: there is one folder either way";
    fs::create_directories(scratch.Target / "graphics" / "CHARACTERS");

    auto settings = XpSettings(scratch, {"CharSet", "Backdrop"});
    fs::remove_all(scratch.Target / "Graphics"); // XpSettings made it again
    THarness run(scratch);
    auto failure = run.Run(settings);
    ASSERT_FALSE(failure) << failure->Message();
    // The outputs go into the existing lower-case graphics and upper-case CHARACTERS folders. A
    // 144 x 128 sheet doubles to 288 x 256, giving (288+143)/144 = 2 across and 1 down, so two
    // characters.
    EXPECT_EQ(FilesUnder(scratch.Target),
              (std::vector<std::string>{"Game.rxproj", "graphics/Battlebacks/sky.png",
                                        "graphics/CHARACTERS/hero_1.png",
                                        "graphics/CHARACTERS/hero_2.png"}));
}

TEST(XpProject, AConverterGivenSettingsAloneWritesWhereTheySay) {
    // A converter that no worker prepared (a helper given a copy of the run's settings) must
    // not fall back to category folders inside the RPG Maker XP project.
    TScratch scratch;
    THarness run(scratch);
    auto settings = XpSettings(scratch, {"CharSet"});
    run.Form.UseSettings(settings);
    // Given only the settings, OutputPath for character 2 of "hero" resolves inside the project's
    // Graphics/Characters; switching the layout to CategoryFolders moves the same output to
    // CharSet/hero under the name from CharacterFileName(2).
    EXPECT_EQ(run.Form.Output().OutputPath(conversion::CharSetIndex,
                                           conversion::TOutputKind::Character, "hero", 2),
              scratch.Target / "Graphics" / "Characters" / "hero_2.png");
    settings.Layout = conversion::TOutputLayout::CategoryFolders;
    run.Form.UseSettings(settings);
    EXPECT_EQ(run.Form.Output().OutputPath(conversion::CharSetIndex,
                                           conversion::TOutputKind::Character, "hero", 2),
              scratch.Target / "CharSet" / "hero" / conversion::CharacterFileName(2));
}

} // namespace
