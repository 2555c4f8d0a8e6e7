#include "converter/core/converter.h"

#include "converter/core/errors.h"
#include "converter/core/paths.h"

#include "imaging/size_limits.h"
#include "imaging/two_level.h"

#include <algorithm>
#include <limits>
#include <system_error>
#include <utility>

namespace conversion {

using imaging::haLeft;
using imaging::rfBilinear;
using imaging::rfNone;
using imaging::selAdd;
using imaging::selReplace;
using imaging::TColor;
using imaging::ToTriple;
using imaging::TSelRect;
using imaging::vaTop;

namespace {

// The depth of a converted picture as written: 8-bit palette or 24-bit colour.
enum class TOutputDepth : uint8_t { Palette8, Rgb24 };

void SetOutputDepth(imaging::TWorkspaceIO& io, TOutputDepth depth) {
    const bool palette = depth == TOutputDepth::Palette8;
    io.Params.SampleBits = palette ? 8 : 24;
    io.Params.SampleCount = palette ? 1 : 3;
}

// The background colours the window gives its two workspaces.
constexpr TColor FirstBackground = 0x000000;
constexpr TColor SecondBackground = 0x968A54;

// The file list offers names with a dot and a three-letter extension.
constexpr size_t ExtensionLength = 4;

// Where a copy of `source`'s selection (its whole image when none is active) lies once pasted
// at (x, y), before the paste clips it to its target.
TSelRect PastedArea(const imaging::TWorkspace& source, int32_t x, int32_t y) {
    const int32_t width =
        source.SelectionActive() ? source.SelectionBox().Width() : source.Image().Width();
    const int32_t height =
        source.SelectionActive() ? source.SelectionBox().Height() : source.Image().Height();
    return {x, y, x + width - 1, y + height - 1};
}

// Every pixel of `workspace` outside `area` takes the colour of the nearest pixel of `area`
// (the one at its coordinates clamped to the area). The margins around a picture handed to the
// Super2xSaI tool thus repeat the picture's own edge pixels, and the filter, which blends every
// pixel with its neighbours, has no unrelated colour to blend the edges with. Nothing happens
// when `area` holds no pixel of the image.
void RepeatEdges(imaging::TWorkspace& workspace, TSelRect area) {
    auto raw = workspace.RawBitmap();
    const int32_t width = raw.Width();
    const int32_t height = raw.Height();
    area.Left = std::max(area.Left, 0);
    area.Top = std::max(area.Top, 0);
    area.Right = std::min(area.Right, width - 1);
    area.Bottom = std::min(area.Bottom, height - 1);
    if (area.Width() <= 0 || area.Height() <= 0) return;
    for (int32_t y = 0; y < height; ++y) {
        const int32_t nearestY = std::clamp(y, area.Top, area.Bottom);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t nearestX = std::clamp(x, area.Left, area.Right);
            if (nearestX != x || nearestY != y)
                raw.SetPixel(x, y, raw.GetPixel(nearestX, nearestY));
        }
    }
}

// Whether every rectangle that the steps after the magnification of `group` select in the
// doubled picture of a width x height source meets that picture. A rectangle wholly outside is
// clamped to the picture's last row or column: one pixel of the doubled picture, which the
// source-sized picture cannot stand for. Such a picture is doubled at once instead.
bool SelectionsMeetDoubled(TCategoryGroup group, int32_t width, int32_t height) {
    const int64_t doubledWidth = 2 * int64_t{width}, doubledHeight = 2 * int64_t{height};
    // The autotiles' blocks start up to column 288 and row 384, the tileset's strips up to
    // column 768.
    if (group == TCategoryGroup::Chipset) return doubledWidth > 768 && doubledHeight > 384;
    // A character's cell of 256 rows is cut in bands starting at rows 0, 64, 128 and 192: the
    // cells of the last row of the sheet must be more than 192 rows high.
    if (group == TCategoryGroup::Charset) {
        const int64_t lastCellHeight = doubledHeight % 256;
        return lastCellHeight == 0 || lastCellHeight > 192;
    }
    return true;
}

} // namespace

