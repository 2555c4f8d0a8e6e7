/*
 * Turns the program's argument list into a TCliOptions, throwing std::invalid_argument with a
 * readable message at the first bad option, value or combination. ParseCommandLine reads every
 * argument in one pass, letting "--name=value" options carry their value inline and the others
 * take the next argument. It records which folder options appeared, then checks their combinations
 * once all arguments are read. Help and version skip those checks. UsageText and VersionText build
 * the help and version output, and the help lists the categories in the same order as the error
 * message for an unknown category.
 */
#include "converter/cli/cli_options.h"

#include "converter/core/categories.h"
#include "converter/core/paths.h"
#include "converter/core/tool_runner.h"

#include "porteval_version.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace porteval_cli {

using conversion::Categories;
using conversion::CategoryCount;

namespace {

// More jobs than this would only hold memory (each job has its own workspaces).
constexpr long MaxJobs = 64;

// "all", in any case, ticks every category. Otherwise the value is a comma-separated list of names
// matched without regard to case. Empty pieces are skipped, so an empty value ticks none, and a
// repeated name simply ticks the same entry again.
std::array<bool, CategoryCount> ParseCategories(const std::string& value) {
    std::array<bool, CategoryCount> ticked{};
    if (conversion::EqualsNoCase(value, "all")) {
        ticked.fill(true);
        return ticked;
    }
    size_t start = 0;
    // The test is <= rather than <, so a trailing empty piece is visited and then skipped. For
    // "A,B": the first pass has end 1 and start becomes 2; the second has end npos, taken as 3,
    // and start becomes 4, which ends the loop.
    while (start <= value.size()) {
        size_t end = value.find(',', start);
        if (end == std::string::npos) end = value.size();
        std::string name = value.substr(start, end - start);
        // Blanks around a name are allowed ("CharSet, ChipSet").
        size_t first = name.find_first_not_of(" \t");
        size_t last = name.find_last_not_of(" \t");
        // A piece made only of blanks has no non-blank character, so it becomes empty and is
        // ignored.
        name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
        if (!name.empty()) {
            auto index = conversion::CategoryIndexNoCase(name);
            if (!index) {
                std::string known;
                for (const auto& category : Categories)
                    known += (known.empty() ? "" : ", ") + std::string(category.Name);
                throw std::invalid_argument("unknown category \"" + name +
                                            "\" (categories: " + known + ")");
            }
            ticked[*index] = true;
        }
        start = end + 1;
    }
    return ticked;
}

} // namespace

