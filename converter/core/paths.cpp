/*
 * Implements the core's text and path helpers: trimming by UTF-8 code points, case folding,
 * equality and ordering that touch only ASCII A–Z, and quoting paths for messages. Bytes of
 * multibyte UTF-8 pass through the folding unchanged.
 */
#include "converter/core/paths.h"

#include "converter/core/errors.h"

#include <algorithm>

namespace conversion {

// Counts code points, not bytes. "hero.png" with count 4 gives "hero". For "é" (bytes C3 A9), one
// count steps onto A9, a continuation byte, and goes on back to C3, so both bytes go.
std::string DropLastCharacters(std::string_view text, size_t count) {
    size_t end = text.size();
    for (size_t i = 0; i < count; ++i) {
        if (end == 0) return {};
        --end;
        // Step back over UTF-8 continuation bytes to the start of the code point.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
    }
    return std::string(text.substr(0, end));
}

static char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

// A name that equals the other's start, case aside, comes first. Names of one length and equal but
// for case fall to a byte order, so "Abc" comes before "abc" (0x41 < 0x61). Bytes are compared
// unsigned, so UTF-8 sorts after ASCII.
bool LessNoCase(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(LowerAscii(a[i]));
        auto y = static_cast<unsigned char>(LowerAscii(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

std::string Quoted(const std::filesystem::path& path) {
    return "\"" + Utf8FromPath(path) + "\"";
}

// Without a file, the reason stands alone; otherwise the quoted file leads the message.
std::string TConversionFailure::Message() const {
    if (File.empty()) return Reason;
    return "Cannot convert " + Quoted(File) + ": " + Reason;
}

} // namespace conversion
