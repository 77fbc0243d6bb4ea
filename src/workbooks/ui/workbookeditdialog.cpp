/*
 * Shows one workbook in a tabbed form and carries it through editing, saving, trying, deleting and
 * uploading. init() fills the lists and sensor rows and has to run before loadWorkbook(), which
 * copies a record into the widgets; the manager pointer must be set by then, or the sensor rows
 * stay out. Edits pass through setNeedsSave(), and saveEdits() writes the form back by way of the
 * store. Three flags steer the buttons through updateActions(): unsaved edits, edits made since
 * loading, and whether the saved state may be published. Publishing zips the workbook's saved
 * folder, hands it to the API and waits for the hub's result signal, and a non-null m_pProgress
 * marks that time.
 */
#include "workbooks/ui/workbookeditdialog.h"

#include "app/failurecause.h"
#include "app/multilanguage.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "app/sorvantawindow.h"
#include "app/transferprogressdialog.h"
#include "logger/globaltable.h"
#include "setup/checkablecombobox.h"
#include "shell/filedialog.h"
#include "shell/prompt.h"
#include "workbooks/ui/clicklabel.h"
#include "workbooks/ui/sensorstreemodel.h"
#include "workbooks/ui/videowidgetitem.h"
#include "workbooks/ui/workbookagreementdialog.h"
#include "workbooks/ui/workbooksensorwidget.h"
#include "workbooks/workbook.h"
#include "workbooks/workbooksapi.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbooksmanager.h"

#include "ui_workbookeditdialog.h"

#include <JlCompress.h>
#include <poppler-qt5.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QUrl>

#include <climits>
#include <cmath>

namespace
{

// The string is returned by reference so that setProgramFolder() can assign to it. While it is
// empty, programFolder() uses the application's own directory.
QString &programFolderOverride()
{
    static QString folder;
    return folder;
}

// A free function has no tr() of its own, so the dialog's translation context is named by hand.
QString productTitle()
{
    return QCoreApplication::translate("CWorkbookEditDialog", "Quvarin");
}

// Seconds between two samples: samplesOf() divides a duration in seconds by it and
// calcDurationTime() multiplies by it. The table lookup takes shorts, hence the narrowing casts.
double intervalOf(int rateCode, int channels)
{
    return CGlobalTable().GlobalExperimentInterval(short(rateCode), short(channels)).interval;
}

const QString TabStyle
    = QStringLiteral("QTabBar::tab { width: 100px; height: 24px; color: white; font-size: 12px;"
                     " background-color: rgb(0,124,194); border: 2px solid rgb(0,124,194); }"
                     " QTabBar::tab:selected { background-color: rgb(0,97,150); }");
// A picture the upload would have to send but cannot: none chosen, or one chosen that has gone.
bool noPicture(const QString &path)
{
    return path.isEmpty() || !QFileInfo(path).isFile();
}

const QString ImageBorderStyle = QStringLiteral("border: 1px solid gray; padding: 2px;");
const QString ProgressStyle
    = QStringLiteral("QProgressBar { border: 1px solid rgb(32,32,32); text-align: center; color: white; }"
                     " QProgressBar::chunk { background-color: rgb(0,124,194); }");

} // namespace

// The packing step is held as a callable that writePackage() invokes, so the zip routine can be
// exchanged without touching the publishing code.
CWorkbookEditDialog::CWorkbookEditDialog(QWidget *parent)
    : QDialog(parent)
    , m_compressDir([](const QString &package, const QString &folder) {
        // The last argument makes the zip include subfolders as well.
        return JlCompress::compressDir(package, folder, true);
    })
    , ui(std::make_unique<Ui::CWorkbookEditDialog>())
{
    ui->setupUi(this);
    m_browseFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    setWindowTitle(tr("Workbook"));
    setFixedSize(size());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // An accepted close, or a QDialog::reject(), also schedules the dialog for deletion, so code
    // that runs after closing must not rely on its members.
    setAttribute(Qt::WA_DeleteOnClose);

    for (QPushButton *button : { ui->documentButton, ui->saveButton, ui->tryButton, ui->publishButton,
             ui->deleteButton, ui->videoAddPushButton, ui->videoRrmovePushButton_ })
        button->setStyleSheet(CSorvantaWindow::pushButtonStyleSheet());
    ui->tabWidget->setStyleSheet(TabStyle);
    // An initializer list needs a single element type, so the clickable labels are cast to their
    // base class.
    for (QLabel *label : { static_cast<QLabel *>(ui->iconImage), static_cast<QLabel *>(ui->thumb1),
             static_cast<QLabel *>(ui->thumb2), static_cast<QLabel *>(ui->thumb3) })
        label->setStyleSheet(ImageBorderStyle);
    const QStringList titles { tr("Properties"), tr("Document"), tr("Sensors"), tr("Setup"), tr("Video") };
    for (int i = 0; i < titles.size(); ++i)
        ui->tabWidget->setTabText(i, titles.at(i));
    ui->tabWidget->setCurrentIndex(0);
    ui->priceLabel->hide();
    ui->priceEdit->hide();
    ui->publishButton->setEnabled(false);
    ui->videoRrmovePushButton_->setEnabled(false);
    // One view is checked from the start, and viewClicked() then keeps the user from switching off
    // the last one.
    ui->graphViewCheckBox->setChecked(true);

    connect(ui->iconImage, &CClickLabel::clicked, this, &CWorkbookEditDialog::on_icon_clicked);
    connect(ui->thumb1, &CClickLabel::clicked, this, &CWorkbookEditDialog::on_thumb_1_clicked);
    connect(ui->thumb2, &CClickLabel::clicked, this, &CWorkbookEditDialog::on_thumb_2_clicked);
    connect(ui->thumb3, &CClickLabel::clicked, this, &CWorkbookEditDialog::on_thumb_3_clicked);
    // textEdited reports typing alone, while the textChanged signal of the description also fires
    // when the program sets the text. This is one reason why loadWorkbook() has to clear the edit
    // flags at its end.
    connect(ui->titleEdit, &QLineEdit::textEdited, this, &CWorkbookEditDialog::onTitleChanged);
    connect(ui->descEdit, &QTextEdit::textChanged, this, &CWorkbookEditDialog::onDescriptionChanged);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &CWorkbookEditDialog::onTabChanged);

    connect(ui->saveButton, &QPushButton::clicked, this, &CWorkbookEditDialog::on_saveButton_clicked);
    connect(ui->tryButton, &QPushButton::clicked, this, &CWorkbookEditDialog::on_tryButton_clicked);
    connect(ui->publishButton, &QPushButton::clicked, this, &CWorkbookEditDialog::on_publishButton_clicked);
    connect(ui->deleteButton, &QPushButton::clicked, this, &CWorkbookEditDialog::on_deleteButton_clicked);
    connect(ui->documentButton, &QPushButton::clicked, this, &CWorkbookEditDialog::on_documentButton_clicked);
    connect(ui->delThumb2, &QPushButton::clicked, this, &CWorkbookEditDialog::on_delThumb2_clicked);
    connect(ui->delThumb3, &QPushButton::clicked, this, &CWorkbookEditDialog::on_delThumb3_clicked);
    // In Qt 5 this signal has an int and a QString overload, so the wanted one is picked before
    // its address is taken.
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(
        ui->topicComboBox, indexChanged, this, &CWorkbookEditDialog::on_topicComboBox_currentIndexChanged);
    connect(ui->languageComboBox, indexChanged, this,
        &CWorkbookEditDialog::on_languageComboBox_currentIndexChanged);
    // The slot takes the rate as text while the signal carries an index; the lambda bridges the
    // two.
    connect(ui->samplingRateComboBox, indexChanged, this, [this](int) {
        on_samplingRateComboBox_currentIndexChanged(ui->samplingRateComboBox->currentText());
    });
    connect(ui->samplesComboBox, indexChanged, this,
        &CWorkbookEditDialog::on_samplesComboBox_currentIndexChanged);
    connect(
        ui->xAxisComboBox, indexChanged, this, &CWorkbookEditDialog::on_xAxisComboBox_currentIndexChanged);
    connect(ui->experimentTypeComboBox, indexChanged, this,
        &CWorkbookEditDialog::on_experimentTypeComboBox_currentIndexChanged);
    connect(ui->uploadTocomboBox, indexChanged, this,
        &CWorkbookEditDialog::on_uploadTocomboBox_currentIndexChanged);
    // The three view boxes use clicked rather than toggled, so the setChecked() calls in
    // loadWorkbook() and viewClicked() do not come back as user edits.
    connect(
        ui->graphViewCheckBox, &QCheckBox::clicked, this, &CWorkbookEditDialog::on_graphViewCheckBox_clicked);
    connect(
        ui->tableViewCheckBox, &QCheckBox::clicked, this, &CWorkbookEditDialog::on_tableViewCheckBox_clicked);
    connect(
        ui->meterViewCheckBox, &QCheckBox::clicked, this, &CWorkbookEditDialog::on_meterViewCheckBox_clicked);
    connect(ui->videoAddPushButton, &QPushButton::clicked, this,
        &CWorkbookEditDialog::on_videoAddPushButton_clicked);
    connect(ui->videoRrmovePushButton_, &QPushButton::clicked, this,
        &CWorkbookEditDialog::on_videoRrmovePushButton__clicked);
    connect(ui->videoTitleLineEdit, &QLineEdit::textChanged, this,
        &CWorkbookEditDialog::on_videoTitleLineEdit_textChanged);
    connect(ui->videosListWidget, &QListWidget::currentRowChanged, this,
        &CWorkbookEditDialog::on_videosListWidget_currentRowChanged);
    const auto valueChanged = QOverload<int>::of(&QSpinBox::valueChanged);
    connect(ui->hoursSpinBox, valueChanged, this, &CWorkbookEditDialog::on_hoursSpinBox_valueChanged);
    connect(ui->minutesSpinBox, valueChanged, this, &CWorkbookEditDialog::on_minutesSpinBox_valueChanged);
    connect(ui->secondsSpinBox, valueChanged, this, &CWorkbookEditDialog::on_secondsSpinBox_valueChanged);
    connect(
        ui->workgroupEdit, &QLineEdit::textChanged, this, &CWorkbookEditDialog::on_workgroupEdit_textChanged);
}

