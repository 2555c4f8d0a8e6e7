#pragma once
// TConverter: the converter's state and its picture work, shared by the window and
// porteval-cli.
//
// It owns, privately, the two image workspaces that every file reuses (`IE` with `IO` and
// `IP`, `IE2` with `IO2` and `IP2`), the run's settings and output plan, the file in progress
// (`BaseName`, `KeyColour`), the exchange-file paths, the file counters, the meters `PB1` and
// `PB2` and the starter `Conv` of the Super2xSaI tool. Its public face is what the worker, the
// jobs, the window and porteval-cli need: the run's start and end, the progress, and every
// operation that the run's steps call: BeginFile, Magnify, SaveResult and the transformations
// of characters, chip sets, autotiles and other resources. Transformations leave their results
// in the workspaces.
//
// All of it runs on one thread (the window's thread in the window); the worker reaches it only
// through its dispatcher (conversion_worker.h). What the user sees goes through the view.
// Failures are exceptions: imaging::TFileError for a file that cannot be opened or created,
// TConversionError (errors.h) for a picture that cannot be decoded, is too large to double, or a
// file that cannot be written (each with the decoder's or the system's reason), and of the kind
// Tool (TToolError) for the outside tool (including a result of the wrong size).

#include "converter/core/categories.h"
#include "converter/core/conversion_view.h"
#include "converter/core/exchange_folder.h"
#include "converter/core/file_listing.h"
#include "converter/core/output_plan.h"
#include "converter/core/progress_meter.h"
#include "converter/core/run_settings.h"
#include "converter/core/tool_runner.h"

#include "imaging/clipboard.h"
#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace conversion {

// The application title outside a run, and the end of the title during one ("37% converted").
inline constexpr std::string_view ApplicationTitle = "Porteval";
inline constexpr std::string_view TitleSuffix = " converted";

// The two workspaces of a converter: `IE` holds the picture being converted, `IE2` the piece or
// the reassembly built from it.
enum class TWorkspaceId : uint8_t { IE, IE2 };

class TConverter {
public:
    // `view` must outlive the converter.
    explicit TConverter(TConversionView& view);
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    TConversionView& View() { return view_; }

    // --- the run ------------------------------------------------------------------------------
    // The window's choices for the run in progress, which the steps read. UseSettings takes
    // them as they are (the jobs' converters); BeginRun also plans the outputs afresh, looking
    // again at the folders that exist (the worker's PrepareRun, at the start of every run).
    void UseSettings(const TRunSettings& settings) { settings_ = settings; }
    void BeginRun(const TRunSettings& settings);
    const TRunSettings& Settings() const { return settings_; }
    // Where the outputs of the run in progress go: the plan of Settings(), made again whenever
    // the settings name another layout or target than the plan was made for (so that a
    // converter given its settings alone writes where they say).
    const TOutputPlan& Output();

    // The starter of the Super2xSaI tool: its ToolPath and TimeLimit may be set; the run sets
    // its stop request.
    TToolRunner& Conv() { return conv_; }
    const TToolRunner& Conv() const { return conv_; }
    // The exchange folder of the run in progress: the exchange files' paths and the tool's
    // working folder; null: none (a tool pass then fails). The folder stays the caller's.
    void UseExchangeFolder(const TExchangeFolder* folder);
    bool UsesExchangeFolder() const { return !tempImagePath_.empty(); }

    // --- progress -----------------------------------------------------------------------------
    // The start of a run of `totalFiles` files: PB2 measures them (ten units a file), the total
    // label shows none done yet.
    void StartRunProgress(int64_t totalFiles);
    // PB1 back to its start, shown.
    void ResetFolderProgress();
    // PB1 measures a folder of `files` files (ten units a file), shown.
    void StartFolderProgress(size_t files);
    // A progress step of `units`: both meters advance, the title shows PB2's percentage.
    void ProgressStep(int32_t units = 1);
    // Counts one more file as done: FilesDone and the total label ("Total progress : 3/12 files
    // done"), repainted at once.
    void CountFileDone();
    // The files counted as done in the run in progress (0 after EndRun).
    int32_t FilesDone() const { return filesDone_; }
    // The end of a run, however it ended: the tool's stop request and exchange folder dropped,
    // both meters back to their start, the application title and the total label as outside a
    // run, the view told (RunEnded), the count of files done back to 0, the status bar "Ready".
    void EndRun();
    // The progress units that the steps take from now on, counted alone (a job converts one
    // file at a time and reports that file's units).
    void StartCountingUnits();
    int32_t UnitsCounted() const { return PB2.Value(); }

