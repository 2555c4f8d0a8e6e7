/*
 * Lists the picture files of a folder, finds subfolders whatever the case of their names, and
 * keeps the open folder's listing with its selection. Names are compared without regard to case,
 * both to order the listing and to match a subfolder. FileSystemFoldsCase probes the disk to tell
 * whether two spellings name the same file.
 */
#include "converter/core/file_listing.h"

#include "converter/core/errors.h"
#include "converter/core/paths.h"

#include <algorithm>
#include <system_error>

#include "platform/windows_api.h"

namespace conversion {

namespace {

bool IsHidden(const std::filesystem::directory_entry& entry) {
#ifdef _WIN32
    // The hidden or system attribute hides a file; a file whose attributes cannot be read is
    // listed.
    DWORD attributes = GetFileAttributesW(entry.path().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
#else
    std::string name = entry.path().filename().string();
    return !name.empty() && name[0] == '.';
#endif
}

bool LessByName(const std::filesystem::path& a, const std::filesystem::path& b) {
    return LessNoCase(Utf8FromPath(a), Utf8FromPath(b));
}

} // namespace

bool IsPictureFileName(const std::filesystem::path& name) {
    // The extension is lowered in ASCII, so "Hero.PNG" counts, and a name without one never does.
    std::string ext = AsciiLower(Utf8FromPath(name.extension()));
    return ext == ".bmp" || ext == ".png" || ext == ".xyz";
}

std::vector<std::filesystem::path> ListPictureFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const auto& entry = *it;
        std::error_code typeError;
        // An entry whose type cannot be read is skipped. Only bare names, relative to the folder,
        // are kept.
        if (!entry.is_regular_file(typeError)) continue;
        if (IsHidden(entry)) continue;
        auto name = entry.path().filename();
        if (IsPictureFileName(name)) names.push_back(name);
    }
    // A folder that cannot be opened, or an error partway through, throws, and the names gathered
    // are dropped.
    if (ec) throw TConversionError("Cannot read folder " + Quoted(folder) + ": " + ec.message());
    std::sort(names.begin(), names.end(), LessByName);
    return names;
}

std::optional<std::filesystem::path> FindSubfolder(const std::filesystem::path& parent,
                                                   std::string_view name) {
    std::error_code ec;
    auto exact = parent / PathFromUtf8(name);
    // An exact match needs no scan. A case-sensitive disk may hold several matches ("CharSet",
    // "charset"); the least by LessByName is taken, so listing order does not decide.
    if (std::filesystem::is_directory(exact, ec)) return exact;
    std::vector<std::filesystem::path> matches;
    std::filesystem::directory_iterator it(parent, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_directory(typeError)) continue;
        if (EqualsNoCase(Utf8FromPath(it->path().filename()), name)) matches.push_back(it->path());
    }
    if (matches.empty()) return std::nullopt;
    return *std::min_element(matches.begin(), matches.end(), [](const auto& a, const auto& b) {
        return LessByName(a.filename(), b.filename());
    });
}

bool FileSystemFoldsCase(const std::filesystem::path& folder) {
#ifdef _WIN32
    (void)folder;
    return true;
#else
    std::error_code ec;
    std::filesystem::path existing = std::filesystem::absolute(folder, ec);
    if (ec) return false;
    // Only an existing name can be probed, so this climbs to the nearest existing ancestor.
    while (!std::filesystem::exists(existing, ec)) {
        if (!existing.has_relative_path()) return false;
        existing = existing.parent_path();
    }
    // The first name on the way up that has letters tells: its other-case twin is the same file
    // exactly when the file system folds case.
    for (auto p = existing; p.has_relative_path(); p = p.parent_path()) {
        std::string name = p.filename().string();
        std::string flipped = name;
        for (char& c : flipped) {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            else if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        // A name without ASCII letters cannot be flipped. For "/home/Pics" the probe is
        // "/home/pICS".
        if (flipped == name) continue;
        auto twin = p.parent_path() / flipped;
        if (!std::filesystem::exists(twin, ec)) return false;
        return std::filesystem::equivalent(p, twin, ec) && !ec;
    }
    return false;
#endif
}

void TFileList::SetFolder(const std::filesystem::path& folder) {
    folder_ = folder;
    entries_.clear();
    // The list is cleared before listing, so a throw leaves no entries and no selection rather
    // than the old folder's entries.
    selected_.reset();
    entries_ = ListPictureFiles(folder);
}

void TFileList::Select(size_t i) {
    // An index past the end clears the selection.
    if (i < entries_.size())
        selected_ = i;
    else
        selected_.reset();
}

std::filesystem::path TFileList::FileName() const {
    if (!selected_) return {};
    return folder_ / entries_[*selected_];
}

} // namespace conversion
