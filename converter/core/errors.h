#pragma once
// Failures of a conversion run.
//
// Steps throw; the worker catches what a step threw, stops the run and reports it as a
// TConversionFailure: the source file being converted (empty when no file was selected yet,
// for instance when the run was refused) and the reason. Failures of the image engine arrive as
// imaging::TFileError (a file that cannot be opened or created); the core adds its own for
// pictures that cannot be decoded, files that cannot be written, and the outside tool.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace conversion {

class TConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Super2xSaI tool could not be found or started, failed, or left no result. The message
// names the tool.
class TToolError : public TConversionError {
public:
    using TConversionError::TConversionError;
};

// The run was asked to stop (Ctrl+C, SIGTERM, closing the window) while a step could not finish
// its file, for instance while the tool was running: the run ends as stopped, not as failed.
class TRunInterrupted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TConversionFailure {
    // The source picture whose conversion failed; empty for failures outside a file.
    std::filesystem::path File;
    // What went wrong (UTF-8), as the exception said it.
    std::string Reason;
    // Set when the run was refused because these outputs exist already in the RPG Maker XP
    // project and replacing them was not allowed: the window asks whether to replace them, and
    // porteval-cli points to --overwrite.
    std::vector<std::filesystem::path> ExistingOutputs;

    // One line for the user: "Cannot convert "FILE": REASON", or the reason alone without a file.
    std::string Message() const;
};

} // namespace conversion
