/*
 * Builds the fixtures and observers the conversion tests share: pictures made in code and written
 * through the imaging workspace as BMP or PNG, and a libpng reader that keeps palette indices and
 * transparency entries. Reference transforms (Doubled, FakeTool, Widen, Crop) compute the pixels a
 * run is expected to write. TRecordingView logs each view call as a tagged string that With and
 * LastWith filter later. A test makes a TScratch, writes sources with WritePicture, builds
 * settings with Settings or XpSettings, runs THarness::Run, then checks outputs with FilesUnder
 * and ReadPng. TEnv sets environment variables for the test's scope.
 */
#include "test_support.h"

#include "converter/core/paths.h"

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#ifdef _WIN32
#include <process.h>
// Lets TScratch put the process id into its folder name on both platforms.
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace convtest {

// Pictures built with the size constructor start fully opaque, so this is true only once some
// alpha has been lowered below 255.
bool TImg::AnyTransparent() const {
    return std::any_of(A.begin(), A.end(), [](uint8_t a) { return a != 255; });
}

// After the modulo, red plus green is always 255, so red and green are never equal and no entry is
// grey; red 255 would need i = 255, which is out of range, so none is magenta. Example: i = 10
// gives red 10, green 245, blue 10 × 7 + 3 = 73.
uint32_t TableColour(int32_t i) {
    i %= 250;
    return Rgb(i, 255 - i, (i * 7 + 3) % 256);
}

// The index runs along the rows, seed × 13 + x + y × w, so neighbouring pixels differ. The
// top-left pixel is overwritten afterwards.
TImg Small(int32_t w, int32_t h, int32_t seed) {
    TImg img(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            img.At(x, y) = TableColour(seed * 13 + x + y * w);
    img.At(0, 0) = Magenta;
    return img;
}

// Only colours are copied; TImg's alpha is not written.
void WritePicture(const fs::path& path, const TImg& image) {
    imaging::TWorkspace ws(image.W, image.H);
    for (int32_t y = 0; y < image.H; ++y)
        for (int32_t x = 0; x < image.W; ++x)
            ws.Image().SetColour(x, y, image.At(x, y));
    imaging::TWorkspaceIO io(&ws);
    // 8 bits by 3 samples makes a 24-bit RGB file in either format.
    io.Params.SampleBits = 8;
    io.Params.SampleCount = 3;
    fs::create_directories(path.parent_path());
    // The extension is lower-cased first, so ".PNG" also gives a PNG.
    if (conversion::AsciiLower(path.extension().string()) == ".png")
        io.SavePngFile(path);
    else
        io.SaveBmpFile(path);
    // A write failure marks the test failed but does not stop it.
    if (io.IoAborted) ADD_FAILURE() << "cannot write fixture " << path;
}

// Samples are packed one byte each, so pixel (x, y) starts at (y × W + x) × Channels; for an RGB
// file 5 wide, (1, 2) starts at byte 33. Grey repeats its one sample. Palette types look up the
// index and give 0xFFFFFFFF when it is past the palette. Every other type reads the first three
// samples.
uint32_t TPngFile::Colour(int32_t x, int32_t y) const {
    const uint8_t* p = &Samples[(size_t(y) * W + x) * Channels];
    switch (ColourType) {
    case 0:
        return Rgb(p[0], p[0], p[0]);
    case 3:
        return p[0] < Palette.size() ? Palette[p[0]] : 0xFFFFFFFF;
    default:
        return Rgb(p[0], p[1], p[2]);
    }
}

// Only RGBA carries alpha in the samples; a palette index past the tRNS entries, and every other
// colour type, counts as opaque.
uint8_t TPngFile::Alpha(int32_t x, int32_t y) const {
    const uint8_t* p = &Samples[(size_t(y) * W + x) * Channels];
    if (ColourType == 6) return p[3];
    if (ColourType == 3) return p[0] < Trns.size() ? Trns[p[0]] : 255;
    return 255;
}

namespace {

// libpng's errors jump back here; nothing in this frame has a destructor.
bool DecodePng(std::FILE* file, TPngFile& out) {
    // A failure to create either structure returns false, just as a decoding error does.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // The || stops before setjmp when info is missing. Otherwise setjmp returns 0 now and non-zero
    // when libpng jumps back on an error; both paths free what was made.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_init_io(png, file);
    // PACKING gives each sample under 8 bits a byte of its own, and STRIP_16 cuts 16-bit samples
    // to 8, so Samples always holds one byte per sample. Palette files keep their indices because
    // nothing expands them.
    png_read_png(png, info, PNG_TRANSFORM_PACKING | PNG_TRANSFORM_STRIP_16, nullptr);
    out.W = static_cast<int32_t>(png_get_image_width(png, info));
    out.H = static_cast<int32_t>(png_get_image_height(png, info));
    out.ColourType = png_get_color_type(png, info);
    out.BitDepth = png_get_bit_depth(png, info);
    out.Channels = png_get_channels(png, info);
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &palette, &count))
        for (int i = 0; i < count; ++i)
            out.Palette.push_back(Rgb(palette[i].red, palette[i].green, palette[i].blue));
    png_bytep trans = nullptr;
    int transCount = 0;
    // tRNS is read only for palette files, where it holds one alpha per index.
    if (out.ColourType == 3 && png_get_tRNS(png, info, &trans, &transCount, nullptr))
        out.Trns.assign(trans, trans + transCount);
    png_bytepp rows = png_get_rows(png, info);
    // With padding dropped, a 12-pixel RGB row takes 36 bytes; the rows are copied end to end into
    // one buffer.
    const size_t rowBytes = size_t(out.W) * out.Channels;
    out.Samples.resize(rowBytes * out.H);
    for (int32_t y = 0; y < out.H; ++y)
        std::copy(rows[y], rows[y] + rowBytes, out.Samples.begin() + rowBytes * y);
    // Destroying the read struct frees the rows libpng returned, so the copy above must come
    // first.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

std::optional<TPngFile> ReadPng(const fs::path& path) {
#ifdef _WIN32
    // On Windows the path's native string is wide, so the wide open call is used.
    std::FILE* file = _wfopen(path.c_str(), L"rb");
#else
    std::FILE* file = std::fopen(path.c_str(), "rb");
#endif
    if (!file) return std::nullopt;
    TPngFile out;
    bool ok = DecodePng(file, out);
    // The file is closed whether decoding worked or not.
    std::fclose(file);
    // A missing file and a file that is not a PNG both give nothing.
    if (!ok) return std::nullopt;
    return out;
}

std::vector<std::string> FilesUnder(const fs::path& folder) {
    std::vector<std::string> files;
    // A missing folder gives an empty list, so tests can check that a target was never made.
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) {
            // The generic form uses '/' on every platform; the characters are then copied byte by
            // byte into std::string.
            auto relative = entry.path().lexically_relative(folder).generic_u8string();
            files.emplace_back(relative.begin(), relative.end());
        }
    // Sorting makes the list independent of directory order, so it compares directly against
    // expected lists.
    std::sort(files.begin(), files.end());
    return files;
}

// Each output pixel reads source (x / 2, y / 2); output (3, 5) comes from (1, 2).
TImg Doubled(const TImg& s) {
    TImg d(s.W * 2, s.H * 2);
    for (int32_t y = 0; y < d.H; ++y)
        for (int32_t x = 0; x < d.W; ++x) {
            d.At(x, y) = s.At(x / 2, y / 2);
            d.Alpha(x, y) = s.Alpha(x / 2, y / 2);
        }
    return d;
}

// Reading from row y + 2 shifts the picture up; the clamp repeats the last source row at the
// bottom. With an 8-row result, rows 5, 6 and 7 all read source row 3. Alpha stays 255.
TImg FakeTool(const TImg& s) {
    TImg d(s.W * 2, s.H * 2);
    for (int32_t y = 0; y < d.H; ++y)
        for (int32_t x = 0; x < d.W; ++x)
            d.At(x, y) = s.At(x / 2, std::min(y + 2, d.H - 1) / 2);
    return d;
}

// Reading from the copy keeps pixels changed in this pass from spreading further, so a key at x =
// 3 marks only x = 2, 3 and 4.
void Widen(TImg& image, uint32_t key) {
    TImg before = image;
    for (int32_t y = 0; y < image.H; ++y)
        for (int32_t x = 0; x < image.W; ++x) {
            bool near = before.At(x, y) == key || (x > 0 && before.At(x - 1, y) == key) ||
                        (x + 1 < image.W && before.At(x + 1, y) == key);
            if (near) image.At(x, y) = key;
        }
}

// Copies colour and alpha from (x0 + x, y0 + y).
TImg Crop(const TImg& s, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    TImg d(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            d.At(x, y) = s.At(x0 + x, y0 + y);
            d.Alpha(x, y) = s.Alpha(x0 + x, y0 + y);
        }
    return d;
}

void TRecordingView::SetStatusText(conversion::TStatusPanel panel, const std::string& text) {
    // The panel enum's number becomes the tag, as in "status0:Ready".
    Events.push_back("status" + std::to_string(static_cast<int>(panel)) + ":" + text);
}

void TRecordingView::SetTotalLabel(const std::string& text) {
    Events.push_back("label:" + text);
    // The meter values are the ones the last MetersChanged call stored.
    Labels.push_back({text, Pb1.Value(), Pb2.Value(), Pb2.Maximum()});
}

void TRecordingView::MetersChanged(const conversion::TProgressMeter& pb1,
                                   const conversion::TProgressMeter& pb2) {
    Pb1 = pb1;
    Pb2 = pb2;
}

void TRecordingView::FileStarted(const std::string& folderName, const fs::path& file) {
    // The folder and file name are joined with '/' in UTF-8, such as "Backdrop/a.bmp".
    std::string name = folderName + "/" + conversion::Utf8FromPath(file.filename());
    Events.push_back("file:" + name);
    Files.push_back(name);
    // The hook runs after the name is recorded, so it already sees it in Files.
    if (OnFileStarted) OnFileStarted(name);
}

void TRecordingView::ReportFailure(const conversion::TConversionFailure& failure) {
    Events.push_back("failure:" + failure.Message());
    // A later failure replaces an earlier one.
    Failure = failure;
}

std::vector<std::string> TRecordingView::With(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : Events)
        if (e.rfind(prefix, 0) == 0) out.push_back(e.substr(prefix.size()));
    return out;
}

