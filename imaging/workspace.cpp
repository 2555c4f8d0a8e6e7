/*
 * Keeps an editable 24-bit picture together with its background colour and a selection. The
 * selection is a bounding box, plus a per-pixel mask once it stops being one rectangle. TWorkspace
 * owns a TWorkspaceProc that carries out edits and holds one undo snapshot, taken before each
 * change. TRawBitmap reaches the picture directly and can change its size behind the workspace.
 * For that reason Refresh compares the size against seenWidth_ and seenHeight_ and drops the
 * selection on a change, and edits call it before reading the selection and after changing the
 * picture.
 */
#include "imaging/workspace.h"

#include "imaging/clipboard.h"
#include "imaging/pixel_runs.h"
#include "imaging/two_level.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace imaging {

namespace {

// Copies the pixels [sx, sx + count) of a source row into a target row from column tx, for the
// pixel kinds that share a layout (24-bit into 24-bit, two-level into two-level), and widens
// two-level into 24-bit. Other combinations copy nothing.
void CopyRowPixels(const TPixelImage& src, int32_t sy, int32_t sx, TPixelImage& dst, int32_t ty,
                   int32_t tx, int32_t count) {
    // Zero-length runs reach here from the run loop in ExtractSelection, and a negative width from
    // PointPasteFromClip.
    if (count <= 0) return;
    if (src.Kind() == TPixelKind::pk24RGB && dst.Kind() == TPixelKind::pk24RGB) {
        // Three bytes per pixel. There is no bounds check: callers keep both column ranges inside
        // their rows.
        std::memcpy(dst.Row(ty) + 3 * static_cast<size_t>(tx),
                    src.Row(sy) + 3 * static_cast<size_t>(sx), 3 * static_cast<size_t>(count));
    } else if (src.Kind() == TPixelKind::pk1g && dst.Kind() == TPixelKind::pk24RGB) {
        // Widens straight into the target row's memory, viewed as ColourTriple entries.
        WidenBits(src, sy, sx, count, reinterpret_cast<ColourTriple*>(dst.Row(ty)) + tx);
    } else if (src.Kind() == TPixelKind::pk1g && dst.Kind() == TPixelKind::pk1g) {
        // Copied bit by bit, since the source and target columns need not start on the same bit of
        // a byte.
        for (int32_t i = 0; i < count; ++i) dst.SetBit(tx + i, ty, src.Bit(sx + i, sy));
    }
}

} // namespace

// --- TWorkspace ------------------------------------------------------------------------------

TWorkspace::TWorkspace(int32_t width, int32_t height, TColor background)
    : image_(width, height, TPixelKind::pk24RGB), background_(background),
      ownProc_(std::make_unique<TWorkspaceProc>(this)) {
    // The picture is always 24-bit at first and filled with the background. Recording the size
    // here means the first Refresh sees no change.
    image_.FillColour(background);
    seenWidth_ = width;
    seenHeight_ = height;
    ResetSelectionMask();
}

TWorkspace::~TWorkspace() = default;

void TWorkspace::SetBackground(TColor colour) {
    background_ = colour;
    // Only the colour is stored. Existing pixels are not repainted, and Refresh drops the
    // selection only if the size changed.
    Refresh();
}

void TWorkspace::ResetSelectionMask() {
    // The mask is made only when a selection stops being one rectangle.
    selMask_.clear();
    selectionActive_ = false;
    selIsRect_ = false;
    // With selectionActive_ false, IsSelected rejects every pixel whatever the box holds.
    selBox_ = TSelRect{};
}

void TWorkspace::Refresh() {
    // The mask is laid out for the old width, so a size change would make its indices wrong; the
    // whole selection goes instead.
    if (image_.Width() != seenWidth_ || image_.Height() != seenHeight_) {
        seenWidth_ = image_.Width();
        seenHeight_ = image_.Height();
        ResetSelectionMask();
    }
}