TConverter::TConverter(TConversionView& view)
    : view_(view), IE(13, 13, FirstBackground), IE2(15, 15, SecondBackground), IO(&IE), IO2(&IE2),
      IP(&IE), IP2(&IE2) {
    IE.SelectionBase = imaging::sbBitmap;
    IE2.SelectionBase = imaging::sbBitmap;
    IE.EnableAlphaChannel = true;
    IE2.EnableAlphaChannel = true;
    // Nothing undoes IE2's steps: without snapshots, each paste of the reassembly and of the
    // characters' new layout writes into the picture instead of copying it first.
    IE2.KeepsUndo = false;
    IE.UseClipboard(&Clipboard);
    IE2.UseClipboard(&Clipboard);
}

void TConverter::BeginRun(const TRunSettings& settings) {
    settings_ = settings;
    output_ = TOutputPlan(settings_);
}

const TOutputPlan& TConverter::Output() {
    if (!output_.PlannedFor(settings_)) output_ = TOutputPlan(settings_);
    return output_;
}

void TConverter::UseExchangeFolder(const TExchangeFolder* folder) {
    tempImagePath_ = folder ? folder->TempImagePath() : std::filesystem::path();
    resultImagePath_ = folder ? folder->ResultImagePath() : std::filesystem::path();
    conv_.WorkingDirectory = folder ? folder->Path() : std::filesystem::path();
}

// --- progress ---------------------------------------------------------------------------------

void TConverter::StartRunProgress(int64_t totalFiles) {
    PB2.SetMaximum(static_cast<int32_t>(totalFiles * 10));
    view_.MetersChanged(PB1, PB2);
    totalFilesText_ = std::to_string(totalFiles);
    view_.SetTotalLabel("Total progress : 0/" + totalFilesText_ + "files done");
}

void TConverter::ResetFolderProgress() {
    PB1.ResetPercent();
    view_.MetersChanged(PB1, PB2);
}

void TConverter::StartFolderProgress(size_t files) {
    PB1.SetMaximum(static_cast<int32_t>(10 * files));
    view_.MetersChanged(PB1, PB2);
}

void TConverter::EndRun() {
    conv_.StopRequest = nullptr;
    UseExchangeFolder(nullptr);
    PB1.ResetPercent();
    PB2.ResetPercent();
    view_.MetersChanged(PB1, PB2);
    view_.SetApplicationTitle(std::string(ApplicationTitle));
    view_.SetTotalLabel("Total progress :");
    // The window reads FilesDone here, before it goes back to 0.
    view_.RunEnded();
    filesDone_ = 0;
    view_.SetStatusText(spActivity, "");
    view_.SetStatusText(spFile, "Ready");
}

void TConverter::StartCountingUnits() {
    PB2.SetMaximum(std::numeric_limits<int32_t>::max());
    PB2.ResetPercent();
}

void TConverter::BlankWorkspaces() {
    IE.Blank();
    IE2.Blank();
}

// --- helpers ----------------------------------------------------------------------------------

void TConverter::ProgressStep(int32_t units) {
    PB1.Add(units);
    PB2.Add(units);
    view_.MetersChanged(PB1, PB2);
    view_.SetApplicationTitle(std::to_string(PB2.Percent()) + "%" + std::string(TitleSuffix));
}

void TConverter::CountFileDone() {
    ++filesDone_;
    view_.SetTotalLabel("Total progress : " + std::to_string(filesDone_) + "/" + totalFilesText_ +
                        " files done");
    view_.RepaintTotalLabel();
}

void TConverter::ShowStatus(TStatusPanel panel, const std::string& text) {
    view_.SetStatusText(panel, text);
    view_.RepaintStatusBar();
}

void TConverter::CreateFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw TConversionError("Cannot create folder " + Quoted(folder) + ": " + ec.message());
}

namespace {

std::string WriteFailure(const imaging::TWorkspaceIO& io, const std::filesystem::path& path) {
    std::string reason = io.Failure.Text();
    return "Cannot write file " + Quoted(path) + (reason.empty() ? "" : ": " + reason);
}

std::string SizeText(int64_t width, int64_t height) {
    return std::to_string(width) + " \xC3\x97 " + std::to_string(height);
}

} // namespace

void TConverter::SavePng(imaging::TWorkspaceIO& io, const std::filesystem::path& path) {
    io.SavePngFile(path);
    // A failed write (a full disk) left the old file as it was: never count it as written.
    if (io.IoAborted) throw TConversionError(WriteFailure(io, path));
}

