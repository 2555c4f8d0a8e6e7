#pragma once
// TWorkspace: one image with a background colour, a selection, processors with one undo
// snapshot each, and a raw 24-bit bitmap view of the same pixels.
//
// Coordinates are image pixels: x the column from the left, y the row from the top, from 0.
// No operation reports a failure; impossible requests leave the image unchanged. Every
// operation that changes the image ends with Refresh(), which drops the selection when the
// image's size differs from the size seen at the previous refresh.
//
// Processors: the workspace owns one processor (OwnProc()); more can be attached. All act on
// the same image and selection; each keeps its own undo snapshot. SelCopyToClip,
// PointPasteFromClip, CropSel, Clear and Undo called on the workspace use its own processor.

#include "imaging/clipboard.h"
#include "imaging/colour.h"
#include "imaging/pixel_image.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace imaging {

enum TSelOp : uint8_t { selReplace, selAdd };
enum TSelectionBase : uint8_t { sbClientArea, sbBitmap };
enum THAlign : uint8_t { haLeft, haCenter, haRight };
enum TVAlign : uint8_t { vaTop, vaCenter, vaBottom };
enum TResampleFilter : uint8_t {
    rfNone,
    rfTriangle,
    rfHermite,
    rfBell,
    rfBSpline,
    rfLanczos3,
    rfMitchell,
    rfNearest,
    rfLinear,
    rfFastLinear,
    rfBilinear,
    rfBicubic
};

// Inclusive rectangle.
struct TSelRect {
    int32_t Left = 0, Top = 0, Right = -1, Bottom = -1;
    int32_t Width() const { return Right - Left + 1; }
    int32_t Height() const { return Bottom - Top + 1; }
    friend bool operator==(const TSelRect&, const TSelRect&) = default;
};

class TWorkspace;

// A processor acting on a workspace's image and selection. Its background colour is the
// workspace's Background. It keeps one undo snapshot: each snapshotting operation run
// through it replaces the previous one. An empty (0 x 0) image is never snapshotted.
class TWorkspaceProc {
public:
    // Attaches to `workspace` when given (the workspace must outlive the processor).
    explicit TWorkspaceProc(TWorkspace* workspace = nullptr);
    TWorkspaceProc(const TWorkspaceProc&) = delete;
    TWorkspaceProc& operator=(const TWorkspaceProc&) = delete;
    ~TWorkspaceProc();

    void AttachTo(TWorkspace* workspace);
    TWorkspace* Workspace() const { return workspace_; }

    TColor Background() const;
    void SetBackground(TColor colour);

    // The image becomes the selection's bounding box (see TWorkspace::CropSel).
    void CropSel();
    // Changes the canvas size; only haLeft/vaTop are used by the converter (the other anchors
    // place the old picture centred or at the far edge). 0 for either size: nothing happens.
    void ImageResize(int32_t width, int32_t height, THAlign hAlign = haLeft,
                     TVAlign vAlign = vaTop);
    // Paints the selected pixels (every pixel without a selection); alpha untouched.
    void Fill(ColourTriple colour);
    // Gives the low 8 bits of `alpha` to every pixel of the working area whose channels lie
    // within [min, max]; always leaves an alpha plane, its mark worked out again.
    void SetTransparentColors(ColourTriple minColour, ColourTriple maxColour, int32_t alpha);
    // Scales the whole image. width -1: keep the aspect from height; 0: keep; negative: its
    // absolute value. Height alike. rfNone and rfBilinear are exact; the other filters fall
    // back to rfBilinear.
    void Resample(int32_t width, int32_t height, TResampleFilter filter);
    // Paints every fully transparent pixel of a 24-bit image the grey that Resample gives it:
    // the picture then holds what a doubling with rfNone shows at each pixel, for a picture
    // that is written doubled (TWorkspaceIO::SaveDoubled) instead of being doubled here.
    // Nothing without an alpha plane.
    void GreyTransparent();

    bool HasSnapshot() const { return snapshot_ != nullptr; }
    const TPixelImage* Snapshot() const { return snapshot_.get(); }

    // Takes a snapshot of the workspace image (nothing for an empty image; without the
    // workspace's KeepsUndo, drops the snapshot instead).
    void TakeSnapshot();
    // Restores the snapshot into the workspace image; false without one.
    bool RestoreSnapshot();

private:
    TWorkspace* workspace_ = nullptr;
    std::unique_ptr<TPixelImage> snapshot_;
};

