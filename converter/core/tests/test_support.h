#pragma once
// Helpers of the conversion tests: a scratch folder per test, pictures made in code, a PNG
// decoder that keeps palette indices, a view that records what a run shows, and the tools.

#include "converter/core/conversion_view.h"
#include "converter/core/conversion_worker.h"
#include "converter/core/converter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace convtest {

namespace fs = std::filesystem;

// A picture as the tests think of it: colours 0x00BBGGRR and alpha, row by row.
struct TImg {
    int32_t W = 0, H = 0;
    std::vector<uint32_t> C;
    std::vector<uint8_t> A;

    TImg() = default;
    TImg(int32_t w, int32_t h, uint32_t colour = 0)
        : W(w), H(h), C(size_t(w) * h, colour), A(size_t(w) * h, 255) {}
    uint32_t& At(int32_t x, int32_t y) { return C[size_t(y) * W + x]; }
    uint32_t At(int32_t x, int32_t y) const { return C[size_t(y) * W + x]; }
    uint8_t& Alpha(int32_t x, int32_t y) { return A[size_t(y) * W + x]; }
    uint8_t Alpha(int32_t x, int32_t y) const { return A[size_t(y) * W + x]; }
    bool AnyTransparent() const;
};

inline constexpr uint32_t Rgb(int r, int g, int b) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}
inline constexpr uint32_t Magenta = Rgb(255, 0, 255);
inline constexpr uint32_t Grey128 = Rgb(128, 128, 128);

// 250 distinct colours, none grey, none magenta.
uint32_t TableColour(int32_t i);

// A small picture whose colours tell it apart from others (`seed`), with its top-left pixel
// magenta so that the groups with transparency have a key colour.
TImg Small(int32_t w, int32_t h, int32_t seed);

// Writes a picture as a 24-bit BMP, or as an RGB PNG when the extension says PNG (any case).
void WritePicture(const fs::path& path, const TImg& image);

// A decoded PNG file, palette indices kept.
struct TPngFile {
    int32_t W = 0, H = 0;
    int ColourType = -1; // 0 grey, 2 RGB, 3 palette, 6 RGBA
    int BitDepth = 0;
    std::vector<uint32_t> Palette; // 0x00BBGGRR
    std::vector<uint8_t> Trns;
    std::vector<uint8_t> Samples; // one byte per sample, rows without padding
    int Channels = 0;

    int Index(int32_t x, int32_t y) const { return Samples[(size_t(y) * W + x) * Channels]; }
    uint32_t Colour(int32_t x, int32_t y) const;
    uint8_t Alpha(int32_t x, int32_t y) const;
};
// Reads a PNG file with libpng; nothing when it is not one.
std::optional<TPngFile> ReadPng(const fs::path& path);

// Every file under `folder`, relative to it, in generic form ("ChipSet/tiles/tiles.png").
std::vector<std::string> FilesUnder(const fs::path& folder);

// --- the expected results -------------------------------------------------------------------

// Each pixel repeated into a 2 x 2 block (alpha too).
TImg Doubled(const TImg& s);
// What the fake tool makes of a picture: doubled, moved up two rows, no alpha.
TImg FakeTool(const TImg& s);
// The antialiasing correction: a pixel takes `key` when it or a horizontal neighbour had it.
void Widen(TImg& image, uint32_t key);
// The rectangle (x, y, w, h) of an image.
TImg Crop(const TImg& s, int32_t x, int32_t y, int32_t w, int32_t h);

// --- the recording view ---------------------------------------------------------------------

class TRecordingView : public conversion::TConversionView {
public:
    // Everything shown, one entry per call: "status0:TEXT", "status1:TEXT", "repaint",
    // "label:TEXT", "repaintLabel", "title:TEXT", "file:FOLDER/NAME", "ended", "failure:TEXT".
    std::vector<std::string> Events;
    conversion::TProgressMeter Pb1, Pb2;
    // Meters at each label change: (label, PB1 value, PB2 value, PB2 maximum).
    struct TLabelMoment {
        std::string Label;
        int32_t Pb1Value, Pb2Value, Pb2Maximum;
    };
    std::vector<TLabelMoment> Labels;
    std::vector<std::string> Files;
    std::optional<conversion::TConversionFailure> Failure;
    std::function<void(const std::string&)> OnFileStarted;

    void SetStatusText(conversion::TStatusPanel panel, const std::string& text) override;
    void RepaintStatusBar() override { Events.push_back("repaint"); }
    void SetTotalLabel(const std::string& text) override;
    void RepaintTotalLabel() override { Events.push_back("repaintLabel"); }
    void SetApplicationTitle(const std::string& text) override {
        Events.push_back("title:" + text);
    }
    void MetersChanged(const conversion::TProgressMeter& pb1,
                       const conversion::TProgressMeter& pb2) override;
    void FileStarted(const std::string& folderName, const fs::path& file) override;
    void RunEnded() override { Events.push_back("ended"); }
    void ReportFailure(const conversion::TConversionFailure& failure) override;

    // The events that start with `prefix`.
    std::vector<std::string> With(const std::string& prefix) const;
    std::string LastWith(const std::string& prefix) const;
};

// Hands steps over in place and calls a hook after each (step number from 1).
class THookDispatcher : public conversion::TStepDispatcher {
public:
    std::function<void(int)> AfterStep;
    int Steps = 0;
    void Dispatch(const std::function<void()>& step) override {
        step();
        ++Steps;
        if (AfterStep) AfterStep(Steps);
    }
};

// A scratch folder with "project", "target" and "work" (the start-up folder), removed after the
// test.
class TScratch {
public:
    TScratch();
    ~TScratch();
    fs::path Root, Project, Target, Work;
    // project/FOLDER/NAME
    fs::path Source(const std::string& folder, const std::string& name) const;
};

// The settings of a run over `scratch` with the categories named (table names).
conversion::TRunSettings Settings(const TScratch& scratch, const std::vector<std::string>& names,
                                  conversion::TFilter filter = conversion::TFilter::None,
                                  bool bits24 = false, bool correct = true);

// Makes `folder` a fresh RPG Maker XP project: a Game.rxproj and an empty Graphics folder.
void MakeXpProject(const fs::path& folder);
// The settings above, writing into the RPG Maker XP project that scratch.Target is made into.
conversion::TRunSettings XpSettings(const TScratch& scratch, const std::vector<std::string>& names,
                                    conversion::TFilter filter = conversion::TFilter::None,
                                    bool bits24 = false, bool correct = true);

// A converter with its recording view, started in scratch.Work, and a run of it.
struct THarness {
    explicit THarness(const TScratch& scratch) : Form(View) { (void)scratch; }
    TRecordingView View;
    conversion::TConverter Form;
    THookDispatcher Dispatcher;
    // The worker's jobs (TConversionWorker::SetJobs).
    int32_t Jobs = 1;
    // Runs a whole conversion; returns the worker's failure, if any.
    std::optional<conversion::TConversionFailure> Run(const conversion::TRunSettings& settings);
};

// The fake tool (fake_tool/fake_2xsai.cpp) and the real one (empty when not built).
fs::path FakeTool();
std::optional<fs::path> RealTool();

// Sets or removes an environment variable of this process (and of the programs it starts).
void SetEnv(const char* name, const std::string& value);
void UnsetEnv(const char* name);

// Sets an environment variable for the life of the object, then restores it.
class TEnv {
public:
    TEnv(const char* name, const std::string& value);
    ~TEnv();

private:
    std::string name_;
    std::optional<std::string> old_;
};

} // namespace convtest
