// make-sample-project: writes a sample RPG Maker 2000-style project of our own procedural art.
//
//   make-sample-project [--pictures N] [--seed S] FOLDER
//
// Without --pictures it writes the small sample project (a few pictures of every category);
// with it, a project of N pictures in the proportions of a finished game, for benchmarks.

#include "samples/sample_project.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string>

namespace {

const char* const UsageText = "Usage: make-sample-project [--pictures N] [--seed S] FOLDER\n";

const char* const HelpText =
    "Writes an RPG Maker 2000-style project into FOLDER: one sub-folder per resource category\n"
    "(CharSet, ChipSet, Monster, Panorama ...) holding 8-bit palette BMP and PNG pictures at\n"
    "the old engine's sizes. Files of the same names are replaced; others are left alone.\n"
    "\n"
    "  --pictures N   a project of N pictures in the proportions of a finished game\n"
    "                 (default: the small sample project, a few pictures per category)\n"
    "  --seed S       another set of pictures of the same sizes (default 1)\n";

// The whole text must be a base-10 number within [low, high]: "12x" fails on the trailing
// character, and "" fails because end stays at text. An overflowing value is clamped by strtoll to
// LLONG_MAX, which fails the range check because every high used here is far below it.
bool ParseNumber(const char* text, long long low, long long high, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

} // namespace

int main(int argc, char** argv) {
    // 0 pictures means --pictures was not given, which asks for the small sample project.
    long long pictures = 0, seed = 1;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(UsageText, stdout);
            std::fputs(HelpText, stdout);
            return 0;
        }
        if (arg == "--pictures" || arg == "--seed") {
            long long value = 0;
            // --seed accepts 0 to 2^62 and --pictures 1 to 1000000, so the casts below keep every
            // value.
            if (i + 1 >= argc || !ParseNumber(argv[i + 1], arg == "--seed" ? 0 : 1,
                                              arg == "--seed" ? (1ll << 62) : 1000000, value)) {
                std::fprintf(stderr, "make-sample-project: %s needs a %s number\n", arg.c_str(),
                             arg == "--seed" ? "non-negative" : "positive");
                std::fputs(UsageText, stderr);
                return 2;
            }
            (arg == "--seed" ? seed : pictures) = value;
            // Skips the number that was just consumed.
            ++i;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "make-sample-project: unknown option \"%s\"\n", arg.c_str());
            std::fputs(UsageText, stderr);
            return 2;
        } else if (folder.empty()) {
            folder = arg;
        } else {
            std::fputs(UsageText, stderr);
            return 2;
        }
    }
    if (folder.empty()) {
        std::fputs(UsageText, stderr);
        return 2;
    }

    try {
        const auto plan =
            samples::PlanProject(static_cast<int32_t>(pictures), static_cast<uint64_t>(seed));
        samples::WriteProject(plan, folder);
        std::map<std::string, int> perCategory;
        int png = 0;
        for (const auto& p : plan) {
            ++perCategory[p.Category];
            png += p.Png ? 1 : 0;
        }
        // The BMP count is the total minus the PNG count; for example, 10 pictures with 3 PNG
        // print "10 pictures (7 BMP, 3 PNG)".
        std::printf("Wrote %zu pictures (%zu BMP, %d PNG) into %s:", plan.size(), plan.size() - png,
                    png, folder.c_str());
        for (const auto& [category, count] : perCategory)
            std::printf(" %s %d,", category.c_str(), count);
        std::printf("\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-sample-project: %s\n", e.what());
        return 1;
    }
}
