#pragma once
// TForm1, the converter's main window: the project and target folders, the categories, the
// filter and its options, the Start and Quit buttons, the progress of a run and its status.
//
// The window is the view of the core's converter (conversion::TConverter): a run started here
// executes its steps on this window's thread, handed over one by one by the worker thread
// `classeConv`, and shows its progress through the TConversionView operations below.

#include "converter/core/conversion_view.h"
#include "converter/core/converter.h"
#include "converter/core/run_settings.h"
#include "converter/gui/instructions_window.h"
#include "converter/gui/settings_store.h"
#include "converter/gui/widgets.h"
#include "converter/gui/worker_thread.h"
#include "converter/gui/xp_project_picker.h"

#include <QMessageBox>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace porteval {

// Captions of the options button.
inline constexpr const char* ShowOptionsCaption = "Show options";
inline constexpr const char* MaskOptionsCaption = "Mask options";

class TForm1 : public QWidget, public conversion::TConversionView {
    Q_OBJECT
public:
    // Outer sizes of the window: folded (options away) and unfolded. They include the frame of
    // the window's design (7 pixels across, 29 down: borders and caption bar); the client area,
    // where the widgets sit at their pixel places, is that much smaller: 458 x 290 or 458 x 480.
    static constexpr int OuterWidth = 465;
    static constexpr int FoldedOuterHeight = 319;
    static constexpr int UnfoldedOuterHeight = 509;
    static constexpr QSize DesignFrame{7, 29};

    // Creates the widgets and runs the creation steps: defaults, the exchange-file paths from
    // the working directory of this moment, the stored folders (which raise the change
    // handlers). Creates the hidden instructions window too. The folder settings are the
    // user's own (TUserSettings) unless another store is given.
    explicit TForm1(QWidget* parent = nullptr, std::unique_ptr<TSettingsStore> store = nullptr);
    ~TForm1() override;

    // --- widgets ------------------------------------------------------------------------------
    QGroupBox* LMDGroupBox2;
    TFolderEdit* RepProj;
    QGroupBox* LMDGroupBox1;
    TFolderEdit* RepDest;
    // Under the target field: "Write into an RPG Maker XP project" and the drop-down of the
    // user's projects. Ticked, the target field holds an RPG Maker XP project's folder.
    TXpProjectPicker* XpProjects;
    TRadioGroup* RGLissage;
    QPushButton* BtnInstr;
    QLabel* LMDLabel1;
    TProgressFill* PB1;
    QLabel* LblAvTotal;
    TProgressFill* PB2;
    QPushButton* BtnOptions;
    QPushButton* BtnCommencer;
    QPushButton* BtnQuitter;
    TStatusBar* SB;
    QFrame* LMDDrawEdge1;
    QLabel* LMDLabel3;
    TCheckGroup* Dossiers;
    QPushButton* LMDButton1;
    QPushButton* LMDButton3;
    TCheckGroup* Super2xSaiOptions;
    TCheckGroup* AucunOptions;
    QLabel* Image1;

    TForm2* Form2;

    // The core's converter: workspaces, run fields, meters, the tool starter.
    conversion::TConverter& Converter() { return *converter_; }
    // The worker of the run in progress; null when the window is idle.
    classeConv* Worker() const { return worker_; }
    bool Running() const { return worker_ != nullptr; }

    // The window's choices as a run reads them.
    conversion::TRunSettings Snapshot() const;

    // How many files of a folder a run converts at once: one per processor core. The meters,
    // the label and the title then count whole files as they are done.
    int32_t Jobs = conversion::DefaultJobCount();

    // The window's outer size (client size plus the design's frame).
    QSize OuterSize() const { return size() + DesignFrame; }

    // The application title: "Porteval", or "37% converted" during a run. The window's title
    // (its caption bar and taskbar entry) is the caption "Porteval 1.0 by Varnock", preceded
    // during a run by the application title: "37% converted - Porteval 1.0 by Varnock".
    QString ApplicationTitle() const { return applicationTitle_; }

    // The line that panel 0 of the status bar shows after a run that ended by itself:
    // "62 files converted into /path/target".
    static QString SuccessText(int files, const QString& target);

    // Shows a message box and returns when it is closed. Tests replace it, so that no modal box
    // blocks them.
    std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)>
        MessageBox;
    // Asks whether to replace files that exist already in the RPG Maker XP project (`details`
    // lists them all); true to replace. Tests replace it.
    std::function<bool(const QString& title, const QString& text, const QString& details)>
        AskReplace;

    // --- conversion::TConversionView ------------------------------------------------------------
    void SetStatusText(conversion::TStatusPanel panel, const std::string& text) override;
    void RepaintStatusBar() override;
    void SetTotalLabel(const std::string& text) override;
    void RepaintTotalLabel() override;
    void SetApplicationTitle(const std::string& text) override;
    void MetersChanged(const conversion::TProgressMeter& pb1,
                       const conversion::TProgressMeter& pb2) override;
    void RunEnded() override;
    void ReportFailure(const conversion::TConversionFailure& failure) override;

public slots:
    void RepProjChange();
    void RepDestChange();
    // "Write into an RPG Maker XP project" was ticked or unticked: the target field swaps the
    // target folder for the RPG Maker XP project, and back.
    void ChkXpProjectChange(bool checked);
    void RGLissageChange();
    void BtnOptionsClick();
    void BtnInstrClick();
    void LMDButton1Click();
    void LMDButton3Click();
    void BtnCommencerClick();
    void BtnQuitterClick();
    // Another instance asked for this window: restore it and bring it to the front.
    void BringToFront();

signals:
    void ApplicationTitleChanged(const QString& title);
    // The worker of a run has finished (after the run's last step, and any failure report).
    void WorkerFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateWidgets();
    void FormCreate();
    void SetOuterHeight(int outerHeight);
    void PlaceStatusBar();
    void WriteSetting(const char* name, const QString& value);
    void ShowMessage(QMessageBox::Icon icon, const QString& text);
    void WorkerEnded();
    // The caption of the target group: the target folder, or the RPG Maker XP project.
    void ShowTargetCaption();
    // The box that asks whether to replace existing files (Replace or Cancel, Cancel first).
    bool AskReplaceBox(const QString& text, const QString& details);

    std::unique_ptr<TSettingsStore> store_;
    std::unique_ptr<conversion::TConverter> converter_;
    QPointer<classeConv> worker_;
    QString applicationTitle_;
    // Close requested during a run: close as soon as the worker has stopped.
    bool closeWhenStopped_ = false;
    // The target folder of the run last started, as the field showed it, and the number of
    // files that run converted.
    QString runTarget_;
    int filesConverted_ = 0;
    // The folder that the target field does not show: the RPG Maker XP project while the box
    // is unticked, the target folder while it is ticked.
    QString otherTarget_;
    // The user chose to replace the files that exist already: once the refused run has ended,
    // the run starts again with replacing allowed (overwriteNextRun_).
    bool restartReplacing_ = false;
    bool overwriteNextRun_ = false;
};

} // namespace porteval