bool TWorkspace::IsSelected(int32_t x, int32_t y) const {
    if (image_.Width() != seenWidth_ || image_.Height() != seenHeight_)
        return false; // the size changed through the raw bitmap: the next refresh drops it
    if (!selectionActive_ || x < selBox_.Left || x > selBox_.Right || y < selBox_.Top ||
        y > selBox_.Bottom)
        return false;
    // The mask is read only for a non-rectangular selection, the one case where it has been sized
    // to width * height.
    return selIsRect_ ||
           selMask_[static_cast<size_t>(y) * static_cast<size_t>(image_.Width()) +
                    static_cast<size_t>(x)] != 0;
}

void TWorkspace::Select(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TSelOp op) {
    // A degenerate drag is checked before clamping and is ignored even for selReplace, so the old
    // selection stays.
    if (x1 == x2 || y1 == y2) return;
    Refresh(); // a size change made through the raw bitmap drops the old selection first
    // Any op other than selReplace adds to the current selection.
    if (op == selReplace) ResetSelectionMask();
    // An empty picture cannot hold a selection, so a replace leaves none.
    if (image_.Empty()) return;
    const int32_t maxX = image_.Width() - 1;
    const int32_t maxY = image_.Height() - 1;
    // Clamping can still give a one-pixel-wide box: x1 = -5 and x2 = -1 both become 0, selecting
    // column 0.
    x1 = std::clamp(x1, 0, maxX);
    x2 = std::clamp(x2, 0, maxX);
    y1 = std::clamp(y1, 0, maxY);
    y2 = std::clamp(y2, 0, maxY);
    // Corners may come in any order; the box is inclusive on all sides.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const TSelRect rect{x1, y1, x2, y2};

    const size_t width = static_cast<size_t>(image_.Width());
    auto markRect = [&](const TSelRect& r) {
        for (int32_t y = r.Top; y <= r.Bottom; ++y)
            std::memset(selMask_.data() + static_cast<size_t>(y) * width +
                            static_cast<size_t>(r.Left),
                        1, static_cast<size_t>(r.Width()));
    };

    if (!selectionActive_) {
        selBox_ = rect;
        selIsRect_ = true;
    } else {
        const TSelRect old = selBox_;
        // The new box covering the old box is enough even for a masked selection, since the union
        // is then the new rectangle.
        const bool newCoversOld = rect.Left <= old.Left && rect.Top <= old.Top &&
                                  rect.Right >= old.Right && rect.Bottom >= old.Bottom;
        // The old box covers the new one only when the old selection is a full rectangle; a mask
        // need not fill its own box.
        const bool oldCoversNew = selIsRect_ && old.Left <= rect.Left && old.Top <= rect.Top &&
                                  old.Right >= rect.Right && old.Bottom >= rect.Bottom;
        if (!newCoversOld && !oldCoversNew) {
            // The union is no longer one rectangle: from here on the mask says which pixels.
            if (selIsRect_) {
                selMask_.assign(width * static_cast<size_t>(image_.Height()), 0);
                markRect(old);
            }
            markRect(rect);
            selIsRect_ = false;
        } else if (newCoversOld) {
            selMask_.clear();
            selIsRect_ = true;
        }
        // The box grows to enclose both. Old (0,0)-(3,3) joined with new (2,2)-(5,5) builds a mask
        // with box (0,0)-(5,5), in which (5,0) lies inside the box yet is not selected.
        selBox_ = TSelRect{std::min(old.Left, rect.Left), std::min(old.Top, rect.Top),
                           std::max(old.Right, rect.Right), std::max(old.Bottom, rect.Bottom)};
    }
    selectionActive_ = true;
}

// Expects an active selection: the box is read as it stands.
TPixelImage TWorkspace::ExtractSelection() const {
    const TSelRect box = selBox_;
    // A rectangle covers every pixel of the box: nothing of the background would remain.
    TPixelImage out =
        selIsRect_ ? TPixelImage::Uninitialized(box.Width(), box.Height(), image_.Kind())
                   : TPixelImage::Filled(box.Width(), box.Height(), image_.Kind(), background_);
    for (int32_t y = box.Top; y <= box.Bottom; ++y) {
        if (selIsRect_) {
            CopyRowPixels(image_, y, box.Left, out, y - box.Top, 0, box.Width());
            continue;
        }
        const uint8_t* mask =
            selMask_.data() + static_cast<size_t>(y) * static_cast<size_t>(image_.Width());
        // Copy runs of selected pixels.
        int32_t x = box.Left;
        // Each pass skips unselected pixels, then copies the next run. The last run may be empty,
        // which CopyRowPixels ignores.
        while (x <= box.Right) {
            while (x <= box.Right && !mask[x]) ++x;
            int32_t start = x;
            while (x <= box.Right && mask[x]) ++x;
            CopyRowPixels(image_, y, start, out, y - box.Top, start - box.Left, x - start);
        }
    }
    return out;
}

