// TQuantizer: chooses the method for a picture and answers palette indices through it. The
// methods live apart: exact_palette (grey ramp, exact list), neuquant, box_split.
#include "imaging/quantizer.h"

#include "imaging/box_split.h"
#include "imaging/exact_palette.h"
#include "imaging/neuquant.h"
#include "imaging/pixel_runs.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace imaging {

// Holds the state of every method side by side; only the part belonging to method_ is filled and
// read.
struct TQuantizer::TState {
    std::vector<ColourTriple> Colours; // exact method, in order of first appearance
    TColourIndexMap ColourMap;
    TNeuQuant Net;
    TBoxSplit Boxes;
};

TQuantizer::TQuantizer(const TPixelImage& image, int32_t n, ColourTriple* palette,
                       TPixelImage* indices, bool exactOnly)
    : n_(n), state_(std::make_unique<TState>()) {
    if (n < 1 || n > 256) throw std::invalid_argument("palette size must be 1 to 256");
    if (!image.Empty() && image.Kind() != TPixelKind::pk24RGB)
        throw std::invalid_argument("palette reduction needs a 24-bit image");

    // Sized before the scan so that ScanColours can write each pixel's index in the same pass that
    // chooses the method.
    if (indices)
        *indices = TPixelImage::Uninitialized(image.Width(), image.Height(), TPixelKind::pk8g);
    switch (ScanColours(image, n, state_->Colours, state_->ColourMap, indices)) {
    case TScanResult::Grey: {
        method_ = TMethod::Grey;
        // The grey ramp needs no colour list: its palette and indices come from the level alone.
        state_->Colours.clear();
        if (palette) FillGreyRamp(n, palette);
        if (indices) GreyRampIndices(image, n, *indices);
        return;
    }
    case TScanResult::Exact:
        method_ = TMethod::Exact;
        if (palette)
            for (size_t i = 0; i < state_->Colours.size(); ++i)
                palette[i] = state_->Colours[i];
        return;
    case TScanResult::TooManyColours:
        break;
    }
    // When the scan stopped at too many colours, its partial list and partial indices are dropped;
    // an empty `indices` (0 x 0) is how a caller such as the writer tells it must look indices up
    // itself.
    state_->Colours.clear();
    if (indices) *indices = TPixelImage();
    // Nothing is learnt here: the caller builds a new quantizer on another picture, as
    // TPngEncoder::Reduce does after doubling.
    if (exactOnly) {
        method_ = TMethod::Unreduced;
    } else if (n >= 128) {
        method_ = TMethod::NeuQuant;
        state_->Net.Build(image, n, palette);
    } else {
        method_ = TMethod::BoxSplit;
        state_->Boxes.Build(image, n, palette);
    }
}

TQuantizer::~TQuantizer() = default;

// Grey reads only the red channel; NeuQuant takes its channels in blue, green, red order; box
// splitting looks the colour's cell up in a precomputed table.
int32_t TQuantizer::ColorIndex(ColourTriple colour) const {
    switch (method_) {
    case TMethod::Grey:
        return GreyRampIndex(colour.Red, n_);
    case TMethod::Exact:
        return state_->ColourMap.Find(runs::Key(colour));
    case TMethod::NeuQuant:
        return state_->Net.Search(colour.Blue, colour.Green, colour.Red);
    case TMethod::BoxSplit:
        return state_->Boxes.Table[TBoxSplit::CellOf(colour)];
    case TMethod::Unreduced:
        break;
    }
    return -1;
}

int32_t TQuantizer::ExactCount() const {
    return method_ == TMethod::Exact ? static_cast<int32_t>(state_->Colours.size()) : 0;
}

int32_t TQuantizer::SamplingFactor(int64_t pixels) {
    return TNeuQuant::SamplingFactor(pixels);
}

} // namespace imaging
