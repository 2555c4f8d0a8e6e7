/*
 * Paints reproducible sample pictures for sixteen named categories, each built from one seed and a
 * variant number. The public PaintPicture seeds a splitmix64 generator, takes a key colour and a
 * size from the variant, and hands off to a painter for that category. Each painter draws on a
 * TCanvas that wraps TPixelImage, using shared shape, texture, outline and text helpers, and then
 * moves the image out. Colours made with Art always have an even red value and key colours an odd
 * one, so sprites painted over a key background never reuse it. All randomness flows through one
 * TRandom passed by reference, so moving, adding or dropping any draw step changes every later
 * pixel for the same seed. CountColours reports how many distinct colours a finished picture
 * holds.
 */
#include "samples/sample_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <unordered_set>

namespace samples {

namespace {

using imaging::ColourTriple;
using imaging::TPixelImage;

// --- colours and chance -----------------------------------------------------------------------

// Key colours have an odd red value and every drawn colour an even one, so no drawn pixel can
// take a picture's key colour by accident.
constexpr ColourTriple Art(int r, int g, int b) {
    // Saturates to 0..255 before narrowing, so out-of-range arguments such as 300 or -5 become 255
    // and 0 instead of wrapping modulo 256.
    auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    // The braces take blue, green, red in that order; clearing the lowest red bit maps 255 to 254
    // and 171 to 170, while even values such as 200 are unchanged.
    return ColourTriple{clamp(b), clamp(g), static_cast<uint8_t>(clamp(r) & 0xFE)};
}

// Sets the lowest red bit without clamping, so Key(32, 156, 80) stores red 33 and Key(255, 0, 255)
// keeps 255; arguments are expected within 0..255.
constexpr ColourTriple Key(int r, int g, int b) {
    return ColourTriple{static_cast<uint8_t>(b), static_cast<uint8_t>(g),
                        static_cast<uint8_t>(r | 1)};
}

// The colours old projects commonly used as their transparent colour.
const std::array<ColourTriple, 4> KeyColours = {Key(255, 0, 255), Key(32, 156, 80),
                                                Key(0, 128, 128), Key(120, 180, 220)};

// `colour` made lighter (amount > 0) or darker (amount < 0), amount in -1..1.
ColourTriple Shade(ColourTriple colour, double amount) {
    // Positive amounts move each channel toward 255 by that fraction of the remaining gap,
    // negative ones scale it toward 0: a channel of 100 becomes 178 at 0.5 (100 + 155 * 0.5 =
    // 177.5, rounded) and 50 at -0.5.
    auto channel = [amount](int v) {
        double out = amount >= 0 ? v + (255 - v) * amount : v * (1 + amount);
        return static_cast<int>(std::lround(out));
    };
    // Going through Art rounds an odd red result down to even, so shading a key colour yields a
    // drawing colour.
    return Art(channel(colour.Red), channel(colour.Green), channel(colour.Blue));
}

// `count` shades from dark to light around `base`.
std::vector<ColourTriple> Ramp(ColourTriple base, int count) {
    std::vector<ColourTriple> ramp;
    for (int i = 0; i < count; ++i) {
        // The shade amount runs evenly from -0.55 to 0.45, so index 0 is darkest and the last
        // index lightest; count 4 gives about -0.55, -0.22, 0.12 and 0.45, and count 1 gives the
        // base colour. Every call here asks for at least 2 entries.
        double t = count == 1 ? 0 : -0.55 + 1.0 * i / (count - 1);
        ramp.push_back(Shade(base, t));
    }
    return ramp;
}

// Blend of two colours, t in 0..1.
ColourTriple Mix(ColourTriple a, ColourTriple b, double t) {
    // Per-channel linear blend: t 0 returns a, t 1 returns b, and t 0.5 between red 40 and red 200
    // gives 120.
    auto m = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return Art(m(a.Red, b.Red), m(a.Green, b.Green), m(a.Blue, b.Blue));
}

// Deterministic generator: the same seed always yields the same sequence, which is what makes each
// category, variant and seed give the same picture every time.
class TRandom {
public:
    explicit TRandom(uint64_t seed) : state_(seed) {}
    // Each call advances the state by a fixed odd increment and mixes it with two
    // xor-shift-multiply rounds plus a final xor-shift; only the upper 32 bits of the result are
    // returned.
    uint32_t Next() {
        // splitmix64
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
    }
    // lo..hi, both included.
    int Range(int lo, int hi) { return lo + static_cast<int>(Next() % uint32_t(hi - lo + 1)); }
    // Range(0, 99) yields one of 100 values, so Chance(30) succeeds for 30 of them, Chance(0)
    // never succeeds and Chance(100) always does.
    bool Chance(int percent) { return Range(0, 99) < percent; }
    // Needs a non-empty vector; the returned reference points into `items`, so it is valid only
    // while that vector lives.
    template <typename T> const T& Pick(const std::vector<T>& items) {
        return items[Next() % items.size()];
    }
    // Each channel comes from 30..230, so a random colour never has a channel below 30 or above
    // 230, with red then rounded to even by Art.
    ColourTriple Colour() { return Art(Range(30, 230), Range(30, 230), Range(30, 230)); }

private:
    // The whole generator state; each painter and helper takes the generator by reference, so all
    // of them advance one shared sequence.
    uint64_t state_;
};

// --- drawing -------------------------------------------------------------------------------------

class TCanvas {
public:
    // Sizes the image, then paints every pixel with `background`, so painters that rely on the key
    // colour start from a canvas fully covered by it.
    TCanvas(int32_t width, int32_t height, ColourTriple background) : image_(width, height) {
        Fill(0, 0, width, height, background);
    }
    int32_t Width() const { return image_.Width(); }
    int32_t Height() const { return image_.Height(); }
    // Mutable access; every painter uses it to move the finished image out of the canvas.
    TPixelImage& Image() { return image_; }

