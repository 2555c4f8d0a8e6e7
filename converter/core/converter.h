#pragma once
// TConverter: the converter's state and its picture work, shared by the window and
// porteval-cli.
//
// It owns the two image workspaces that every file reuses (`IE` with `IO` and `IP`, `IE2` with
// `IO2` and `IP2`), the run fields (`BaseName`, `PieceCount`, `KeyColour`, the exchange-file
// paths, the file counters), the meters `PB1` and `PB2`, the hidden file list `Liste` and the
// starter `Conv` of the Super2xSaI tool; and every operation that the run's steps call:
// BeginFile, Magnify, SaveResult and the transformations of characters, chip sets, autotiles
// and other resources. Transformations take what their callers pass and leave their results in
// the workspaces and fields.
//
// All of it runs on one thread (the window's thread in the window); the worker reaches it only
// through its dispatcher (conversion_worker.h). What the user sees goes through the view.
// Failures are exceptions: imaging::TFileError for a file that cannot be opened or created,
// TConversionError for a picture that cannot be decoded, is too large to double, or a file that
// cannot be written (each with the decoder's or the system's reason), TToolError for the
// outside tool (including a result of the wrong size).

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

class TConverter {
public:
    // `view` must outlive the converter.
    explicit TConverter(TConversionView& view);
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    TConversionView& View() { return view_; }

    // --- workspaces ---------------------------------------------------------------------------
    // The clipboard of the two workspaces, this converter's alone: converters at work side by
    // side never paste each other's pictures.
    imaging::TClipboard Clipboard;
    imaging::TWorkspace IE;
    imaging::TWorkspace IE2;
    imaging::TWorkspaceIO IO;
    imaging::TWorkspaceIO IO2;
    imaging::TWorkspaceProc IP;
    imaging::TWorkspaceProc IP2;

    // --- run fields ---------------------------------------------------------------------------
    std::filesystem::path SavePath;
    std::string BaseName; // UTF-8
    // The exchange files of the tool, in the exchange folder of the run in progress (empty
    // outside a run with the filter Super2xSaI); see UseExchangeFolder.
    std::filesystem::path TempImagePath;
    std::filesystem::path ResultImagePath;
    int32_t PieceCount = 0;
    imaging::TColor KeyColour = 0;
    std::string TotalFilesText;
    int32_t FilesDone = 0;

    // The window's choices for the run in progress (set by the worker's PrepareRun).
    TRunSettings Settings;
    // Where the outputs of the run in progress go: the plan of Settings, made again whenever
    // Settings names another layout or target than the plan was made for (so that a converter
    // given Settings alone, by any step or helper, writes where its settings say).
    const TOutputPlan& Output();
    // Makes the plan of Settings afresh, looking again at the folders that exist (PrepareRun,
    // at the start of every run).
    void PlanOutputs() { output_ = TOutputPlan(Settings); }

    TProgressMeter PB1;
    TProgressMeter PB2;
    // `Rep` and `Liste`: the open folder and its picture files.
    TFileList Liste;
    // The starter of the Super2xSaI tool; its ToolPath may be set to name the tool.
    TToolRunner Conv;

    // The exchange folder of the run in progress: the exchange files' paths and the tool's
    // working folder; null: none (a tool pass then fails). The folder stays the caller's.
    void UseExchangeFolder(const TExchangeFolder* folder);

    // --- the window's operations ---------------------------------------------------------------
    // Per-file start: selections in image pixels, PieceCount 0, a progress step, IE2 cleared;
    // BaseName = `fileName` less its last four characters, which is returned.
    std::string BeginFile(const std::string& fileName);
    // Makes the key colour of the group `tag` transparent in IE and, with FilterNone, doubles
    // IE (the resampling turns fully transparent pixels grey). Throws TConversionError when
    // the picture is too large to be doubled. Into an RPG Maker XP project with FilterNone,
    // the key colour stays an opaque colour of its own through the doubling instead, so that
    // the outputs can tell the source's key pixels from any grey of the picture.
    void Magnify(int32_t filter, std::string_view tag);
    // Writes workspace 1 (IE) or 2 (IE2) as the output of BaseName in the category
    // `folderName` (Output.OutputPath: TargetFolder/folderName/[BaseName/]BaseName.png in
    // category folders) unless `countOnly`; then counts the file as done and blanks both
    // workspaces.
    void SaveResult(int32_t workspace, std::string_view folderName, bool countOnly);

