#pragma once
// Where the converter keeps the two folder choices between sessions: string values "Proj"
// (project folder) and "Dest" (target folder), and the RPG Maker XP project choice ("XPProj",
// "XPMode"), under organisation "Quorvast", application "Ostrel"
// (HKEY_CURRENT_USER\Software\Quorvast\Ostrel on Windows,
// ~/.config/Quorvast/Ostrel.conf on Linux).

#include <QString>

#include <optional>
#include <stdexcept>

namespace porteval {

inline constexpr const char* SettingsOrganisation = "Quorvast";
inline constexpr const char* SettingsApplication = "Ostrel";
inline constexpr const char* ProjectSetting = "Proj";
inline constexpr const char* TargetSetting = "Dest";
// The RPG Maker XP project that the target field holds while "Write into an RPG Maker XP
// project" is ticked, and whether it is ticked ("1" or "0").
inline constexpr const char* XpProjectSetting = "XPProj";
inline constexpr const char* XpModeSetting = "XPMode";

// A setting could not be stored; the message names the setting and the store.
class TSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSettingsStore {
public:
    virtual ~TSettingsStore() = default;
    // The stored value of `name`; nothing when it is absent.
    virtual std::optional<QString> Read(const QString& name) = 0;
    // Stores `value` as `name` at once; throws TSettingsError when that fails.
    virtual void Write(const QString& name, const QString& value) = 0;
};

// The user's own settings through QSettings in the platform's native format.
class TUserSettings : public TSettingsStore {
public:
    std::optional<QString> Read(const QString& name) override;
    void Write(const QString& name, const QString& value) override;
};

} // namespace porteval