    // Every drawing method writes through Put, which checks this, so shapes may extend past the
    // edges and are clipped pixel by pixel.
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < Width() && y < Height(); }
    // No bounds check; Outline calls Inside before every At.
    ColourTriple At(int x, int y) const { return image_.Pixel(x, y); }
    void Put(int x, int y, ColourTriple c) {
        if (Inside(x, y)) image_.Pixel(x, y) = c;
    }
    // A zero or negative w or h draws nothing, and parts of the rectangle outside the image are
    // skipped by Put.
    void Fill(int x, int y, int w, int h, ColourTriple c) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                Put(i, j, c);
    }
    // One-pixel border of a w x h rectangle: Frame(0, 0, 48, 48) covers rows 0 and 47 and columns
    // 0 and 47, with each corner painted twice in the same colour.
    void Frame(int x, int y, int w, int h, ColourTriple c) {
        Fill(x, y, w, 1, c);
        Fill(x, y + h - 1, w, 1, c);
        Fill(x, y, 1, h, c);
        Fill(x + w - 1, y, 1, h, c);
    }
    // Scans the bounding box and tests each pixel centre against the normalised ellipse equation;
    // radii must be positive.
    void Ellipse(double cx, double cy, double rx, double ry, ColourTriple c) {
        for (int y = int(std::floor(cy - ry)); y <= int(std::ceil(cy + ry)); ++y)
            for (int x = int(std::floor(cx - rx)); x <= int(std::ceil(cx + rx)); ++x) {
                // Pixel centres sit at +0.5: with cx = 12 and rx = 6.5, columns 5 and 18 give dx =
                // -1 and 1, exactly on the boundary when dy is 0.
                double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0) Put(x, y, c);
            }
    }
    // An ellipse lit from the upper left: `ramp` from dark to light.
    void ShadedEllipse(double cx, double cy, double rx, double ry,
                       const std::vector<ColourTriple>& ramp) {
        for (int y = int(std::floor(cy - ry)); y <= int(std::ceil(cy + ry)); ++y)
            for (int x = int(std::floor(cx - rx)); x <= int(std::ceil(cx + rx)); ++x) {
                double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                double d = dx * dx + dy * dy;
                if (d > 1.0) continue;
                // Light rises toward the upper left (negative dx and dy) and toward the centre: at
                // the centre it is 0.5 + 0.3 = 0.8, index 3 of a 4-entry ramp; near the
                // lower-right rim (dx = dy = 0.7, d = 0.98) it is 0.5 - 0.49 + 0.006 = 0.016,
                // index 0.
                double light = 0.5 - 0.35 * dx - 0.35 * dy + 0.3 * (1 - d);
                // Light can pass 1 near the upper left (dx = dy = -0.6 gives about 1.004), so the
                // index is clamped to the last ramp entry.
                int index = std::clamp(int(light * int(ramp.size())), 0, int(ramp.size()) - 1);
                Put(x, y, ramp[index]);
            }
    }
    // Integer Bresenham for every direction: err holds dx plus the negated dy, and each step moves
    // x, y or both. Both endpoints are drawn, so Line(0, 0, 3, 1) paints (0,0), (1,0), (2,1) and
    // (3,1).
    void Line(int x0, int y0, int x1, int y1, ColourTriple c) {
        int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            Put(x0, y0, c);
            // The loop ends only on the exact endpoint; a zero-length line draws one pixel.
            if (x0 == x1 && y0 == y1) break;
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    // Pixels of `background` next to (four-neighbour) a drawn pixel inside the rectangle become
    // `outline`: the dark contour of pixel-art sprites.
    void Outline(int x, int y, int w, int h, ColourTriple background, ColourTriple outline) {
        // Marks are gathered first and painted afterwards, so a pixel that turns into outline
        // during this call never makes its own background neighbours qualify, and the contour
        // stays one pixel thick.
        std::vector<std::pair<int, int>> marks;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) {
                // Only background pixels can change; drawn pixels keep their colour.
                if (!Inside(i, j) || !(At(i, j) == background)) continue;
                static const int dirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto& d : dirs) {
                    int u = i + d[0], v = j + d[1];
                    // Neighbours outside the rectangle are ignored, so a sprite frame gets contour
                    // only from its own pixels and never from the frame drawn next to it.
                    if (u < x || v < y || u >= x + w || v >= y + h || !Inside(u, v)) continue;
                    // A neighbour in the outline colour does not count as drawn, so repeated calls
                    // over the same area do not thicken a contour that is already there.
                    if (!(At(u, v) == background) && !(At(u, v) == outline)) {
                        marks.emplace_back(i, j);
                        break;
                    }
                }
            }
        for (auto [i, j] : marks)
            Put(i, j, outline);
    }
    // Speckled texture over a rectangle from a ramp.
    void Texture(int x, int y, int w, int h, const std::vector<ColourTriple>& ramp, TRandom& rnd,
                 int speckle) {
        // Each pixel takes the middle entry (index 2 of a 4-entry ramp, 1 of a 3-entry one) unless
        // a Chance(speckle) roll succeeds; then a random entry, possibly the middle one, is used.
        // A speckled pixel uses two generator calls, a plain pixel one.
        const int mid = int(ramp.size()) / 2;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                Put(i, j, rnd.Chance(speckle) ? ramp[rnd.Next() % ramp.size()] : ramp[mid]);
    }
    // Vertical gradient in `bands` steps.
    void Gradient(int x, int y, int w, int h, ColourTriple top, ColourTriple bottom, int bands) {
        for (int j = 0; j < h; ++j) {
            // The band of row j is j * bands / h, capped at bands - 1: with h = 48 and bands = 4,
            // rows 0..11 are band 0 and rows 36..47 band 3.
            int band = std::min(bands - 1, j * bands / std::max(1, h));
            // Band b blends b / (bands - 1) of the way, so the first band is exactly `top` and the
            // last exactly `bottom`; a single band paints `top` only.
            Fill(x, y + j, w, 1, Mix(top, bottom, bands == 1 ? 0.0 : double(band) / (bands - 1)));
        }
    }

private:
    TPixelImage image_;
};

// --- a tiny block font for the title screens ----------------------------------------------------

