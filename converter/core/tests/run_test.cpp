// The run: order of folders and files, counting, texts, progress budget, stop request, and every
// way a run can fail.

#include "test_support.h"

#include "converter/core/paths.h"

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace convtest;
using conversion::TFilter;

// The sheet sizes the budget test treats as standard: 288 x 256 for characters and 480 x 256 for a
// chip set.
TImg Charset() {
    return Small(288, 256, 1);
}
// Converted, a chip set yields tiles.png and sixteen AutoTile files in a folder named after it.
TImg Chipset() {
    return Small(480, 256, 2);
}

// Reads the whole file through its stream buffer; used for the fake tool's log.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Categories are converted in the converter's table order, not the order given to Settings, and
// each folder's files in case-insensitive name order. The hidden file, the text file, the absent
// "Title" folder and the empty "Panorama" folder add nothing and cause no failure.
TEST(Run, KeepsTableOrderAndListOrderAndCountsEveryFile) {
    TScratch scratch;
    WritePicture(scratch.Source("Backdrop", "sky.PNG"), Small(5, 3, 1));
    WritePicture(scratch.Source("Backdrop", "a2.png"), Small(4, 4, 2));
    WritePicture(scratch.Source("Backdrop", "B.bmp"), Small(3, 2, 3));
    WritePicture(scratch.Source("Backdrop", "a.bmp"), Small(6, 2, 4));
    WritePicture(scratch.Source("Backdrop", ".hidden.bmp"), Small(2, 2, 5));
    std::ofstream(scratch.Source("Backdrop", "notes.txt")) << "not a picture";
    WritePicture(scratch.Source("monster", "slime.bmp"), Small(4, 3, 6)); // folder in lower case
    WritePicture(scratch.Source("ChipSet", "tiles.bmp"), Chipset());
    fs::create_directories(scratch.Project / "Panorama"); // no picture
    // "Title" is ticked but absent.

    THarness run(scratch);
    auto failure =
        run.Run(Settings(scratch, {"Title", "Panorama", "Monster", "ChipSet", "Backdrop"}));
    ASSERT_FALSE(failure) << failure->Message();

    EXPECT_EQ(run.View.Files, (std::vector<std::string>{"Backdrop/a.bmp", "Backdrop/a2.png",
                                                        "Backdrop/B.bmp", "Backdrop/sky.PNG",
                                                        "ChipSet/tiles.bmp", "Monster/slime.bmp"}));
    // One label before the first file, one after each of the six, and the bare label once the run
    // ends.
    std::vector<std::string> expectedLabels = {"Total progress : 0/6files done"};
    for (int i = 1; i <= 6; ++i)
        expectedLabels.push_back("Total progress : " + std::to_string(i) + "/6 files done");
    expectedLabels.push_back("Total progress :");
    EXPECT_EQ(run.View.With("label:"), expectedLabels);

    // Each output takes the lower-case extension .png; the chip set gets its own folder holding
    // tiles.png and the sixteen autotiles.
    std::vector<std::string> outputs = {"Backdrop/B.png",   "Backdrop/a.png",
                                        "Backdrop/a2.png",  "Backdrop/sky.png",
                                        "ChipSet/tiles/tiles.png", "Monster/slime.png"};
    for (int i = 1; i <= 16; ++i)
        outputs.push_back("ChipSet/tiles/AutoTile n\xC2\xB0" + std::to_string(i) + ".png");
    // std::sort orders by bytes, so "Backdrop/B.png" lands before "Backdrop/a.png".
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(FilesUnder(scratch.Target), outputs);

    auto a = ReadPng(scratch.Target / "Backdrop" / "a2.png");
    ASSERT_TRUE(a);
    // Plain doubling: 4 x 4 becomes 8 x 8, and output pixel (2, 0) repeats source pixel (1, 0).
    EXPECT_EQ(a->W, 8);
    EXPECT_EQ(a->H, 8);
    EXPECT_EQ(a->Colour(2, 0), Small(4, 4, 2).At(1, 0));
    // With the filter None the others without transparency get no transparent pixel, and the
    // others with transparency lose their key colour; palette pictures by default.
    EXPECT_EQ(a->ColourType, 3);
    EXPECT_TRUE(a->Trns.empty());
    auto slime = ReadPng(scratch.Target / "Monster" / "slime.png");
    ASSERT_TRUE(slime);
    EXPECT_EQ(slime->ColourType, 3);
    EXPECT_EQ(slime->Alpha(1, 1), 0);
    EXPECT_EQ(slime->Alpha(2, 0), 255);

    // The end restores everything, and the empty folder did not zero PB1's maximum.
    EXPECT_EQ(run.View.LastWith("title:"), "Porteval");
    EXPECT_EQ(run.View.LastWith("status0:"), "Ready");
    EXPECT_EQ(run.View.LastWith("status1:"), "");
    EXPECT_EQ(run.View.Events.back(), "status0:Ready");
    EXPECT_EQ(run.View.With("ended").size(), 1u);
    // 10 is the ten units of Monster's single file, the last folder converted.
    EXPECT_EQ(run.View.Pb1.Maximum(), 10);
    EXPECT_EQ(run.View.Pb1.Value(), 0);
    EXPECT_EQ(run.View.Pb2.Value(), 0);
    EXPECT_EQ(run.Form.FilesDone(), 0);
    // Both workspaces blanked after each file.
    EXPECT_EQ(run.Form.Workspace(conversion::TWorkspaceId::IE).Image().Width(), 1);
    EXPECT_EQ(run.Form.Workspace(conversion::TWorkspaceId::IE2).Image().Width(), 1);
}

