#pragma once
// Failures of a conversion run.
//
// Steps throw; the worker catches what a step threw, stops the run and reports it as a
// TConversionFailure: the source file being converted (empty when no file was selected yet,
// for instance when the run was refused) and the reason. The core's own failures are one type,
// TConversionError, whose kind tells them apart; failures of the image engine arrive as
// imaging::TFileError (a file that cannot be opened or created, a PNG that cannot be built),
// reported by their message like any other exception.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace conversion {

enum class TFailureKind : uint8_t {
    // A picture that cannot be decoded, is too large to double, a file or folder that cannot be
    // written, a run refused for its settings.
    Conversion,
    // The Super2xSaI tool could not be found or started, failed, or left no fitting result. The
    // message names the tool.
    Tool,
    // The run was asked to stop (Ctrl+C, SIGTERM, closing the window) while a step could not
    // finish its file, for instance while the tool was running: the run ends as stopped, not as
    // failed.
    Interrupted,
    // The run was refused because outputs exist already in the RPG Maker XP project and
    // replacing them was not allowed; ExistingOutputs lists them.
    ExistingOutputs,
};

class TConversionError : public std::runtime_error {
public:
    explicit TConversionError(const std::string& message,
                              TFailureKind kind = TFailureKind::Conversion,
                              std::vector<std::filesystem::path> existingOutputs = {})
        : std::runtime_error(message), kind_(kind), existingOutputs_(std::move(existingOutputs)) {}

    TFailureKind Kind() const { return kind_; }
    // ExistingOutputs: every existing output, in the order the run would write them.
    const std::vector<std::filesystem::path>& ExistingOutputs() const { return existingOutputs_; }

private:
    TFailureKind kind_;
    std::vector<std::filesystem::path> existingOutputs_;
};

// The TConversionError of kind Tool, for the throws and catches that concern the tool alone.
class TToolError : public TConversionError {
public:
    explicit TToolError(const std::string& message)
        : TConversionError(message, TFailureKind::Tool) {}
};

// The TConversionError of kind Interrupted.
class TRunInterrupted : public TConversionError {
public:
    explicit TRunInterrupted(const std::string& message)
        : TConversionError(message, TFailureKind::Interrupted) {}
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
