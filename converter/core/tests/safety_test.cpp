// A run that is safe with the user's data: the tool's private exchange folder, checked tool
// results, time limits and stops, colliding outputs, mislabelled and oversized sources, and
// failures that say why.

#include "test_support.h"

#include "converter/core/errors.h"
#include "converter/core/file_listing.h"
#include "converter/core/paths.h"

#include "imaging/size_limits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace convtest;
using conversion::TFilter;

TImg Picture(int32_t w, int32_t h, int32_t seed) {
    TImg image(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            image.At(x, y) = TableColour((x / 4 + y / 4 * 7 + seed) % 250);
    return image;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A temporary folder of the test's own, for the exchange folders of its runs (other tests run at
// the same time): TMPDIR, and TMP and TEMP that GetTempPathW reads on Windows.
struct TPrivateTemp {
    explicit TPrivateTemp(const TScratch& scratch)
        : Path(scratch.Root / "tmp"), TmpDir("TMPDIR", Path.string()), Tmp("TMP", Path.string()),
          Temp("TEMP", Path.string()) {
        fs::create_directories(Path);
    }
    fs::path Path;
    TEnv TmpDir, Tmp, Temp;
};

// The exchange folders left in the test's temporary folder.
std::vector<fs::path> ExchangeFolders(const TPrivateTemp& temp) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(temp.Path)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("porteval-", 0) == 0 && entry.is_directory()) found.push_back(entry.path());
    }
    return found;
}

TEST(Safety, AToolResultOfTheWrongSizeEndsTheRunNamingBothSizes) {
    TScratch scratch;
    WritePicture(scratch.Source("CharSet", "hero.bmp"), Picture(288, 256, 1));
    THarness run(scratch);
    run.Form.Conv().ToolPath = FakeTool();
    TEnv mode("FAKE_2XSAI_MODE", "unscaled");
    auto failure = run.Run(Settings(scratch, {"CharSet"}, TFilter::Super2xSaI));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->File, scratch.Source("CharSet", "hero.bmp"));
    EXPECT_TRUE(Contains(failure->Reason, "fake_2xsai")) << failure->Reason;
    EXPECT_TRUE(Contains(failure->Reason, "returned a picture of 288 \xC3\x97 256 pixels instead "
                                          "of 576 \xC3\x97 512"))
        << failure->Reason;
    // Not one character was written from the quarter-size result.
    EXPECT_TRUE(FilesUnder(scratch.Target).empty());
}

TEST(Safety, AToolPastItsTimeLimitIsEndedAndTheRunFailsNamingTheLimit) {
    TScratch scratch;
    WritePicture(scratch.Source("Backdrop", "a.bmp"), Picture(8, 6, 1));
    THarness run(scratch);
    run.Form.Conv().ToolPath = FakeTool();
    run.Form.Conv().TimeLimit = std::chrono::milliseconds(300);
    TEnv mode("FAKE_2XSAI_MODE", "hang");
    TPrivateTemp temp(scratch);
    const auto start = std::chrono::steady_clock::now();
    auto failure = run.Run(Settings(scratch, {"Backdrop"}, TFilter::Super2xSaI));
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(failure);
    EXPECT_TRUE(Contains(failure->Reason, "did not end within the limit of 0.3 s and was ended"))
        << failure->Reason;
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_TRUE(ExchangeFolders(temp).empty());
}

TEST(Safety, AStopWhileTheToolRunsEndsTheToolAndTheRunWithoutFailure) {
    TScratch scratch;
    WritePicture(scratch.Source("Backdrop", "a.bmp"), Picture(8, 6, 1));
    WritePicture(scratch.Source("Backdrop", "b.bmp"), Picture(8, 6, 2));
    TRecordingView view;
    conversion::TConverter form(view);
    form.Conv().ToolPath = FakeTool();
    form.Conv().TimeLimit = std::chrono::milliseconds(0); // no limit: only the stop ends it
    TEnv mode("FAKE_2XSAI_MODE", "hang");
    conversion::TDirectDispatcher dispatcher;
    conversion::TConversionWorker worker(form, dispatcher,
                                         Settings(scratch, {"Backdrop"}, TFilter::Super2xSaI));
    TPrivateTemp temp(scratch);
    std::thread stopper([&] {
        // Once the tool's input is written (the tool starts right after), whatever the load.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto inputWritten = [&] {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(temp.Path, ec))
                if (fs::exists(entry.path() / "temp.bmp", ec)) return true;
            return false;
        };
        while (!inputWritten() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        worker.RequestStop(); // what Ctrl+C, SIGTERM or closing the window does
    });
    worker.Execute();
    stopper.join();
    EXPECT_FALSE(worker.Failure()) << worker.Failure()->Message();
    EXPECT_EQ(view.Files, std::vector<std::string>{"Backdrop/a.bmp"});
    EXPECT_EQ(view.LastWith("status0:"), "Ready");
    EXPECT_EQ(view.With("ended").size(), 1u);
    EXPECT_TRUE(view.With("failure:").empty());
    EXPECT_TRUE(ExchangeFolders(temp).empty());
}

