// Workspace operations: selection, copy and paste through the private clipboard, crop, canvas
// size, clear, blank, undo, the raw bitmap, and the colour operations on a processor.

#include "imaging/clipboard.h"
#include "imaging/workspace.h"

#include <gtest/gtest.h>

#include <utility>

using namespace imaging;

namespace {

// A picture whose every pixel has its own colour: red = x, green = y, blue = (x + y) / 4.
void Paint(TPixelImage& img) {
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x)
            img.Pixel(x, y) = ColourTriple{static_cast<uint8_t>((x + y) / 4),
                                           static_cast<uint8_t>(y), static_cast<uint8_t>(x)};
}

TColor Painted(int32_t x, int32_t y) {
    return RGBColour(static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                     static_cast<uint8_t>((x + y) / 4));
}

int CountSelected(const TWorkspace& ws) {
    int n = 0;
    for (int32_t y = 0; y < ws.Image().Height(); ++y)
        for (int32_t x = 0; x < ws.Image().Width(); ++x) n += ws.IsSelected(x, y);
    return n;
}

} // namespace

TEST(Colour, SystemColoursResolveThroughTheTable) {
    EXPECT_EQ(ResolveColour(0x00123456), 0x00123456u);
    EXPECT_EQ(ResolveColour(0x80000005), 0x00FFFFFFu);  // window background: white
    EXPECT_EQ(ResolveColour(0x8000000F), 0x00F0F0F0u);  // button face
    EXPECT_EQ(ToTriple(0x968A54), (ColourTriple{0x96, 0x8A, 0x54}));
    EXPECT_EQ(ResolveColour(0x800000FF), 0u);  // beyond the table
}

TEST(Workspace, SelectRules) {
    TWorkspace ws(576, 512);
    ws.Select(0, 1, 576, 570);
    EXPECT_EQ(ws.SelectionBox(), (TSelRect{0, 1, 575, 511}));

    // A degenerate rectangle leaves the previous selection as it was, also with selReplace.
    ws.Select(5, 5, 5, 9, selReplace);
    EXPECT_EQ(ws.SelectionBox(), (TSelRect{0, 1, 575, 511}));

    // Corners in any order select the same pixels.
    ws.Select(10, 10, 0, 0);
    EXPECT_EQ(ws.SelectionBox(), (TSelRect{0, 0, 10, 10}));
    EXPECT_EQ(CountSelected(ws), 121);

    ws.Select(0, 0, 576, 3, selReplace);
    ws.Select(574, 511, 576, 512, selAdd);
    EXPECT_EQ(ws.SelectionBox(), (TSelRect{0, 0, 575, 511}));
    EXPECT_EQ(CountSelected(ws), 576 * 4 + 2);
    EXPECT_TRUE(ws.IsSelected(574, 511));
    EXPECT_FALSE(ws.IsSelected(573, 511));
    EXPECT_FALSE(ws.IsSelected(0, 4));
}

TEST(Workspace, CropToRectangleAndAlphaRules) {
    TWorkspace ws(576, 512);
    Paint(ws.Image());
    ws.Select(0, 0, 143, 63);
    ws.CropSel();
    EXPECT_EQ(ws.Image().Width(), 144);
    EXPECT_EQ(ws.Image().Height(), 64);
    EXPECT_FALSE(ws.Image().HasAlpha());
    EXPECT_FALSE(ws.SelectionActive());  // the size changed
    EXPECT_EQ(ws.RawBitmap().GetPixel(143, 63), Painted(143, 63));

    // Alpha inside the rectangle that holds a 0 survives, without the fully-opaque mark.
    TWorkspace wa(8, 8);
    Paint(wa.Image());
    wa.Image().CreateAlpha();
    wa.Image().Alpha()->Row(3)[3] = 0;
    wa.Select(2, 2, 5, 5);
    wa.CropSel();
    ASSERT_TRUE(wa.Image().HasAlpha());
    EXPECT_FALSE(wa.Image().FullyOpaque());
    EXPECT_EQ(wa.Image().AlphaAt(1, 1), 0);
    EXPECT_EQ(wa.Image().AlphaAt(0, 0), 255);

    // A non-rectangular selection: unselected pixels take Background and alpha 0.
    TWorkspace wn(6, 6, RGBColour(9, 9, 9));
    Paint(wn.Image());
    wn.Select(0, 0, 1, 1);
    wn.Select(4, 4, 5, 5, selAdd);
    wn.CropSel();
    ASSERT_EQ(wn.Image().Width(), 6);
    EXPECT_EQ(wn.RawBitmap().GetPixel(2, 2), RGBColour(9, 9, 9));
    EXPECT_EQ(wn.Image().AlphaAt(2, 2), 0);
    EXPECT_EQ(wn.Image().AlphaAt(5, 5), 255);
    EXPECT_EQ(wn.RawBitmap().GetPixel(5, 5), Painted(5, 5));

    // Without a selection: unchanged, but the snapshot was taken.
    TWorkspace wz(4, 4);
    Paint(wz.Image());
    wz.CropSel();
    EXPECT_EQ(wz.Image().Width(), 4);
    EXPECT_TRUE(wz.OwnProc().HasSnapshot());
}