std::string TRecordingView::LastWith(const std::string& prefix) const {
    auto all = With(prefix);
    return all.empty() ? std::string("<none>") : all.back();
}

TScratch::TScratch() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    // The process id and test name keep concurrent tests and processes apart; '/' is replaced
    // because some test names contain it.
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    Root = fs::temp_directory_path() / ("conversion_" + std::to_string(getpid()) + "_" + name);
    // Leftovers from an earlier run with the same name are removed. Target is left unmade, so
    // tests can check whether a run created it.
    fs::remove_all(Root);
    Project = Root / "project";
    Target = Root / "target";
    Work = Root / "work";
    fs::create_directories(Project);
    fs::create_directories(Work);
}

TScratch::~TScratch() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(Root, ec);
}

fs::path TScratch::Source(const std::string& folder, const std::string& name) const {
    // The name is converted from UTF-8, so non-ASCII file names reach the file system intact.
    return Project / folder / conversion::PathFromUtf8(name);
}

conversion::TRunSettings Settings(const TScratch& scratch, const std::vector<std::string>& names,
                                  conversion::TFilter filter, bool bits24, bool correct) {
    conversion::TRunSettings settings;
    // Every category starts unticked; a name with no category fails the test but the other names
    // are still ticked.
    settings.Ticked.fill(false);
    for (const auto& name : names) {
        auto index = conversion::CategoryIndex(name);
        EXPECT_TRUE(index.has_value()) << name;
        if (index) settings.Ticked[*index] = true;
    }
    settings.Filter = filter;
    settings.ConvertTo24Bits = bits24;
    settings.CorrectTransparency = correct;
    settings.ProjectFolder = scratch.Project;
    settings.TargetFolder = scratch.Target;
    return settings;
}