// Without a category the refusal comes before any file. The end-of-run texts are sent first
// (title, label, ended, both status texts), then the failure, and the target folder is never made.
TEST(Run, WithoutCategoriesIsRefused) {
    TScratch scratch;
    WritePicture(scratch.Source("CharSet", "hero.bmp"), Charset());
    THarness run(scratch);
    auto failure = run.Run(Settings(scratch, {}));
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->Reason.find("No category is chosen"), std::string::npos);
    EXPECT_EQ(run.View.Events,
              (std::vector<std::string>{"title:Porteval", "label:Total progress :", "ended",
                                        "status1:", "status0:Ready",
                                        "failure:" + failure->Message()}));
    EXPECT_FALSE(fs::exists(scratch.Target));
}

// Five files at ten units each give PB2 a maximum of 50.
TEST(Run, BudgetsTenUnitsPerFileOfTheStandardSizes) {
    TScratch scratch;
    WritePicture(scratch.Source("CharSet", "hero.bmp"), Charset());
    WritePicture(scratch.Source("CharSet", "villain.png"), Charset());
    WritePicture(scratch.Source("ChipSet", "tiles.bmp"), Chipset());
    WritePicture(scratch.Source("Battle", "fire.bmp"), Small(40, 30, 3));
    WritePicture(scratch.Source("Title", "title.bmp"), Small(32, 24, 4));

    THarness run(scratch);
    ASSERT_FALSE(run.Run(Settings(scratch, {"CharSet", "ChipSet", "Battle", "Title"})));
    // PB1 and PB2 at each file's end (table order: Battle, CharSet x2, ChipSet, Title); PB1
    // restarts in each folder.
    ASSERT_EQ(run.View.Labels.size(), 7u);
    // PB1 counts within a folder: 10 after Battle's file, 10 then 20 after CharSet's two, and 10
    // each after ChipSet and Title.
    const int32_t folderEnds[] = {10, 10, 20, 10, 10};
    for (size_t i = 1; i <= 5; ++i) {
        const auto& moment = run.View.Labels[i];
        EXPECT_EQ(moment.Pb2Value, int32_t(10 * i)) << moment.Label;
        EXPECT_EQ(moment.Pb2Maximum, 50);
        EXPECT_EQ(moment.Pb1Value, folderEnds[i - 1]) << moment.Label;
    }
    // The title follows PB2: 2% after the first unit, 100% at the end of the last file.
    auto titles = run.View.With("title:");
    EXPECT_EQ(titles.front(), "2% converted");
    EXPECT_EQ(titles[titles.size() - 2], "100% converted");
    // The last title is the restored program name, so the 100% title is the one before it.
    EXPECT_EQ(titles.back(), "Porteval");
}