TEST(Workspace, CopyPasteStripIntoTallerImage) {
    TWorkspace src(192, 512);
    Paint(src.Image());
    src.Select(0, 0, 192, 512);
    src.SelCopyToClip();

    TWorkspace dst(192, 1536, RGBColour(1, 2, 3));
    dst.Image().CreateAlpha();
    dst.Image().Alpha()->Row(1500)[7] = 42;
    dst.PointPasteFromClip(0, 1024);
    for (int32_t y : {0, 1023})
        EXPECT_EQ(dst.RawBitmap().GetPixel(5, y), RGBColour(1, 2, 3));
    for (int32_t y : {1024, 1300, 1535})
        EXPECT_EQ(dst.RawBitmap().GetPixel(191, y), Painted(191, y - 1024));
    EXPECT_EQ(dst.Image().AlphaAt(7, 1500), 42);  // colour only
    EXPECT_EQ(dst.Image().Height(), 1536);
}

TEST(Workspace, PasteOntoItselfShiftsRows) {
    TWorkspace ws(576, 512);
    Paint(ws.Image());
    ws.Select(0, 1, 576, 570);
    ws.SelCopyToClip();
    ws.PointPasteFromClip(0, 3);
    for (int32_t y : {0, 1, 2}) EXPECT_EQ(ws.RawBitmap().GetPixel(9, y), Painted(9, y));
    for (int32_t y : {3, 200, 511}) EXPECT_EQ(ws.RawBitmap().GetPixel(9, y), Painted(9, y - 2));
    EXPECT_TRUE(ws.SelectionActive());  // same size: the selection stays
}

TEST(Workspace, PasteClipsAtEveryEdge) {
    TWorkspace src(4, 4);
    Paint(src.Image());
    src.SelCopyToClip();  // no selection: the whole image
    struct Case {
        int32_t x, y;
        int32_t probeX, probeY;  // a target pixel and the source pixel it must show
        int32_t fromX, fromY;
    };
    for (const Case& c : {Case{-2, -1, 0, 0, 2, 1}, Case{4, 5, 5, 5, 1, 0},
                          Case{-3, 5, 0, 5, 3, 0}}) {
        TWorkspace dst(6, 6, RGBColour(7, 7, 7));
        dst.PointPasteFromClip(c.x, c.y);
        EXPECT_EQ(dst.RawBitmap().GetPixel(c.probeX, c.probeY), Painted(c.fromX, c.fromY))
            << c.x << "," << c.y;
        EXPECT_EQ(dst.Image().Width(), 6);
    }
    TWorkspace far(6, 6, RGBColour(7, 7, 7));
    far.PointPasteFromClip(INT32_MIN, INT32_MAX);  // no overlap at all: nothing drawn
    EXPECT_EQ(far.RawBitmap().GetPixel(0, 0), RGBColour(7, 7, 7));
}

TEST(Workspace, ClipboardHoldsPackedDibBytes) {
    TPixelImage img(3, 2);
    Paint(img);
    std::vector<uint8_t> dib = EncodePackedDib(img);
    ASSERT_EQ(dib.size(), 40u + 2 * 12);  // rows of 9 bytes padded to 12
    EXPECT_EQ(dib[0], 40);
    EXPECT_EQ(dib[4], 3);
    EXPECT_EQ(dib[8], 2);   // positive height: bottom row first
    EXPECT_EQ(dib[14], 24);
    EXPECT_EQ(dib[40 + 2], 0);   // bottom row (y = 1), pixel 0: red = x = 0
    EXPECT_EQ(dib[40 + 1], 1);   // green = y = 1
    auto back = DecodePackedDib(dib);
    ASSERT_TRUE(back);
    EXPECT_TRUE(SamePixels(*back, img));

    // Two-level images travel as 1-bit DIBs with the black, white table.
    TPixelImage bits(10, 3, TPixelKind::pk1g);
    bits.SetBit(9, 2, true);
    dib = EncodePackedDib(bits);
    EXPECT_EQ(dib[14], 1);
    EXPECT_EQ(dib[44], 255);  // palette entry 1 is white
    TWorkspace dst(12, 4);
    Clipboard::SetDib(dib);
    dst.PointPasteFromClip(1, 1);
    EXPECT_EQ(dst.RawBitmap().GetPixel(10, 3), 0x00FFFFFFu);
    EXPECT_EQ(dst.RawBitmap().GetPixel(9, 3), 0u);

    // Truncated content pastes nothing and takes no snapshot.
    dib.resize(45);
    Clipboard::SetDib(dib);
    TWorkspace untouched(2, 2);
    untouched.PointPasteFromClip(0, 0);
    EXPECT_FALSE(untouched.OwnProc().HasSnapshot());
    Clipboard::Empty();
    untouched.PointPasteFromClip(0, 0);
    EXPECT_FALSE(untouched.OwnProc().HasSnapshot());
}