// The raw 24-bit bitmap of a workspace: a view over the workspace image's own storage.
class TRawBitmap {
public:
    explicit TRawBitmap(TWorkspace& workspace) : workspace_(&workspace) {}
    int32_t Width() const;
    int32_t Height() const;
    // New size at once; the shared area keeps its pixels, new pixels are white. The selection
    // is dropped at the workspace's next refresh.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    // 0x00BBGGRR; NoColour outside the image. The alpha plane is not consulted.
    TColor GetPixel(int32_t x, int32_t y) const;
    // Resolves a system colour; nothing outside the image; alpha untouched; no refresh needed.
    void SetPixel(int32_t x, int32_t y, TColor colour);

private:
    TWorkspace* workspace_;
};

class TWorkspace {
public:
    // The image starts at width x height filled with `background`, without alpha plane.
    explicit TWorkspace(int32_t width = 0, int32_t height = 0, TColor background = 0);
    TWorkspace(const TWorkspace&) = delete;
    TWorkspace& operator=(const TWorkspace&) = delete;
    ~TWorkspace();

    TPixelImage& Image() { return image_; }
    const TPixelImage& Image() const { return image_; }

    TColor Background() const { return background_; }
    // Sets Background; the image is not changed. Refreshes.
    void SetBackground(TColor colour);

    TSelectionBase SelectionBase = sbBitmap;
    // Only how a workspace would be drawn on screen; no operation depends on it.
    bool EnableAlphaChannel = true;
    // False: no processor of the workspace keeps an undo snapshot (each drops the one it has at
    // its next snapshotting operation) and Undo changes nothing. A workspace that is never
    // undone saves a copy of its whole image at every change that would otherwise have shared
    // its pixels with the snapshot.
    bool KeepsUndo = true;

    // Selection.
    bool SelectionActive() const { return selectionActive_; }
    TSelRect SelectionBox() const { return selBox_; }
    bool IsSelected(int32_t x, int32_t y) const;
    // Sets (selReplace) or extends (selAdd) the selection by the clamped rectangle with both
    // corners included. x1 == x2 or y1 == y2 as passed: nothing changes.
    void Select(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TSelOp op = selReplace);

    // The clipboard that SelCopyToClip and PointPasteFromClip use: `clipboard` (which must
    // outlive the workspace's use of it), or the process's clipboard when null (the default).
    void UseClipboard(TClipboard* clipboard) { clipboard_ = clipboard; }
    TClipboard& UsedClipboard() const { return clipboard_ ? *clipboard_ : ProcessClipboard(); }

    // Puts the selection (the whole image without one) on the private clipboard as a packed
    // DIB; colour only.
    void SelCopyToClip();
    // Draws the clipboard's bitmap with its top-left corner at (x, y), clipped; colour only.
    void PointPasteFromClip(int32_t x, int32_t y);
    // The image becomes the selection's bounding box; unselected pixels transparent.
    void CropSel();
    // Every pixel takes Background; the alpha plane keeps its values and mark.
    void Clear();
    // The image becomes 1 x 1 of Background, without alpha plane; no snapshot.
    void Blank();
    // Restores the own processor's snapshot (kept, so a second Undo gives the same image).
    void Undo();

    TRawBitmap RawBitmap() { return TRawBitmap(*this); }

    TWorkspaceProc& OwnProc() { return *ownProc_; }

    // Drops the selection when the image's size changed since the previous refresh.
    void Refresh();

private:
    friend class TWorkspaceProc;
    void ResetSelectionMask();
    // A new image of the selection's bounding box filled with Background, holding the
    // selected pixels (colour only).
    TPixelImage ExtractSelection() const;

    TPixelImage image_;
    TColor background_ = 0;
    // One byte per pixel, made only while the selection is not a single rectangle.
    std::vector<uint8_t> selMask_;
    TSelRect selBox_;
    bool selectionActive_ = false;
    bool selIsRect_ = false; // every pixel of the bounding box is selected
    int32_t seenWidth_ = 0;
    int32_t seenHeight_ = 0;
    std::unique_ptr<TWorkspaceProc> ownProc_;
    TClipboard* clipboard_ = nullptr;
};

} // namespace imaging