    // --- transformations ----------------------------------------------------------------------
    // Cuts the character set in IE into characters (Output.OutputPath: "Character n°N.png"
    // under TargetFolder/CharSet/BaseName/ in category folders).
    void SeparateCharacters(int32_t filter, const std::string& fileName);
    // Builds in IE2 the 192 x 256 character (four frame columns, new row order) from the
    // character now in IE.
    void RelayoutCharacter();
    // Writes the sixteen autotile blocks of the chip set in IE ("AutoTile n°N.png").
    void CreateAutoTiles(const std::string& fileName, int32_t filter);
    // Stacks the three tile strips of the chip set in IE into IE2, at double or source size.
    void ReassembleChipset(bool doubleSize);
    void ReassembleChipsetPlain();
    void ReassembleChipsetSuper2xSaI();
    void EnlargeOthersWithoutTransp();
    void EnlargeOthersWithTransp();
    // Widens every horizontal run of KeyColour by one pixel at each end in workspace 2 (IE2)
    // or any other number (IE).
    void CorrectAntialiasing(std::string_view tag, int32_t workspace);
    // Makes the key tile's colour transparent in the tool's tileset in IE2 and crops it.
    void RedefineTransparency();

    // --- helpers of the steps -----------------------------------------------------------------
    // A progress step of `units`: both meters advance, the title shows PB2's percentage.
    void ProgressStep(int32_t units = 1);
    // Counts one more file as done: FilesDone and the total label ("Total progress : 3/12 files
    // done"), repainted at once.
    void CountFileDone();
    // Sets a status panel and repaints the status bar.
    void ShowStatus(TStatusPanel panel, const std::string& text);
    // Loads a source picture into IE; throws when it cannot be opened or decoded (with the
    // decoder's reason, such as a size beyond imaging::ConvertibleSize). The reader is chosen
    // by the file's signature. Two-level pictures are widened to 24 bits.
    void LoadSource(const std::filesystem::path& path);
    // One pass of the tool over "temp.bmp": removes a stale "Result.bmp", runs the tool, and
    // throws TToolError when it leaves no result.
    void RunTool();

    // Output file name of piece `number` in category folders: "Character n°N.png" or
    // "AutoTile n°N.png".
    static std::filesystem::path CharacterFileName(int32_t number) {
        return conversion::CharacterFileName(number);
    }
    static std::filesystem::path AutoTileFileName(int32_t number) {
        return conversion::AutoTileFileName(number);
    }

private:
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
    // The colour that an output of `kind` of the file in progress makes transparent: with
    // FilterNone the source's key colour, which the doubling and the copies kept exactly where
    // the source had it; with FilterSuper2xSaI the key colour of the finished picture, as the
    // tool's result and the correction left it (KeyColour; autotiles: the chip set's key
    // colour). Nothing for a picture without key colour.
    std::optional<imaging::TColor> XpKey(TOutputKind kind) const;
    // Into an RPG Maker XP project, gives the output of `kind` in workspace 1 (IE) or 2 (IE2)
    // its alpha plane: 0 exactly on XpKey's colour, 255 elsewhere (none when no pixel has it).
    // With FilterSuper2xSaI and the correction ticked, autotiles are corrected first, as the
    // tileset is. Tilesets keep the transparency that the reassembly gave them. In category
    // folders it does nothing.
    void GiveXpTransparency(int32_t workspace, TOutputKind kind);
    // Writes workspace 1 or 2 through its file component as the output `path` of `kind`: its
    // transparency given (GiveXpTransparency), its folder created.
    void SaveOutput(int32_t workspace, TOutputKind kind, const std::filesystem::path& path);

    TConversionView& view_;
    TOutputPlan output_;
    // The key colour that the magnification step found in the file in progress; nothing for a
    // group without one.
    std::optional<imaging::TColor> sourceKey_;
    // The size of the picture the tool was given last.
    int32_t toolInputWidth_ = 0;
    int32_t toolInputHeight_ = 0;
};

} // namespace conversion