TEST(Workspace, WorkspacesWithClipboardsOfTheirOwnPasteTheirOwnCopies) {
    TClipboard first, second;
    TWorkspace a(4, 3, 0x0000FF), b(4, 3, 0x00FF00), target(4, 3, 0);
    a.UseClipboard(&first);
    b.UseClipboard(&second);
    a.SelCopyToClip();
    b.SelCopyToClip();
    target.UseClipboard(&first);
    target.PointPasteFromClip(0, 0);
    EXPECT_EQ(target.RawBitmap().GetPixel(3, 2), 0x0000FFu);
    target.UseClipboard(&second);
    target.PointPasteFromClip(2, 0);
    EXPECT_EQ(target.RawBitmap().GetPixel(1, 2), 0x0000FFu);
    EXPECT_EQ(target.RawBitmap().GetPixel(2, 2), 0x00FF00u);
    // Neither copy reached the process's clipboard.
    Clipboard::Empty();
    a.UseClipboard(nullptr);
    a.SelCopyToClip();
    ASSERT_TRUE(Clipboard::GetDib());
    EXPECT_EQ(second.GetDib(), EncodePackedDib(b.Image()));

    // A rectangle of a selection goes to the clipboard as the same bytes as its crop.
    TWorkspace painted(9, 5);
    Paint(painted.Image());
    painted.UseClipboard(&first);
    painted.Select(2, 1, 7, 4);
    painted.SelCopyToClip();
    TPixelImage crop(6, 4); // both corners included
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            crop.Pixel(x, y) = painted.Image().Pixel(2 + x, 1 + y);
    EXPECT_EQ(first.GetDib(), EncodePackedDib(crop));
}

TEST(Workspace, ImageResizeAnchoredTopLeft) {
    TWorkspace one(1, 1, RGBColour(5, 6, 7));
    one.SetBackground(RGBColour(84, 138, 150));
    one.OwnProc().ImageResize(192, 1536);
    EXPECT_EQ(one.RawBitmap().GetPixel(0, 0), RGBColour(5, 6, 7));
    EXPECT_EQ(one.RawBitmap().GetPixel(191, 1535), RGBColour(84, 138, 150));
    EXPECT_EQ(one.RawBitmap().GetPixel(1, 0), RGBColour(84, 138, 150));

    TWorkspace ws(96, 128, RGBColour(1, 1, 1));
    Paint(ws.Image());
    ws.Image().CreateAlpha();
    ws.Image().Alpha()->Row(0)[0] = 0;
    TWorkspaceProc ip(&ws);
    ip.ImageResize(97, 776);
    EXPECT_EQ(ws.RawBitmap().GetPixel(95, 127), Painted(95, 127));
    EXPECT_EQ(ws.RawBitmap().GetPixel(96, 5), RGBColour(1, 1, 1));
    EXPECT_EQ(ws.RawBitmap().GetPixel(3, 128), RGBColour(1, 1, 1));
    EXPECT_EQ(ws.Image().AlphaAt(0, 0), 0);
    EXPECT_EQ(ws.Image().AlphaAt(96, 775), 255);
    EXPECT_FALSE(ws.Image().FullyOpaque());
    EXPECT_TRUE(ip.HasSnapshot());
    EXPECT_FALSE(ws.OwnProc().HasSnapshot());

    ip.ImageResize(0, 5);  // nothing, not even a snapshot
    EXPECT_EQ(ws.Image().Width(), 97);
}