// Folders follow table order (CharSet, ChipSet, Panorama) whatever the order given. Each file's
// steps send their own status texts, and the empty text at the end belongs to the restore.
TEST(Run, StatusTextsOfTheSteps) {
    TScratch scratch;
    WritePicture(scratch.Source("Panorama", "sky.bmp"), Small(8, 6, 1));
    WritePicture(scratch.Source("CharSet", "hero.bmp"), Small(144, 128, 2));
    WritePicture(scratch.Source("ChipSet", "tiles.bmp"), Chipset());
    THarness run(scratch);
    ASSERT_FALSE(run.Run(Settings(scratch, {"Panorama", "CharSet", "ChipSet"})));
    EXPECT_EQ(run.View.With("status0:"),
              (std::vector<std::string>{"Current Charset : hero", "Current Chipset : tiles",
                                        "Current Panorama : sky", "Ready"}));
    EXPECT_EQ(run.View.With("status1:"),
              (std::vector<std::string>{"Magnification...", "Characters separation...",
                                        "Magnification...", "AutoTiles creation...",
                                        "Chipset reassembly...", "Chipset reassembly...",
                                        "Transparency redefinition...", "Saving...",
                                        "Conversion...", "Magnification...", "Saving...", ""}));
    // Every status text inside a step is repainted at once.
    for (size_t i = 0; i + 1 < run.View.Events.size(); ++i) {
        const auto& e = run.View.Events[i];
        if (e.rfind("status1:", 0) == 0 && e != "status1:") {
            EXPECT_EQ(run.View.Events[i + 1], "repaint") << e;
        }
    }
}

// The worker is built directly, not through run.Run, so the file-start callback can reach it. The
// stop only takes effect once b.bmp has been written, so c.bmp and the Title folder are never
// converted, and the run ends without failure.
TEST(Run, StopsAfterTheFileInProgressWhenAsked) {
    TScratch scratch;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        WritePicture(scratch.Source("Backdrop", name), Small(4, 4, 1));
    WritePicture(scratch.Source("Title", "t.bmp"), Small(4, 4, 1));
    THarness run(scratch);
    conversion::TConversionWorker worker(run.Form, run.Dispatcher,
                                         Settings(scratch, {"Backdrop", "Title"}));
    run.View.OnFileStarted = [&](const std::string& name) {
        if (name == "Backdrop/b.bmp") worker.RequestStop();
    };
    worker.Execute();
    EXPECT_FALSE(worker.Failure());
    EXPECT_EQ(FilesUnder(scratch.Target),
              (std::vector<std::string>{"Backdrop/a.png", "Backdrop/b.png"}));
    EXPECT_EQ(run.View.LastWith("status0:"), "Ready"); // FinishRun ran
}

// A 1-bit, one-sample BMP, white with black pixels in two corners, is written through the
// workspace writer; bw holds the same picture as the expected colours.
TEST(Run, WidensTwoLevelPictures) {
    TScratch scratch;
    TImg bw(9, 3, Rgb(255, 255, 255));
    bw.At(0, 0) = 0;
    bw.At(8, 2) = 0;
    imaging::TWorkspace ws(bw.W, bw.H, 0xFFFFFF);
    ws.Image().SetColour(0, 0, 0);
    ws.Image().SetColour(8, 2, 0);
    imaging::TWorkspaceIO io(&ws);
    io.Params.SampleBits = 1;
    io.Params.SampleCount = 1;
    fs::create_directories(scratch.Project / "Backdrop");
    io.SaveBmpFile(scratch.Source("Backdrop", "bw.bmp"));
    THarness run(scratch);
    ASSERT_FALSE(run.Run(Settings(scratch, {"Backdrop"}, TFilter::None, true)));
    auto png = ReadPng(scratch.Target / "Backdrop" / "bw.png");
    ASSERT_TRUE(png);
    ASSERT_EQ(png->W, 18);
    // Each output pixel (x, y) repeats source pixel (x / 2, y / 2): the two-level picture comes
    // out doubled with its two colours intact.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 18; ++x)
            EXPECT_EQ(png->Colour(x, y), bw.At(x / 2, y / 2)) << x << "," << y;
}