// Defined here rather than in the class because the unique_ptr must see the complete Ui type to
// delete it.
CWorkbookEditDialog::~CWorkbookEditDialog() = default;

// --- set-up and loading ----------------------------------------------------------------------

void CWorkbookEditDialog::init()
{
    // The rows are added in table order, and a row number is later used as an index into the same
    // table, as chosenRateCode() and writeForm() do. Sorting a combo box or inserting an extra row
    // would therefore select the wrong code.
    for (const WorkbookLangauge &language : qAsConst(CWorkbooksManager::languagesTable))
        ui->languageComboBox->addItem(language.m_name);
    for (const WorkbookTopic &topic : qAsConst(CWorkbooksManager::topicsTable))
        ui->topicComboBox->addItem(topic.m_name);
    for (const WorkbookSamplingRate &rate : qAsConst(CWorkbooksManager::samplingRatesTable))
        ui->samplingRateComboBox->addItem(rate.m_text);
    ui->samplesComboBox->hide();
    ui->experimentTypeComboBox->addItem(tr("Auto"));
    ui->experimentTypeComboBox->addItem(tr("Manual"));
    ui->saveButton->setEnabled(false);
    ui->tryButton->setEnabled(false);
    ui->publishButton->setEnabled(false);
    ui->deleteButton->setEnabled(false);
    initSensors();
    initXAxisCombo();
    // The unique connection keeps a repeated init() from delivering the upload result twice to
    // this editor.
    if (CSorvantaSignals *hub = m_pManager ? m_pManager->coreSignals() : nullptr)
        connect(hub, &CSorvantaSignals::WorkbookUploaded, this, &CWorkbookEditDialog::onWorkbookUplaoded,
            Qt::UniqueConnection);
    // Adding the first item to an empty combo box selects it and emits currentIndexChanged, which
    // marks the form as edited. The flags are cleared here, after the lists are filled, so that a
    // fresh editor does not ask to be saved.
    m_needsSave = false;
    m_changed = false;
    ui->delThumb2->setEnabled(false);
    ui->delThumb3->setEnabled(false);
    ui->workgroupLabel->hide();
    ui->workgroupEdit->hide();

    // Created without a parent; adding it to the layout below gives it one, which then owns it.
    m_pGradeLevels = new CheckableComboBox(nullptr);
    m_pGradeLevels->setDisplayText(tr("Grade levels"));
    m_pGradeLevels->setItemDelegate(new SpacedItemDelegate(m_pGradeLevels, 10));
    m_pGradeLevels->setFixedWidth(150);
    auto *model = new QStandardItemModel(m_pGradeLevels);
    // The row number of a grade level is also its stored code: writeForm() saves the checked rows
    // and loadWorkbook() looks items up by that number. Reordering gradeLevelesInfo would change
    // the meaning of workbooks already saved.
    for (const WorkbookGradeLevel &level : CWorkbook::gradeLevelesInfo) {
        auto *item = new QStandardItem(level.m_name);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setData(Qt::Unchecked, Qt::CheckStateRole);
        model->appendRow(item);
    }
    m_pGradeLevels->setModel(model);
    ui->topicAndGradeLayout->addWidget(m_pGradeLevels);
    ui->topicAndGradeLayout->addStretch();
    m_pGradeLevels->update();
}

// Appends one model row for each measurement in catalogue order and puts a checkable widget on it.
// With the model empty at first, catalogue position 2 lands in row 0 and position 5 in row 3. That
// row is the list index later passed to the catalogue to turn a check mark into a measurement, so
// the two orders must stay in step.
void CWorkbookEditDialog::initSensors()
{
    m_pSensorsModel = new CSensorsTreeModel(tr("Sensors"), this);
    ui->sensorsTreeView->setModel(m_pSensorsModel);
    ui->sensorsTreeView->setHeaderHidden(true);
    if (!m_pManager)
        return;
    const CSensorsMeasurements &catalogue = m_pManager->m_sensorsMeasurements;
    // The first two catalogue items are no measurements a workbook can ask for.
    for (int position = 2; position < catalogue.getNumMeasurements(); ++position) {
        const int row = m_pSensorsModel->rowCount();
        m_pSensorsModel->insertRows(row, 1);
        auto *widget = new CWorkbookSensorWidget(ui->sensorsTreeView);
        // The back pointer lets the row widget reach the editor it belongs to.
        widget->m_pEditor = this;
        widget->setParams(catalogue.getMeasurementsItem(position).m_name, false, 1);
        widget->setChecked(false);
        ui->sensorsTreeView->setIndexWidget(m_pSensorsModel->index(row, 0), widget);
    }
}

// Returns null when there is no model yet or the row carries no sensor widget, so callers test the
// result before using it.
CWorkbookSensorWidget *CWorkbookEditDialog::sensorRow(int row) const
{
    if (!m_pSensorsModel)
        return nullptr;
    return qobject_cast<CWorkbookSensorWidget *>(
        ui->sensorsTreeView->indexWidget(m_pSensorsModel->index(row, 0)));
}