const std::map<char, std::array<const char*, 7>>& Glyphs() {
    // Each glyph is seven rows of five cells, '#' for a lit cell; the set holds exactly the
    // capitals of "GAME OVER" and "SAMPLE QUEST", and any other character, including the space,
    // draws nothing.
    static const std::map<char, std::array<const char*, 7>> glyphs = {
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
        {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    };
    return glyphs;
}

// Each character advances six cells (five glyph columns plus a gap) of `scale` pixels, minus the
// trailing gap: "GAME OVER" at scale 4 is 9 * 24 - 4 = 212 pixels, which PaintTitleScreen centres
// at x = (320 - 212) / 2 = 54.
int TextWidth(const std::string& text, int scale) {
    return int(text.size()) * 6 * scale - scale;
}

void DrawText(TCanvas& canvas, int x, int y, const std::string& text, int scale,
              ColourTriple colour, ColourTriple shadow) {
    // Pass 0 paints the shadow shifted right and down by one cell; pass 1 paints the text at (x,
    // y) over it, so the shadow shows only where the two do not overlap.
    for (int pass = 0; pass < 2; ++pass) {
        const int offset = pass == 0 ? scale : 0;
        const ColourTriple c = pass == 0 ? shadow : colour;
        int cx = x;
        for (char ch : text) {
            auto glyph = Glyphs().find(ch);
            if (glyph != Glyphs().end())
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (glyph->second[row][col] == '#')
                            canvas.Fill(cx + col * scale + offset, y + row * scale + offset, scale,
                                        scale, c);
            // The advance also happens for characters without a glyph, which keeps spacing in line
            // with TextWidth.
            cx += 6 * scale;
        }
    }
}

// --- walking characters
// ---------------------------------------------------------------------------

struct TFigureColours {
    // Two-entry ramps: index 0 is the darker shade (amount -0.55) and index 1 the lighter (0.45);
    // DrawWalker and PaintFaceSet use only those two indices.
    std::vector<ColourTriple> Skin, Hair, Shirt, Pants;
    ColourTriple Eye;
};

// Takes values from rnd in a fixed order (skin, hair, shirt, pants), so every figure uses the same
// number of generator calls.
TFigureColours RandomFigure(TRandom& rnd) {
    static const std::vector<ColourTriple> skins = {Art(248, 208, 168), Art(224, 172, 120),
                                                    Art(160, 110, 70), Art(250, 224, 200)};
    static const std::vector<ColourTriple> hairs = {Art(60, 40, 20),    Art(200, 160, 60),
                                                    Art(140, 40, 20),   Art(30, 30, 40),
                                                    Art(220, 220, 210), Art(90, 60, 140)};
    TFigureColours f;
    f.Skin = Ramp(rnd.Pick(skins), 2);
    f.Hair = Ramp(rnd.Pick(hairs), 2);
    f.Shirt = Ramp(rnd.Colour(), 2);
    // Pants start from a random colour already darkened by 0.3 before the ramp shades it again.
    f.Pants = Ramp(Shade(rnd.Colour(), -0.3), 2);
    f.Eye = Art(20, 20, 30);
    return f;
}

// One 24 x 32 walking frame with its top-left corner at (x, y). dir: 0 up, 1 right, 2 down,
// 3 left; step: 0 and 2 the two strides, 1 standing.
void DrawWalker(TCanvas& c, int x, int y, int dir, int step, const TFigureColours& f) {
    // Step 0 gives stride -1, step 2 gives +1 and standing gives 0; the sign decides which leg is
    // lifted and which way the arms swing.
    const int stride = step == 0 ? -1 : step == 2 ? 1 : 0;
    // legs
    c.Fill(x + 8, y + 24 + std::min(0, stride), 3, 6 - std::abs(std::min(0, stride)), f.Pants[0]);
    // The right leg uses -stride, so it lifts on step 2 while the left lifts on step 0.
    c.Fill(x + 13, y + 24 + std::min(0, -stride), 3, 6 - std::abs(std::min(0, -stride)),
           f.Pants[0]);
    // body and arms
    c.Fill(x + 7, y + 15, 10, 10, f.Shirt[1]);
    // Darker lower band of the shirt, drawn after the body so it replaces the body's last three
    // rows.
    c.Fill(x + 7, y + 22, 10, 3, f.Shirt[0]);
    // Front and back views draw both arms, moved in opposite directions by the stride, each ending
    // in a one-pixel hand in the lighter skin shade.
    if (dir == 0 || dir == 2) {
        c.Fill(x + 5, y + 16 + stride, 2, 7, f.Shirt[0]);
        c.Fill(x + 17, y + 16 - stride, 2, 7, f.Shirt[0]);
        c.Put(x + 5, y + 23 + stride, f.Skin[1]);
        c.Put(x + 18, y + 23 - stride, f.Skin[1]);
    } else {
        // Side views show one arm over the body, two pixels forward or back per stride: column x +
        // 9, x + 11 or x + 13.
        const int armX = x + 11 + stride * 2;
        c.Fill(armX, y + 16, 2, 7, f.Shirt[0]);
        c.Put(armX, y + 23, f.Skin[1]);
    }
    // head
    c.Ellipse(x + 12, y + 9, 6.5, 6.5, f.Skin[1]);
    c.Ellipse(x + 12, y + 6, 6.5, 4, f.Hair[1]);
    if (dir == 0) {
        // Facing up, a dark hair ellipse almost the size of the head hides the face.
        c.Ellipse(x + 12, y + 9, 6.5, 6, f.Hair[0]);
    } else if (dir == 2) {
        c.Put(x + 10, y + 10, f.Eye);
        c.Put(x + 14, y + 10, f.Eye);
    } else {
        // side is +1 facing right and -1 facing left; the eye sits three pixels toward the facing
        // side, and a dark hair strip covers the back of the head at columns x+6..x+7 facing right
        // or x+17..x+18 facing left.
        const int side = dir == 1 ? 1 : -1;
        c.Put(x + 12 + 3 * side, y + 10, f.Eye);
        c.Fill(x + 12 - 6 * side - (side < 0 ? 1 : 0), y + 5, 2, 7, f.Hair[0]);
    }
}

// Eight characters in a 4 x 2 grid of 72 x 128 blocks; inside a block the columns are the three
// steps (24 px each) and the rows the four directions (32 px each) in the order up, right, down,
// left. All 24 frames of a character share one set of figure colours.
TPixelImage PaintCharSet(TRandom& rnd, ColourTriple key) {
    TCanvas c(288, 256, key);
    const ColourTriple outline = Art(24, 16, 16);
    for (int ch = 0; ch < 8; ++ch) {
        const TFigureColours f = RandomFigure(rnd);
        const int cx = (ch % 4) * 72, cy = (ch / 4) * 128;
        for (int dir = 0; dir < 4; ++dir)
            for (int step = 0; step < 3; ++step) {
                const int fx = cx + step * 24, fy = cy + dir * 32;
                DrawWalker(c, fx, fy, dir, step, f);
                // Each frame is outlined right after it is drawn and only within its own 24 x 32
                // rectangle.
                c.Outline(fx, fy, 24, 32, key, outline);
            }
    }
    return std::move(c.Image());
}

// --- chip sets
// ---------------------------------------------------------------------------------------

struct TMaterial {
    // Speckle is the percentage chance per pixel that Texture picks a random ramp entry instead of
    // the middle one.
    std::vector<ColourTriple> Ramp;
    int Speckle;
};

// A 16 x 16 ground tile.
void GroundTile(TCanvas& c, int x, int y, const TMaterial& m, TRandom& rnd) {
    c.Texture(x, y, 16, 16, m.Ramp, rnd, m.Speckle);
}

// Four courses of four rows: row 3 of each course is a dark mortar line, a dark joint pixel sits
// every 8 columns on row 1, shifted by 4 on odd courses to stagger the bricks, and a 3-pixel
// highlight tops one brick per course. Needs at least 3 ramp entries.
void BrickTile(TCanvas& c, int x, int y, const std::vector<ColourTriple>& ramp) {
    c.Fill(x, y, 16, 16, ramp[1]);
    for (int row = 0; row < 4; ++row) {
        c.Fill(x, y + row * 4 + 3, 16, 1, ramp[0]);
        const int offset = row % 2 ? 4 : 0;
        for (int bx = offset; bx < 16; bx += 8)
            c.Put(x + bx, y + row * 4 + 1, ramp[0]);
        c.Fill(x + offset + 1, y + row * 4, 3, 1, ramp[2]);
    }
}

// Four vertical planks 4 px wide alternating ramp[1] and ramp[2], each with a dark seam on its
// left column and one dark knot pixel at a random row; needs at least 3 ramp entries.
void PlankTile(TCanvas& c, int x, int y, const std::vector<ColourTriple>& ramp, TRandom& rnd) {
    for (int px = 0; px < 16; px += 4) {
        c.Fill(x + px, y, 4, 16, ramp[1 + (px / 4) % 2]);
        c.Fill(x + px, y, 1, 16, ramp[0]);
        c.Put(x + px + 2, y + rnd.Range(0, 15), ramp[0]);
    }
}

void WaterTile(TCanvas& c, int x, int y, const std::vector<ColourTriple>& ramp, TRandom& rnd) {
    c.Fill(x, y, 16, 16, ramp[1]);
    for (int i = 0; i < 3; ++i) {
        // Range(0, 11) keeps the 4-pixel ripple inside the tile (x + 11..x + 14), and wy at most y
        // + 14 leaves room for the dark pixel one row below.
        const int wx = x + rnd.Range(0, 11), wy = y + rnd.Range(1, 14);
        c.Fill(wx, wy, 4, 1, ramp[2]);
        c.Put(wx + 1, wy + 1, ramp[0]);
    }
}

// An upper-layer object drawn over the key colour in a 16 x 16 tile.
void ObjectTile(TCanvas& c, int x, int y, int kind, ColourTriple key, TRandom& rnd) {
    // These local statics are built on first use and shared by all later calls.
    static const std::vector<ColourTriple> leaves = Ramp(Art(60, 150, 50), 4);
    static const std::vector<ColourTriple> bark = Ramp(Art(120, 80, 40), 3);
    static const std::vector<ColourTriple> stone = Ramp(Art(140, 140, 130), 4);
    static const std::vector<ColourTriple> petals = {Art(230, 60, 60), Art(240, 220, 60),
                                                     Art(200, 120, 230), Art(250, 250, 250)};
    // kind % 6 picks the object; callers pass a running tile index, so the six objects repeat
    // along a strip.
    switch (kind % 6) {
    case 0: // tree crown and trunk
        c.Fill(x + 6, y + 10, 4, 6, bark[1]);
        c.ShadedEllipse(x + 8, y + 6, 7, 6, leaves);
        break;
    case 1: // flowers
        // Four flowers at random spots, each a petal pixel over a one-pixel stem; flowers that
        // land on each other simply overwrite.
        for (int i = 0; i < 4; ++i) {
            const int fx = x + rnd.Range(2, 13), fy = y + rnd.Range(3, 13);
            c.Put(fx, fy + 1, leaves[1]);
            c.Put(fx, fy, rnd.Pick(petals));
        }
        break;
    case 2: // rock
        c.ShadedEllipse(x + 8, y + 10, 6, 4.5, stone);
        break;
    case 3: // barrel
        c.Fill(x + 4, y + 3, 8, 12, bark[1]);
        c.Fill(x + 4, y + 5, 8, 1, bark[0]);
        c.Fill(x + 4, y + 12, 8, 1, bark[0]);
        c.Fill(x + 5, y + 3, 6, 1, bark[2]);
        break;
    case 4: // fence
        c.Fill(x, y + 6, 16, 2, bark[2]);
        c.Fill(x, y + 11, 16, 2, bark[1]);
        c.Fill(x + 2, y + 3, 2, 12, bark[1]);
        c.Fill(x + 11, y + 3, 2, 12, bark[1]);
        break;
    default: // signpost
        c.Fill(x + 7, y + 8, 2, 8, bark[0]);
        c.Fill(x + 2, y + 2, 12, 7, bark[2]);
        c.Fill(x + 4, y + 4, 8, 1, bark[0]);
        c.Fill(x + 4, y + 6, 6, 1, bark[0]);
        break;
    }
    // The contour is limited to this tile; pixels still in the key colour stay transparent.
    c.Outline(x, y, 16, 16, key, Art(30, 24, 20));
}

// A 480 x 256 sheet: autotile blocks in columns 0..191, then strips of six 16-pixel tiles starting
// at x = 192, 288 and 384, the last ending at 480. Every strip draws from the same rnd in
// sequence, so each tile's content depends on everything drawn before it.
TPixelImage PaintChipSet(TRandom& rnd, ColourTriple key) {
    TCanvas c(480, 256, key);
    const std::vector<TMaterial> grounds = {
        {Ramp(Art(80, 160, 60), 4), 30},   {Ramp(Art(150, 120, 70), 4), 35},
        {Ramp(Art(220, 200, 140), 3), 25}, {Ramp(Art(120, 120, 120), 4), 40},
        {Ramp(Art(60, 110, 50), 4), 45},   {Ramp(Art(200, 200, 210), 3), 20},
        {Ramp(Art(110, 80, 60), 4), 40},   {Ramp(Art(170, 60, 40), 3), 20},
    };
    const std::vector<ColourTriple> water = Ramp(Art(50, 90, 200), 3);
    const std::vector<ColourTriple> deep = Ramp(Art(20, 40, 120), 3);
    const std::vector<ColourTriple> brick = Ramp(Art(150, 90, 70), 3);
    const std::vector<ColourTriple> wall = Ramp(Art(130, 130, 150), 3);
    const std::vector<ColourTriple> wood = Ramp(Art(170, 120, 60), 4);

    // Sixteen autotile blocks of 3 x 4 tiles in the left 192 columns: a terrain with its edges
    // drawn around the lower 3 x 3 tiles and a preview in the first tile.
    for (int block = 0; block < 16; ++block) {
        // The blocks fill the 192 x 256 area as four columns of 48 and four rows of 64.
        const int bx = (block % 4) * 48, by = (block / 4) * 64;
        // The first three blocks are water, block 2 in the deep ramp; each water block is twelve
        // separate WaterTile calls, so ripples stay inside 16-pixel tiles.
        if (block < 3) {
            for (int t = 0; t < 12; ++t)
                WaterTile(c, bx + (t % 3) * 16, by + (t / 3) * 16, block == 2 ? deep : water, rnd);
        } else {
            // The material index is the block number plus a random 0..7, modulo 8, so any block
            // can get any of the eight grounds.
            const TMaterial& m = grounds[(block + rnd.Range(0, 7)) % grounds.size()];
            c.Texture(bx, by, 48, 64, m.Ramp, rnd, m.Speckle);
        }
        const ColourTriple edge = Art(40, 36, 30);
        // The edge marks are drawn over the terrain: a double frame around the lower 48 x 48 area
        // and small marks in the three tiles of the top row.
        c.Frame(bx, by + 16, 48, 48, edge);
        c.Frame(bx + 1, by + 17, 46, 46, Shade(edge, 0.3));
        c.Frame(bx + 2, by + 2, 12, 12, edge);
        c.Fill(bx + 22, by + 6, 4, 4, edge);
        c.Fill(bx + 38, by + 6, 4, 4, edge);
    }

    // Strip at 192: lower layer ground, walls and floors.
    for (int t = 0; t < 96; ++t) {
        // Six tiles per row and sixteen rows: t / 6 is the row and (t / 6) % 8 picks its kind, so
        // the eight-row pattern appears twice.
        const int x = 192 + (t % 6) * 16, y = (t / 6) * 16;
        switch ((t / 6) % 8) {
        case 0:
        case 1:
        case 2:
            // (t / 3) % 8 changes material every three tiles, that is every half row, so rows 0..2
            // show six different grounds.
            GroundTile(c, x, y, grounds[(t / 3) % grounds.size()], rnd);
            break;
        case 3:
            BrickTile(c, x, y, brick);
            break;
        case 4:
            BrickTile(c, x, y, wall);
            break;
        case 5:
            PlankTile(c, x, y, wood, rnd);
            break;
        case 6:
            WaterTile(c, x, y, water, rnd);
            break;
        default:
            // Rows 7 and 15 use (t + 3) % 8, so the material changes on every tile.
            GroundTile(c, x, y, grounds[(t + 3) % grounds.size()], rnd);
            break;
        }
    }
    // Strip at 288: eight more rows of lower layer tiles, then the upper layer. Its first upper
    // tile, at (288, 128), stays plain key colour: the tile the converter takes the
    // transparent colour from.
    for (int t = 0; t < 48; ++t) {
        // t runs 0..47, rows 0..7, the last at y = 112; rows 2 and 5 are planks.
        const int x = 288 + (t % 6) * 16, y = (t / 6) * 16;
        if ((t / 6) % 3 == 2)
            PlankTile(c, x, y, wood, rnd);
        else
            GroundTile(c, x, y, grounds[(t / 2) % grounds.size()], rnd);
    }
    // Starting at 1 is what leaves that first tile blank; the kinds then run from 1, so the area
    // opens with flowers (1 % 6).
    for (int t = 1; t < 48; ++t)
        ObjectTile(c, 288 + (t % 6) * 16, 128 + (t / 6) * 16, t, key, rnd);
    // Strip at 384: upper layer objects, some tiles left empty.
    for (int t = 0; t < 96; ++t)
        if (rnd.Chance(80)) ObjectTile(c, 384 + (t % 6) * 16, (t / 6) * 16, t + 2, key, rnd);
    return std::move(c.Image());
}

// --- the other categories ------------------------------------------------------------------------

TPixelImage PaintBackdrop(TRandom& rnd, int32_t width, int32_t height) {
    TCanvas c(width, height, Art(0, 0, 0));
    const ColourTriple skyTop = Art(40, 80, rnd.Range(150, 200));
    // The sky covers the top two thirds in 16 bands, with a random blue in its top colour.
    c.Gradient(0, 0, width, height * 2 / 3, skyTop, Art(200, 220, 240), 16);
    const std::vector<ColourTriple> hills = Ramp(Art(80, 110, rnd.Range(90, 140)), 4);
    for (int layer = 0; layer < 3; ++layer) {
        // Three hill layers, back to front: baselines at 45%, 57% and 69% of the height, each a
        // sine wave of amplitude 8% with a random phase of 0..6.28 radians and a higher frequency
        // for nearer layers.
        const double base = height * (0.45 + 0.12 * layer);
        const double phase = rnd.Range(0, 628) / 100.0, amplitude = height * 0.08;
        for (int x = 0; x < width; ++x) {
            const int top = int(base + amplitude * std::sin(phase + x * (0.02 + 0.01 * layer)));
            // Each column is filled from the wave down to the bottom, so later layers cover
            // earlier ones; they use ramp entries 1, 2 and 3, getting lighter toward the front.
            c.Fill(x, top, 1, height - top, hills[std::min(3, layer + 1)]);
        }
    }
    const std::vector<ColourTriple> ground = Ramp(Art(90, 140, 60), 4);
    // Ground texture over the bottom sixth: for height 160 it starts at y = 133 and is 27 rows
    // tall.
    c.Texture(0, height * 5 / 6, width, height - height * 5 / 6, ground, rnd, 25);
    return std::move(c.Image());
}

TPixelImage PaintBattleAnimation(TRandom& rnd, int32_t height, ColourTriple key) {
    TCanvas c(480, height, key);
    const std::vector<ColourTriple> fire =
        rnd.Chance(50) ? Ramp(Art(240, 140, 40), 5) : Ramp(Art(90, 160, 240), 5);
    // Frames are 96 x 96 cells, five per row across 480 pixels, with height / 96 rows: 96 gives 5
    // cells, 240 gives 10 with 48 leftover rows of background, and 480 gives 25.
    const int cells = (height / 96) * 5;
    for (int cell = 0; cell < cells; ++cell) {
        const int x = (cell % 5) * 96 + 48, y = (cell / 5) * 96 + 48;
        // t grows from 1 / cells to 1, so the burst widens frame by frame: with 5 cells the outer
        // radius goes 8, 16, 24, 32, 40.
        const double t = double(cell + 1) / cells;
        // Three discs from the darker outer ring to the lightest core, then six rays about 60
        // degrees apart whose starting angle turns with t.
        c.Ellipse(x, y, 40 * t, 40 * t, fire[1]);
        c.Ellipse(x, y, 28 * t, 28 * t, fire[3]);
        c.Ellipse(x, y, 12 * t, 12 * t, fire[4]);
        for (int s = 0; s < 6; ++s) {
            const double a = s * 1.047 + t;
            c.Line(x, y, x + int(44 * t * std::cos(a)), y + int(44 * t * std::sin(a)), fire[2]);
        }
    }
    return std::move(c.Image());
}

// Eight rows of three 48 x 48 cells; each holds one 24 x 32 walker frame offset by 12 pixels, even
// rows facing right and odd rows left, with the columns as the three step poses. Rows 2 and 3 add
// a steel line whose upper end rises 4 pixels per column.
TPixelImage PaintBattleCharSet(TRandom& rnd, ColourTriple key) {
    TCanvas c(144, 384, key);
    const TFigureColours f = RandomFigure(rnd);
    const ColourTriple steel = Art(200, 200, 210);
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 3; ++col) {
            const int x = col * 48, y = row * 48;
            DrawWalker(c, x + 12, y + 12, row % 2 ? 3 : 1, col, f);
            if (row >= 2 && row < 4) c.Line(x + 8, y + 20 - col * 4, x + 20, y + 28, steel);
            // The outline covers the whole cell, so the steel line gets a contour too.
            c.Outline(x, y, 48, 48, key, Art(24, 16, 16));
        }
    return std::move(c.Image());
}

