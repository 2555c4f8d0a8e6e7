/*
 * Decides whether a run may start, returning the first refusal found in a fixed order. The project
 * folder is checked before the XP target, then the two folders are compared with each other, and
 * last come the categories. SameFolder compares by file identity when both folders exist and by
 * normalised path otherwise, so a target not yet created can still match.
 */
#include "converter/core/run_settings.h"

#include "converter/core/file_listing.h"
#include "converter/core/output_plan.h"
#include "converter/core/paths.h"

#include <system_error>

namespace conversion {

namespace {

// True when both paths name the same folder: the same file when both exist (which also sees
// through links and case-insensitive file systems), otherwise the same normalised path.
bool SameFolder(std::filesystem::path a, std::filesystem::path b) {
    // Without a trailing separator: MinGW's runtime cannot tell that "C:\p\" is "C:\p".
    if (!a.has_filename() && a.has_relative_path()) a = a.parent_path();
    if (!b.has_filename() && b.has_relative_path()) b = b.parent_path();
    std::error_code ec;
    // equivalent needs both paths to exist. If it fails (ec set), the code falls through to the
    // path comparison below rather than answering.
    if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec)) {
        bool same = std::filesystem::equivalent(a, b, ec);
        if (!ec) return same;
    }
    // weakly_canonical resolves the existing leading part and keeps the rest lexically. On error,
    // the absolute normalised path is used instead.
    auto canonicalA = std::filesystem::weakly_canonical(a, ec);
    if (ec) canonicalA = std::filesystem::absolute(a).lexically_normal();
    auto canonicalB = std::filesystem::weakly_canonical(b, ec);
    if (ec) canonicalB = std::filesystem::absolute(b).lexically_normal();
    // A trailing separator makes no difference to the folder named.
    if (!canonicalA.has_filename()) canonicalA = canonicalA.parent_path();
    if (!canonicalB.has_filename()) canonicalB = canonicalB.parent_path();
    return canonicalA == canonicalB;
}

} // namespace

std::optional<std::string> RefusalReason(const TRunSettings& settings) {
    if (settings.ProjectFolder.empty())
        return "No project folder is chosen: choose the folder of the project to convert.";
    const bool xp = settings.Layout == TOutputLayout::XpProject;
    // With the XP layout, an empty target gets XpProjectRefusal's message about choosing the
    // project rather than the generic one.
    if (xp && settings.TargetFolder.empty()) return XpProjectRefusal(settings.TargetFolder);
    if (settings.TargetFolder.empty())
        return "No target folder is chosen: choose the folder where converted resources will "
               "be saved.";
    std::error_code ec;
    const auto status = std::filesystem::status(settings.ProjectFolder, ec);
    if (!std::filesystem::exists(status))
        return "The project folder " + Quoted(settings.ProjectFolder) + " does not exist.";
    if (!std::filesystem::is_directory(status))
        return "The project folder " + Quoted(settings.ProjectFolder) +
               " is a file, not a folder: choose the folder that holds the project's resource "
               "folders.";
    // Coming after the project folder checks, a missing project folder is reported before a bad XP
    // target.
    if (xp) {
        if (auto refusal = XpProjectRefusal(settings.TargetFolder)) return refusal;
    }
    // Checked before the categories, so a target that is the project refuses even when categories
    // are found.
    if (SameFolder(settings.ProjectFolder, settings.TargetFolder))
        return "The target folder is the project folder: the converted resources would replace "
               "the project's own pictures. Choose another target folder.";
    std::string lookedFor;
    bool anyFound = false;
    // Scans every ticked category to the end, even after one is found, so the message lists all
    // the names looked for, in table order.
    for (int32_t i = 0; i < CategoryCount; ++i) {
        if (!settings.Ticked[i]) continue;
        lookedFor += (lookedFor.empty() ? "" : ", ") + std::string(Categories[i].Name);
        if (FindSubfolder(settings.ProjectFolder, Categories[i].Name)) anyFound = true;
    }
    if (lookedFor.empty()) return "No category is chosen: choose the resource folders to convert.";
    if (!anyFound)
        return "The project folder " + Quoted(settings.ProjectFolder) +
               " holds none of the category folders looked for (" + lookedFor +
               "): choose the folder of an RPG Maker 2000/2003 project.";
    return std::nullopt;
}

} // namespace conversion