// With no video selected the current row is -1; the list then has no item and the result is null,
// which the callers take as nothing to do.
CVideoWidgetItem *CWorkbookEditDialog::videoRow(int row) const
{
    return qobject_cast<CVideoWidgetItem *>(
        ui->videosListWidget->itemWidget(ui->videosListWidget->item(row)));
}

// Refills the axis list from the checked sensors, in row order, after the fixed entry for time.
// Clearing the list also drops the earlier choice, so the selection goes back to time.
void CWorkbookEditDialog::initXAxisCombo()
{
    // Rebuilding the list is no edit of its own.
    const QSignalBlocker block(ui->xAxisComboBox);
    ui->xAxisComboBox->clear();
    ui->xAxisComboBox->addItem(tr("Time"));
    QStringList names;
    const int rows = m_pSensorsModel ? m_pSensorsModel->rowCount() : 0;
    for (int row = 0; row < rows; ++row)
        if (CWorkbookSensorWidget *widget = sensorRow(row); widget && widget->isChecked())
            names << widget->name();
    // Sensors are offered as an axis from two checked ones on. With one checked the list holds
    // time alone; with two it holds time at 0 and the sensors at 1 and 2.
    if (names.size() >= 2)
        ui->xAxisComboBox->addItems(names);
}

// Both arguments are ignored: the list is rebuilt from the check marks of all rows, whichever of
// them changed.
void CWorkbookEditDialog::sensorMeasurementCheckChanged(int, int)
{
    initXAxisCombo();
}

// Keeps the pointer to the record and does not copy it, so the record must outlive its use here. A
// null record leaves the form as init() made it, and the first successful save then creates the
// workbook.
void CWorkbookEditDialog::loadWorkbook(CWorkbook *record)
{
    if (!record)
        return;
    m_pWorkbook = record;
    m_workbookId = record->m_id;
    m_iconPath = record->m_icon;
    m_documentPath = record->m_docFile;
    m_thumb1Path = record->m_thumb1;
    m_thumb2Path = record->m_thumb2;
    m_thumb3Path = record->m_thumb3;
    updateIcon();
    // This fallback has to come before the previews are resolved, because their folder is taken
    // from the document path.
    if (m_documentPath.isEmpty() && !record->m_dataFile.isEmpty())
        m_documentPath = record->m_dataFile;

    // A record read from the user's saved folder names its previews there, under the names
    // they were chosen with; only a record that names them otherwise (a server address) finds
    // them beside its document.
    const QString documentFolder = QFileInfo(m_documentPath).absolutePath();
    // With the document at /books/7/guide.pdf and a name that is no file on this disk, preview 2
    // becomes /books/7/thumb2.png. The built path is not checked here, so it may name a picture
    // that does not exist; noPicture() finds that out later.
    const auto preview = [&documentFolder](const QString &named, int n) {
        return QFileInfo(named).isFile()
            ? named
            : documentFolder + QDir::separator() + QStringLiteral("thumb%1.png").arg(n);
    };
    // A first preview whose path contains _tmp is taken as it stands, whether or not the file
    // exists.
    if (!m_thumb1Path.contains(QLatin1String("_tmp")))
        m_thumb1Path = preview(m_thumb1Path, 1);
    updateThumb1();
    // The second and third previews are optional: an empty stored name stays empty instead of
    // being turned into a path beside the document. Their delete buttons come on only when a path
    // is held.
    if (!record->m_thumb2.isEmpty()) {
        m_thumb2Path = preview(record->m_thumb2, 2);
        updateThumb2();
        ui->delThumb2->setEnabled(!m_thumb2Path.isEmpty());
    }
    if (!record->m_thumb3.isEmpty()) {
        m_thumb3Path = preview(record->m_thumb3, 3);
        updateThumb3();
        ui->delThumb3->setEnabled(!m_thumb3Path.isEmpty());
    }

    ui->titleEdit->setText(record->m_title);
    ui->descEdit->setText(record->m_description);
    // A record read back from the store carries the language by name only.
    const QString languageCode = record->m_languageCode.isEmpty()
        ? CWorkbooksManager::languageToLanguageCode(record->m_languageName)
        : record->m_languageCode;
    // The lookups for language, topic and rate give a negative index for an unknown code; the
    // combo box then keeps the entry it had.
    if (const int language = CWorkbooksManager::languageCodeToIndex(languageCode); language >= 0)
        ui->languageComboBox->setCurrentIndex(language);
    if (const int topic = CWorkbooksManager::categoryCodeToIndex(record->m_topicCode); topic >= 0)
        ui->topicComboBox->setCurrentIndex(topic);
    if (const int rate = CWorkbooksManager::rateCodeToIndex(record->m_rateCode); rate >= 0)
        ui->samplingRateComboBox->setCurrentIndex(rate);

    // The rate has to be selected before the duration is filled in. Each change to a spin box runs
    // validateDuration(), which reads the rate from the combo box and would measure the new
    // duration against the wrong one, perhaps shortening it.
    int hours = 0, minutes = 0, seconds = 0;
    calcDurationTime(record->m_numSamples, record->m_rateCode, hours, minutes, seconds);
    ui->hoursSpinBox->setValue(hours);
    ui->minutesSpinBox->setValue(minutes);
    ui->secondsSpinBox->setValue(seconds);
    ui->experimentTypeComboBox->setCurrentIndex(record->m_samplingType);

    if (m_pManager) {
        // Each stored measurement is mapped back to its row in the sensor list; one without a row
        // widget is passed over.
        for (const WorkbookMeasurement measurement : qAsConst(record->m_measurements)) {
            const int row = m_pManager->m_sensorsMeasurements.getListIndexFromMeasurement(measurement);
            if (CWorkbookSensorWidget *widget = sensorRow(row))
                widget->setChecked(true);
        }
    }
    // The stored axis is a position in this list, so the list must be rebuilt after the sensors
    // are checked. A position of 2 means the second checked sensor; a position past the end leaves
    // time selected.
    initXAxisCombo();
    if (record->m_xAxisSensor >= 0 && record->m_xAxisSensor < ui->xAxisComboBox->count())
        ui->xAxisComboBox->setCurrentIndex(record->m_xAxisSensor);

    // The view types are bits: 1 for graph, 2 for table, 4 for meter, so 5 shows graph and meter.
    // The graph box starts out checked and is therefore set both ways, while the other two are
    // just switched on when their bit is present.
    ui->graphViewCheckBox->setChecked(record->m_viewTypes & 1);
    if (record->m_viewTypes & 2)
        ui->tableViewCheckBox->setChecked(true);
    if (record->m_viewTypes & 4)
        ui->meterViewCheckBox->setChecked(true);

    for (const WorkbookVideo &video : qAsConst(record->m_videos)) {
        // A file that is gone keeps its stored name, so a save does not drop the video.
        const QString canonical = QFileInfo(video.m_file).canonicalFilePath();
        addVideoRow(QUrl::fromLocalFile(canonical.isEmpty() ? video.m_file : canonical), video.m_title);
    }
    if (ui->videosListWidget->count() > 0) {
        // Selecting the first row also puts its title into the title field, through
        // on_videosListWidget_currentRowChanged().
        ui->videosListWidget->setCurrentRow(0);
        ui->videoRrmovePushButton_->setEnabled(true);
    }

    if (!record->m_workgroupId.isEmpty()) {
        ui->workgroupEdit->setText(record->m_workgroupId);
        // Index 1 is the workgroup target; selecting it makes the workgroup label and field
        // visible through the combo box's slot.
        ui->uploadTocomboBox->setCurrentIndex(1);
    }
    if (m_pGradeLevels) {
        auto *model = qobject_cast<QStandardItemModel *>(m_pGradeLevels->model());
        for (const int code : qAsConst(record->m_gradeLevels))
            if (QStandardItem *item = model ? model->item(code) : nullptr)
                item->setData(Qt::Checked, Qt::CheckStateRole);
    }

    // Filling the widgets ran many of the change slots and marked the form as edited, so the flags
    // are reset last. Anything that fills another widget must go above this point. The record
    // counts as stored and may be published as it is.
    ui->saveButton->setEnabled(false);
    m_needsSave = false;
    m_changed = false;
    m_publishable = true;
    updateActions();
}