// Six 64 x 64 cells in a 3 x 2 grid, each blade drawn from its cell centre (x, y).
TPixelImage PaintBattleWeapon(TRandom& rnd, ColourTriple key) {
    TCanvas c(192, 128, key);
    const std::vector<ColourTriple> blade = Ramp(Art(190, 190, 210), 3);
    const ColourTriple hilt = Art(150, 100, 40);
    for (int cell = 0; cell < 6; ++cell) {
        const int x = (cell % 3) * 64 + 32, y = (cell / 3) * 64 + 32;
        // The angle steps 0.45 per cell from -0.8, plus 0..0.1 of jitter: cell 0 points about 0.8
        // rad below horizontal to the right and cell 5 at 1.45..1.55, nearly straight up.
        const double a = -0.8 + cell * 0.45 + rnd.Range(0, 10) / 100.0;
        // y is subtracted because image rows grow downward, so positive angles point up.
        const int tx = x + int(26 * std::cos(a)), ty = y - int(26 * std::sin(a));
        c.Line(x, y, tx, ty, blade[2]);
        c.Line(x + 1, y, tx + 1, ty, blade[1]);
        // Crossguard: a short diagonal through the centre that does not depend on the blade angle.
        c.Line(x - 4, y - 3, x + 4, y + 3, hilt);
        c.Outline(x - 32, y - 32, 64, 64, key, Art(30, 30, 40));
    }
    return std::move(c.Image());
}