TEST(Run, ToolPassesUseAPrivateExchangeFolderRemovedAtTheEnd) {
    TScratch scratch;
    WritePicture(scratch.Source("ChipSet", "tiles.bmp"), Chipset());
    WritePicture(scratch.Source("CharSet", "hero.bmp"), Charset());
    WritePicture(scratch.Source("Backdrop", "small.bmp"), Small(320, 240, 1));
    WritePicture(scratch.Source("Backdrop", "wide.bmp"), Small(321, 240, 2));
    WritePicture(scratch.Source("Backdrop", "tall.bmp"), Small(320, 241, 3));
    // Pictures named like the exchange files, in the start-up folder and in a category folder:
    // no run may touch them.
    WritePicture(scratch.Work / "temp.bmp", Small(3, 3, 4));
    WritePicture(scratch.Work / "Result.bmp", Small(3, 3, 5));
    // From the expected text below, the fake tool writes one line per call to this log: its
    // arguments, "|" and its working folder.
    auto log = scratch.Root / "tool.log";
    TEnv logEnv("FAKE_2XSAI_LOG", log.string());
    THarness run(scratch);
    run.Form.Conv().ToolPath = FakeTool();
    fs::path exchange;
    // The exchange folder is read while the chip set is being converted, when it exists and its
    // permissions can be checked.
    run.View.OnFileStarted = [&](const std::string& name) {
        if (name != "ChipSet/tiles.bmp") return;
        exchange = run.Form.Conv().WorkingDirectory;
#ifndef _WIN32
        EXPECT_EQ(fs::status(exchange).permissions(), fs::perms::owner_all);
#endif
    };
    auto failure =
        run.Run(Settings(scratch, {"Backdrop", "CharSet", "ChipSet"}, TFilter::Super2xSaI));
    ASSERT_FALSE(failure) << failure->Message();

    // One folder for the whole run, under the temporary folder, owner only; gone at the end.
    ASSERT_FALSE(exchange.empty());
    fs::path temp = fs::temp_directory_path();
    if (!temp.has_filename()) temp = temp.parent_path(); // Windows gives a trailing separator
    // equivalent compares the folders themselves, so the temporary folder still matches if its
    // path is given in another spelling.
    EXPECT_TRUE(fs::equivalent(exchange.parent_path(), temp)) << exchange << " " << temp;
    EXPECT_EQ(exchange.filename().string().rfind("porteval-", 0), 0u) << exchange;
    EXPECT_FALSE(fs::exists(exchange));
    std::string text = ReadText(log);
    // Every tool call gets the same two exchange file names and the exchange folder as its working
    // folder.
    const std::string line = "temp.bmp Result.bmp -e 3 | " + exchange.string() + "\n";
    std::string expected;
    // wide.bmp and tall.bmp, being beyond 320 x 240, never reach the tool, so they add no line.
    for (int i = 0; i < 1 + 1 + 17; ++i)
        expected += line; // small, hero, tiles (16 + 1)
    EXPECT_EQ(text, expected);
    EXPECT_FALSE(run.Form.UsesExchangeFolder());
    EXPECT_TRUE(run.Form.Conv().WorkingDirectory.empty());
    // The start-up folder holds what it held.
    EXPECT_EQ(FilesUnder(scratch.Work), (std::vector<std::string>{"Result.bmp", "temp.bmp"}));

    // Beyond 320 x 240 the others without transparency are resampled instead.
    for (auto [name, w, h] : {std::tuple{"small", 640, 480}, std::tuple{"wide", 642, 480},
                              std::tuple{"tall", 640, 482}}) {
        // Each size is doubled, resampled or not: 321 wide becomes 642, 241 tall becomes 482.
        auto png = ReadPng(scratch.Target / "Backdrop" / (std::string(name) + ".png"));
        ASSERT_TRUE(png) << name;
        EXPECT_EQ(png->W, w) << name;
        EXPECT_EQ(png->H, h) << name;
        EXPECT_EQ(png->ColourType, 2) << name; // true colour with Super2xSaI
    }
}

