/*
 * Keeps the check box and the project drop-down in step with the projects found from RPG Maker
 * XP's setting. Refresh rebuilds the list, storing each project's normalised folder as item data;
 * the "No project..." entry carries none, so activation and Folders skip it. ShowFolder remembers
 * its folder even while nothing is listed, so the next Refresh selects it again. Every change of
 * tick, flag or list ends in UpdateEnabled, which derives the drop-down's state from all three.
 */
#include "converter/gui/xp_project_picker.h"

#include "xp_projects/discovery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>

namespace porteval {

namespace {

// cleanPath drops a trailing separator and resolves "." and "..", so equal folders compare equal
// as strings.
QString Normalised(const QString& folder) {
    return QDir::toNativeSeparators(QDir::cleanPath(folder));
}

bool SameFolder(const QString& a, const QString& b) {
#ifdef Q_OS_WIN
    // Windows folder names ignore case, so "C:\Games" and "c:\games" are the same folder.
    return Normalised(a).compare(Normalised(b), Qt::CaseInsensitive) == 0;
#else
    return Normalised(a) == Normalised(b);
#endif
}

} // namespace

TXpProjectPicker::TXpProjectPicker(QWidget* parent)
    : QObject(parent), ReadSetting(ReadBaseLocation),
      check_(new QCheckBox(QString::fromLatin1(XpProjectCaption), parent)),
      projects_(new QComboBox(parent)) {
    check_->setObjectName(QStringLiteral("ChkXpProject"));
    projects_->setObjectName(QStringLiteral("CbXpProjects"));
    projects_->setPlaceholderText(QString::fromLatin1(XpProjectPlaceholder));
    projects_->setEnabled(false);
    connect(check_, &QCheckBox::toggled, this, [this](bool checked) {
        // The projects may have changed since the window opened: look again on every tick.
        if (checked) Refresh();
        UpdateEnabled();
        emit Toggled(checked);
    });
    // activated fires only on a user's choice, not on setCurrentIndex, so ShowFolder never raises
    // ProjectChosen.
    connect(projects_, &QComboBox::activated, this, [this](int index) {
        const QString folder = projects_->itemData(index).toString();
        if (!folder.isEmpty()) emit ProjectChosen(folder);
    });
}

bool TXpProjectPicker::Checked() const {
    return check_->isChecked();
}

void TXpProjectPicker::Refresh() {
    const Discovery found = DiscoverProjects(ReadSetting(), QStringLiteral("Porteval"));
    projects_->clear();
    projects_->setToolTip(QString());
    haveProjects_ = found.Ok && !found.Projects.isEmpty();
    if (haveProjects_) {
        for (const QString& name : found.Projects) {
            const QString folder = Normalised(found.BaseFolder + name);
            projects_->addItem(name, folder);
            projects_->setItemData(projects_->count() - 1, folder, Qt::ToolTipRole);
        }
        projects_->setToolTip(QStringLiteral("The projects in RPG Maker XP's projects folder %1")
                                  .arg(Normalised(found.BaseFolder)));
        // Clearing lost the selection; this reselects the field's folder among the new items.
        ShowFolder(shownFolder_);
    } else {
        projects_->addItem(QString::fromLatin1(NoXpProjectText));
        projects_->setCurrentIndex(0);
        projects_->setToolTip(
            found.Ok ? QStringLiteral("RPG Maker XP's projects folder %1 holds no project.")
                           .arg(Normalised(found.BaseFolder))
                     : found.ErrorText);
    }
    UpdateEnabled();
}

QStringList TXpProjectPicker::Folders() const {
    QStringList folders;
    for (int i = 0; i < projects_->count(); ++i) {
        const QString folder = projects_->itemData(i).toString();
        if (!folder.isEmpty()) folders << folder;
    }
    return folders;
}

void TXpProjectPicker::ShowFolder(const QString& folder) {
    shownFolder_ = folder;
    // Without listed projects the "No project..." entry stays shown; the folder is only
    // remembered.
    if (!haveProjects_) return;
    int shown = -1;
    for (int i = 0; i < projects_->count(); ++i)
        if (!folder.isEmpty() && SameFolder(projects_->itemData(i).toString(), folder)) shown = i;
    projects_->setCurrentIndex(shown);
}

void TXpProjectPicker::SetEnabled(bool enabled) {
    enabled_ = enabled;
    UpdateEnabled();
}

void TXpProjectPicker::UpdateEnabled() {
    check_->setEnabled(enabled_);
    projects_->setEnabled(enabled_ && check_->isChecked() && haveProjects_);
}

} // namespace porteval