// Sixteen 48 x 48 portraits in a 4 x 4 grid, each from its own random figure; the gradient and
// frame come from the shirt colour.
TPixelImage PaintFaceSet(TRandom& rnd) {
    TCanvas c(192, 192, Art(0, 0, 0));
    for (int face = 0; face < 16; ++face) {
        const int x = (face % 4) * 48, y = (face / 4) * 48;
        const TFigureColours f = RandomFigure(rnd);
        c.Gradient(x, y, 48, 48, Shade(f.Shirt[1], 0.5), Shade(f.Shirt[1], 0.2), 4);
        c.Fill(x + 10, y + 38, 28, 10, f.Shirt[1]);
        c.Ellipse(x + 24, y + 24, 14, 16, f.Skin[1]);
        c.Ellipse(x + 24, y + 14, 15, 9, f.Hair[1]);
        c.Fill(x + 17, y + 24, 3, 3, f.Eye);
        c.Fill(x + 28, y + 24, 3, 3, f.Eye);
        // mood equals the column: column 1 lowers the mouth line one row, column 2 adds a 4 x 3
        // open mouth over the line, and columns 0 and 3 keep the plain line.
        const int mood = face % 4;
        c.Fill(x + 20, y + 33 + (mood == 1 ? 1 : 0), 8, 1, Art(150, 60, 60));
        if (mood == 2) c.Fill(x + 22, y + 32, 4, 3, Art(150, 60, 60));
        c.Frame(x, y, 48, 48, Shade(f.Shirt[1], -0.4));
    }
    return std::move(c.Image());
}