void TConverter::SaveBmp(imaging::TWorkspaceIO& io, const std::filesystem::path& path) {
    const auto& image = io.Workspace()->Image();
    toolInputWidth_ = image.Width();
    toolInputHeight_ = image.Height();
    io.SaveBmpFile(path);
    if (io.IoAborted) throw TConversionError(WriteFailure(io, path));
}

void TConverter::LoadSource(const std::filesystem::path& path) {
    IO.Limit = imaging::ConvertibleSize;
    IO.LoadImageFile(path);
    // A file that opens but cannot be decoded leaves the previous picture in IE; converting
    // that would write the previous file's pixels under this file's name.
    if (IO.IoAborted) {
        std::string reason = IO.Failure.Text();
        throw TConversionError("The picture cannot be decoded" +
                               (reason.empty() ? "" : ": " + reason));
    }
    // Two-level pictures become 24-bit, which every later operation is defined for.
    auto& image = IE.Image();
    if (image.Kind() == imaging::TPixelKind::pk1g) {
        imaging::TPixelImage wide = imaging::WidenTo24Bit(image);
        if (image.HasAlpha()) {
            wide.CreateAlpha();
            *wide.Alpha() = *image.Alpha();
            wide.SetFullyOpaque(image.FullyOpaque());
        }
        image = std::move(wide);
        IE.Refresh();
    }
}

void TConverter::LoadResult(imaging::TWorkspaceIO& io, bool byExtension) {
    // The tool doubles: its results may be twice as large as any source.
    struct TLimitGuard {
        imaging::TWorkspaceIO& Io;
        ~TLimitGuard() { Io.Limit = imaging::ConvertibleSize; }
    } guard{io};
    io.Limit = imaging::EngineSize;
    if (byExtension)
        io.LoadImageFile(resultImagePath_);
    else
        io.LoadBmpFile(resultImagePath_);
    if (io.IoAborted) {
        std::string reason = io.Failure.Text();
        throw TToolError("The result " + Quoted(resultImagePath_) + " of the Super2xSaI tool " +
                         Quoted(conv_.Resolve()) + " cannot be decoded" +
                         (reason.empty() ? "" : ": " + reason));
    }
    // The steps cut the result at fixed places of the doubled picture: anything else would give
    // wrong pieces (a result left at the input's size gives a quarter of the characters).
    const auto& result = io.Workspace()->Image();
    const int64_t wantW = 2 * int64_t{toolInputWidth_}, wantH = 2 * int64_t{toolInputHeight_};
    if (result.Width() != wantW || result.Height() != wantH)
        throw TToolError("The Super2xSaI tool " + Quoted(conv_.Resolve()) +
                         " returned a picture of " +
                         SizeText(result.Width(), result.Height()) + " pixels instead of " +
                         SizeText(wantW, wantH) + " (twice its input of " +
                         SizeText(toolInputWidth_, toolInputHeight_) + ")");
}

void TConverter::RunTool() {
    if (conv_.WorkingDirectory.empty())
        throw TToolError("The Super2xSaI tool has no exchange folder outside a run");
    // A result left by an earlier pass must never be taken for this pass's.
    std::error_code ec;
    std::filesystem::remove(resultImagePath_, ec);
    if (ec)
        throw TToolError("Cannot remove the old result " + Quoted(resultImagePath_) +
                         " of the Super2xSaI tool: " + ec.message());
    conv_.Run();
    if (!std::filesystem::is_regular_file(resultImagePath_, ec))
        throw TToolError("The Super2xSaI tool " + Quoted(conv_.Resolve()) + " left no result " +
                         Quoted(resultImagePath_));
}

void TConverter::DeleteExchangeFiles() {
    std::error_code ec;
    std::filesystem::remove(tempImagePath_, ec);
    std::filesystem::remove(resultImagePath_, ec);
}

void TConverter::ChooseOutputDepth(imaging::TWorkspaceIO& io) const {
    SetOutputDepth(io, settings_.Filter == TFilter::None && !settings_.ConvertTo24Bits
                           ? TOutputDepth::Palette8
                           : TOutputDepth::Rgb24);
}

void TConverter::ToolPassOnFirst() {
    // IO keeps the write parameters of the source file it read last.
    SaveBmp(IO, tempImagePath_);
    RunTool();
    LoadResult(IO, false);
}