// Every user edit that a save must keep should end here. A save clears m_needsSave but leaves
// m_changed set, so publishing after an edit and a save does not ask whether to upload an
// unchanged workbook. Publishing is withdrawn until the next save because the upload sends the
// stored state, not the form.
void CWorkbookEditDialog::setNeedsSave()
{
    m_needsSave = true;
    m_changed = true;
    m_publishable = false;
    ui->saveButton->setEnabled(true);
    updateActions();
}

// Derives the state of three buttons from the flags. It must be called after m_publishable,
// m_needsSave, m_pWorkbook or m_pProgress changes, since nothing else brings the buttons up to
// date.
void CWorkbookEditDialog::updateActions()
{
    // While an upload runs the editor is what tells its end: nothing that closes the editor
    // (Try, Delete) or starts another upload over it is offered.
    const bool uploading = m_pProgress != nullptr;
    ui->publishButton->setEnabled(m_publishable && !uploading);
    // Trying opens the stored record, so it is held back while the form has edits which that
    // record lacks.
    ui->tryButton->setEnabled(m_pWorkbook && !m_needsSave && !uploading);
    ui->deleteButton->setEnabled(m_pWorkbook && !uploading);
}

// --- save, try, delete, close ----------------------------------------------------------------

void CWorkbookEditDialog::critical(const QString &text)
{
    CPrompt::critical(this, productTitle(), text);
}

// Returns 0 when no valid row is selected; the duration arithmetic takes 0 as having no rate.
int CWorkbookEditDialog::chosenRateCode() const
{
    const int row = ui->samplingRateComboBox->currentIndex();
    return row >= 0 && row < CWorkbooksManager::samplingRatesTable.size()
        ? CWorkbooksManager::samplingRatesTable.at(row).m_code
        : 0;
}

// Copies the form into any record and changes nothing in the dialog. saveEdits() calls it twice,
// first for a trial copy and then for the live record. The id written is the one the dialog
// remembers, so a caller that has just received a new id must set it again afterwards.
void CWorkbookEditDialog::writeForm(CWorkbook *record) const
{
    record->m_id = m_workbookId;
    record->m_title = ui->titleEdit->text();
    record->m_description = ui->descEdit->toPlainText();
    record->m_icon = m_iconPath;
    record->m_dataFile = m_documentPath;
    record->m_docFile = m_documentPath;
    record->m_thumb1 = m_thumb1Path;
    record->m_thumb2 = m_thumb2Path;
    record->m_thumb3 = m_thumb3Path;
    record->m_languageCode = CWorkbooksManager::indexToLanguageCode(ui->languageComboBox->currentIndex());
    // The store keeps and the upload sends the language by name; without it the choice is lost.
    record->m_languageName = CWorkbooksManager::indexToLanguage(ui->languageComboBox->currentIndex());
    // Without a valid selection the record keeps the topic code it already had.
    const int topic = ui->topicComboBox->currentIndex();
    if (topic >= 0 && topic < CWorkbooksManager::topicsTable.size())
        record->m_topicCode = CWorkbooksManager::topicsTable.at(topic).m_code;
    record->m_rateCode = chosenRateCode();
    record->m_workgroupId = ui->workgroupEdit->text();
    record->m_forReview = false;
    record->m_numSamples = durationToSamples(record->m_rateCode, ui->hoursSpinBox->value(),
        ui->minutesSpinBox->value(), ui->secondsSpinBox->value());
    record->m_samplingType = ui->experimentTypeComboBox->currentIndex();

    record->m_sensors.clear();
    record->m_measurements.clear();
    // Without a sensor model or a manager the loop does not run, and the record ends up with no
    // measurements.
    for (int row = 0; m_pSensorsModel && m_pManager && row < m_pSensorsModel->rowCount(); ++row) {
        CWorkbookSensorWidget *widget = sensorRow(row);
        if (!widget || !widget->isChecked())
            continue;
        const WorkbookMeasurement measurement
            = m_pManager->m_sensorsMeasurements.getWorkbookMeasurementFromListIndex(row);
        // Should two rows stand for the same measurement, it is stored once.
        if (!record->m_measurements.contains(measurement))
            record->m_measurements.append(measurement);
    }
    // Stored as a position in the axis list, not as a sensor code, so it has meaning only together
    // with the measurements saved beside it.
    record->m_xAxisSensor = ui->xAxisComboBox->currentIndex();
    // Graph and meter checked, for example, give 1 | 4 = 5, which loadWorkbook() takes apart
    // again.
    record->m_viewTypes = (ui->graphViewCheckBox->isChecked() ? 1 : 0)
        | (ui->tableViewCheckBox->isChecked() ? 2 : 0) | (ui->meterViewCheckBox->isChecked() ? 4 : 0);
    record->m_videos.clear();
    // The order of the rows is the order in which the videos are stored.
    for (int row = 0; row < ui->videosListWidget->count(); ++row)
        if (CVideoWidgetItem *video = videoRow(row))
            record->m_videos.append(WorkbookVideo { video->filePath(), video->title() });
    record->m_gradeLevels.clear();
    if (auto *model = m_pGradeLevels ? qobject_cast<QStandardItemModel *>(m_pGradeLevels->model()) : nullptr)
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->item(row)->data(Qt::CheckStateRole).toInt() == Qt::Checked)
                record->m_gradeLevels.append(row);
    record->m_saved = true;
}

void CWorkbookEditDialog::on_saveButton_clicked()
{
    saveEdits();
}

// Returns true once the store holds the edits. On false the user has already been told why, so
// callers such as mayClose() simply stay open without a message of their own.
bool CWorkbookEditDialog::saveEdits()
{
    // The edits are saved from a copy: the record the browser shows takes them only once the
    // store holds them, so a refused save leaves it as it is stored.
    CWorkbook edited(nullptr);
    if (m_pWorkbook)
        m_pWorkbook->copyWorkbook(&edited);
    writeForm(&edited);
    if (m_iconPath.isEmpty()) {
        critical(tr("An icon must be selected for the workbookb before saving."));
        return false;
    }
    if (edited.m_title.isEmpty()) {
        critical(tr("A title must be given before saving."));
        return false;
    }
    CWorkbooksCache *cache = m_pManager ? m_pManager->m_pCache : nullptr;
    if (!cache || !cache->saveWorkbook(&edited)) {
        // The second line says why: where another save of it holds the workbook, or what the
        // disk refused.
        critical(withCause(tr("Error while saving workbook."), cache ? cache->failureText() : QString()));
        return false;
    }
    // The cache was reached through the manager, so the manager is known to be set from here on. A
    // new record is requested after the store has accepted the copy; a refused save thus leaves no
    // empty workbook behind. Later saves reuse the same record.
    CWorkbook *record = m_pWorkbook ? m_pWorkbook : m_pManager->newWorkbook();
    writeForm(record);
    // A new workbook's id is the one the store gave it.
    record->m_id = edited.m_id;
    m_needsSave = false;
    ui->saveButton->setEnabled(false);
    m_workbookId = record->m_id;
    m_pManager->addSavedWorkbook(record);
    m_pWorkbook = record;
    m_publishable = true;
    updateActions();
    m_pManager->loadSavedWorkbooks();
    // The browser under the editor shows the saved workbook now, not at its next repaint.
    if (CSorvantaSignals *hub = m_pManager->coreSignals())
        hub->SignalWorkbooksRefresh();
    return true;
}