TEST(Safety, SourcesWhoseOutputsCollideEndTheRunBeforeAnythingIsWritten) {
    TScratch scratch;
    WritePicture(scratch.Source("Backdrop", "sky.bmp"), Picture(4, 4, 1)); // converted first
    WritePicture(scratch.Source("Monster", "slime.bmp"), Picture(4, 4, 2));
    WritePicture(scratch.Source("Monster", "slime.png"), Picture(4, 4, 3));
    THarness run(scratch);
    auto failure = run.Run(Settings(scratch, {"Backdrop", "Monster"}));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(Contains(failure->Reason, conversion::Quoted(scratch.Source("Monster", "slime.bmp")) +
                                              " and " +
                                              conversion::Quoted(scratch.Source("Monster", "slime.png"))))
        << failure->Reason;
    EXPECT_FALSE(fs::exists(scratch.Target));
    EXPECT_TRUE(run.View.Files.empty());
}

TEST(Safety, NamesThatDifferInCaseCollideWhereTheTargetFoldsCase) {
    TScratch scratch;
    WritePicture(scratch.Source("Backdrop", "sky.bmp"), Picture(4, 4, 1));
    std::error_code ec;
    // Only a file system that tells case apart can hold both names.
    WritePicture(scratch.Source("Backdrop", "SKY.bmp"), Picture(4, 4, 2));
    const bool twoFiles = !fs::equivalent(scratch.Source("Backdrop", "sky.bmp"),
                                          scratch.Source("Backdrop", "SKY.bmp"), ec);
    if (!twoFiles) GTEST_SKIP() << "the scratch folder folds case";
    THarness run(scratch);
    auto failure = run.Run(Settings(scratch, {"Backdrop"}));
    const bool folds = conversion::FileSystemFoldsCase(scratch.Target);
    EXPECT_EQ(failure.has_value(), folds);
    if (!folds) {
        EXPECT_EQ(FilesUnder(scratch.Target).size(), 2u);
    }
}

TEST(Safety, AMislabelledPictureIsReadForWhatItIs) {
    TScratch scratch;
    // A BMP named .PNG and a PNG named .bmp.
    fs::create_directories(scratch.Project / "Backdrop");
    WritePicture(scratch.Root / "real.bmp", Picture(6, 4, 1));
    WritePicture(scratch.Root / "real.png", Picture(5, 3, 2));
    fs::copy_file(scratch.Root / "real.bmp", scratch.Source("Backdrop", "a.PNG"));
    fs::copy_file(scratch.Root / "real.png", scratch.Source("Backdrop", "b.bmp"));
    THarness run(scratch);
    auto failure = run.Run(Settings(scratch, {"Backdrop"}, TFilter::None, true));
    ASSERT_FALSE(failure) << failure->Message();
    auto a = ReadPng(scratch.Target / "Backdrop" / "a.png");
    auto b = ReadPng(scratch.Target / "Backdrop" / "b.png");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->W, 12);
    EXPECT_EQ(b->W, 10);
    EXPECT_EQ(a->Colour(2, 2), Picture(6, 4, 1).At(1, 1));
}

TEST(Safety, APictureTooLargeToDoubleEndsTheRunNamingItAndTheLimit) {
    TScratch scratch;
    WritePicture(scratch.Source("Backdrop", "wide.bmp"), Picture(8193, 2, 1));
    THarness run(scratch);
    auto failure = run.Run(Settings(scratch, {"Backdrop"}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->File, scratch.Source("Backdrop", "wide.bmp"));
    EXPECT_TRUE(Contains(failure->Reason, "8193 \xC3\x97 2 pixels exceeds the limit of 8192 pixels "
                                          "a side and 16777216 pixels"))
        << failure->Reason;
    EXPECT_FALSE(fs::exists(scratch.Target / "Backdrop" / "wide.png"));
}

TEST(Safety, DecodeFailuresNameTheDecodersReason) {
    TScratch scratch;
    fs::create_directories(scratch.Project / "Backdrop");
    struct TCase {
        const char* Name;
        std::string Bytes;
        const char* Reason;
    } cases[] = {
        {"empty.bmp", "", "The picture cannot be decoded: the file is empty"},
        {"text.png", "hello", "The picture cannot be decoded: not a PNG file"},
        {"cut.bmp", std::string("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18),
         "The picture cannot be decoded: truncated data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(scratch.Project / "Backdrop");
        fs::create_directories(scratch.Project / "Backdrop");
        std::ofstream(scratch.Source("Backdrop", c.Name), std::ios::binary) << c.Bytes;
        THarness run(scratch);
        auto failure = run.Run(Settings(scratch, {"Backdrop"}));
        ASSERT_TRUE(failure);
        EXPECT_TRUE(Contains(failure->Reason, c.Reason)) << failure->Reason;
    }
}

TEST(Safety, ARunWithoutTheToolMakesNoExchangeFolder) {
    TScratch scratch;
    WritePicture(scratch.Source("CharSet", "hero.bmp"), Picture(288, 256, 1));
    THarness run(scratch);
    TPrivateTemp temp(scratch);
    std::vector<fs::path> during{"not called"};
    run.View.OnFileStarted = [&](const std::string&) { during = ExchangeFolders(temp); };
    ASSERT_FALSE(run.Run(Settings(scratch, {"CharSet"})));
    EXPECT_TRUE(during.empty());
    EXPECT_TRUE(run.Form.Conv().WorkingDirectory.empty());
    EXPECT_TRUE(FilesUnder(scratch.Work).empty());
}

} // namespace
