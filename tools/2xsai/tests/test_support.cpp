/*
 * Gives the tests a temporary folder per process, a seeded picture generator, shell execution, and
 * a round trip through ffmpeg's super2xsai filter whose result is compared pixel by pixel.
 * FfmpegSuper2xSaI writes a PPM into the given folder, runs ffmpeg through RunCommand with
 * ShellQuoted paths, and reads the result back with ReadRawBgr. An empty image signals any failure
 * along that way. FfmpegAvailable keeps its probe in a static, so the shell is asked only once per
 * process.
 */
#include "test_support.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#ifdef _WIN32
#include <process.h>
// _getpid is the Windows C runtime's name; the macro lets TScratchFolder call ::getpid on both
// platforms.
#define getpid _getpid
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace twoxsai::test {

TScratchFolder::TScratchFolder() {
    static std::atomic<int> counter{0};
    // The process id keeps parallel test processes apart and the counter keeps the folders of one
    // process apart, e.g. twoxsai-test-4021-0, then twoxsai-test-4021-1.
    path_ = std::filesystem::temp_directory_path() /
            ("twoxsai-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A folder left over by an earlier process with the same id is cleared first, so every scratch
    // folder starts empty.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TScratchFolder::~TScratchFolder() {
    // The error_code overload reports failure instead of throwing, which keeps the destructor from
    // throwing.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

imaging::TPixelImage RandomPicture(int32_t width, int32_t height,
                                   const std::vector<imaging::ColourTriple>& palette,
                                   uint32_t seed) {
    imaging::TPixelImage picture(width, height);
    // For seed 0 the state starts at 1; a zero state would make the xorshift steps below return
    // zero forever.
    uint32_t state = seed * 2654435761u + 1u;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // One xorshift step per pixel, so the sequence depends only on the seed and a case
            // gets the same picture on every run.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The palette must hold at least one colour; with two colours, the low bit of the
            // state picks the colour.
            picture.Pixel(x, y) = palette[state % palette.size()];
        }
    return picture;
}

int RunCommand(const std::string& command) {
#ifdef _WIN32
    // cmd.exe /c takes off the first and the last quote of the line: an extra pair keeps the
    // command's own quotes. The status is the exit code of the last program.
    return std::system(("\"" + command + "\"").c_str());
#else
    int status = std::system(command.c_str());
    // std::system gives -1 when no shell could be started, and a command ended by a signal has no
    // exit code, so both become -1.
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
#endif
}

std::string ShellQuoted(const std::string& text) {
#ifdef _WIN32
    // cmd.exe: Windows file names cannot hold a double quote.
    return "\"" + text + "\"";
#else
    // Inside single quotes the shell expands nothing; an embedded quote is closed, escaped and
    // reopened, so it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
#endif
}

bool FfmpegAvailable() {
#ifdef _WIN32
    return false; // the comparison with ffmpeg runs in the POSIX builds
#else
    static const bool available =
        RunCommand("ffmpeg -hide_banner -filters 2>/dev/null | grep -q super2xsai") == 0;
    return available;
#endif
}

imaging::TPixelImage ReadRawBgr(const std::filesystem::path& path, int32_t width, int32_t height) {
    std::ifstream in(path, std::ios::binary);
    imaging::TPixelImage picture(width, height);
    for (int32_t y = 0; y < height; ++y)
        in.read(reinterpret_cast<char*>(picture.Row(y)), static_cast<std::streamsize>(width) * 3);
    // A missing or short file puts the stream into its fail state, so a partly read picture is
    // never returned.
    if (!in) return {};
    return picture;
}

imaging::TPixelImage FfmpegSuper2xSaI(const imaging::TPixelImage& picture,
                                      const std::filesystem::path& folder) {
    const std::filesystem::path input = folder / "ffmpeg-in.ppm";
    const std::filesystem::path output = folder / "ffmpeg-out.raw";
    {
        std::ofstream out(input, std::ios::binary);
        out << "P6\n" << picture.Width() << ' ' << picture.Height() << "\n255\n";
        for (int32_t y = 0; y < picture.Height(); ++y)
            for (int32_t x = 0; x < picture.Width(); ++x) {
                const imaging::ColourTriple& p = picture.Pixel(x, y);
                // PPM wants red, green, blue per pixel, the reverse of the blue-first order of
                // ColourTriple.
                const char rgb[3] = {static_cast<char>(p.Red), static_cast<char>(p.Green),
                                     static_cast<char>(p.Blue)};
                out.write(rgb, 3);
            }
    }
    // Removed first so that only a file written by this run can be read back.
    std::filesystem::remove(output);
    // -nostdin keeps ffmpeg from reading standard input, -y lets it overwrite, and raw bgr24
    // output has exactly the layout ReadRawBgr expects.
    const std::string command = "ffmpeg -nostdin -v error -y -i " + ShellQuoted(input.string()) +
                                " -vf super2xsai -f rawvideo -pix_fmt bgr24 " +
                                ShellQuoted(output.string());
    if (RunCommand(command) != 0) return {};
    return ReadRawBgr(output, 2 * picture.Width(), 2 * picture.Height());
}

TDifference Compare(const imaging::TPixelImage& a, const imaging::TPixelImage& b, int32_t margin) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        throw std::invalid_argument("pictures of different sizes");
    TDifference difference;
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x) {
            if (a.Pixel(x, y) == b.Pixel(x, y)) continue;
            // The post-increment tests the old count, so only the first difference in row order
            // records its position.
            if (difference.Pixels++ == 0) {
                difference.FirstX = x;
                difference.FirstY = y;
            }
            // A pixel is inside only when it lies at least `margin` from all four edges; with
            // margin 2 on a 10-wide picture, x runs from 2 to 7.
            if (x >= margin && y >= margin && x < a.Width() - margin && y < a.Height() - margin)
                ++difference.InsideMargin;
        }
    return difference;
}

} // namespace twoxsai::test