void TWorkspace::SelCopyToClip() {
    // Refresh first, so a selection made for another size is not used.
    Refresh();
    if (!selectionActive_)
        UsedClipboard().SetDib(EncodePackedDib(image_));
    else if (selIsRect_ && image_.Kind() == TPixelKind::pk24RGB)
        // A rectangle goes straight from the image into the DIB.
        UsedClipboard().SetDib(EncodePackedDib(std::as_const(image_), selBox_.Left, selBox_.Top,
                                               selBox_.Width(), selBox_.Height()));
    else
        UsedClipboard().SetDib(EncodePackedDib(ExtractSelection()));
}

void TWorkspace::PointPasteFromClip(int32_t x, int32_t y) {
    const auto dib = UsedClipboard().Dib();
    // Without a readable DIB, nothing is pasted and no snapshot is taken.
    if (!dib) return;
    const auto view = ViewPackedDib(*dib);
    if (!view) return;
    ownProc_->TakeSnapshot();

    // A negative point clips the source instead: x = -3 gives sx = 3 and tx = 0. All of this is in
    // int64_t, so negation and the differences cannot overflow.
    const int64_t sx = x < 0 ? -int64_t{x} : 0;
    const int64_t sy = y < 0 ? -int64_t{y} : 0;
    const int64_t tx = std::max<int64_t>(x, 0);
    const int64_t ty = std::max<int64_t>(y, 0);
    // copyW and copyH go negative when the point lies beyond the picture. The 24-bit loop then
    // stops at once, and the other path passes a zero count.
    const int64_t copyW = std::min<int64_t>(view->Width - sx, image_.Width() - tx);
    const int64_t copyH = std::min<int64_t>(view->Height - sy, image_.Height() - ty);
    if (view->Bits == 24 && image_.Kind() == TPixelKind::pk24RGB) {
        // The DIB's rows are the engine's rows: straight from the clipboard into the image.
        for (int64_t row = 0; row < copyH && copyW > 0; ++row)
            std::memcpy(image_.Row(static_cast<int32_t>(ty + row)) + 3 * tx,
                        view->Row(static_cast<int32_t>(sy + row)) + 3 * sx,
                        3 * static_cast<size_t>(copyW));
    } else {
        // Other DIB depths are decoded, then copied row by row. Pairs of kinds that CopyRowPixels
        // does not handle copy nothing. The selection plays no part in pasting.
        const TPixelImage s = *DecodePackedDib(*dib);
        for (int64_t row = 0; row < copyH; ++row)
            CopyRowPixels(s, static_cast<int32_t>(sy + row), static_cast<int32_t>(sx), image_,
                          static_cast<int32_t>(ty + row), static_cast<int32_t>(tx),
                          static_cast<int32_t>(std::max<int64_t>(copyW, 0)));
    }
    Refresh();
}

void TWorkspace::CropSel() { ownProc_->CropSel(); }

void TWorkspace::Clear() {
    // The snapshot comes before the fill, so Undo restores the old pixels. The selection is kept.
    ownProc_->TakeSnapshot();
    image_.FillColour(background_);
    Refresh();
}

void TWorkspace::Blank() {
    // No snapshot is taken. Refresh then drops the selection whenever the old size was not 1 x 1.
    image_.Allocate(1, 1, image_.Kind());
    image_.SetColour(0, 0, background_);
    Refresh();
}

void TWorkspace::Undo() {
    // The snapshot is kept after a restore, so repeating Undo restores the same picture. Refresh
    // drops the selection if the restored size differs.
    if (ownProc_->RestoreSnapshot()) Refresh();
}

// --- TWorkspaceProc --------------------------------------------------------------------------