TEST(Workspace, ClearBlankUndo) {
    TWorkspace ws(5, 4, RGBColour(10, 20, 30));
    Paint(ws.Image());
    ws.Image().CreateAlpha();
    ws.Image().Alpha()->Row(0)[1] = 7;
    ws.Image().SetFullyOpaque(false);
    TPixelImage before = ws.Image();

    ws.Clear();
    EXPECT_EQ(ws.RawBitmap().GetPixel(4, 3), RGBColour(10, 20, 30));
    EXPECT_EQ(ws.Image().AlphaAt(1, 0), 7);  // alpha kept

    ws.Undo();
    EXPECT_TRUE(SamePixels(ws.Image(), before));
    ws.Undo();  // the snapshot is kept: the same image again
    EXPECT_TRUE(SamePixels(ws.Image(), before));

    ws.Select(0, 0, 2, 2);
    ws.Blank();
    EXPECT_EQ(ws.Image().Width(), 1);
    EXPECT_EQ(ws.Image().Height(), 1);
    EXPECT_FALSE(ws.Image().HasAlpha());
    EXPECT_FALSE(ws.SelectionActive());
    EXPECT_EQ(ws.RawBitmap().GetPixel(0, 0), RGBColour(10, 20, 30));

    TWorkspace fresh(3, 3);
    fresh.Undo();  // no snapshot: nothing happens
    EXPECT_EQ(fresh.Image().Width(), 3);

    TWorkspace empty(0, 0);
    empty.Clear();  // an empty image is never snapshotted
    EXPECT_FALSE(empty.OwnProc().HasSnapshot());
}

TEST(Workspace, WithoutUndoNoSnapshotIsKeptAndPastesWriteInPlace) {
    TWorkspace ws(6, 4, RGBColour(1, 2, 3));
    TWorkspaceProc ip(&ws);
    ip.Fill(ColourTriple{5, 5, 5});
    ASSERT_TRUE(ip.HasSnapshot());
    ws.KeepsUndo = false;
    const uint8_t* pixels = std::as_const(ws.Image()).Bits();
    ip.Fill(ColourTriple{6, 6, 6});  // the old snapshot goes; no new one shares the pixels
    EXPECT_FALSE(ip.HasSnapshot());
    ws.Select(0, 0, 2, 2);
    ws.SelCopyToClip();
    ws.PointPasteFromClip(3, 1);
    ws.Clear();
    EXPECT_FALSE(ws.OwnProc().HasSnapshot());
    // Nothing shared the pixels, so no change copied them.
    EXPECT_EQ(std::as_const(ws.Image()).Bits(), pixels);
    ws.Undo();  // nothing to restore
    EXPECT_EQ(ws.RawBitmap().GetPixel(5, 3), RGBColour(1, 2, 3));
}

TEST(Workspace, RawBitmapViewAndSizeChanges) {
    TWorkspace ws(1, 1, RGBColour(3, 4, 5));
    TRawBitmap raw = ws.RawBitmap();
    EXPECT_EQ(raw.GetPixel(-1, 0), NoColour);
    raw.SetPixel(1, 0, 0);  // outside: nothing
    raw.SetPixel(0, 0, 0x80000005);  // a system colour is resolved
    EXPECT_EQ(raw.GetPixel(0, 0), 0x00FFFFFFu);
    raw.SetPixel(0, 0, RGBColour(3, 4, 5));

    ws.Select(0, 0, 1, 1);
    raw.SetHeight(68);
    raw.SetWidth(48);
    EXPECT_EQ(raw.Width(), 48);
    EXPECT_EQ(raw.Height(), 68);
    EXPECT_EQ(raw.GetPixel(0, 0), RGBColour(3, 4, 5));
    EXPECT_EQ(raw.GetPixel(47, 67), 0x00FFFFFFu);
    EXPECT_EQ(raw.GetPixel(1, 0), 0x00FFFFFFu);
    ws.Refresh();
    EXPECT_FALSE(ws.SelectionActive());
    // The view writes the workspace's own storage.
    raw.SetPixel(2, 2, RGBColour(9, 8, 7));
    EXPECT_EQ(ws.Image().Pixel(2, 2), (ColourTriple{7, 8, 9}));
}

TEST(ColourOperations, FillSelectionOrWholeImage) {
    TWorkspace ws(576, 512);
    ws.Image().CreateAlpha();
    TWorkspaceProc ip(&ws);
    ip.Fill(ColourTriple{0, 0, 255});
    EXPECT_EQ(ws.RawBitmap().GetPixel(300, 300), RGBColour(255, 0, 0));
    EXPECT_TRUE(ws.Image().FullyOpaque());

    ws.Select(0, 0, 576, 3);
    ws.Select(574, 511, 576, 512, selAdd);
    ip.Fill(ColourTriple{1, 2, 3});
    int changed = 0;
    for (int32_t y = 0; y < 512; ++y)
        for (int32_t x = 0; x < 576; ++x)
            changed += ws.RawBitmap().GetPixel(x, y) == RGBColour(3, 2, 1);
    EXPECT_EQ(changed, 2306);
    EXPECT_TRUE(ws.SelectionActive());
}