std::optional<TColor> TConverter::XpKey(TOutputKind kind) const {
    if (!sourceKey_) return std::nullopt;
    if (settings_.Filter == TFilter::None) return sourceKey_;
    // The tool keeps a plain area's colour exactly; the autotiles, cut from the tool's results
    // of single blocks, have no key colour of their own to read.
    if (kind == TOutputKind::AutoTile) return sourceKey_;
    return KeyColour;
}

void TConverter::GiveXpTransparency(TWorkspaceId workspace, TOutputKind kind) {
    if (!Output().XpProject()) return;
    // The tileset has its alpha already: the reassembly (with Super2xSaI, RedefineTransparency)
    // made the key tile's colour in the finished tileset transparent, and with the filter None that
    // colour is the source's key colour, which the doubling kept. The reassembly's canvas where
    // a sheet too small leaves it uncovered stays transparent as in category folders.
    if (kind == TOutputKind::Tileset) return;
    const auto key = XpKey(kind);
    if (!key) return;
    if (kind == TOutputKind::AutoTile && settings_.Filter == TFilter::Super2xSaI &&
        settings_.CorrectTransparency) {
        KeyColour = *key;
        WidenKeyRuns(workspace, KeyColour);
    }
    // Only the key colour decides, over the whole picture (a step may have left a selection):
    // whatever alpha the magnification step or the copies left is replaced.
    auto& image = Ws(workspace).Image();
    image.CreateAlpha();
    bool anyTransparent = false;
    for (int32_t y = 0; y < image.Height(); ++y) {
        uint8_t* alpha = image.Alpha()->Row(y);
        for (int32_t x = 0; x < image.Width(); ++x) {
            if (image.GetColour(x, y) == *key) {
                alpha[x] = 0;
                anyTransparent = true;
            }
        }
    }
    // A picture without the key colour is written without alpha, as before.
    image.SetFullyOpaque(!anyTransparent);
}

void TConverter::SaveOutput(TWorkspaceId workspace, TOutputKind kind,
                            const std::filesystem::path& path) {
    GiveXpTransparency(workspace, kind);
    CreateFolder(path.parent_path());
    auto& io = Io(workspace);
    io.SaveDoubled = doubleOnSave_;
    SavePng(io, path);
}

// --- the window's operations ------------------------------------------------------------------

std::string TConverter::BeginFile(const std::string& fileName) {
    IE.SelectionBase = imaging::sbBitmap;
    IE2.SelectionBase = imaging::sbBitmap;
    doubleOnSave_ = false;
    ProgressStep();
    IE2.Clear();
    baseName_ = DropLastCharacters(fileName, ExtensionLength);
    return baseName_;
}

void TConverter::Magnify(TCategoryGroup group) {
    const TFilter filter = settings_.Filter;
    ShowStatus(spActivity, "Magnification...");
    auto raw = IE.RawBitmap();
    sourceKey_.reset();
    doubleOnSave_ = false;
    if (group == TCategoryGroup::Chipset)
        sourceKey_ = raw.GetPixel(296, 133);
    else if (group == TCategoryGroup::Charset || group == TCategoryGroup::OthersWithTransp)
        sourceKey_ = raw.GetPixel(0, 0);
    // Into an RPG Maker XP project the doubling must keep the key colour where it is (a fully
    // transparent pixel would come out grey, like a sprite's own grey pixels): the outputs get
    // their alpha from that colour when they are saved.
    const bool keepKeyColour = Output().XpProject() && filter == TFilter::None;
    if (sourceKey_ && !keepKeyColour) {
        auto key = ToTriple(*sourceKey_);
        IP.SetTransparentColors(key, key, 0);
    }
    ProgressStep();
    if (filter == TFilter::None) {
        const int32_t width = raw.Width(), height = raw.Height();
        // Never save as done a picture that cannot be doubled.
        if (!imaging::ImageSizeAllowed(2 * int64_t{width}, 2 * int64_t{height}))
            throw TConversionError(
                "The picture of " + SizeText(width, height) +
                " pixels is too large to be doubled: the limit is " +
                std::to_string(imaging::ConvertibleSize.Side) + " pixels a side and " +
                std::to_string(imaging::ConvertibleSize.Pixels) + " pixels");
        if (SelectionsMeetDoubled(group, width, height)) {
            IP.GreyTransparent();
            doubleOnSave_ = true;
        } else {
            IP.Resample(width * 2, height * 2, rfNone);
        }
    }
}