TWorkspaceProc::TWorkspaceProc(TWorkspace* workspace) : workspace_(workspace) {}

TWorkspaceProc::~TWorkspaceProc() = default;

void TWorkspaceProc::AttachTo(TWorkspace* workspace) {
    workspace_ = workspace;
    // A snapshot from the previous workspace must not be restored into this one.
    snapshot_.reset();
}

// 0 when no workspace is attached.
TColor TWorkspaceProc::Background() const { return workspace_ ? workspace_->Background() : 0; }

void TWorkspaceProc::SetBackground(TColor colour) {
    if (workspace_) workspace_->SetBackground(colour);
}

void TWorkspaceProc::TakeSnapshot() {
    // With undo turned off, the old snapshot goes too, so Undo cannot restore a state from before
    // later edits.
    if (workspace_ && !workspace_->KeepsUndo) {
        snapshot_.reset();
        return;
    }
    // An empty picture leaves the previous snapshot in place.
    if (!workspace_ || workspace_->image_.Width() == 0 || workspace_->image_.Height() == 0)
        return;
    // The copy shares the pixels until either side is written.
    snapshot_ = std::make_unique<TPixelImage>(workspace_->image_);
}

bool TWorkspaceProc::RestoreSnapshot() {
    if (!workspace_ || !snapshot_) return false;
    // A copy, so the snapshot survives for a later Undo.
    workspace_->image_ = *snapshot_;
    return true;
}

void TWorkspaceProc::CropSel() {
    if (!workspace_) return;
    TWorkspace& ws = *workspace_;
    // Snapshot first, then Refresh, so a stale selection is dropped before it is read. Without a
    // selection the picture stays as it was.
    TakeSnapshot();
    ws.Refresh();
    if (ws.selectionActive_) {
        const TSelRect box = ws.selBox_;
        TPixelImage cropped = ws.ExtractSelection();
        const TPixelImage& src = ws.image_;
        // A rectangle of an image without alpha plane is fully opaque: no plane to make.
        if (!ws.selIsRect_ || src.HasAlpha()) {
            TPixelImage plane =
                TPixelImage::Uninitialized(box.Width(), box.Height(), TPixelKind::pk8g);
            for (int32_t y = 0; y < box.Height(); ++y) {
                uint8_t* out = plane.Row(y);
                const int32_t sy = box.Top + y;
                if (ws.selIsRect_) {
                    // Reached only for a rectangle of a picture with an alpha plane (the condition
                    // above), so Alpha() exists here.
                    std::memcpy(out, std::as_const(*src.Alpha()).Row(sy) + box.Left,
                                static_cast<size_t>(box.Width()));
                    continue;
                }
                for (int32_t x = 0; x < box.Width(); ++x) {
                    const int32_t sx = box.Left + x;
                    // Pixels inside the box but outside the mask get 0, fully transparent.
                    out[x] = ws.IsSelected(sx, sy) ? src.AlphaAt(sx, sy) : 0;
                }
            }
            cropped.SetAlpha(std::move(plane), false);
            // A plane left all 255 is removed. For a mask, this needs every pixel of the box to be
            // selected and opaque.
            if (cropped.AlphaAllOpaque()) cropped.RemoveAlpha();
        }
        ws.image_ = std::move(cropped);
    }
    // The picture now has the box's size, so this Refresh drops the selection.
    ws.Refresh();
}

