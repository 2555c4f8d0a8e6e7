// 2xsai: doubles a BMP picture with the Super2xSaI filter.
//
//   2xsai INPUT.bmp OUTPUT.bmp [-e N] [--plain]
//   2xsai --help | --version
//
// The converter runs it as "2xsai temp.bmp Result.bmp -e 3" and cuts the result at fixed
// coordinates that expect the picture two rows higher than plain pixel doubling would put it.
// The filter by itself puts it one row higher, so the result is moved up one more row (the last
// row is repeated at the bottom); --plain leaves the filter's placement alone.
//
// Exit status: 0 when OUTPUT was written, 1 when the input could not be read or the output not
// written, 2 for a bad command line.

#include "tools/2xsai/super2xsai.h"

#include "imaging/workspace.h"
#include "imaging/workspace_io.h"

#include "platform/utf8.h"
#include "porteval_version.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr int ExitWritten = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// The filter number of -e that selects Super2xSaI (the only one this tool has).
constexpr int Super2xSaIEngine = 3;

const char* const UsageText = "Usage: 2xsai INPUT.bmp OUTPUT.bmp [-e N] [--plain]\n"
                              "       2xsai --help | --version\n";

const char* const HelpText =
    "Doubles the width and height of a BMP picture with the Super2xSaI filter and writes the\n"
    "result as a 24-bit BMP file.\n"
    "\n"
    "Beyond the picture's edges the filter repeats the nearest edge pixel, so with --plain the\n"
    "result matches ffmpeg's super2xsai filter pixel for pixel, edges included. Pictures one or\n"
    "two pixels wide are the exception: ffmpeg blends their right-hand column with black, while\n"
    "this tool repeats the edge there too.\n"
    "\n"
    "  INPUT.bmp    the picture to double (any BMP: 1, 4, 8, 16, 24 or 32 bits, RLE too)\n"
    "  OUTPUT.bmp   the file to write; an existing file is replaced\n"
    "  -e N         the filter: 3 is Super2xSaI (the default and the only one available)\n"
    "  --plain      keep the filter's own row placement: a bright source row y comes out on\n"
    "               rows 2y-1 and 2y. Without it the result is moved up one more row (rows\n"
    "               2y-2 and 2y-1) and its last row is repeated, the placement the converter\n"
    "               expects.\n"
    "  -h, --help   show this text\n"
    "  -v, --version\n"
    "               show the version\n"
    "\n"
    "Exit status: 0 when OUTPUT was written, 1 when INPUT could not be read or OUTPUT not\n"
    "written, 2 for a bad command line.\n";

struct TOptions {
    std::filesystem::path Input;
    std::filesystem::path Output;
    int Engine = Super2xSaIEngine;
    bool Plain = false;
    bool Help = false;
    bool Version = false;
};

// Reads the command line; prints the reason and returns nothing when it is not usable.
std::optional<TOptions> ParseArguments(const std::vector<std::string>& args) {
    TOptions options;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
        } else if (arg == "--version" || arg == "-v") {
            options.Version = true;
        } else if (arg == "--plain") {
            options.Plain = true;
        } else if (arg == "-e") {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "2xsai: -e needs a filter number\n");
                return std::nullopt;
            }
            const std::string& value = args[++i];
            if (value != std::to_string(Super2xSaIEngine)) {
                std::fprintf(stderr,
                             "2xsai: filter \"-e %s\" is not available; only -e 3 "
                             "(Super2xSaI) is\n",
                             value.c_str());
                return std::nullopt;
            }
            options.Engine = Super2xSaIEngine;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "2xsai: unknown option \"%s\"\n", arg.c_str());
            return std::nullopt;
        } else {
            files.push_back(arg);
        }
    }
    if (options.Help || options.Version) return options;
    if (files.size() != 2) {
        std::fprintf(stderr, "2xsai: expected an input and an output file, got %zu file name%s\n",
                     files.size(), files.size() == 1 ? "" : "s");
        return std::nullopt;
    }
    options.Input = platform::PathFromUtf8(files[0]);
    options.Output = platform::PathFromUtf8(files[1]);
    return options;
}

std::string Shown(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return "\"" + std::string(name.begin(), name.end()) + "\"";
}

int Run(const TOptions& options) {
    imaging::TWorkspace workspace;
    imaging::TWorkspaceIO io(&workspace);

    io.LoadBmpFile(options.Input); // a file that cannot be opened throws TFileError
    if (io.IoAborted || workspace.Image().Empty()) {
        std::fprintf(stderr, "2xsai: %s is not a BMP picture that can be read\n",
                     Shown(options.Input).c_str());
        return ExitFailed;
    }

    imaging::TPixelImage doubled = twoxsai::Super2xSaI(workspace.Image());
    if (!options.Plain) twoxsai::AlignRows(doubled);
    workspace.Image() = std::move(doubled);
    workspace.Refresh();

    io.Params.SampleBits = 24;
    io.Params.SampleCount = 3;
    io.Params.BmpHeaderKind = imaging::bmpInfo40;
    io.Params.BmpPacking = imaging::bmpUncompressed;
    io.Params.ImageWidth = workspace.Image().Width();
    io.Params.ImageHeight = workspace.Image().Height();
    io.SaveBmpFile(options.Output); // a file that cannot be created throws TFileError
    if (io.IoAborted) {
        // A half-written result must not pass for a good one.
        std::error_code ignored;
        std::filesystem::remove(options.Output, ignored);
        std::fprintf(stderr, "2xsai: %s could not be written completely\n",
                     Shown(options.Output).c_str());
        return ExitFailed;
    }
    return ExitWritten;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args = platform::CommandArguments(argc, argv);
    std::optional<TOptions> options = ParseArguments(args);
    if (!options) {
        std::fputs(UsageText, stderr);
        std::fputs("Try \"2xsai --help\" for more.\n", stderr);
        return ExitUsage;
    }
    if (options->Help) {
        std::fputs(UsageText, stdout);
        std::fputs(HelpText, stdout);
        return ExitWritten;
    }
    if (options->Version) {
        std::fputs("2xsai " PORTEVAL_VERSION "\n", stdout);
        return ExitWritten;
    }
    try {
        return Run(*options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "2xsai: %s\n", e.what());
        return ExitFailed;
    }
}
