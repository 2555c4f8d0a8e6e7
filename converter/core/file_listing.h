#pragma once
// Folder and file listing: the stand-ins for the window's hidden folder list `Rep` and file
// list `Liste`.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace conversion {

// True for names ending in ".bmp", ".png" or ".xyz", compared without regard to case.
bool IsPictureFileName(const std::filesystem::path& name);

// The names (with extension, without folder) of the picture files of `folder`: regular files
// (or links to them) whose name IsPictureFileName, leaving out sub-folders and hidden files (a
// leading dot on POSIX, the hidden or system attribute on Windows), sorted by name without
// regard to case. Throws TConversionError naming the folder when it cannot be read.
std::vector<std::filesystem::path> ListPictureFiles(const std::filesystem::path& folder);

// The sub-folder `name` of `parent`: `parent`/`name` when that is a folder; otherwise, on file
// systems that tell case apart, the first folder (in the order above) whose name equals `name`
// without regard to case. Nothing when there is none or `parent` cannot be read.
std::optional<std::filesystem::path> FindSubfolder(const std::filesystem::path& parent,
                                                   std::string_view name);

// True when the file system holding `folder` (or, while it does not exist yet, its nearest
// existing parent) takes names that differ only in ASCII case for the same file: always on
// Windows; elsewhere found out by looking up a name of the path with its case changed (nothing
// is written).
bool FileSystemFoldsCase(const std::filesystem::path& folder);

// `Rep` and `Liste` together: a folder, its picture files, and the selected one.
class TFileList {
public:
    // Lists `folder` again (ListPictureFiles); nothing is selected.
    void SetFolder(const std::filesystem::path& folder);
    const std::filesystem::path& Folder() const { return folder_; }

    size_t Count() const { return entries_.size(); }
    // Entry i: a file name without folder. Unchecked.
    const std::filesystem::path& Entry(size_t i) const { return entries_[i]; }

    // Makes entry i the current file; an index outside the list selects nothing.
    void Select(size_t i);
    // The current file's path (folder and entry); empty when nothing is selected.
    std::filesystem::path FileName() const;

private:
    std::filesystem::path folder_;
    std::vector<std::filesystem::path> entries_;
    std::optional<size_t> selected_;
};

} // namespace conversion