void TConverter::SaveResult(TWorkspaceId workspace, std::string_view folderName,
                            bool countOnly) {
    if (!countOnly) {
        ShowStatus(spActivity, "Saving...");
        const auto category = CategoryIndex(folderName);
        if (!category)
            throw TConversionError("No category folder is named \"" + std::string(folderName) +
                                   "\"");
        const auto kind = *category == ChipSetIndex ? TOutputKind::Tileset : TOutputKind::Picture;
        const auto path = Output().OutputPath(*category, kind, baseName_);
        auto& io = Io(workspace);
        if (workspace != TWorkspaceId::IE) io.Params.FormatCode = imaging::FormatPng;
        ChooseOutputDepth(io);
        SaveOutput(workspace, kind, path);
    }
    ProgressStep();
    CountFileDone();
    IE.Blank();
    IE2.Blank();
    doubleOnSave_ = false;
}

// --- character sets ---------------------------------------------------------------------------

std::string TConverter::BeginPieces(const std::string& fileName, const std::string& fileLabel,
                                    const std::string& activity) {
    ProgressStep();
    IE.SelectionBase = imaging::sbBitmap;
    std::string baseName = DropLastCharacters(fileName, ExtensionLength);
    view_.SetStatusText(spFile, fileLabel + baseName);
    view_.SetStatusText(spActivity, activity);
    view_.RepaintStatusBar();
    return baseName;
}

void TConverter::SeparateCharacters(const std::string& fileName) {
    const TFilter filter = settings_.Filter;
    const std::string baseName =
        BeginPieces(fileName, "Current Charset : ", "Characters separation...");

    if (filter == TFilter::Super2xSaI) {
        ToolPassOnFirst();
        KeyColour = IE.RawBitmap().GetPixel(0, 1);
        // The tool's result lies two rows higher than the cutting grid expects: move the sheet
        // down two rows and paint the rows it leaves in the key colour.
        IE.Select(0, 1, 576, 570, selReplace);
        IE.SelCopyToClip();
        IE.PointPasteFromClip(0, 3);
        IE.Select(0, 0, 576, 3, selReplace);
        IE.Select(574, 511, 576, 512, selAdd);
        IP.Fill(ToTriple(KeyColour));
    }

    ProgressStep();
    auto raw = IE.RawBitmap();
    const int32_t height = raw.Height();
    const int32_t width = raw.Width();
    // Into an RPG Maker XP project, what a partial cell at the sheet's edge leaves uncovered
    // takes the key colour, so that it is transparent like the rest of the background. IE2's
    // own background comes back afterwards, also after a failure.
    struct TCanvasGuard {
        imaging::TWorkspace* Workspace = nullptr;
        TColor Saved = 0;
        ~TCanvasGuard() {
            if (Workspace) Workspace->SetBackground(Saved);
        }
    } canvasGuard;
    if (Output().XpProject()) {
        canvasGuard.Saved = IE2.Background();
        canvasGuard.Workspace = &IE2;
        IE2.SetBackground(XpKey(TOutputKind::Character).value_or(IE2.Background()));
    }
    int32_t pieceCount = 0;
    const int32_t cellWidth = Held(144), cellHeight = Held(256);
    for (int32_t y = 0; y < height; y += cellHeight) {
        ProgressStep();
        for (int32_t x = 0; x < width; x += cellWidth) {
            IE.Select(x, y, x + cellWidth - 1, y + cellHeight - 1, selReplace);
            IE.CropSel();
            RelayoutCharacter();
            if (filter == TFilter::Super2xSaI && settings_.CorrectTransparency)
                CorrectAntialiasing(TCategoryGroup::Charset, TWorkspaceId::IE2);
            ++pieceCount;
            ChooseOutputDepth(IO2);
            SaveOutput(
                TWorkspaceId::IE2, TOutputKind::Character,
                Output().OutputPath(CharSetIndex, TOutputKind::Character, baseName, pieceCount));
            IE.Undo();
        }
    }
}