TCliOptions ParseCommandLine(const std::vector<std::string>& arguments) {
    TCliOptions options;
    bool haveProject = false, haveTarget = false, haveXpProject = false, overwrite = false;
    // i can also move forward inside takeValue, when an option consumes the next argument.
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::string value;
        bool inlineValue = false;
        // Only arguments starting with "--" are split at "="; for example "--jobs=4" becomes
        // option "--jobs" with value "4". A short option such as "-h=x" stays whole and is
        // reported as unknown.
        if (option.rfind("--", 0) == 0) {
            size_t equals = option.find('=');
            if (equals != std::string::npos) {
                value = option.substr(equals + 1);
                option = option.substr(0, equals);
                inlineValue = true;
            }
        }
        // The next argument is taken as the value even if it starts with "-". For example
        // "--project --help" makes "--help" the project folder.
        auto takeValue = [&]() -> std::string {
            if (inlineValue) return value;
            if (i + 1 >= arguments.size())
                throw std::invalid_argument("option " + option + " needs a value");
            return arguments[++i];
        };
        // Flags given as "--flag=value" are refused rather than the value being ignored.
        auto noValue = [&] {
            if (inlineValue) throw std::invalid_argument("option " + option + " takes no value");
        };

        if (option == "-h" || option == "--help") {
            noValue();
            options.Help = true;
        } else if (option == "-v" || option == "--version") {
            noValue();
            options.Version = true;
        } else if (option == "--project") {
            options.Settings.ProjectFolder = conversion::PathFromUtf8(takeValue());
            haveProject = true;
        } else if (option == "--target") {
            options.Settings.TargetFolder = conversion::PathFromUtf8(takeValue());
            haveTarget = true;
        } else if (option == "--xp-project") {
            // This writes the same TargetFolder field as --target. Without the flags checked after
            // the loop, the option given last would silently win.
            options.Settings.TargetFolder = conversion::PathFromUtf8(takeValue());
            options.Settings.Layout = conversion::TOutputLayout::XpProject;
            haveXpProject = true;
        } else if (option == "--overwrite") {
            noValue();
            overwrite = true;
        } else if (option == "--filter") {
            std::string filter = takeValue();
            if (conversion::EqualsNoCase(filter, "none"))
                options.Settings.Filter = conversion::TFilter::None;
            else if (conversion::EqualsNoCase(filter, "super2xsai"))
                options.Settings.Filter = conversion::TFilter::Super2xSaI;
            else
                throw std::invalid_argument("unknown filter \"" + filter +
                                            "\" (use none or super2xsai)");
        } else if (option == "--categories") {
            // Each --categories replaces the whole set; repeated options are not merged.
            options.Settings.Ticked = ParseCategories(takeValue());
        } else if (option == "--24bit") {
            noValue();
            options.Settings.ConvertTo24Bits = true;
        } else if (option == "--no-correct-transparency") {
            noValue();
            options.Settings.CorrectTransparency = false;
        } else if (option == "--tool") {
            std::string tool = takeValue();
            // An empty tool path is refused here. Empty folder paths are caught only after the
            // loop.
            if (tool.empty()) throw std::invalid_argument("option --tool needs a path");
            options.ToolPath = conversion::PathFromUtf8(tool);
        } else if (option == "--tool-timeout") {
            std::string text = takeValue();
            char* end = nullptr;
            // The value is refused unless strtod used up the whole text and the result is finite,
            // above 0 and at most 86400; this refuses "inf", "nan", "5s" and "0".
            double seconds = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0 ||
                seconds > 86400)
                throw std::invalid_argument("option --tool-timeout needs a number of seconds "
                                            "above 0 (at most 86400), not \"" +
                                            text + "\"");
            // The result is rounded to milliseconds and kept at 1 ms or more. For example 1.5 s
            // gives 1500 ms, and 0.0004 s gives 0.4, raised to 1 ms, so the limit is never zero.
            options.ToolTimeLimit =
                std::chrono::milliseconds(std::llround(std::max(seconds * 1000, 1.0)));
        } else if (option == "--jobs") {
            std::string text = takeValue();
            char* end = nullptr;
            // errno is cleared first so that an out-of-range value, which strtol reports through
            // ERANGE, is caught. A trailing blank, as in "4 ", fails the *end test.
            errno = 0;
            const long jobs = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || errno != 0 || jobs < 1 || jobs > MaxJobs)
                throw std::invalid_argument("option --jobs needs a whole number from 1 to " +
                                            std::to_string(MaxJobs) + ", not \"" + text + "\"");
            options.Jobs = static_cast<int32_t>(jobs);
        } else {
            // The message quotes the argument as given, including any "=value".
            throw std::invalid_argument("unknown option \"" + arguments[i] + "\"");
        }
    }
    // Returning here means "--help" alone is accepted without folders. A bad option met earlier in
    // the loop has still thrown.
    if (options.Help || options.Version) return options;
    // The empty test catches "--project=" and an empty next argument.
    if (!haveProject || options.Settings.ProjectFolder.empty())
        throw std::invalid_argument("the project folder is missing (--project DIR)");
    if (haveTarget && haveXpProject)
        throw std::invalid_argument("--target and --xp-project exclude each other: write either "
                                    "into a target folder or into an RPG Maker XP project");
    if (overwrite && !haveXpProject)
        throw std::invalid_argument("--overwrite applies to --xp-project only (a target folder "
                                    "is always written over)");
    if (haveXpProject && options.Settings.TargetFolder.empty())
        throw std::invalid_argument("the RPG Maker XP project folder is missing (--xp-project "
                                    "XPDIR)");
    // Without --xp-project, a non-empty --target is required.
    if (!haveXpProject && (!haveTarget || options.Settings.TargetFolder.empty()))
        throw std::invalid_argument("the target folder is missing (--target DIR, or "
                                    "--xp-project XPDIR)");
    // Overwrite is stored only once every combination has been checked.
    options.Settings.Overwrite = overwrite;
    return options;
}

