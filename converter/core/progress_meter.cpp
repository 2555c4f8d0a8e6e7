/*
 * Keeps a meter's value clamped to its range and turns it into a rounded percentage. The
 * arithmetic is in 64 bits, so spans near the int32 limits cannot overflow.
 */
#include "converter/core/progress_meter.h"

#include <algorithm>

namespace conversion {

void TProgressMeter::SetMaximum(int32_t maximum) {
    if (maximum == minimum_) return;
    maximum_ = maximum;
    SetValue(value_);
}

void TProgressMeter::SetValue(int32_t value) {
    int32_t low = std::min(minimum_, maximum_);
    int32_t high = std::max(minimum_, maximum_);
    value_ = std::clamp(value, low, high);
}

int32_t TProgressMeter::Percent() const {
    int64_t span = int64_t{maximum_} - minimum_;
    if (span == 0) return 0;
    int64_t done = int64_t{value_} - minimum_;
    // Rounded to nearest with halves up, in integers: floor((200 * done + span) / (2 * span)).
    int64_t num = 200 * done + span;
    int64_t den = 2 * span;
    // A maximum below the minimum gives a negative span. The flip keeps the divisor positive, and
    // the decrement turns truncation into a floor. Example: value 1 of 0..3 gives num 203, den 6,
    // q 33.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    int64_t q = num / den;
    if (num % den != 0 && num < 0) --q;
    return static_cast<int32_t>(std::clamp<int64_t>(q, 0, 100));
}

} // namespace conversion
