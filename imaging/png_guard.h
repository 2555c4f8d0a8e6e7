#pragma once
// libpng's error handling, shared by the PNG reader (png_reader.cpp) and writer (png_writer.cpp).
//
// libpng reports errors by longjmp. Every call into libpng that can fail therefore runs through
// PngGuarded(), which holds the setjmp and nothing else; the steps it runs are lambdas that only
// call libpng. Objects with destructors (buffers, the quantizer, the RAII guards that release
// libpng's structs) live in the callers, whose frames a longjmp never crosses: it lands in
// PngGuarded(), which returns false.

#include <png.h>

#include <csetjmp>

namespace imaging::png_guard {

// Runs `step` under libpng's error handling; false when libpng reported an error. Nothing in
// this frame has a destructor, and the steps only call libpng, so the longjmp skips no cleanup.
template <class TStep> bool PngGuarded(png_structp png, TStep& step) {
    if (setjmp(png_jmpbuf(png))) return false;
    step();
    return true;
}

// Error handler of both directions: the error pointer is a flag to raise. Jumps back to
// PngGuarded() instead of returning, so libpng prints nothing.
[[noreturn]] inline void OnPngError(png_structp png, png_const_charp) {
    if (auto* failed = static_cast<bool*>(png_get_error_ptr(png))) *failed = true;
    png_longjmp(png, 1);
}

inline void OnPngWarning(png_structp, png_const_charp) {}

} // namespace imaging::png_guard