TPixelImage PaintFrame(TRandom& rnd) {
    TCanvas c(320, 240, Art(0, 0, 0));
    const std::vector<ColourTriple> gold = Ramp(Art(210, 170, 60), 4);
    // Eight nested one-pixel frames cycle through the four gold shades twice, making an 8-pixel
    // banded border.
    for (int i = 0; i < 8; ++i)
        c.Frame(i, i, 320 - 2 * i, 240 - 2 * i, gold[i % 4]);
    // Twelve studs along the top and bottom edges, 26 px apart with 0..4 px of jitter; the last
    // lands at x = 302..306.
    for (int i = 0; i < 12; ++i) {
        const int x = 16 + i * 26 + rnd.Range(0, 4);
        c.Ellipse(x, 4, 3, 3, gold[3]);
        c.Ellipse(x, 236, 3, 3, gold[3]);
    }
    return std::move(c.Image());
}

TPixelImage PaintTitleScreen(TRandom& rnd, const std::string& text, ColourTriple top,
                             ColourTriple bottom, int scale) {
    TCanvas c(320, 240, Art(0, 0, 0));
    // A 24-band gradient, then 40 white stars in rows 0..150, an ellipse lit from the upper left
    // below the text, and the title centred at y = 60.
    c.Gradient(0, 0, 320, 240, top, bottom, 24);
    for (int i = 0; i < 40; ++i)
        c.Put(rnd.Range(0, 319), rnd.Range(0, 150), Art(250, 250, 240));
    c.ShadedEllipse(160, 150, 50, 30, Ramp(Shade(bottom, 0.3), 5));
    DrawText(c, (320 - TextWidth(text, scale)) / 2, 60, text, scale, Art(250, 230, 150),
             Art(40, 20, 10));
    return std::move(c.Image());
}