void TWorkspaceProc::ImageResize(int32_t width, int32_t height, THAlign hAlign, TVAlign vAlign) {
    // Non-positive sizes are rejected before any snapshot is taken.
    if (!workspace_ || width <= 0 || height <= 0) return;
    TWorkspace& ws = *workspace_;
    TakeSnapshot();
    TPixelImage& img = ws.image_;
    const int32_t oldW = img.Width(), oldH = img.Height();
    // Offset of the old picture inside the new canvas.
    const int64_t dx = hAlign == haLeft ? 0 : hAlign == haCenter ? (int64_t{width} - oldW) / 2
                                                                 : int64_t{width} - oldW;
    const int64_t dy = vAlign == vaTop ? 0 : vAlign == vaCenter ? (int64_t{height} - oldH) / 2
                                                                : int64_t{height} - oldH;
    if (dx == 0 && dy == 0) {
        // Top-left placement grows or crops in place; new pixels get the background and alpha 255.
        img.ResizeKeeping(width, height, ws.background_, 255);
    } else {
        TPixelImage next = TPixelImage::Filled(width, height, img.Kind(), ws.background_);
        if (img.HasAlpha()) next.CreateAlpha();
        // x0 and x1 bound the canvas columns that the old picture overlaps.
        const int64_t x0 = std::max<int64_t>(0, dx), x1 = std::min<int64_t>(width, dx + oldW);
        for (int64_t ty = std::max<int64_t>(0, dy); ty < std::min<int64_t>(height, dy + oldH);
             ++ty) {
            const auto sy = static_cast<int32_t>(ty - dy);
            CopyRowPixels(img, sy, static_cast<int32_t>(x0 - dx), next, static_cast<int32_t>(ty),
                          static_cast<int32_t>(x0), static_cast<int32_t>(x1 - x0));
            // CopyRowPixels moves colour only, so the alpha row is copied separately at the same
            // offsets.
            if (img.HasAlpha() && x1 > x0)
                std::memcpy(next.Alpha()->Row(static_cast<int32_t>(ty)) + x0,
                            std::as_const(*img.Alpha()).Row(sy) + (x0 - dx),
                            static_cast<size_t>(x1 - x0));
        }
        next.SetFullyOpaque(img.FullyOpaque());
        img = std::move(next);
    }
    // Whenever the size changes and a plane exists, the fully-opaque flag is cleared.
    if (img.HasAlpha() && (width != oldW || height != oldH)) img.SetFullyOpaque(false);
    ws.Refresh();
}

void TWorkspaceProc::Fill(ColourTriple colour) {
    if (!workspace_) return;
    TWorkspace& ws = *workspace_;
    TakeSnapshot();
    ws.Refresh();
    TPixelImage& img = ws.image_;
    if (img.Empty()) return;
    const TColor value = ToColour(colour);
    if (!ws.selectionActive_) {
        // Without a selection, the whole picture is filled.
        img.FillColour(value);
    } else if (img.Kind() == TPixelKind::pk24RGB) {
        const TSelRect box = ws.selBox_;
        for (int32_t y = box.Top; y <= box.Bottom; ++y) {
            // 24-bit rows are written as triples; other kinds go through SetColour below.
            ColourTriple* row = reinterpret_cast<ColourTriple*>(img.Row(y));
            for (int32_t x = box.Left; x <= box.Right; ++x)
                if (ws.IsSelected(x, y)) row[x] = colour;
        }
    } else {
        const TSelRect box = ws.selBox_;
        for (int32_t y = box.Top; y <= box.Bottom; ++y)
            for (int32_t x = box.Left; x <= box.Right; ++x)
                if (ws.IsSelected(x, y)) img.SetColour(x, y, value);
    }
    ws.Refresh();
}