    // Blanks both workspaces, as the end of a file leaves them (after a failure or a stop).
    void BlankWorkspaces();
    // Workspace IE or IE2, to look at.
    const imaging::TWorkspace& Workspace(TWorkspaceId id) const {
        return id == TWorkspaceId::IE ? IE : IE2;
    }

    // --- the window's operations ---------------------------------------------------------------
    // Per-file start: selections in image pixels, a progress step, IE2 cleared; BaseName =
    // `fileName` less its last four characters, which is returned.
    std::string BeginFile(const std::string& fileName);
    // Makes the key colour of the category group `group` transparent in IE (chip sets: pixel
    // (296, 133); character sets and others with transparency: pixel (0, 0); others without
    // transparency have none) and, with the filter None, doubles IE (fully transparent pixels
    // turn grey): as a rule by leaving it at source size for the later steps, whose saves
    // write it doubled. Throws TConversionError when the picture is too large to be doubled. Into an RPG Maker XP project with the filter None, the key colour stays
    // an opaque colour of its own through the doubling instead, so that the outputs can tell
    // the source's key pixels from any grey of the picture.
    void Magnify(TCategoryGroup group);
    // Writes `workspace` as the output of BaseName in the category `folderName`
    // (Output.OutputPath: TargetFolder/folderName/[BaseName/]BaseName.png in category folders)
    // unless `countOnly`; then counts the file as done and blanks both workspaces.
    void SaveResult(TWorkspaceId workspace, std::string_view folderName, bool countOnly);

    // --- transformations ----------------------------------------------------------------------
    // Cuts the character set in IE into characters (Output.OutputPath: "Character n°N.png"
    // under TargetFolder/CharSet/BaseName/ in category folders).
    void SeparateCharacters(const std::string& fileName);
    // Writes the sixteen autotile blocks of the chip set in IE ("AutoTile n°N.png").
    void CreateAutoTiles(const std::string& fileName);
    void ReassembleChipsetPlain();
    void ReassembleChipsetSuper2xSaI();
    void EnlargeOthersWithoutTransp();
    void EnlargeOthersWithTransp();
    // Widens every horizontal run of the key colour by one pixel at each end in `workspace`.
    // The key colour (KeyColour, kept for the steps after) is that of pixel (18, 782) for chip
    // sets, of pixel (0, 0) for character sets, and for the other groups the one that the step
    // before left in KeyColour (EnlargeOthersWithTransp).
    void CorrectAntialiasing(TCategoryGroup group, TWorkspaceId workspace);
    // Makes the key tile's colour transparent in the tool's tileset in IE2 and crops it.
    void RedefineTransparency();

    // --- helpers of the steps -----------------------------------------------------------------
    // Loads a source picture into IE; throws when it cannot be opened or decoded (with the
    // decoder's reason, such as a size beyond imaging::ConvertibleSize). The reader is chosen
    // by the file's signature. Two-level pictures are widened to 24 bits.
    void LoadSource(const std::filesystem::path& path);

    // Output file name of piece `number` in category folders: "Character n°N.png" or
    // "AutoTile n°N.png".
    static std::filesystem::path CharacterFileName(int32_t number) {
        return conversion::CharacterFileName(number);
    }
    static std::filesystem::path AutoTileFileName(int32_t number) {
        return conversion::AutoTileFileName(number);
    }

private:
    // Sets a status panel and repaints the status bar.
    void ShowStatus(TStatusPanel panel, const std::string& text);
    // The start of a step that cuts the picture in IE into pieces: a progress step, selections
    // in image pixels, the status bar showing `fileLabel` with the file's base name (returned)
    // and `activity`.
    std::string BeginPieces(const std::string& fileName, const std::string& fileLabel,
                            const std::string& activity);
    // The workspace `id` and its file component.
    imaging::TWorkspace& Ws(TWorkspaceId id) { return id == TWorkspaceId::IE ? IE : IE2; }
    imaging::TWorkspaceIO& Io(TWorkspaceId id) { return id == TWorkspaceId::IE ? IO : IO2; }
    // Widens every horizontal run of `key` by one pixel at each end in `workspace`.
    void WidenKeyRuns(TWorkspaceId workspace, imaging::TColor key);
    // Builds in IE2 the 192 x 256 character (four frame columns, new row order) from the
    // character now in IE.
    void RelayoutCharacter();
    // Stacks the three tile strips of the chip set in IE into IE2, at double or source size.
    void ReassembleChipset(bool doubleSize);
    // One pass of the tool over "temp.bmp": removes a stale "Result.bmp", runs the tool, and
    // throws TToolError when it leaves no result.
    void RunTool();
    // Creates `folder` with its parents; throws naming it when that fails.
    static void CreateFolder(const std::filesystem::path& folder);
    // Saves through `io` (atomically: the file is replaced whole or not at all) and throws
    // naming the file and the system's reason when the write failed.
    static void SavePng(imaging::TWorkspaceIO& io, const std::filesystem::path& path);
    // The same for the tool's input; remembers its size, which the result must double.
    void SaveBmp(imaging::TWorkspaceIO& io, const std::filesystem::path& path);
    // Loads "Result.bmp" through `io`; throws when the tool's result cannot be decoded or is not
    // exactly twice the size of the input.
    void LoadResult(imaging::TWorkspaceIO& io, bool byExtension);
    // Deletes both exchange files; failures ignored.
    void DeleteExchangeFiles();
    // Write parameters of a converted picture: palette unless Super2xSaI or 24 bits.
    void ChooseOutputDepth(imaging::TWorkspaceIO& io) const;
    // A tool pass on IE through IO (character sets and other resources).
    void ToolPassOnFirst();