// Every part is placed by fractions of the canvas, so each size in PaintPicture's list gets the
// same layout; body, feet, eyes and mouth are drawn in that order before the whole canvas is
// outlined against the key.
TPixelImage PaintMonster(TRandom& rnd, int32_t width, int32_t height, ColourTriple key) {
    TCanvas c(width, height, key);
    const std::vector<ColourTriple> body = Ramp(rnd.Colour(), 6);
    const double cx = width / 2.0, cy = height * 0.55;
    c.ShadedEllipse(cx, cy, width * 0.4, height * 0.38, body);
    for (int foot = -1; foot <= 1; foot += 2)
        c.ShadedEllipse(cx + foot * width * 0.22, height * 0.88, width * 0.1, height * 0.07, body);
    for (int eye = -1; eye <= 1; eye += 2) {
        // The + 1 keeps eyes visible on small canvases: at width 48 the white has radius 48 * 0.07
        // + 1 = 4.36 and the pupil 48 * 0.03 + 1 = 2.44.
        c.Ellipse(cx + eye * width * 0.12, cy - height * 0.12, width * 0.07 + 1, height * 0.07 + 1,
                  Art(250, 250, 240));
        c.Ellipse(cx + eye * width * 0.12, cy - height * 0.1, width * 0.03 + 1, height * 0.03 + 1,
                  Art(20, 10, 10));
    }
    // Mouth: a two-row bar 24% of the width wide, starting 12% left of centre.
    c.Fill(int(cx - width * 0.12), int(cy + height * 0.1), int(width * 0.24) + 1, 2,
           Art(90, 20, 20));
    c.Outline(0, 0, width, height, key, Art(20, 14, 20));
    return std::move(c.Image());
}

TPixelImage PaintPanorama(TRandom& rnd, int32_t width, int32_t height, bool night) {
    TCanvas c(width, height, Art(0, 0, 0));
    if (night) {
        c.Gradient(0, 0, width, height, Art(10, 10, 40), Art(120, 60, 90), 24);
        // One star per 400 pixels in the upper two thirds: a 320 x 240 panorama gets 192 stars.
        for (int i = 0; i < width * height / 400; ++i)
            c.Put(rnd.Range(0, width - 1), rnd.Range(0, height * 2 / 3), Art(250, 250, 220));
    } else {
        c.Gradient(0, 0, width, height, Art(60, 120, 220), Art(190, 220, 250), 24);
        const std::vector<ColourTriple> cloud = Ramp(Art(230, 230, 240), 3);
        // width / 40 clouds, 8 at width 320, each four overlapping puffs 12 px apart; x may reach
        // the right edge, and Put clips what falls outside.
        for (int i = 0; i < width / 40; ++i) {
            const int x = rnd.Range(0, width), y = rnd.Range(10, height / 2);
            for (int puff = 0; puff < 4; ++puff)
                c.ShadedEllipse(x + puff * 12, y + (puff % 2) * 4, 14, 9, cloud);
        }
    }
    return std::move(c.Image());
}

TPixelImage PaintPicture(TRandom& rnd, int32_t width, int32_t height) {
    TCanvas c(width, height, Art(0, 0, 0));
    const std::vector<ColourTriple> paper = Ramp(Art(230, 210, 160), 4);
    // Parchment texture with its darkest shade as a one-pixel border; a coin flip then chooses a
    // map or a letter.
    c.Texture(0, 0, width, height, paper, rnd, 15);
    c.Frame(0, 0, width, height, paper[0]);
    const ColourTriple ink = Art(80, 50, 30);
    if (rnd.Chance(50)) {
        // a map: a dotted path between landmarks
        int x = rnd.Range(4, width / 4), y = rnd.Range(4, height - 5);
        for (int leg = 0; leg < 5; ++leg) {
            // Each leg moves right by width / 8..width / 3 and to any row, clamped to stay 4
            // pixels inside the edges; at width 64 the step is 8..21.
            const int nx = std::clamp(x + rnd.Range(width / 8, width / 3), 4, width - 5);
            const int ny = rnd.Range(4, height - 5);
            c.Line(x, y, nx, ny, ink);
            c.Ellipse(nx, ny, 3, 3, Art(180, 40, 40));
            x = nx;
            y = ny;
        }
    } else {
        // a letter: lines of writing
        for (int y = 8; y + 4 < height; y += 6)
            c.Fill(6, y, std::max(1, width - 12 - rnd.Range(0, width / 4)), 2, ink);
    }
    return std::move(c.Image());
}

