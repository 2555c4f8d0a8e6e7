// Palette reduction (placeholder until the quantizer lands).
#include "imaging/quantizer.h"
namespace imaging {
struct TQuantizer::TState {};
TQuantizer::TQuantizer(const TPixelImage& image, int32_t n, ColourTriple*) : image_(image), n_(n) {}
TQuantizer::~TQuantizer() = default;
int32_t TQuantizer::ColorIndex(ColourTriple) const { return 0; }
int32_t TQuantizer::ExactCount() const { return 0; }
int32_t TQuantizer::SamplingFactor(int64_t) { return 1; }
} // namespace imaging
