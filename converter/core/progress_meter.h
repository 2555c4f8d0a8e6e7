#pragma once
// TProgressMeter: the state of one progress meter (`PB1` follows the open folder, `PB2` the
// whole run). The window draws it; the core only keeps the numbers and their rules.

#include <cstdint>

namespace conversion {

class TProgressMeter {
public:
    int32_t Minimum() const { return minimum_; }
    int32_t Maximum() const { return maximum_; }
    int32_t Value() const { return value_; }

    // A maximum equal to the minimum is ignored (the old maximum stays). The value is kept
    // within the new range.
    void SetMaximum(int32_t maximum);
    // Kept within minimum..maximum.
    void SetValue(int32_t value);
    void Add(int32_t units) { SetValue(value_ + units); }
    // Only a percentage of 0 is used: the value goes back to the minimum.
    void ResetPercent() { SetValue(minimum_); }

    // 100 x (value - minimum) / (maximum - minimum), rounded to the nearest whole number
    // (halves up) and kept within 0..100.
    int32_t Percent() const;

private:
    int32_t minimum_ = 0;
    int32_t maximum_ = 100;
    int32_t value_ = 0;
};

} // namespace conversion