void TConverter::RelayoutCharacter() {
    IE2.Blank();
    IP2.ImageResize(Held(192), Held(256), haLeft, vaTop);
    // Frame rows 0, 1, 2, 3 of the source become rows 3, 2, 0, 1.
    static constexpr int32_t Bands[4][2] = {{0, 192}, {64, 128}, {128, 0}, {192, 64}};
    for (const auto& band : Bands) {
        IE.Select(0, Held(band[0]), Held(143), Held(band[0] + 63), selReplace);
        IE.SelCopyToClip();
        IE2.PointPasteFromClip(0, Held(band[1]));
    }
    // Frame columns 0, 1, 2 move one frame to the right; column 0 takes a copy of the middle
    // frame (the standing pose), giving the four-step walk 1, 0, 1, 2.
    IE2.Select(0, 0, Held(143), Held(255), selReplace);
    IE2.SelCopyToClip();
    IE2.PointPasteFromClip(Held(48), 0);
    IE2.Select(Held(96), 0, Held(143), Held(255), selReplace);
    IE2.SelCopyToClip();
    IE2.PointPasteFromClip(0, 0);
}

// --- chip sets --------------------------------------------------------------------------------

void TConverter::CreateAutoTiles(const std::string& fileName) {
    const TFilter filter = settings_.Filter;
    const std::string baseName =
        BeginPieces(fileName, "Current Chipset : ", "AutoTiles creation...");
    int32_t pieceCount = 0;

    if (filter == TFilter::None) {
        for (int32_t y = 0; y < 511; y += 128) {
            ProgressStep();
            for (int32_t x = 0; x < 384; x += 96) {
                IE.Select(Held(x), Held(y), Held(x + 95), Held(y + 127), selReplace);
                IE.CropSel();
                ++pieceCount;
                ChooseOutputDepth(IO);
                SaveOutput(
                    TWorkspaceId::IE, TOutputKind::AutoTile,
                    Output().OutputPath(ChipSetIndex, TOutputKind::AutoTile, baseName, pieceCount));
                IE.Undo();
            }
        }
    } else if (filter == TFilter::Super2xSaI) {
        for (int32_t y = 0; y < 255; y += 64) {
            ProgressStep();
            for (int32_t x = 0; x < 192; x += 48) {
                // The block with two rows of margin above and below, for the tool's edges.
                auto raw = IE2.RawBitmap();
                raw.SetHeight(68);
                raw.SetWidth(48);
                IE.Select(x, y, x + 47, y + 63, selReplace);
                IE.SelCopyToClip();
                IE2.PointPasteFromClip(0, 2);
                // The margins, and the canvas that a block of a small sheet leaves uncovered,
                // repeat the block's edges: the autotile depends on its own block only.
                RepeatEdges(IE2, PastedArea(IE, 0, 2));
                IO2.Params.FormatCode = imaging::FormatBmp;
                SetOutputDepth(IO2, TOutputDepth::Rgb24);
                SaveBmp(IO2, tempImagePath_);
                IE2.Blank();
                RunTool();
                ShowStatus(spActivity, "Conversion Super2xSaI...");
                LoadResult(IO2, true);
                IE2.Select(0, 2, 95, 129, selReplace);
                IE2.CropSel();
                ++pieceCount;
                // The write parameters are those that reading the tool's result left.
                SaveOutput(
                    TWorkspaceId::IE2, TOutputKind::AutoTile,
                    Output().OutputPath(ChipSetIndex, TOutputKind::AutoTile, baseName, pieceCount));
                DeleteExchangeFiles();
            }
        }
    }
}

void TConverter::ReassembleChipset(bool doubleSize) {
    ShowStatus(spActivity, "Chipset reassembly...");
    auto raw = IE.RawBitmap();
    if (doubleSize) {
        IE2.SetBackground(raw.GetPixel(Held(590), Held(268)));
        IP2.ImageResize(Held(192), Held(1536), haLeft, vaTop);
        for (int32_t x = 384, y = 0; x < 960; x += 192, y += 512) {
            IE.Select(Held(x), 0, Held(x + 191), Held(511), selReplace);
            IE.SelCopyToClip();
            IE2.PointPasteFromClip(0, Held(y));
        }
    } else {
        IE2.SetBackground(raw.GetPixel(294, 135));
        // The canvas starts all in the background colour: nothing of the last autotile, which
        // IE2 still holds, may reach the tool.
        IE2.Blank();
        // One column and two rows above, six below: margins for the tool's edges.
        IP2.ImageResize(97, 776, haLeft, vaTop);
        for (int32_t x = 192, y = 2; x < 480; x += 96, y += 256) {
            IE.Select(x, 0, x + 95, 255, selReplace);
            IE.SelCopyToClip();
            IE2.PointPasteFromClip(0, y);
        }
        // The margins repeat the edges of the tileset's area, rows 2-769 and columns 0-95.
        // Inside that area, what the strips of a small sheet leave uncovered keeps the
        // background colour, as in the tileset made at double size.
        RepeatEdges(IE2, TSelRect{0, 2, 95, 769});
    }
}