TEST(ColourOperations, SetTransparentColors) {
    TWorkspace ws(4, 2);
    Paint(ws.Image());
    TWorkspaceProc ip(&ws);
    const ColourTriple absent{200, 200, 200};
    ip.SetTransparentColors(absent, absent, 0);
    ASSERT_TRUE(ws.Image().HasAlpha());
    EXPECT_TRUE(ws.Image().FullyOpaque());

    const ColourTriple c = ToTriple(Painted(1, 0));
    ip.SetTransparentColors(c, c, 0);
    EXPECT_EQ(ws.Image().AlphaAt(1, 0), 0);
    EXPECT_EQ(ws.Image().AlphaAt(2, 0), 255);  // differs by 1 in red
    EXPECT_EQ(ws.Image().AlphaAt(1, 1), 255);  // differs by 1 in green
    EXPECT_FALSE(ws.Image().FullyOpaque());

    const ColourTriple d = ToTriple(Painted(3, 1));
    ip.SetTransparentColors(d, d, 256);  // low 8 bits: 0
    EXPECT_EQ(ws.Image().AlphaAt(3, 1), 0);
    EXPECT_EQ(ws.Image().AlphaAt(1, 0), 0);  // earlier ones stay transparent
    ip.SetTransparentColors(d, d, 511);      // low 8 bits: 255
    EXPECT_EQ(ws.Image().AlphaAt(3, 1), 255);

    // min above max in one channel matches nothing.
    ip.SetTransparentColors(ColourTriple{0, 0, 9}, ColourTriple{255, 255, 0}, 0);
    EXPECT_EQ(ws.Image().AlphaAt(0, 0), 255);

    // Partial alpha values stay, and keep the mark clear even when nothing matches; a plane of
    // 255 keeps it set. The key colour at the end of a row, where the scan reads no further.
    TWorkspace partial(5, 2);
    Paint(partial.Image());
    TWorkspaceProc pp(&partial);
    partial.Image().CreateAlpha();
    partial.Image().Alpha()->Row(0)[2] = 128;
    partial.Image().SetFullyOpaque(false);
    pp.SetTransparentColors(absent, absent, 0);
    EXPECT_EQ(partial.Image().AlphaAt(2, 0), 128);
    EXPECT_FALSE(partial.Image().FullyOpaque());
    const ColourTriple last = ToTriple(Painted(4, 1));
    pp.SetTransparentColors(last, last, 0);
    EXPECT_EQ(partial.Image().AlphaAt(4, 1), 0);
    EXPECT_EQ(partial.Image().AlphaAt(3, 1), 255);
    EXPECT_EQ(partial.Image().AlphaAt(2, 0), 128);
    // The snapshot keeps the plane as it was.
    ASSERT_TRUE(pp.Snapshot()->HasAlpha());
    EXPECT_EQ(pp.Snapshot()->AlphaAt(4, 1), 255);
}

TEST(PixelImage, CopiesShareStorageUntilOneIsWritten) {
    TPixelImage a(5, 3);
    Paint(a);
    a.CreateAlpha();
    TPixelImage b = a;
    EXPECT_EQ(std::as_const(a).Bits(), std::as_const(b).Bits());  // shared
    b.Pixel(1, 1) = ColourTriple{1, 2, 3};
    b.Alpha()->Row(2)[4] = 9;
    EXPECT_EQ(a.GetColour(1, 1), Painted(1, 1));
    EXPECT_EQ(a.AlphaAt(4, 2), 255);
    EXPECT_EQ(b.AlphaAt(4, 2), 9);

    // Every snapshotting operation leaves the snapshot intact whatever writes follow.
    TWorkspace ws(6, 4);
    Paint(ws.Image());
    const TPixelImage original = ws.Image();
    TWorkspaceProc ip(&ws);
    ip.Fill(ColourTriple{5, 5, 5});
    ASSERT_TRUE(ip.HasSnapshot());
    EXPECT_TRUE(SamePixels(*ip.Snapshot(), original));
    ws.Clear();
    ws.RawBitmap().SetPixel(0, 0, 0x123456);
    ws.Undo();  // the own processor's snapshot: the filled picture
    EXPECT_EQ(ws.RawBitmap().GetPixel(3, 3), RGBColour(5, 5, 5));
    EXPECT_TRUE(SamePixels(*ip.Snapshot(), original));
}