    // --- real transparency, into an RPG Maker XP project ------------------------------------
    // The colour that an output of `kind` of the file in progress makes transparent: with the
    // filter None the source's key colour, which the doubling and the copies kept exactly where
    // the source had it; with the filter Super2xSaI the key colour of the finished picture, as
    // the tool's result and the correction left it (KeyColour; autotiles: the chip set's key
    // colour). Nothing for a picture without key colour.
    std::optional<imaging::TColor> XpKey(TOutputKind kind) const;
    // Into an RPG Maker XP project, gives the output of `kind` in `workspace` its alpha plane:
    // 0 exactly on XpKey's colour, 255 elsewhere (none when no pixel has it). With the filter
    // Super2xSaI and the correction ticked, autotiles are corrected first, as the tileset is.
    // Tilesets keep the transparency that the reassembly gave them. In category folders it does
    // nothing.
    void GiveXpTransparency(TWorkspaceId workspace, TOutputKind kind);
    // Writes `workspace` through its file component as the output `path` of `kind`: its
    // transparency given (GiveXpTransparency), its folder created.
    void SaveOutput(TWorkspaceId workspace, TOutputKind kind, const std::filesystem::path& path);

    TConversionView& view_;

    // The two workspaces, their file and processing components, and their clipboard (this
    // converter's alone: converters at work side by side never paste each other's pictures).
    imaging::TClipboard Clipboard;
    imaging::TWorkspace IE;
    imaging::TWorkspace IE2;
    imaging::TWorkspaceIO IO;
    imaging::TWorkspaceIO IO2;
    imaging::TWorkspaceProc IP;
    imaging::TWorkspaceProc IP2;
    // The meters: PB1 follows the open folder, PB2 the whole run.
    TProgressMeter PB1;
    TProgressMeter PB2;

    TRunSettings settings_;
    TOutputPlan output_;
    TToolRunner conv_;
    // The exchange files of the tool, in the exchange folder of the run in progress (empty
    // outside a run with the filter Super2xSaI).
    std::filesystem::path tempImagePath_;
    std::filesystem::path resultImagePath_;
    // The file count of the run, as the total label shows it, and the files done so far.
    std::string totalFilesText_;
    int32_t filesDone_ = 0;

    // The file in progress: its name without extension (UTF-8), the key colour that the
    // magnification step found in it (nothing for a group without one), and the key colour of
    // the finished picture that the tool's result and the correction left (`KeyColour`).
    std::string baseName_;
    std::optional<imaging::TColor> sourceKey_;
    imaging::TColor KeyColour = 0;
    // With the filter None the pictures stay at source size through every step and the PNG
    // writer doubles them (imaging::TWorkspaceIO::SaveDoubled): every step is made of whole
    // 2 x 2 blocks at even places, so it gives the same pixels at half size. Set by Magnify,
    // except for a sheet too small for some step's rectangles, which is doubled at once.
    bool doubleOnSave_ = false;
    // A coordinate or size in the doubled picture, as it lies in the picture held.
    int32_t Held(int32_t v) const { return doubleOnSave_ ? v / 2 : v; }
    // The size of the picture the tool was given last.
    int32_t toolInputWidth_ = 0;
    int32_t toolInputHeight_ = 0;
};

} // namespace conversion