void TWorkspaceProc::SetTransparentColors(ColourTriple minColour, ColourTriple maxColour,
                                          int32_t alpha) {
    if (!workspace_) return;
    TWorkspace& ws = *workspace_;
    TakeSnapshot();
    ws.Refresh();
    TPixelImage& img = ws.image_;
    if (img.Empty()) return;
    // Only the low 8 bits count: 300 gives 44.
    const auto value = static_cast<uint8_t>(alpha & 0xFF);
    // Each channel must lie in its inclusive range [min, max].
    auto matches = [&](ColourTriple p) {
        return p.Red >= minColour.Red && p.Red <= maxColour.Red && p.Green >= minColour.Green &&
               p.Green <= maxColour.Green && p.Blue >= minColour.Blue &&
               p.Blue <= maxColour.Blue;
    };

    if (!ws.selectionActive_ && img.Kind() == TPixelKind::pk24RGB) {
        // The whole image, as the converter calls it: the new plane is written in one pass
        // from the old one (255 everywhere when there was none), working out its mark on the
        // way. A plane that the snapshot shares is thus never copied only to change a few of
        // its values.
        const int32_t width = img.Width();
        const TPixelImage* old = img.HasAlpha() ? img.Alpha() : nullptr;
        TPixelImage plane = TPixelImage::Uninitialized(width, img.Height(), TPixelKind::pk8g);
        const bool oneColour = minColour == maxColour;
        const uint32_t key = runs::Key(minColour);
        // The AND of all written values stays 255 only if each is 255, so opacity is known without
        // a second pass.
        uint8_t all = 255;
        for (int32_t y = 0; y < img.Height(); ++y) {
            const uint8_t* pixels = std::as_const(img).Row(y);
            const uint8_t* in = old ? old->Row(y) : nullptr;
            uint8_t* out = plane.Row(y);
            int32_t x = 0;
            if (oneColour) {
                // Branch-free over all but the last pixel, whose four-byte load could read past
                // the picture.
                if (in)
                    for (; x + 1 < width; ++x) {
                        // A single colour is found by comparing runs::KeyAt for the pixel with the
                        // key of minColour.
                        const uint8_t a = runs::KeyAt(pixels, x) == key ? value : in[x];
                        out[x] = a;
                        all &= a;
                    }
                else
                    for (; x + 1 < width; ++x) {
                        const uint8_t a = runs::KeyAt(pixels, x) == key ? value : uint8_t{255};
                        out[x] = a;
                        all &= a;
                    }
            }
            const ColourTriple* row = reinterpret_cast<const ColourTriple*>(pixels);
            // This loop covers the last pixel of a one-colour row, and every pixel of a range row.
            for (; x < width; ++x) {
                const uint8_t a = matches(row[x]) ? value : in ? in[x] : uint8_t{255};
                out[x] = a;
                all &= a;
            }
        }
        const bool opaque = all == 255;
        // The new plane replaces the old one, together with the opacity worked out above.
        img.SetAlpha(std::move(plane), opaque);
        ws.Refresh();
        return;
    }

    // The slow path updates the plane in place, so a missing plane is made first.
    if (!img.HasAlpha()) img.CreateAlpha();
    // With a selection only the selected pixels are considered; the converter always calls
    // this without one.
    const bool whole = !ws.selectionActive_;
    const TSelRect box =
        whole ? TSelRect{0, 0, img.Width() - 1, img.Height() - 1} : ws.selBox_;
    for (int32_t y = box.Top; y <= box.Bottom; ++y) {
        uint8_t* a = img.Alpha()->Row(y);
        if (img.Kind() == TPixelKind::pk24RGB) {
            const ColourTriple* row =
                reinterpret_cast<const ColourTriple*>(std::as_const(img).Row(y));
            for (int32_t x = box.Left; x <= box.Right; ++x)
                if (matches(row[x]) && (whole || ws.IsSelected(x, y))) a[x] = value;
        } else {
            for (int32_t x = box.Left; x <= box.Right; ++x)
                if (matches(ToTriple(img.GetColour(x, y))) && (whole || ws.IsSelected(x, y)))
                    a[x] = value;
        }
    }
    // The opacity is worked out again by scanning the updated plane.
    img.SetFullyOpaque(img.AlphaAllOpaque());
    ws.Refresh();
}

// --- TRawBitmap ------------------------------------------------------------------------------

int32_t TRawBitmap::Width() const { return workspace_->Image().Width(); }
int32_t TRawBitmap::Height() const { return workspace_->Image().Height(); }

void TRawBitmap::SetWidth(int32_t width) {
    TPixelImage& img = workspace_->Image();
    // Negative sizes become 0. New pixels get this fixed colour, not the background. No Refresh is
    // done here; IsSelected rejects pixels until the next Refresh drops the selection.
    img.ResizeKeeping(std::max(width, 0), img.Height(), 0x00FFFFFFu, 255);
}

void TRawBitmap::SetHeight(int32_t height) {
    TPixelImage& img = workspace_->Image();
    // Same as SetWidth, for the height.
    img.ResizeKeeping(img.Width(), std::max(height, 0), 0x00FFFFFFu, 255);
}

TColor TRawBitmap::GetPixel(int32_t x, int32_t y) const {
    return workspace_->Image().GetColour(x, y);
}

void TRawBitmap::SetPixel(int32_t x, int32_t y, TColor colour) {
    workspace_->Image().SetColour(x, y, colour);
}

} // namespace imaging
