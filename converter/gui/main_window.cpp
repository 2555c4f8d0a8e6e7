#include "converter/gui/main_window.h"

#include "converter/core/categories.h"
#include "converter/core/paths.h"
#include "converter/gui/window_assets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <utility>

namespace porteval {

namespace {

constexpr int StatusBarHeight = 19;

const QString MainCaption = QStringLiteral("Porteval 1.0 by Varnock");
const QString MessageTitle = QStringLiteral("Porteval");
const QString TargetCaption = QStringLiteral("Target folder (where resources will be saved) : ");
const QString XpTargetCaption =
    QStringLiteral("RPG Maker XP project (resources go into its Graphics folders) : ");

QString FromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::filesystem::path PathOf(const QString& text) {
    return conversion::PathFromUtf8(text.toStdString());
}

// The hint of the Super2xSaI options, in French as the users of the first version knew it.
const QString Super2xSaiHint = QStringLiteral("Cette option marche uniquement avec :\n"
                                              "- Les Charset\n"
                                              "- Les Chipset\n"
                                              "- Les animations\n"
                                              "- Les BattleCharset\n"
                                              "- Les armes\n"
                                              "- Les monstres\n"
                                              "Pour le bon fonctionnement de cette option,\n"
                                              "il faut que le pixel haut-gauche de ces images\n"
                                              "soit transparent (sauf pour les Chipsets)");

template <typename Widget> Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A label that takes the size of its text, as the old auto-sized labels did.
TSunkenLabel* AutoLabel(const QString& text, QWidget* parent, int left, int top, const char* name) {
    auto* label = Named(new TSunkenLabel(text, parent), name);
    label->move(left, top);
    label->adjustSize();
    return label;
}

} // namespace

TForm1::TForm1(QWidget* parent, std::unique_ptr<TSettingsStore> store)
    : QWidget(parent), store_(store ? std::move(store) : std::make_unique<TUserSettings>()) {
    setObjectName(QStringLiteral("Form1"));
    CreateWidgets();
    FormCreate();
}

TForm1::~TForm1() {
    if (worker_) {
        // The worker may be waiting for a step to run on this thread: let the step in progress
        // end, then the next hand-off fails and the body returns. Events are processed while
        // waiting, so the worker is never waited on with this thread blocked.
        classeConv* worker = worker_;
        disconnect(worker, nullptr, this, nullptr);
        worker->Abandon();
        if (!worker->isFinished()) {
            QEventLoop loop;
            connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
            if (!worker->isFinished()) loop.exec();
        }
        delete worker;
    }
}

void TForm1::CreateWidgets() {
    setWindowTitle(MainCaption);
    // A fixed size: no maximise button (the hints count only with CustomizeWindowHint).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(FaceFont());
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    setFixedSize(QSize(OuterWidth, FoldedOuterHeight) - DesignFrame);
    move(302, 234);

    LMDGroupBox2 =
        Named(new QGroupBox(
                  QStringLiteral("Project folder (which contains resources to convert) : "), this),
              "LMDGroupBox2");
    LMDGroupBox2->setGeometry(8, 5, 329, 57);
    RepProj = Named(new TFolderEdit(LMDGroupBox2), "RepProj");
    RepProj->setGeometry(8, 24, 313, 21);

    LMDGroupBox1 = Named(new QGroupBox(TargetCaption, this), "LMDGroupBox1");
    LMDGroupBox1->setGeometry(8, 71, 329, 57);
    RepDest = Named(new TFolderEdit(LMDGroupBox1), "RepDest");
    RepDest->setGeometry(8, 24, 313, 21);

    // In the strip between the target field and the meters.
    XpProjects = new TXpProjectPicker(this);
    XpProjects->setObjectName(QStringLiteral("XpProjects"));
    XpProjects->CheckBox()->setGeometry(8, 131, 196, 17);
    XpProjects->Projects()->setGeometry(206, 129, 243, 20);

    RGLissage = Named(new TRadioGroup(QStringLiteral("Filter : "),
                                      {QStringLiteral("None"), QStringLiteral("Super2xSaI")}, this),
                      "RGLissage");
    RGLissage->setGeometry(344, 5, 105, 57);

    BtnInstr = Named(new TSunkenButton(QStringLiteral("Read me"), this), "BtnInstr");
    BtnInstr->setGeometry(350, 88, 92, 25);

    LMDLabel1 = AutoLabel(QStringLiteral("Current folder progress :"), this, 8, 150, "LMDLabel1");
    PB1 = Named(new TProgressFill(this), "PB1");
    PB1->setGeometry(8, 166, 441, 20);

    LblAvTotal = AutoLabel(QStringLiteral("Total progress :"), this, 8, 193, "LblAvTotal");
    PB2 = Named(new TProgressFill(this), "PB2");
    PB2->setGeometry(8, 209, 441, 20);
    PB2->SetFillColor(QColor(0x00, 0xa0, 0x40));

    BtnOptions =
        Named(new TSunkenButton(QString::fromLatin1(ShowOptionsCaption), this), "BtnOptions");
    BtnOptions->setGeometry(8, 241, 121, 25);
    BtnCommencer = Named(new TSunkenButton(QStringLiteral("Start"), this), "BtnCommencer");
    BtnCommencer->setGeometry(248, 241, 97, 25);
    BtnQuitter = Named(new TSunkenButton(QStringLiteral("Quit"), this), "BtnQuitter");
    BtnQuitter->setGeometry(352, 241, 97, 25);

    // The options area, from a top of 283 down; the status bar covers its top at the folded
    // height.
    LMDDrawEdge1 = Named(new QFrame(this), "LMDDrawEdge1");
    LMDDrawEdge1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    LMDDrawEdge1->setGeometry(8, 283, 442, 2);
    LMDDrawEdge1->setEnabled(false);

    LMDLabel3 = AutoLabel(QStringLiteral("Options : "), this, 204, 289, "LMDLabel3");

    QStringList categories;
    for (const conversion::TCategory& category : conversion::Categories) {
        categories << FromUtf8(category.Name);
    }
    Dossiers =
        Named(new TCheckGroup(QStringLiteral("Select which resources you want to convert : "),
                              categories, 4, this),
              "Dossiers");
    Dossiers->setGeometry(8, 304, 441, 97);

    LMDButton1 = Named(new TSunkenButton(QStringLiteral("All"), this), "LMDButton1");
    LMDButton1->setGeometry(399, 364, 49, 17);
    LMDButton3 = Named(new TSunkenButton(QStringLiteral("None"), this), "LMDButton3");
    LMDButton3->setGeometry(399, 383, 49, 17);

    Super2xSaiOptions = Named(
        new TCheckGroup(
            QStringLiteral("Super2xSaI : "),
            {QStringLiteral("Correct transparency problems                (May be very slow)")}, 1,
            this),
        "Super2xSaiOptions");
    Super2xSaiOptions->setGeometry(8, 408, 220, 49);
    Super2xSaiOptions->setToolTip(Super2xSaiHint);

    AucunOptions = Named(new TCheckGroup(QStringLiteral("No filter : "),
                                         {QStringLiteral("Convert colors to 24 bits")}, 1, this),
                         "AucunOptions");
    AucunOptions->setGeometry(240, 408, 169, 49);

    Image1 = Named(new QLabel(this), "Image1");
    Image1->setGeometry(411, 416, 33, 41);
    Image1->setPixmap(OrnamentPicture());

    SB = Named(new TStatusBar({240, 150}, StatusBarHeight, this), "SB");
    PlaceStatusBar();
    SB->raise();

    Form2 = new TForm2(this);
    Form2->hide();

    connect(RepProj, &TFolderEdit::Changed, this, &TForm1::RepProjChange);
    connect(RepDest, &TFolderEdit::Changed, this, &TForm1::RepDestChange);
    connect(XpProjects, &TXpProjectPicker::Toggled, this, &TForm1::ChkXpProjectChange);
    connect(XpProjects, &TXpProjectPicker::ProjectChosen, RepDest, &TFolderEdit::SetPath);
    connect(RGLissage, &TRadioGroup::Changed, this, &TForm1::RGLissageChange);
    connect(BtnOptions, &QPushButton::clicked, this, &TForm1::BtnOptionsClick);
    connect(BtnInstr, &QPushButton::clicked, this, &TForm1::BtnInstrClick);
    connect(LMDButton1, &QPushButton::clicked, this, &TForm1::LMDButton1Click);
    connect(LMDButton3, &QPushButton::clicked, this, &TForm1::LMDButton3Click);
    connect(BtnCommencer, &QPushButton::clicked, this, &TForm1::BtnCommencerClick);
    connect(BtnQuitter, &QPushButton::clicked, this, &TForm1::BtnQuitterClick);
}

void TForm1::FormCreate() {
    SetOuterHeight(FoldedOuterHeight);
    SB->SetPanelText(conversion::spFile, QStringLiteral("Ready"));

    for (int i = 0; i < Dossiers->Count(); ++i) {
        Dossiers->SetChecked(i, i == conversion::CharSetIndex || i == conversion::ChipSetIndex);
    }
    Super2xSaiOptions->SetChecked(0, true);
    RGLissage->SetItemIndex(conversion::FilterItem(conversion::TFilter::None));
    Super2xSaiOptions->setEnabled(false);
    AucunOptions->SetChecked(0, false);

    // The exchange files of the Super2xSaI tool and its working directory: the working
    // directory of this moment, for the program's lifetime.
    converter_ = std::make_unique<conversion::TConverter>(*this);

    SetApplicationTitle(std::string(conversion::ApplicationTitle));

    // Each stored folder raises its field's change handler, which stores it again by its rules.
    if (const auto project = store_->Read(QString::fromLatin1(ProjectSetting))) {
        RepProj->SetPath(*project);
    }
    if (const auto target = store_->Read(QString::fromLatin1(TargetSetting))) {
        RepDest->SetPath(*target);
    }
    // Ticking the box brings the stored project into the field, the target folder aside.
    otherTarget_ = store_->Read(QString::fromLatin1(XpProjectSetting)).value_or(QString());
    if (store_->Read(QString::fromLatin1(XpModeSetting)) == QStringLiteral("1")) {
        XpProjects->CheckBox()->setChecked(true);
    }
}

conversion::TRunSettings TForm1::Snapshot() const {
    conversion::TRunSettings settings;
    for (int i = 0; i < conversion::CategoryCount; ++i) {
        settings.Ticked[static_cast<size_t>(i)] = Dossiers->Checked(i);
    }
    settings.Filter = conversion::FilterOfItem(RGLissage->ItemIndex());
    settings.ConvertTo24Bits = AucunOptions->Checked(0);
    settings.CorrectTransparency = Super2xSaiOptions->Checked(0);
    settings.ProjectFolder = PathOf(RepProj->Text());
    settings.TargetFolder = PathOf(RepDest->Path());
    if (XpProjects->Checked()) settings.Layout = conversion::TOutputLayout::XpProject;
    return settings;
}

// --- handlers ----------------------------------------------------------------------------------

void TForm1::RepProjChange() {
    // A project folder that does not exist (any more) is shown but not stored.
    const QString text = RepProj->Text();
    if (text.isEmpty() || !QFileInfo(text).isDir()) return;
    WriteSetting(ProjectSetting, RepProj->Path());
}

void TForm1::RepDestChange() {
    WriteSetting(XpProjects->Checked() ? XpProjectSetting : TargetSetting, RepDest->Path());
    XpProjects->ShowFolder(RepDest->Path());
}

void TForm1::ChkXpProjectChange(bool checked) {
    // The box already shows its new state, so the field's change is stored under its key.
    const QString shown = RepDest->Path();
    RepDest->SetPath(otherTarget_);
    otherTarget_ = shown;
    XpProjects->ShowFolder(RepDest->Path());
    ShowTargetCaption();
    WriteSetting(XpModeSetting, checked ? QStringLiteral("1") : QStringLiteral("0"));
}

void TForm1::RGLissageChange() {
    // Only which option group applies changes; the ticks stay as they are.
    if (RGLissage->ItemIndex() == conversion::FilterItem(conversion::TFilter::None)) {
        Super2xSaiOptions->setEnabled(false);
        AucunOptions->setEnabled(true);
    } else if (RGLissage->ItemIndex() ==
               conversion::FilterItem(conversion::TFilter::Super2xSaI)) {
        Super2xSaiOptions->setEnabled(true);
        AucunOptions->setEnabled(false);
    }
}

void TForm1::BtnOptionsClick() {
    if (BtnOptions->text() == QString::fromLatin1(ShowOptionsCaption)) {
        SetOuterHeight(UnfoldedOuterHeight);
        BtnOptions->setText(QString::fromLatin1(MaskOptionsCaption));
    } else {
        SetOuterHeight(FoldedOuterHeight);
        BtnOptions->setText(QString::fromLatin1(ShowOptionsCaption));
    }
}

void TForm1::BtnInstrClick() {
    Form2->exec();
}

void TForm1::LMDButton1Click() {
    for (int i = 0; i < Dossiers->Count(); ++i)
        Dossiers->SetChecked(i, true);
}

void TForm1::LMDButton3Click() {
    for (int i = 0; i < Dossiers->Count(); ++i)
        Dossiers->SetChecked(i, false);
}

void TForm1::BtnCommencerClick() {
    if (Running()) return;
    conversion::TRunSettings settings = Snapshot();
    settings.Overwrite = std::exchange(overwriteNextRun_, false);
    // An empty folder would make the run read from and write into the drive's root folder, and
    // a target equal to the project would overwrite the source pictures: such a run is refused
    // before anything changes.
    if (const auto reason = conversion::RefusalReason(settings)) {
        ShowMessage(QMessageBox::Warning, FromUtf8(*reason));
        return;
    }

    BtnCommencer->setEnabled(false);
    BtnQuitter->setEnabled(false);
    RGLissage->setEnabled(false);
    BtnInstr->setEnabled(false);
    RepProj->setEnabled(false);
    RepDest->setEnabled(false);
    XpProjects->SetEnabled(false);

    SetOuterHeight(FoldedOuterHeight);
    BtnOptions->setText(QString::fromLatin1(ShowOptionsCaption));
    BtnOptions->setEnabled(false);

    // The last run's success line gives way: the panel reads "Ready" until the run shows more.
    SB->SetPanelText(conversion::spFile, QStringLiteral("Ready"));
    runTarget_ = RepDest->Path();
    filesConverted_ = 0;
    worker_ = new classeConv(*converter_, std::move(settings), Jobs, this);
    connect(worker_, &QThread::finished, this, &TForm1::WorkerEnded);
    worker_->start();
}

void TForm1::BtnQuitterClick() {
    close();
}

void TForm1::BringToFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

// --- the view of a run -------------------------------------------------------------------------

void TForm1::SetStatusText(conversion::TStatusPanel panel, const std::string& text) {
    SB->SetPanelText(panel, FromUtf8(text));
}

void TForm1::RepaintStatusBar() {
    SB->repaint();
}

void TForm1::SetTotalLabel(const std::string& text) {
    LblAvTotal->setText(FromUtf8(text));
    LblAvTotal->adjustSize();
}

void TForm1::RepaintTotalLabel() {
    LblAvTotal->repaint();
}

void TForm1::SetApplicationTitle(const std::string& text) {
    const QString title = FromUtf8(text);
    if (title == applicationTitle_) return;
    applicationTitle_ = title;
    // A window has one title, which is also its taskbar entry. Outside a run it is the caption
    // alone; during a run the percentage comes first, where a taskbar entry shows it.
    setWindowTitle(title == FromUtf8(conversion::ApplicationTitle)
                       ? MainCaption
                       : title + QStringLiteral(" - ") + MainCaption);
    emit ApplicationTitleChanged(title);
}

void TForm1::MetersChanged(const conversion::TProgressMeter& pb1,
                           const conversion::TProgressMeter& pb2) {
    PB1->Show(pb1);
    PB2->Show(pb2);
    // Steps can be long; the meters must move while they work.
    PB1->repaint();
    PB2->repaint();
}

void TForm1::RunEnded() {
    // The end step resets the count right after this call.
    filesConverted_ = converter_->FilesDone();
    BtnCommencer->setEnabled(true);
    BtnQuitter->setEnabled(true);
    BtnInstr->setEnabled(true);
    RGLissage->setEnabled(true);
    RepProj->setEnabled(true);
    RepDest->setEnabled(true);
    XpProjects->SetEnabled(true);
    BtnOptions->setEnabled(true);
    RGLissage->repaint();
}

void TForm1::ReportFailure(const conversion::TConversionFailure& failure) {
    if (failure.ExistingOutputs.empty()) {
        ShowMessage(QMessageBox::Critical, FromUtf8(failure.Message()));
        return;
    }
    // Nothing was written: ask, and start again replacing them once this run has ended.
    const QDir project(QDir::fromNativeSeparators(RepDest->Path()));
    QStringList files;
    for (const auto& file : failure.ExistingOutputs)
        files << QDir::toNativeSeparators(project.relativeFilePath(
            QDir::fromNativeSeparators(FromUtf8(conversion::Utf8FromPath(file)))));
    const qsizetype count = files.size();
    const QString text =
        QStringLiteral("%1 of this conversion already %2 in the RPG Maker XP project \"%3\" "
                       "(the details list %4).\n\nReplace %4 with the converted pictures?")
            .arg(count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count),
                 count == 1 ? QStringLiteral("exists") : QStringLiteral("exist"),
                 QDir::toNativeSeparators(RepDest->Path()),
                 count == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    const QString details = files.join(u'\n');
    if (AskReplace ? AskReplace(MessageTitle, text, details) : AskReplaceBox(text, details)) {
        restartReplacing_ = true;
    }
}

// --- helpers -----------------------------------------------------------------------------------

void TForm1::closeEvent(QCloseEvent* event) {
    if (worker_) {
        // Stop after the file in progress; WorkerEnded closes the window then.
        closeWhenStopped_ = true;
        worker_->RequestStop();
        event->ignore();
        return;
    }
    Form2->hide();
    event->accept();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceStatusBar();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    KeepOnScreen(this);
}

void TForm1::SetOuterHeight(int outerHeight) {
    setFixedSize(QSize(OuterWidth, outerHeight) - DesignFrame);
    PlaceStatusBar();
    // Unfolded, the options must not hang below the screen's edge.
    if (isVisible()) KeepOnScreen(this);
}

void TForm1::PlaceStatusBar() {
    // The status bar stays on the bottom edge, over the options area when it is folded away.
    SB->setGeometry(0, height() - StatusBarHeight, width(), StatusBarHeight);
}

void TForm1::WriteSetting(const char* name, const QString& value) {
    // A store that fails is reported; the window stays usable and shows the folder anyway.
    try {
        store_->Write(QString::fromLatin1(name), value);
    } catch (const std::exception& error) {
        ShowMessage(QMessageBox::Critical, QString::fromUtf8(error.what()));
    }
}

void TForm1::ShowMessage(QMessageBox::Icon icon, const QString& text) {
    if (MessageBox) {
        MessageBox(icon, MessageTitle, text);
        return;
    }
    QMessageBox box(icon, MessageTitle, text, QMessageBox::Ok, this);
    box.exec();
}

QString TForm1::SuccessText(int files, const QString& target) {
    if (files == 0) return QStringLiteral("Nothing converted: no picture in the ticked folders");
    return QStringLiteral("%1 %2 converted into %3")
        .arg(files)
        .arg(files == 1 ? QStringLiteral("file") : QStringLiteral("files"), target);
}

void TForm1::WorkerEnded() {
    classeConv* worker = worker_;
    worker_ = nullptr;
    // A run that ended by itself says what it did where "Ready" stood; a failure has had its
    // box, and a run stopped by closing the window leaves nothing to tell.
    if (worker && !worker->Failure() && !closeWhenStopped_) {
        SB->SetPanelText(conversion::spFile, SuccessText(filesConverted_, runTarget_));
    }
    if (worker) worker->deleteLater();
    emit WorkerFinished();
    if (closeWhenStopped_) {
        closeWhenStopped_ = false;
        restartReplacing_ = false;
        close();
        return;
    }
    if (std::exchange(restartReplacing_, false)) {
        overwriteNextRun_ = true;
        BtnCommencerClick();
    }
}

bool TForm1::AskReplaceBox(const QString& text, const QString& details) {
    QMessageBox box(QMessageBox::Question, MessageTitle, text, QMessageBox::NoButton, this);
    box.setDetailedText(details);
    QPushButton* replace = box.addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Keeping the user's files is the safe answer to Enter and Escape.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == replace;
}

void TForm1::ShowTargetCaption() {
    LMDGroupBox1->setTitle(XpProjects->Checked() ? XpTargetCaption : TargetCaption);
}

} // namespace porteval