void MakeXpProject(const fs::path& folder) {
    fs::create_directories(folder / "Graphics");
    std::ofstream(folder / "Game.rxproj") << "RPGXP 1.02\n";
}

conversion::TRunSettings XpSettings(const TScratch& scratch, const std::vector<std::string>& names,
                                    conversion::TFilter filter, bool bits24, bool correct) {
    // The target is made into a project first, so it exists before the run.
    MakeXpProject(scratch.Target);
    conversion::TRunSettings settings = Settings(scratch, names, filter, bits24, correct);
    settings.Layout = conversion::TOutputLayout::XpProject;
    return settings;
}

std::optional<conversion::TConversionFailure>
THarness::Run(const conversion::TRunSettings& settings) {
    // Each call makes a new worker over the same Form and Dispatcher, so the dispatcher's step
    // count adds up across runs.
    conversion::TConversionWorker worker(Form, Dispatcher, settings);
    worker.SetJobs(Jobs);
    worker.Execute();
    return worker.Failure();
}

fs::path FakeTool() {
    // The path comes from the PORTEVAL_FAKE_TOOL macro.
    return fs::path(PORTEVAL_FAKE_TOOL);
}

std::optional<fs::path> RealTool() {
    fs::path tool(PORTEVAL_REAL_TOOL);
    // Nothing unless the path names a regular file.
    if (fs::is_regular_file(tool)) return tool;
    return std::nullopt;
}

void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
    // The wide call keeps the runtime's copies and the process environment, which started
    // programs inherit, in step; an empty value removes the variable.
    _wputenv(conversion::PathFromUtf8(std::string(name) + "=" + value).c_str());
#else
    // The last argument makes setenv replace an existing value.
    setenv(name, value.c_str(), 1);
#endif
}

void UnsetEnv(const char* name) {
#ifdef _WIN32
    SetEnv(name, "");
#else
    unsetenv(name);
#endif
}

TEnv::TEnv(const char* name, const std::string& value) : name_(name) {
    // A null from getenv means the variable was unset, and old_ stays empty to record that.
    if (const char* old = std::getenv(name)) old_ = old;
    SetEnv(name, value);
}

TEnv::~TEnv() {
    // Puts the saved value back, or removes the variable when there was none before.
    if (old_)
        SetEnv(name_.c_str(), *old_);
    else
        UnsetEnv(name_.c_str());
}

} // namespace convtest