// --- failures ---------------------------------------------------------------------------------

struct TFailureCase {
    const char* Name;
    // Runs after the three Backdrop pictures are written and before the run, and may change the
    // files, the harness or the settings.
    std::function<void(TScratch&, THarness&, conversion::TRunSettings&)> Prepare;
    std::string File;                 // relative to the project folder; empty: no file
    std::string Reason;               // part of the reason
    std::vector<std::string> Written; // outputs left in the target folder
};

TEST(Run, EachFailureEndsTheRunAndIsReported) {
    // Each case starts from a.bmp, b.bmp and c.bmp in Backdrop. A failure at b leaves only a.png
    // behind, and a failure at a leaves nothing.
    const TFailureCase cases[] = {
        {"file vanished after listing",
         [](TScratch& s, THarness& h, conversion::TRunSettings&) {
             // The file is removed from within the run after the dispatcher's step 2, so it was
             // listed and then cannot be opened.
             h.Dispatcher.AfterStep = [&s](int step) {
                 if (step == 2) fs::remove(s.Source("Backdrop", "b.bmp"));
             };
         },
         "Backdrop/b.bmp",
         "Cannot open file",
         {"Backdrop/a.png"}},
        {"undecodable file",
         [](TScratch& s, THarness&, conversion::TRunSettings&) {
             // Begins with "BM" but holds no valid picture, so decoding fails.
             std::ofstream(s.Source("Backdrop", "b.bmp"), std::ios::binary) << "BM not really";
         },
         "Backdrop/b.bmp",
         "cannot be decoded",
         {"Backdrop/a.png"}},
        {"png that is no png",
         [](TScratch& s, THarness&, conversion::TRunSettings&) {
             // b.png still sorts between a.bmp and c.bmp, so the failure comes second.
             fs::remove(s.Source("Backdrop", "b.bmp"));
             std::ofstream(s.Source("Backdrop", "b.png"), std::ios::binary) << "text";
         },
         "Backdrop/b.png",
         "cannot be decoded",
         {"Backdrop/a.png"}},
        {"missing tool",
         [](TScratch& s, THarness& h, conversion::TRunSettings& settings) {
             settings.Filter = TFilter::Super2xSaI;
             // A tool path that does not exist fails the first file that needs the tool, before
             // any output.
             h.Form.Conv().ToolPath = s.Root / "no-tool";
         },
         "Backdrop/a.bmp",
         "no-tool\" cannot be started",
         {}},
        {"tool fails",
         [](TScratch&, THarness& h, conversion::TRunSettings& settings) {
             settings.Filter = TFilter::Super2xSaI;
             h.Form.Conv().ToolPath = FakeTool();
             SetEnv("FAKE_2XSAI_MODE", "fail");
         },
         "Backdrop/a.bmp",
         "failed with exit status 3",
         {}},
        {"tool leaves no result",
         [](TScratch&, THarness& h, conversion::TRunSettings& settings) {
             settings.Filter = TFilter::Super2xSaI;
             h.Form.Conv().ToolPath = FakeTool();
             SetEnv("FAKE_2XSAI_MODE", "noresult");
         },
         "Backdrop/a.bmp",
         "left no result",
         {}},
        {"tool result undecodable",
         [](TScratch&, THarness& h, conversion::TRunSettings& settings) {
             settings.Filter = TFilter::Super2xSaI;
             h.Form.Conv().ToolPath = FakeTool();
             SetEnv("FAKE_2XSAI_MODE", "garbage");
         },
         "Backdrop/a.bmp",
         "Result.bmp\" of the Super2xSaI tool",
         {}},
        {"target cannot be created",
         [](TScratch& s, THarness&, conversion::TRunSettings& settings) {
             std::ofstream(s.Root / "file") << "x";
             // No folder can be made below a regular file, so the target cannot be created.
             settings.TargetFolder = s.Root / "file" / "target";
         },
         "Backdrop/a.bmp",
         "Cannot create folder",
         {}},
        {"output name taken by a folder",
         [](TScratch& s, THarness&, conversion::TRunSettings&) {
             // A folder already named b.png in the target blocks b's output, after a.png has been
             // written.
             fs::create_directories(s.Target / "Backdrop" / "b.png");
         },
         "Backdrop/b.bmp",
         "Cannot create file",
         {"Backdrop/a.png"}},
        {"target is the project",
         [](TScratch& s, THarness&, conversion::TRunSettings& settings) {
             // Refused before any file, so the failure names no file.
             settings.TargetFolder = s.Project;
         },
         "",
         "The target folder is the project folder",
         {}},
        {"no target",
         [](TScratch&, THarness&, conversion::TRunSettings& settings) {
             settings.TargetFolder.clear();
         },
         "",
         "No target folder",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScratch scratch;
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
            WritePicture(scratch.Source("Backdrop", name), Small(6, 4, 1));
        THarness run(scratch);
        auto settings = Settings(scratch, {"Backdrop"});
        c.Prepare(scratch, run, settings);
        auto failure = run.Run(settings);
        // Cleared before any ASSERT, which would leave the test early and keep the mode set for
        // the tests that follow.
        UnsetEnv("FAKE_2XSAI_MODE");

        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->File, c.File.empty() ? fs::path() : scratch.Project / c.File);
        EXPECT_NE(failure->Reason.find(c.Reason), std::string::npos) << failure->Reason;
        // Restored as at the end of a run, then reported.
        ASSERT_GE(run.View.Events.size(), 2u);
        EXPECT_EQ(run.View.Events.back(), "failure:" + failure->Message());
        EXPECT_EQ(run.View.LastWith("title:"), "Porteval");
        EXPECT_EQ(run.View.LastWith("status0:"), "Ready");
        EXPECT_EQ(run.View.With("ended").size(), 1u);
        std::vector<std::string> written;
        // When a case moved the target elsewhere the list stays empty; listing the project instead
        // would show the sources.
        if (settings.TargetFolder == scratch.Target) written = FilesUnder(scratch.Target);
        EXPECT_EQ(written, c.Written);
        if (!c.File.empty()) {
            // The message quotes the failing file with the platform's preferred separators, then
            // gives the reason.
            EXPECT_EQ(failure->Message(), "Cannot convert \"" +
                                              (scratch.Project / c.File).make_preferred().string() +
                                              "\": " + failure->Reason);
        }
    }
}

// The first run fails at b.png after converting a.bmp. Once b.png is gone, the same harness runs
// again without failure.
TEST(Run, AFailedRunLeavesTheConverterReadyForTheNext) {
    TScratch scratch;
    WritePicture(scratch.Source("Backdrop", "a.bmp"), Small(6, 4, 1));
    std::ofstream(scratch.Source("Backdrop", "b.png")) << "text";
    THarness run(scratch);
    ASSERT_TRUE(run.Run(Settings(scratch, {"Backdrop"})));
    fs::remove(scratch.Source("Backdrop", "b.png"));
    auto failure = run.Run(Settings(scratch, {"Backdrop"}));
    EXPECT_FALSE(failure) << failure->Message();
    // Labels pile up across both runs in the same view, so the last two belong to the second run.
    EXPECT_EQ(run.View.Labels.back().Label, "Total progress :");
    EXPECT_EQ(run.View.Labels[run.View.Labels.size() - 2].Label, "Total progress : 1/1 files done");
}

} // namespace