void TConverter::ReassembleChipsetPlain() {
    ShowStatus(spActivity, "Chipset reassembly...");
    ReassembleChipset(true);
    ProgressStep();
    ShowStatus(spActivity, "Transparency redefinition...");
    // (18, 782) lies in the copy of the key tile.
    auto key = ToTriple(IE2.RawBitmap().GetPixel(Held(18), Held(782)));
    IP2.SetTransparentColors(key, key, 0);
}

void TConverter::ReassembleChipsetSuper2xSaI() {
    ShowStatus(spActivity, "Chipset reassembly...");
    ReassembleChipset(false);
    ProgressStep();
    IO2.Params.FormatCode = imaging::FormatBmp;
    SetOutputDepth(IO2, TOutputDepth::Rgb24);
    SaveBmp(IO2, tempImagePath_);
    ShowStatus(spActivity, "Conversion Super2xSaI...");
    RunTool();
    IE2.Blank();
    // The exchange files stay for RedefineTransparency to delete.
    LoadResult(IO2, true);
}

// --- other resources --------------------------------------------------------------------------

void TConverter::EnlargeOthersWithoutTransp() {
    auto raw = IE.RawBitmap();
    const int32_t width = raw.Width();
    const int32_t height = raw.Height();
    if (width <= 320 && height <= 240) {
        ToolPassOnFirst();
        DeleteExchangeFiles();
    } else {
        IP.Resample(2 * width, 2 * height, rfBilinear);
    }
}

void TConverter::EnlargeOthersWithTransp() {
    ToolPassOnFirst();
    auto raw = IE.RawBitmap();
    KeyColour = raw.GetPixel(0, 1);
    const int32_t width = raw.Width();
    const int32_t height = raw.Height();
    IE.Select(0, 0, width, 1, selReplace);
    IE.Select(0, height - 3, width, height, selAdd);
    IP.Fill(ToTriple(KeyColour));
    if (settings_.Filter == TFilter::Super2xSaI && settings_.CorrectTransparency)
        CorrectAntialiasing(TCategoryGroup::OthersWithTransp, TWorkspaceId::IE);
    DeleteExchangeFiles();
}

// --- antialiasing and transparency ------------------------------------------------------------

void TConverter::CorrectAntialiasing(TCategoryGroup group, TWorkspaceId workspace) {
    auto raw = Ws(workspace).RawBitmap();
    if (group == TCategoryGroup::Chipset) KeyColour = raw.GetPixel(18, 782);
    if (group == TCategoryGroup::Charset) KeyColour = raw.GetPixel(0, 0);
    WidenKeyRuns(workspace, KeyColour);
}

void TConverter::WidenKeyRuns(TWorkspaceId workspace, TColor key) {
    auto raw = Ws(workspace).RawBitmap();
    ShowStatus(spActivity, "Processing antialiasing correction...");
    const int32_t width = raw.Width();
    const int32_t height = raw.Height();
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (raw.GetPixel(x, y) != key) continue;
            if (x > 0 && raw.GetPixel(x - 1, y) != key) raw.SetPixel(x - 1, y, key);
            if (x + 1 < width && raw.GetPixel(x + 1, y) != key) {
                raw.SetPixel(x + 1, y, key);
                ++x; // a pixel painted just now does not spread
            }
        }
    }
}

void TConverter::RedefineTransparency() {
    ShowStatus(spActivity, "Transparency redefinition...");
    auto key = ToTriple(IE2.RawBitmap().GetPixel(18, 782));
    IP2.SetTransparentColors(key, key, 0);
    IE2.Select(0, 2, 191, 1537, selReplace);
    IP2.CropSel();
    DeleteExchangeFiles();
}

} // namespace conversion