void CWorkbookEditDialog::on_tryButton_clicked()
{
    if (!m_pWorkbook || !verifyWorkbook())
        return;
    // Taken as locals because closing schedules this dialog for deletion; nothing after close()
    // reads a member.
    CWorkbook *record = m_pWorkbook;
    CWorkbooksManager *manager = m_pManager;
    record->m_docFile = m_documentPath;
    // An editor that stays (an upload it must tell the end of) keeps the workbook out of the lab.
    if (!close())
        return;
    if (manager)
        manager->openWorkbook(record);
}

void CWorkbookEditDialog::on_deleteButton_clicked()
{
    if (CPrompt::question(this, productTitle(), tr("Are you sure you want to delete this workbook?"),
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const QString id = m_pWorkbook ? m_pWorkbook->m_id : m_workbookId;
    // A workbook whose folder stays is still there: the editor stays with it and says why.
    QString failure;
    // With no manager or an empty id there is nothing to remove from the store, and the editor
    // just closes.
    if (m_pManager && !id.isEmpty() && !m_pManager->deleteSavedWorkbook(id, &failure)) {
        critical(CWorkbooksManager::removalFailure(failure));
        return;
    }
    // The workbook is gone: nothing is left to save.
    QDialog::reject();
}

// Decides whether the editor may go, asking when there are unsaved edits. Yes closes only if the
// save succeeds, No drops the edits, and Cancel keeps the editor open. closeEvent() and reject()
// both ask here, so the two ways out behave alike.
bool CWorkbookEditDialog::mayClose()
{
    if (!m_needsSave)
        return true;
    const QMessageBox::StandardButton answer = CPrompt::question(this, productTitle(),
        tr("Workbook changes were not saved. Would you like to save them before closing?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    // A save that was refused has said why; the editor stays with everything typed.
    if (answer == QMessageBox::Yes && !saveEdits())
        return false;
    // The list is emptied after the save, since writeForm() reads the videos from its rows.
    ui->videosListWidget->clear();
    return true;
}

void CWorkbookEditDialog::closeEvent(QCloseEvent *event)
{
    // The editor tells the upload's end: every close waits for it, as Escape does. The window
    // manager's close has the Uploading box in view; a close the program asks for (leaving the
    // workspace) says why the editor stays.
    if (m_pProgress) {
        // Ignoring the event makes close() return false, which on_tryButton_clicked() relies on to
        // stop before opening the workbook.
        event->ignore();
        if (!event->spontaneous())
            CPrompt::information(this, productTitle(), uploadUnderWay());
        return;
    }
    if (mayClose())
        event->accept();
    else
        event->ignore();
}

QString CWorkbookEditDialog::uploadUnderWay()
{
    return tr("The workbook is being uploaded. The editor can be closed once the upload has ended.");
}

void CWorkbookEditDialog::reject()
{
    // Escape ends here without a close event: it waits for an upload and asks as the window's
    // close button does.
    if (!m_pProgress && mayClose())
        QDialog::reject();
}

// --- edits -----------------------------------------------------------------------------------

void CWorkbookEditDialog::onTitleChanged()
{
    setNeedsSave();
}

void CWorkbookEditDialog::onDescriptionChanged()
{
    setNeedsSave();
}

void CWorkbookEditDialog::on_topicComboBox_currentIndexChanged(int)
{
    setNeedsSave();
}

void CWorkbookEditDialog::on_languageComboBox_currentIndexChanged(int)
{
    setNeedsSave();
}

// A faster rate turns the same duration into more samples, so a duration that fitted before may
// now have to be cut to the limit.
void CWorkbookEditDialog::on_samplingRateComboBox_currentIndexChanged(QString)
{
    setNeedsSave();
    validateDuration();
}

void CWorkbookEditDialog::on_samplesComboBox_currentIndexChanged(int)
{
    setNeedsSave();
}

void CWorkbookEditDialog::on_xAxisComboBox_currentIndexChanged(int)
{
    setNeedsSave();
}

void CWorkbookEditDialog::on_experimentTypeComboBox_currentIndexChanged(int)
{
    setNeedsSave();
}

// Keeps at least one view selected. If the table is the only checked box and the user clicks it,
// no view is left, so the same box is checked again. The setChecked() call does not emit clicked
// and so does not lead back here.
void CWorkbookEditDialog::viewClicked(QCheckBox *box)
{
    if (!ui->graphViewCheckBox->isChecked() && !ui->tableViewCheckBox->isChecked()
        && !ui->meterViewCheckBox->isChecked())
        box->setChecked(true);
    setNeedsSave();
}

void CWorkbookEditDialog::on_graphViewCheckBox_clicked()
{
    viewClicked(ui->graphViewCheckBox);
}

void CWorkbookEditDialog::on_tableViewCheckBox_clicked()
{
    viewClicked(ui->tableViewCheckBox);
}

void CWorkbookEditDialog::on_meterViewCheckBox_clicked()
{
    viewClicked(ui->meterViewCheckBox);
}

// As with minutes and seconds, the check looks at the whole duration, so changing one box can
// rewrite all three.
void CWorkbookEditDialog::on_hoursSpinBox_valueChanged(int)
{
    setNeedsSave();
    validateDuration();
}

void CWorkbookEditDialog::on_minutesSpinBox_valueChanged(int)
{
    setNeedsSave();
    validateDuration();
}

void CWorkbookEditDialog::on_secondsSpinBox_valueChanged(int)
{
    setNeedsSave();
    validateDuration();
}

// Index 1 is the same workgroup choice that verifyWorkbook() tests. Switching the target is not
// itself an edit; typing a workgroup is.
void CWorkbookEditDialog::on_uploadTocomboBox_currentIndexChanged(int index)
{
    ui->workgroupLabel->setVisible(index == 1);
    ui->workgroupEdit->setVisible(index == 1);
}

void CWorkbookEditDialog::on_workgroupEdit_textChanged(QString)
{
    setNeedsSave();
}

// --- pictures and document -------------------------------------------------------------------

QString CWorkbookEditDialog::chooseImage()
{
    // An empty result means that no file was chosen, and callers then leave everything as it was.
    // The label of the filter is translated, while its patterns stay fixed.
    return CFileDialog::getOpenFileName(this, tr("Open Image File"), m_browseFolder,
        tr("Image Files") + QStringLiteral(" (") + QStringLiteral("*.png *.jpg *.gif") + QStringLiteral(")"));
}

void CWorkbookEditDialog::on_icon_clicked()
{
    const QString file = chooseImage();
    if (file.isEmpty())
        return;
    // The path alone is remembered, so the picture must still be there when the workbook is
    // uploaded.
    m_iconPath = file;
    updateIcon();
    setNeedsSave();
}

void CWorkbookEditDialog::on_thumb_1_clicked()
{
    const QString file = chooseImage();
    if (file.isEmpty())
        return;
    m_thumb1Path = file;
    updateThumb1();
    setNeedsSave();
}

void CWorkbookEditDialog::on_thumb_2_clicked()
{
    const QString file = chooseImage();
    // When the first place was still open, the picture has already been stored and shown there,
    // and this place stays as it is.
    if (file.isEmpty() || takenAsFirstPreview(file))
        return;
    m_thumb2Path = file;
    updateThumb2();
    setNeedsSave();
    ui->delThumb2->setEnabled(true);
}

void CWorkbookEditDialog::on_thumb_3_clicked()
{
    const QString file = chooseImage();
    if (file.isEmpty() || takenAsFirstPreview(file))
        return;
    m_thumb3Path = file;
    updateThumb3();
    setNeedsSave();
    ui->delThumb3->setEnabled(true);
}

// Returns true when the file went into the first place, in which case the caller must not use it
// for its own. A first preview whose path names a missing file counts as open too, so it is
// replaced.
bool CWorkbookEditDialog::takenAsFirstPreview(const QString &file)
{
    // The upload always sends the first preview and the others only beside it, so the first
    // picture chosen fills the first place, whichever place was clicked.
    if (!noPicture(m_thumb1Path))
        return false;
    m_thumb1Path = file;
    updateThumb1();
    setNeedsSave();
    return true;
}

// Removes the reference to the picture, not the file on disk. The early return keeps a click on an
// empty place from counting as an edit.
void CWorkbookEditDialog::on_delThumb2_clicked()
{
    if (m_thumb2Path.isEmpty())
        return;
    m_thumb2Path.clear();
    ui->thumb2->clear();
    setNeedsSave();
    ui->delThumb2->setEnabled(false);
}

void CWorkbookEditDialog::on_delThumb3_clicked()
{
    if (m_thumb3Path.isEmpty())
        return;
    m_thumb3Path.clear();
    ui->thumb3->clear();
    setNeedsSave();
    ui->delThumb3->setEnabled(false);
}

// An empty path or a picture that cannot be read leaves the label showing what it showed before,
// unlike showThumb(), which blanks it.
void CWorkbookEditDialog::updateIcon()
{
    if (m_iconPath.isEmpty())
        return;
    QPixmap pixmap;
    if (!pixmap.load(m_iconPath))
        return;
    ui->iconImage->setPixmap(
        pixmap.scaled(ui->iconImage->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
}

// The picture is fitted inside the label without distortion: 800 by 600 in a label of 200 by 200
// becomes 200 by 150. An empty or unreadable path gives a null pixmap, which clears the label.
void CWorkbookEditDialog::showThumb(QLabel *label, const QString &path)
{
    const QPixmap pixmap(path);
    label->setPixmap(pixmap.isNull() ? QPixmap() : pixmap.scaled(label->size(), Qt::KeepAspectRatio));
}

void CWorkbookEditDialog::updateThumb1()
{
    if (!m_thumb1Path.isEmpty())
        showThumb(ui->thumb1, m_thumb1Path);
}

void CWorkbookEditDialog::updateThumb2()
{
    showThumb(ui->thumb2, m_thumb2Path);
}

void CWorkbookEditDialog::updateThumb3()
{
    showThumb(ui->thumb3, m_thumb3Path);
}

void CWorkbookEditDialog::on_documentButton_clicked()
{
    const QString file = CFileDialog::getOpenFileName(this, tr("Open PDF File"), m_browseFolder,
        tr("PDF Files") + QStringLiteral(" (") + QStringLiteral("*.pdf") + QStringLiteral(")"));
    if (file.isEmpty())
        return;
    m_documentPath = file;
    // Loaded at once, because onTabChanged() loads a document only while none is held and would go
    // on showing the page of the previous one.
    loadPDF();
    setNeedsSave();
}

// The held document is dropped first, so after a failed load m_pDocument is empty and the next
// visit to the document tab tries again. A file that cannot be opened or needs a password is
// passed over without a message.
void CWorkbookEditDialog::loadPDF()
{
    m_pDocument.reset();
    // Poppler hands the new document to the caller, and the unique_ptr frees it on the early
    // return below.
    std::unique_ptr<Poppler::Document> document(
        Poppler::Document::load(m_documentPath, QByteArray(), QByteArray()));
    if (!document || document->isLocked())
        return;
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    document->setRenderHint(Poppler::Document::ThinLineSolid, true);
    m_pDocument = std::move(document);
    loadPage(0);
}

void CWorkbookEditDialog::loadPage(int page)
{
    // Without a loaded document there is nothing to render, and whatever the scroll area holds
    // stays in place.
    if (!m_pDocument)
        return;
    const QSize viewport = ui->pdfScrollArea->viewport()->size();
    auto *label = new QLabel(ui->pdfScrollArea);
    label->setBackgroundRole(QPalette::Base);
    label->setScaledContents(true);
    label->resize(viewport);
    // The page belongs to the caller and depends on its document; as a local it is gone before the
    // document can be replaced.
    const std::unique_ptr<Poppler::Page> pdfPage(m_pDocument->page(page));
    // At 72 dpi one PDF point becomes one pixel, so a page of 612 by 792 points gives an image of
    // that size. It is then stretched to the viewport without keeping its proportions.
    m_pageImage = pdfPage ? pdfPage->renderToImage(72.0, 72.0) : QImage();
    if (m_pageImage.isNull()) {
        // The label is already a child of the scroll area but not yet its content, so it is
        // deleted here rather than left behind as a stray child.
        delete label;
        return;
    }
    label->setPixmap(QPixmap::fromImage(m_pageImage.scaled(viewport, Qt::IgnoreAspectRatio)));
    // The scroll area deletes the label it showed before.
    ui->pdfScrollArea->setWidget(label);
    m_pPageLabel = label;
    ui->pdfScrollArea->setBackgroundRole(QPalette::Dark);
    ui->pdfScrollArea->setAlignment(Qt::AlignCenter);
    ui->pdfScrollArea->show();
}

// The PDF is opened when the document tab is first shown, which keeps loading a workbook free of
// that work.
void CWorkbookEditDialog::onTabChanged(int index)
{
    if (index == DocumentTab && !m_pDocument && !m_documentPath.isEmpty())
        loadPDF();
}

// --- videos ----------------------------------------------------------------------------------

void CWorkbookEditDialog::addVideoRow(const QUrl &url, const QString &title)
{
    // Creating the item with the list as parent appends it, which must happen before a widget can
    // be set on it. The list then owns both.
    auto *row = new CVideoWidgetItem(this);
    auto *item = new QListWidgetItem(ui->videosListWidget);
    // The list does not take an item's height from its widget, so 200 pixels are asked for
    // explicitly.
    item->setSizeHint(QSize(0, 200));
    ui->videosListWidget->setItemWidget(item, row);
    row->setUrl(url);
    row->setTitle(title);
}

void CWorkbookEditDialog::on_videoAddPushButton_clicked()
{
    const QString file = CFileDialog::getOpenFileName(this, tr("Open Video File"), m_browseFolder,
        tr("Video Files") + QStringLiteral(" (") + QStringLiteral("*.mp4") + QStringLiteral(")"));
    if (file.isEmpty())
        return;
    addVideoRow(QUrl::fromLocalFile(file), QString());
    // Selecting the new row shows its empty title in the title field, so what the user types next
    // goes to this video.
    ui->videosListWidget->setCurrentRow(ui->videosListWidget->count() - 1);
    ui->videoRrmovePushButton_->setEnabled(true);
    setNeedsSave();
}

void CWorkbookEditDialog::on_videoRrmovePushButton__clicked()
{
    if (CPrompt::question(this, productTitle(), tr("Are you sure you want to remove this video?"),
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // takeItem() gives the item up without destroying it, hence the delete. With no current row it
    // returns null, and deleting null does nothing.
    delete ui->videosListWidget->takeItem(ui->videosListWidget->currentRow());
    if (ui->videosListWidget->count() == 0)
        ui->videoRrmovePushButton_->setEnabled(false);
    setNeedsSave();
}

void CWorkbookEditDialog::on_videosListWidget_currentRowChanged(int row)
{
    // Setting the text comes back through on_videoTitleLineEdit_textChanged(), which by then finds
    // this row as the current one and writes the same title into it. For row -1 the field keeps
    // its text.
    if (CVideoWidgetItem *video = videoRow(row))
        ui->videoTitleLineEdit->setText(video->title());
}

void CWorkbookEditDialog::on_videoTitleLineEdit_textChanged(QString text)
{
    // The title lives in the row widget, from where writeForm() collects it on saving.
    if (CVideoWidgetItem *video = videoRow(ui->videosListWidget->currentRow()))
        video->setTitle(text);
    setNeedsSave();
}

// --- duration arithmetic ---------------------------------------------------------------------

double CWorkbookEditDialog::samplesOf(int rateCode, int hours, int minutes, int seconds)
{
    // The count stays a double so that a duration far beyond the range of int can still be
    // compared with MaxSamples. Without a rate the count is 0.
    if (rateCode == 0)
        return 0;
    const double interval = intervalOf(rateCode, 1);
    // The sample at time zero counts too, hence the 1: 10 seconds at an interval of 1 second are
    // 11 samples. Below one second the result is rounded, because 1 / 0.1 + 1 need not come out as
    // exactly 11 in floating point. Longer intervals are cut down, so 25 seconds at 10 seconds
    // give 3.5 and thus 3 samples.
    const double f = (double(hours) * 3600.0 + double(minutes) * 60.0 + double(seconds)) / interval + 1.0;
    return std::trunc(interval < 1.0 ? f + 0.5 : f);
}

int CWorkbookEditDialog::durationToSamples(int rateCode, int hours, int minutes, int seconds)
{
    // The result is clamped before the cast, since converting a double outside the range of int is
    // undefined.
    const double samples = samplesOf(rateCode, hours, minutes, seconds);
    if (samples >= double(INT_MAX))
        return INT_MAX;
    return samples <= double(INT_MIN) ? INT_MIN : int(samples);
}

// The one-channel form matches samplesOf(), which also looks up the interval for one channel.
void CWorkbookEditDialog::calcDurationTime(int samples, int rateCode, int &hours, int &minutes, int &seconds)
{
    calcDurationTime(samples, rateCode, hours, minutes, seconds, 1);
}

void CWorkbookEditDialog::calcDurationTime(
    int samples, int rateCode, int &hours, int &minutes, int &seconds, int channels)
{
    hours = minutes = seconds = 0;
    if (rateCode == 0)
        return;
    // The reverse of samplesOf(): n samples span n - 1 intervals, so 3726 samples at 1 second last
    // 3725 seconds, which is 1 hour, 2 minutes and 5 seconds. Parts of a second are dropped: 96
    // samples at 0.1 seconds span 9.5 seconds and give 9. The 64-bit arithmetic keeps the
    // subtraction from overflowing.
    const qint64 t = qint64(std::trunc((qint64(samples) - 1) * intervalOf(rateCode, channels)));
    seconds = int(t % 60);
    hours = int(t / 3600);
    minutes = int(t / 60 - 60 * qint64(hours));
}

// A duration needing more than MaxSamples is replaced, without a message, by the longest whole
// number of seconds that fits. A duration within the limit is left untouched.
void CWorkbookEditDialog::validateDuration()
{
    const int rate = chosenRateCode();
    if (samplesOf(rate, ui->hoursSpinBox->value(), ui->minutesSpinBox->value(), ui->secondsSpinBox->value())
        <= MaxSamples)
        return;
    int hours = 0, minutes = 0, seconds = 0;
    calcDurationTime(MaxSamples, rate, hours, minutes, seconds);
    // Without the blockers each setValue() would call back into this method while the three boxes
    // hold a mixture of old and new values.
    const QSignalBlocker blockHours(ui->hoursSpinBox);
    const QSignalBlocker blockMinutes(ui->minutesSpinBox);
    const QSignalBlocker blockSeconds(ui->secondsSpinBox);
    ui->hoursSpinBox->setValue(hours);
    ui->minutesSpinBox->setValue(minutes);
    ui->secondsSpinBox->setValue(seconds);
}

// --- checks ----------------------------------------------------------------------------------

bool CWorkbookEditDialog::containsOnlyEnglishOrSpecialAscii(const QString &text)
{
    // Space to tilde without the backslash.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9 !\"#$%&'()*+,-./:;<=>?@\\[\\]^_`{|}~]+$"));
    // Every character has to be in the set, so a single accented letter, as in Café, makes the
    // answer false; so does an empty text.
    return !text.isEmpty() && pattern.match(text).hasMatch();
}

// Serves both trying and publishing. Pictures and document are checked through the dialog's own
// paths, title, language and description through the stored record. The first check that fails
// supplies the one message shown.
bool CWorkbookEditDialog::verifyWorkbook()
{
    // With no record the title is empty, and the title check below then stops the chain before the
    // record is used.
    const QString title = m_pWorkbook ? m_pWorkbook->m_title : QString();
    // The icon and the first preview are sent from where they lie, so a path is not enough: a
    // workbook reopened from the store names a preview beside its document whether or not one
    // was ever chosen, and a chosen picture may have gone since. A later preview without a first
    // is not enough either: the upload sends the first one always.
    const QString failure = noPicture(m_iconPath)
        ? tr("An icon must be selected for the workbook before uploading.")
        : m_documentPath.isEmpty() ? tr("A document must be selected for the workbook before uploading.")
        : noPicture(m_thumb1Path) && noPicture(m_thumb2Path) && noPicture(m_thumb3Path)
        ? tr("At least one preview image must be selected for the workbook before uploading.")
        : noPicture(m_thumb1Path)
        ? tr("The first preview image must be selected for the workbook before uploading.")
        : title.isEmpty() ? tr("A title must be given before uploading.")
        : !containsOnlyEnglishOrSpecialAscii(title) && m_pWorkbook->m_languageCode == QLatin1String("en")
        ? tr("Please select the correct language for this workbook.")
        : m_pWorkbook->m_description.isEmpty() ? tr("A description must be given before uploading.")
                                               : QString();
    if (!failure.isEmpty()) {
        critical(failure);
        return false;
    }
    // The workgroup is checked only when it is the chosen target.
    return ui->uploadTocomboBox->currentIndex() == 1 ? validateWorkgroup() : true;
}

// The checks do not stop at the first failure, so a text that is too long and made of spaces alone
// brings two messages.
bool CWorkbookEditDialog::validateWorkgroup()
{
    const QString workgroup = ui->workgroupEdit->text();
    bool valid = true;
    if (workgroup.isEmpty()) {
        critical(tr("Workgroup cannot be empty."));
        valid = false;
    }
    if (workgroup.size() > MaxWorkgroupLength) {
        critical(tr("Workgroup is too long."));
        valid = false;
    }
    // The empty text is excluded because its count of spaces, 0, also equals its length and would
    // raise a second message.
    if (!workgroup.isEmpty() && workgroup.count(QLatin1Char(' ')) == workgroup.size()) {
        critical(tr("Workgroup cannot contain only spaces."));
        valid = false;
    }
    return valid;
}

// --- publishing ------------------------------------------------------------------------------

QString CWorkbookEditDialog::programFolder()
{
    return programFolderOverride().isEmpty() ? QCoreApplication::applicationDirPath()
                                             : programFolderOverride();
}

// Applies to the whole process, not to one editor. Passing an empty string goes back to the
// application's directory.
void CWorkbookEditDialog::setProgramFolder(const QString &folder)
{
    programFolderOverride() = folder;
}

// For the locale de the file is agreement/agreement_de.htm under the program folder. If that is
// missing, the English file is named without checking that it exists.
QString CWorkbookEditDialog::agreementFile()
{
    const QString folder
        = programFolder() + QDir::separator() + QStringLiteral("agreement") + QDir::separator();
    const QString localised
        = folder + QStringLiteral("agreement_") + MultiLanguage::selectedLocale() + QStringLiteral(".htm");
    return QFileInfo::exists(localised) ? localised : folder + QStringLiteral("agreement_en.htm");
}

// An empty result means there is no store folder to work in, and writePackage() refuses an empty
// path.
QString CWorkbookEditDialog::packagePath() const
{
    if (!m_pManager || !m_pManager->m_pCache || m_pManager->m_pCache->m_workbooksFolder.isEmpty())
        return {};
    return m_pManager->m_pCache->m_workbooksFolder + QStringLiteral("/tmp/data.file.zip");
}

bool CWorkbookEditDialog::writePackage(const QString &folder, const QString &package)
{
    // The package path is shared by every workbook: a package left from an earlier upload must
    // never go out in place of this one.
    if (package.isEmpty() || !QDir().mkpath(QFileInfo(package).absolutePath()))
        return false;
    // If the old package cannot be removed the upload is given up, since the old file would
    // otherwise pass the final check for existence.
    if (QFileInfo::exists(package) && !QFile::remove(package))
        return false;
    // A success reported by the packer is not enough; the file must also be found on disk.
    return m_compressDir && m_compressDir(package, folder) && QFileInfo(package).isFile();
}

// The limit itself is still allowed. A missing file has size 0 and would pass, so this is called
// after writePackage() has confirmed the package.
bool CWorkbookEditDialog::packageWithinLimit(const QString &path)
{
    return QFileInfo(path).size() <= MaxPackageBytes;
}

// Ends the uploading state when a publish fails before anything was sent. The pointer is cleared
// before updateActions(), which takes a set pointer as an upload still running.
void CWorkbookEditDialog::dropProgress()
{
    if (!m_pProgress)
        return;
    m_pProgress->cancel();
    m_pProgress->close();
    m_pProgress->deleteLater();
    m_pProgress = nullptr;
    updateActions();
}

// Runs the checks and questions first, while stopping needs no clean-up. Once the progress box is
// up, each failure has to call dropProgress(), or the editor could no longer be closed. Those
// failures leave m_publishable set, so the button comes back for another attempt.
void CWorkbookEditDialog::on_publishButton_clicked()
{
    if (!m_pManager || !m_pWorkbook || !verifyWorkbook())
        return;
    if (!m_changed
        && CPrompt::question(this, productTitle(),
               tr("No changes were made to this workbook. Are you sure you want to upload it?"),
               QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return;
    if (!m_pWorkbook->m_workgroupId.isEmpty()) {
        // exec() runs its own event loop, in which the box can be destroyed together with its
        // parent. The QPointer turns null in that case, and the test below skips the
        // deleteLater().
        QPointer<CWorkbookAgreementDialog> terms = new CWorkbookAgreementDialog(this);
        terms->loadText(agreementFile());
        const int accepted = terms->exec();
        if (terms)
            terms->deleteLater();
        if (accepted != QDialog::Accepted)
            return;
    }

    CWorkbooksCache *cache = m_pManager->m_pCache;
    const QString folder = cache ? cache->workbookSaveDir(m_pWorkbook->m_id) : QString();
    // The whole folder is zipped further down, so an old data.file still lying in it could go out
    // with the package.
    if (!folder.isEmpty())
        QFile::remove(folder + QStringLiteral("/data.file"));
    // The folder is empty when there is no cache, so testing it first keeps the null cache from
    // being used. An empty result from the upload description counts as failure.
    if (folder.isEmpty() || cache->creatUploadJson(m_pWorkbook).isEmpty()) {
        critical(QStringLiteral("Error while uploading workbook."));
        return;
    }

    // Nothing stops an upload once it goes: its box stays up until the end closes it.
    m_pProgress = new CTransferProgressDialog(QStringLiteral("Uploading..."), QString(), 0, 100, this);
    // The box does not block the editor, so editing can go on during the upload; updateActions()
    // below switches off the buttons that would interfere.
    m_pProgress->setWindowModality(Qt::NonModal);
    m_pProgress->setWindowFlags((m_pProgress->windowFlags() | Qt::CustomizeWindowHint)
        & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowCloseButtonHint);
    m_pProgress->setValue(0);
    m_pProgress->setWindowTitle(productTitle());
    m_pProgress->setCancelButton(nullptr);
    // Left at their defaults, these two would hide the box as soon as it reached 100, although the
    // result of the upload may still be on its way.
    m_pProgress->setAutoClose(false);
    m_pProgress->setAutoReset(false);
    m_pProgress->setStyleSheet(ProgressStyle);
    m_pProgress->show();
    updateActions();
    if (CSorvantaSignals *hub = m_pManager->coreSignals())
        connect(hub, &CSorvantaSignals::WorkbookUploadProgress, this,
            &CWorkbookEditDialog::onWorkbookUploadProgress);

    const QString package = packagePath();
    if (!writePackage(folder, package)) {
        critical(QStringLiteral("Error while uploading workbook."));
        dropProgress();
        return;
    }
    if (!packageWithinLimit(package)) {
        critical(tr("Overwhole published workbook size exceeds the limit of 25MB. Please reduce the size of "
                    "the uploads."));
        dropProgress();
        return;
    }
    if (!m_pManager->m_pAPI || !m_pManager->m_pAPI->uploadWorkbook(m_pWorkbook, package)) {
        // Nothing was sent, so no result will come to close the progress window.
        critical(withCause(QStringLiteral("Error while uploading workbook."),
            m_pManager->m_pAPI ? m_pManager->m_pAPI->uploadFailure() : QString()));
        dropProgress();
        return;
    }
    // Once sent, the same saved workbook goes again only after a failure or a save.
    m_publishable = false;
}

void CWorkbookEditDialog::onWorkbookUploadProgress(qint64 sent, qint64 total)
{
    // Without a total there is no percentage to work out, and progress that arrives after the box
    // has gone is ignored.
    if (total == 0 || !m_pProgress)
        return;
    // Bytes are scaled to the range 0 to 100 of the box: 3 million sent out of 12 million shows
    // 25.
    m_pProgress->setValue(int(double(sent) * 100.0 / double(total)));
}

// Takes the result of the upload from the hub and ends the uploading state. After a success
// publishing stays off until the next save, because m_publishable was cleared when the package was
// sent. After a failure it returns unless the form was edited in the meantime.
void CWorkbookEditDialog::onWorkbookUplaoded(bool success)
{
    // The pointer must be null before updateActions() runs below, or the buttons would stay off as
    // if the upload were still going.
    if (m_pProgress) {
        m_pProgress->close();
        m_pProgress->deleteLater();
        m_pProgress = nullptr;
    }
    // Nothing was published after a failure: the same saved workbook may go again.
    if (!success)
        m_publishable = !m_needsSave && m_pWorkbook;
    updateActions();
    if (!success)
        return;
    // A first publish gives the workbook the server's id and moves its saved folder: later
    // saves go there and later uploads update it.
    if (m_pWorkbook && !m_pWorkbook->m_id.isEmpty())
        m_workbookId = m_pWorkbook->m_id;
    // The box is not modal and deletes itself when closed, so the refresh below goes out without
    // waiting for the user to confirm.
    auto *box = new QMessageBox(QMessageBox::Information, productTitle(),
        tr("Workbook uploaded successfully."), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    // Without settings the server number falls back to 0.
    if (CSorvantaSignals *hub = m_pManager ? m_pManager->coreSignals() : nullptr)
        hub->SignalWorkbooksStartLogin(
            CSettings::m_pSettings ? CSettings::m_pSettings->m_workbookServer.load() : 0);
}