std::string UsageText() {
    std::string categories;
    for (const auto& category : Categories)
        categories += (categories.empty() ? "" : ", ") + std::string(category.Name);
    return "Usage: porteval-cli --project DIR (--target DIR | --xp-project XPDIR [--overwrite])\n"
           "                    [--filter none|super2xsai] [--categories all|LIST] [--24bit]\n"
           "                    [--no-correct-transparency] [--tool PATH]\n"
           "                    [--tool-timeout SECONDS] [--jobs N]\n"
           "       porteval-cli --help | --version\n"
           "\n"
           "Converts the resources of an RPG Maker 2000/2003 project into RPG Maker XP\n"
           "resources: every picture doubled, character sets cut into one file per character,\n"
           "chip sets into sixteen autotiles and one tileset.\n"
           "\n"
           "  --project DIR       the project folder, which holds the category folders\n"
           "  --target DIR        the folder where converted resources are saved (not the\n"
           "                      project folder), in folders named after the categories\n"
           "  --xp-project XPDIR  instead of --target: write straight into the RPG Maker XP\n"
           "                      project XPDIR (the folder that holds Game.rxproj), into its\n"
           "                      Graphics folders under RPG Maker XP's names (Characters/\n"
           "                      <sheet>_<n>.png, Tilesets, Autotiles, Battlers ...), with\n"
           "                      the key colour made transparent; files that exist already\n"
           "                      there stop the run before anything is written\n"
           "  --overwrite         with --xp-project, replace the files that exist already\n"
           "  --filter NAME       none (default): pixels repeated; super2xsai: smoothed by\n"
           "                      the Super2xSaI tool\n"
           "  --categories LIST   all, or category names separated by commas, in any order\n"
           "                      and case (default: CharSet,ChipSet); always converted in\n"
           "                      the order: " +
           categories +
           "\n"
           "  --24bit             with the filter none, write 24-bit colour instead of\n"
           "                      palette pictures\n"
           "  --no-correct-transparency\n"
           "                      with the filter super2xsai, leave out the correction of\n"
           "                      smoothed transparent edges (faster)\n"
           "  --tool PATH         the Super2xSaI tool to run (default: " +
           std::string(conversion::ToolFileName) +
           " beside this\n"
           "                      program, then on PATH)\n"
           "  --tool-timeout SECONDS\n"
           "                      the longest one pass of the tool may take (default: 60);\n"
           "                      past it the tool is ended and the run fails\n"
           "  --jobs N            convert N files of a folder at once (default: one per\n"
           "                      processor core); the outputs are the same as with 1\n"
           "  -h, --help          show this help\n"
           "  -v, --version       show the version\n"
           "\n"
           "Exit status: 0 when everything was converted, 1 when the conversion failed (the\n"
           "message names the file and the reason), 2 for a bad command line, 130 when\n"
           "interrupted (Ctrl+C, SIGTERM or SIGHUP: the run stops after the files in progress,\n"
           "or at once while the tool runs; the tool's exchange folders are removed).\n";
}

std::string VersionText() {
    // PORTEVAL_VERSION is joined to the neighbouring literals at compile time, so it must expand
    // to a string literal.
    return "porteval-cli " PORTEVAL_VERSION "\n";
}

} // namespace porteval_cli