TPixelImage PaintSystem(TRandom& rnd) {
    // Fixed 160 x 80 layout: window background, two frame squares, arrow marks at x = 104, a
    // shadow swatch, and two rows of ten font-colour tiles at y = 48 and 64.
    TCanvas c(160, 80, Art(0, 0, 0));
    const ColourTriple tint = Art(rnd.Range(20, 80), rnd.Range(40, 100), rnd.Range(120, 200));
    c.Gradient(0, 0, 32, 32, tint, Shade(tint, -0.6), 8); // window background
    const std::vector<ColourTriple> frame = Ramp(Art(200, 200, 220), 3);
    c.Frame(32, 0, 32, 32, frame[2]); // window frame
    c.Frame(33, 1, 30, 30, frame[1]);
    c.Frame(34, 2, 28, 28, frame[0]);
    c.Frame(64, 0, 32, 32, Art(250, 250, 250)); // cursor
    c.Frame(65, 1, 30, 30, Art(200, 200, 250));
    for (int i = 0; i < 4; ++i)
        c.Fill(104 + i, 8 + i, 8 - 2 * i, 1, frame[2]); // arrows
    for (int i = 0; i < 4; ++i)
        c.Fill(104 + i, 24 - i, 8 - 2 * i, 1, frame[2]);
    c.Fill(128, 0, 32, 16, Art(30, 30, 30)); // shadow colour
    static const std::vector<ColourTriple> fonts = {
        Art(250, 250, 250), Art(160, 200, 250), Art(250, 160, 120), Art(250, 240, 140),
        Art(160, 250, 160), Art(200, 200, 200), Art(250, 120, 120), Art(120, 120, 250),
        Art(250, 200, 250), Art(120, 250, 250)};
    for (int i = 0; i < 20; ++i) { // font colours, a ramp each
        const int x = (i % 10) * 16, y = 48 + (i / 10) * 16;
        // The first row fades each colour by 0.3 toward black; the second repeats the same ten
        // colours faded by 0.6.
        c.Gradient(x, y, 16, 16, fonts[i % 10], Shade(fonts[i % 10], i < 10 ? -0.3 : -0.6), 4);
    }
    return std::move(c.Image());
}

// Three nested frames in the three shades, three gauge gradients across the full width at y = 48,
// 64 and 80, and a solid block in the top-right corner with a random red.
TPixelImage PaintSystem2(TRandom& rnd) {
    TCanvas c(80, 96, Art(0, 0, 0));
    const std::vector<ColourTriple> frame = Ramp(Art(200, 200, 220), 3);
    for (int i = 0; i < 3; ++i)
        c.Frame(i, i, 32 - 2 * i, 32 - 2 * i, frame[i]);
    const ColourTriple gauges[3] = {Art(220, 60, 60), Art(60, 120, 230), Art(240, 200, 60)};
    for (int g = 0; g < 3; ++g)
        c.Gradient(0, 48 + g * 16, 80, 16, gauges[g], Shade(gauges[g], -0.5), 8);
    c.Fill(40, 0, 40, 32, Art(rnd.Range(20, 60), 30, 60));
    return std::move(c.Image());
}

// A width and height pair that PaintPicture chooses by variant.
struct TSize {
    int32_t Width, Height;
};

} // namespace

// The sixteen names PaintPicture accepts, in alphabetical order; each has a branch there, and any
// other string makes it throw.
const std::vector<std::string>& CategoryNames() {
    static const std::vector<std::string> names = {
        "Backdrop", "Battle",  "Battle2", "BattleCharSet", "BattleWeapon", "CharSet",
        "ChipSet",  "FaceSet", "Frame",   "GameOver",      "Monster",      "Panorama",
        "Picture",  "System",  "System2", "Title"};
    return names;
}

// The same inputs always give the same picture; the seed is multiplied by an odd 64-bit constant
// and the variant added, so different variants of one seed start from different generator states.
TPixelImage PaintPicture(const std::string& category, uint32_t variant, uint64_t seed) {
    TRandom rnd(seed * 0x2545F4914F6CDD1Dull + variant);
    // variant % 4 chooses the key: variant 5 gets Key(32, 156, 80).
    const ColourTriple key = KeyColours[variant % KeyColours.size()];
    // pick returns the size at variant modulo the list length: for variant 5, Battle gets 480 x
    // 480 (5 % 3 = 2), Monster 160 x 120 (5 % 7 = 5) and Picture 400 x 300 (5 % 6 = 5).
    auto pick = [variant](std::initializer_list<TSize> sizes) {
        return *(sizes.begin() + variant % sizes.size());
    };
    if (category == "Backdrop") return PaintBackdrop(rnd, 320, 160);
    if (category == "Battle")
        return PaintBattleAnimation(rnd, pick({{480, 96}, {480, 192}, {480, 480}}).Height, key);
    if (category == "Battle2") // shown over a black screen, no transparent colour
        return PaintBattleAnimation(rnd, pick({{480, 240}, {480, 480}}).Height, Art(0, 0, 0));
    if (category == "BattleCharSet") return PaintBattleCharSet(rnd, key);
    if (category == "BattleWeapon") return PaintBattleWeapon(rnd, key);
    if (category == "CharSet") return PaintCharSet(rnd, key);
    if (category == "ChipSet") return PaintChipSet(rnd, key);
    if (category == "FaceSet") return PaintFaceSet(rnd);
    if (category == "Frame") return PaintFrame(rnd);
    if (category == "GameOver")
        return PaintTitleScreen(rnd, "GAME OVER", Art(10, 0, 0), Art(120, 20, 20), 4);
    if (category == "Monster") {
        TSize size =
            pick({{64, 64}, {96, 80}, {75, 61}, {120, 96}, {48, 48}, {160, 120}, {200, 160}});
        return PaintMonster(rnd, size.Width, size.Height, key);
    }
    if (category == "Panorama") {
        // Night comes from odd variants, and with three sizes variants 0..5 cover every size and
        // time of day: variant 1 is 640 x 480 at night, variant 4 the same size by day.
        TSize size = pick({{320, 240}, {640, 480}, {320, 240}});
        return PaintPanorama(rnd, size.Width, size.Height, variant % 2 == 1);
    }
    if (category == "Picture") {
        TSize size = pick({{320, 240}, {160, 120}, {64, 64}, {240, 160}, {100, 50}, {400, 300}});
        return PaintPicture(rnd, size.Width, size.Height);
    }
    if (category == "System") return PaintSystem(rnd);
    if (category == "System2") return PaintSystem2(rnd);
    if (category == "Title")
        return PaintTitleScreen(rnd, "SAMPLE QUEST", Art(20, 30, 90), Art(200, 140, 90), 3);
    // Unknown names throw std::invalid_argument with the name quoted in the message.
    throw std::invalid_argument("Unknown category \"" + category + "\"");
}

// Counts the distinct values imaging::ToColour gives over every pixel; an empty image gives 0.
int32_t CountColours(const TPixelImage& picture) {
    std::unordered_set<uint32_t> colours;
    for (int32_t y = 0; y < picture.Height(); ++y)
        for (int32_t x = 0; x < picture.Width(); ++x)
            colours.insert(imaging::ToColour(picture.Pixel(x, y)));
    return static_cast<int32_t>(colours.size());
}

} // namespace samples
