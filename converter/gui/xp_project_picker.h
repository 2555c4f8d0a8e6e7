#pragma once
// TXpProjectPicker: the converter window's choice of writing into an RPG Maker XP project: the
// check box "Write into an RPG Maker XP project" and, next to it, a drop-down of the projects
// that RPG Maker XP's settings name (the same discovery as the launcher's, xp_projects).
//
// Choosing a project in the drop-down raises ProjectChosen with its folder; the window puts it
// into its target field. The drop-down follows the field through ShowFolder: it shows the
// project whose folder the field holds, or its placeholder for any other folder. When RPG Maker
// XP's settings name no projects folder, or the folder holds no project, the drop-down is
// disabled and shows "No project..." with the reason as its tooltip; the "..." button of the
// field still picks any folder.

#include "xp_projects/base_location.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QWidget;

namespace porteval {

inline constexpr const char* XpProjectCaption = "Write into an RPG Maker XP project";
// What the drop-down shows while no listed project is chosen, and when none can be listed.
inline constexpr const char* XpProjectPlaceholder = "Choose one of your projects";
inline constexpr const char* NoXpProjectText = "No project...";

class TXpProjectPicker : public QObject {
    Q_OBJECT
public:
    // Creates the check box and the drop-down as children of `parent`; the window places them.
    explicit TXpProjectPicker(QWidget* parent);

    QCheckBox* CheckBox() const { return check_; }
    QComboBox* Projects() const { return projects_; }
    bool Checked() const;

    // Reads RPG Maker XP's "BaseLocation" setting (the registry, or the Wine prefix's user.reg);
    // tests replace it.
    std::function<BaseLocation()> ReadSetting;

    // Looks for the projects again and lists them; the choice follows ShowFolder's last folder.
    void Refresh();
    // The folders of the projects listed (native separators, no trailing one).
    QStringList Folders() const;
    // Shows the listed project whose folder is `folder`, or the placeholder.
    void ShowFolder(const QString& folder);
    // Enables or disables both widgets; the drop-down only while the box is ticked and there
    // are projects to choose from.
    void SetEnabled(bool enabled);

signals:
    // The box was ticked or unticked, by the user or by setChecked.
    void Toggled(bool checked);
    // The user chose a project in the drop-down.
    void ProjectChosen(const QString& folder);

private:
    void UpdateEnabled();

    QCheckBox* check_;
    QComboBox* projects_;
    QString shownFolder_;
    bool enabled_ = true;
    bool haveProjects_ = false;
};

} // namespace porteval
