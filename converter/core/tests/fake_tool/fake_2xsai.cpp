// A stand-in for the Super2xSaI tool, for the conversion tests.
//
//   fake_2xsai INPUT.bmp OUTPUT.bmp [-e N]
//
// Writes INPUT doubled by pixel repetition and moved up two rows (the last row repeated at the
// bottom) as a 24-bit BMP: where the real tool's smoothing puts its result. The environment
// variable FAKE_2XSAI_MODE changes what it does: "fail" exits with status 3 without writing,
// "noresult" exits with 0 without writing, "garbage" writes an OUTPUT that is no BMP,
// "unscaled" writes INPUT as it is (not doubled), "hang" never ends (it sleeps). When
// FAKE_2XSAI_LOG names a file, every call appends its arguments and its working directory.

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (const char* log = std::getenv("FAKE_2XSAI_LOG")) {
        std::ofstream out(log, std::ios::app);
        for (int i = 1; i < argc; ++i)
            out << argv[i] << (i + 1 < argc ? " " : "");
        out << " | " << std::filesystem::current_path().string() << "\n";
    }
    std::string mode = std::getenv("FAKE_2XSAI_MODE") ? std::getenv("FAKE_2XSAI_MODE") : "";
    if (mode == "fail") return 3;
    if (mode == "noresult") return 0;
    if (mode == "hang") {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (argc < 3) return 2;
    if (mode == "garbage") {
        std::ofstream(argv[2], std::ios::binary) << "not a picture";
        return 0;
    }

    imaging::TWorkspace source;
    imaging::TWorkspaceIO in(&source);
    try {
        in.LoadBmpFile(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fake_2xsai: %s\n", e.what());
        return 1;
    }
    if (in.IoAborted) return 1;
    const auto& s = source.Image();
    if (mode == "unscaled") {
        in.Params.SampleBits = 8;
        in.Params.SampleCount = 3;
        in.SaveBmpFile(argv[2]);
        return in.IoAborted ? 1 : 0;
    }
    const int32_t w = s.Width() * 2, h = s.Height() * 2;
    imaging::TWorkspace target(w, h);
    auto& t = target.Image();
    for (int32_t y = 0; y < h; ++y) {
        int32_t sy = std::min(y + 2, h - 1) / 2;
        for (int32_t x = 0; x < w; ++x)
            t.SetColour(x, y, s.GetColour(x / 2, sy));
    }
    imaging::TWorkspaceIO out(&target);
    out.Params.SampleBits = 8;
    out.Params.SampleCount = 3;
    try {
        out.SaveBmpFile(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fake_2xsai: %s\n", e.what());
        return 1;
    }
    return out.IoAborted ? 1 : 0;
}
