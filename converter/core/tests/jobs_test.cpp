// Runs with several jobs: the same outputs and counts as one job, each job's own exchange
// folder, the first failure in list order, and a stop that ends every job.

#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

namespace {

using namespace convtest;
using conversion::TFilter;

TImg Picture(int32_t w, int32_t h, int32_t seed) {
    TImg img(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            img.At(x, y) = TableColour((seed * 7 + x / 3 + y / 5 * 11) % 250);
    img.At(0, 0) = Magenta;
    return img;
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The working folders of the tool passes that the fake tool logged.
std::set<std::string> ExchangeFoldersIn(const fs::path& log) {
    std::ifstream in(log);
    std::set<std::string> folders;
    for (std::string line; std::getline(in, line);)
        folders.insert(line.substr(line.find(" | ") + 3));
    return folders;
}

// A project with several files in each kind of category.
void WriteProject(const TScratch& scratch) {
    for (int i = 0; i < 4; ++i)
        WritePicture(scratch.Source("Backdrop", "back" + std::to_string(i) + ".bmp"),
                     Picture(40 + i, 30, i));
    for (int i = 0; i < 3; ++i)
        WritePicture(scratch.Source("Monster", "m" + std::to_string(i) + ".png"),
                     Picture(20, 16 + i, 10 + i));
    for (int i = 0; i < 3; ++i)
        WritePicture(scratch.Source("CharSet", "c" + std::to_string(i) + ".bmp"),
                     Picture(288, 256, 20 + i));
    for (int i = 0; i < 2; ++i)
        WritePicture(scratch.Source("ChipSet", "t" + std::to_string(i) + ".bmp"),
                     Picture(480, 256, 30 + i));
    WritePicture(scratch.Source("Title", "only.bmp"), Picture(32, 24, 40));
}

TEST(Jobs, GiveTheOutputsAndCountsOfOneJob) {
    for (TFilter filter : {TFilter::None, TFilter::Super2xSaI}) {
        SCOPED_TRACE(filter == TFilter::None ? "None" : "Super2xSaI");
        TScratch scratch;
        WriteProject(scratch);
        const auto log = scratch.Root / "tool.log";
        TEnv logEnv("FAKE_2XSAI_LOG", log.string());
        auto settings =
            Settings(scratch, {"Backdrop", "Monster", "CharSet", "ChipSet", "Title"}, filter);

        THarness one(scratch);
        one.Form.Conv().ToolPath = FakeTool();
        auto failure = one.Run(settings);
        ASSERT_FALSE(failure) << failure->Message();
        const fs::path oneTarget = scratch.Root / "one";
        fs::rename(scratch.Target, oneTarget);
        fs::remove(log);

        THarness three(scratch);
        three.Jobs = 3;
        three.Form.Conv().ToolPath = FakeTool();
        failure = three.Run(settings);
        ASSERT_FALSE(failure) << failure->Message();

        // Byte for byte the same files.
        const auto files = FilesUnder(scratch.Target);
        ASSERT_EQ(files, FilesUnder(oneTarget));
        ASSERT_EQ(files.size(), 4u + 3u + 3u * 8u + 2u * 17u + 1u);
        for (const auto& file : files)
            EXPECT_TRUE(Bytes(scratch.Target / file) == Bytes(oneTarget / file)) << file;

        // Every file started once, in list order; counted once each, the counts in order; the
        // end as after one job.
        EXPECT_EQ(three.View.Files, one.View.Files);
        EXPECT_EQ(three.View.With("label:"), one.View.With("label:"));
        EXPECT_EQ(three.View.Labels.end()[-2].Pb2Value, 10 * 13) << "whole budget counted";
        EXPECT_EQ(three.View.LastWith("status0:"), "Ready");
        EXPECT_EQ(three.View.LastWith("title:"), "Porteval");
        EXPECT_EQ(three.View.Pb2.Value(), 0);

        if (filter == TFilter::Super2xSaI) {
            // Several exchange folders at once, each a job's own, all removed at the end.
            const auto folders = ExchangeFoldersIn(log);
            EXPECT_GE(folders.size(), 2u);
            for (const auto& folder : folders)
                EXPECT_FALSE(fs::exists(folder)) << folder;
        }
    }
}

TEST(Jobs, ReportTheFirstFailureInListOrderAndStartNothingAfterIt) {
    TScratch scratch;
    for (const char* name : {"a.bmp", "b.bmp", "e.bmp", "f.bmp", "g.bmp"})
        WritePicture(scratch.Source("Backdrop", name), Picture(300, 200, 1));
    // c fails only at the end of its long decode, d at once: d may fail first, c is reported.
    TImg big = Picture(1500, 1500, 2);
    WritePicture(scratch.Source("Backdrop", "c.png"), big);
    const std::string whole = Bytes(scratch.Source("Backdrop", "c.png"));
    std::ofstream(scratch.Source("Backdrop", "c.png"), std::ios::binary)
        << whole.substr(0, whole.size() - 40);
    std::ofstream(scratch.Source("Backdrop", "d.png"), std::ios::binary) << "no picture";

    THarness run(scratch);
    run.Jobs = 2;
    auto failure = run.Run(Settings(scratch, {"Backdrop"}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->File, scratch.Source("Backdrop", "c.png"));
    EXPECT_NE(failure->Reason.find("cannot be decoded"), std::string::npos) << failure->Reason;
    EXPECT_EQ(run.View.Events.back(), "failure:" + failure->Message());
    EXPECT_EQ(run.View.With("ended").size(), 1u);
    EXPECT_EQ(run.View.LastWith("status0:"), "Ready");
    // Two jobs: a and b were under way before any failure; nothing after d ever started.
    EXPECT_EQ(FilesUnder(scratch.Target),
              (std::vector<std::string>{"Backdrop/a.png", "Backdrop/b.png"}));
    for (const auto& started : run.View.Files)
        EXPECT_LT(started, "Backdrop/e.bmp") << started;
    EXPECT_EQ(run.Form.Workspace(conversion::TWorkspaceId::IE).Image().Width(), 1);
}

TEST(Jobs, AStopEndsTheToolOfEveryJob) {
    TScratch scratch;
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        WritePicture(scratch.Source("Backdrop", name), Picture(30, 20, 3));
    const auto log = scratch.Root / "tool.log";
    TEnv logEnv("FAKE_2XSAI_LOG", log.string());
    TEnv hang("FAKE_2XSAI_MODE", "hang");
    THarness run(scratch);
    run.Form.Conv().ToolPath = FakeTool();
    conversion::TConversionWorker worker(run.Form, run.Dispatcher,
                                         Settings(scratch, {"Backdrop"}, TFilter::Super2xSaI));
    worker.SetJobs(2);
    // Once both jobs' tools run (each logs its start), the stop comes.
    run.View.OnFileStarted = [&](const std::string& name) {
        if (name != "Backdrop/b.bmp") return;
        for (int i = 0; i < 400; ++i) {
            std::ifstream in(log);
            const auto lines = std::count(std::istreambuf_iterator<char>(in), {}, '\n');
            if (lines >= 2) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        worker.RequestStop();
    };
    worker.Execute();
    EXPECT_FALSE(worker.Failure()) << worker.Failure()->Message();
    EXPECT_EQ(run.View.Files, (std::vector<std::string>{"Backdrop/a.bmp", "Backdrop/b.bmp"}));
    EXPECT_FALSE(fs::exists(scratch.Target / "Backdrop"));
    const auto folders = ExchangeFoldersIn(log);
    EXPECT_EQ(folders.size(), 2u);
    for (const auto& folder : folders)
        EXPECT_FALSE(fs::exists(folder)) << folder;
}

} // namespace
