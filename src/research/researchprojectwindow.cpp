/*
 * Hosts the research pages in a Qt Quick widget and carries values between them and the working
 * copy in m_values. The Get methods pull from the page items into m_values and the Set methods
 * push back; each looks its item up by object name when called, so a page that is absent is simply
 * passed over. On closing, the introduction is read first, then the name is checked, then the
 * research is saved. File drags are caught on their way to the widget and handled only over the
 * share page's upload area.
 */
#include "research/researchprojectwindow.h"

#include "app/desktopopener.h"
#include "app/logfile.h"
#include "app/multilanguage.h"
#include "app/paths.h"
#include "app/quickpage.h"
#include "sensors/sensorsmeasurements.h"
#include "shell/mainwindow.h"
#include "shell/prompt.h"
#include "shell/windowsmanager.h"

#include <QApplication>
#include <QDebug>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QQmlContext>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWidget>

#include <algorithm>

const char *const CResearchWindow::kPageSource = "qrc:/QML/ResearchMain.qml";

namespace
{
// Must equal the context in the translation files; with no match, translate returns the source
// text unchanged.
const char *const kPageContext = "For Research sub-app";

QString pageTr(const char *text)
{
    return QCoreApplication::translate(kPageContext, text);
}

// Tests the item itself, then each child's whole subtree in turn. It follows childItems, the
// visual tree, so an object that is not a visual child is not found. A null item gives null, which
// lets findItem pass on a missing root.
QQuickItem *findDepthFirst(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name)
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findDepthFirst(child, name))
            return found;
    }
    return nullptr;
}

// Wraps each URL in a QVariant because the drop methods take a QVariantList, the form in which QML
// can also pass them.
QVariantList urlItems(const QMimeData *mime)
{
    QVariantList items;
    const QList<QUrl> urls = mime->urls();
    for (const QUrl &url : urls)
        items << QVariant(url);
    return items;
}
}

// Compares every field of the struct. A field added there must be added here too, or two
// researches that differ only in it count as equal.
bool ResearchValues::operator==(const ResearchValues &o) const
{
    return school == o.school && class_ == o.class_ && student_name == o.student_name
        && research_question == o.research_question && scientific_background == o.scientific_background
        && hypothesis == o.hypothesis && research_title == o.research_title
        && independant_variable == o.independant_variable && dependant_variable == o.dependant_variable
        && num_treatments == o.num_treatments && treatments_detail == o.treatments_detail
        && constant_factors == o.constant_factors && num_controls == o.num_controls && controls == o.controls
        && duration == o.duration && sampling_rate == o.sampling_rate && repetitions == o.repetitions
        && materials == o.materials && protocol == o.protocol && conclusions == o.conclusions
        && experiments == o.experiments && created_pdf == o.created_pdf;
}

CResearchWindow::CResearchWindow(QWidget *parent, Qt::WindowFlags flags)
    : CResearchWindow(parent, flags, QUrl(QString::fromLatin1(kPageSource)))
{
}

CResearchWindow::CResearchWindow(QWidget *parent, Qt::WindowFlags flags, const QUrl &pageSource)
    : CSorvantaWindow(parent, flags)
{
    setAttribute(Qt::WA_LayoutUsesWidgetRect);
    // Replaces the flags handed to the base class: the window is top-level even when it has a
    // parent, and the system draws no frame.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(tr(""));
    setMinimumSize(800, 500);
    setFocusPolicy(Qt::StrongFocus);

    // Queued, so the help opens from the event loop after the page's own handler has returned. The
    // main window is tested at each call; without one the hook does nothing.
    m_showHelpHook = []() {
        if (p_MainWindow)
            QMetaObject::invokeMethod(
                p_MainWindow->windowsManager(), &CWindowsManager::ShowHelp, Qt::QueuedConnection);
    };
    m_openAssistantHook = []() {
        if (p_MainWindow)
            p_MainWindow->showMentarixAssistant();
    };

    // Creates m_pQuickWidget, so it has to run before the lines below that use the pointer.
    loadPage(pageSource);

    setWidget(m_pQuickWidget);
    // Drag events are sent only to a widget that accepts drops. The filter installed next lets
    // eventFilter see them before the Quick widget does.
    m_pQuickWidget->setAcceptDrops(true);
    m_pQuickWidget->installEventFilter(this);

    m_databasePath = configFolder() + QStringLiteral("/Research/research.md");
    // The window owns the table as its QObject parent. It must exist before buildMeasurementNames,
    // which reads it.
    m_pMeasurements = new CSensorsMeasurements(this);
    m_sharePageResetPending = false;
    buildMeasurementNames();
}

CResearchWindow::~CResearchWindow()
{
    // The pages go first, while the object they are bound to still exists.
    releaseQuickPage(m_pQuickWidget);
    // Left to the base class, the child widget would be deleted only after this class's own
    // members had been destroyed.
    delete m_pQuickWidget;
    // rootItem and focusNextPrevChild test this pointer, so a call during the rest of the teardown
    // finds null and not a deleted widget.
    m_pQuickWidget = nullptr;
}

// A page that fails to load is logged and the window lives on without a root item; lookups then
// give null and the Get and Set methods leave early.
void CResearchWindow::loadPage(const QUrl &source)
{
    m_pQuickWidget = new QQuickWidget(this);
    m_pQuickWidget->setFocusPolicy(Qt::StrongFocus);
    m_pQuickWidget->setFocus();
    m_pQuickWidget->setResizeMode(QQuickWidget::SizeRootObjectToView);
    m_pQuickWidget->setClearColor(Qt::transparent);
    // Has to precede setSource: the page's bindings are evaluated while it loads and would not
    // find the name otherwise.
    m_pQuickWidget->rootContext()->setContextProperty(QStringLiteral("cResearchWindow"), this);
    m_pQuickWidget->setSource(source);

    if (m_pQuickWidget->status() != QQuickWidget::Error && rootItem()) {
        rootItem()->setProperty("showResearchForm", false);
        return;
    }
    qWarning() << "Failed to load Research QML";
    const QList<QQmlError> errors = m_pQuickWidget->errors();
    for (const QQmlError &error : errors)
        qWarning().noquote() << error.toString();
}

// Null when the page failed to load and once the destructor has deleted the widget.
QQuickItem *CResearchWindow::rootItem() const
{
    return m_pQuickWidget ? m_pQuickWidget->rootObject() : nullptr;
}

QQuickItem *CResearchWindow::findItem(const QString &objectName) const
{
    return findDepthFirst(rootItem(), objectName);
}

// QML functions with untyped parameters take and return QVariant, so everything is passed in that
// type. The argument count must equal the function's parameter count, or the lookup fails and the
// warning below is logged. At most three arguments are supported.
bool CResearchWindow::callPage(QQuickItem *page, const char *operation, const char *function,
    QVariant *result, const QVariantList &arguments)
{
    bool called = false;
    if (page && arguments.size() <= 3) {
        QVariant returned;
        // value() gives an invalid QVariant past the end of the list, so all three can be read
        // whatever its length; the switch decides how many are passed.
        const QVariant a0 = arguments.value(0), a1 = arguments.value(1), a2 = arguments.value(2);
        switch (arguments.size()) {
        case 0:
            called = QMetaObject::invokeMethod(
                page, function, Qt::DirectConnection, Q_RETURN_ARG(QVariant, returned));
            break;
        case 1:
            called = QMetaObject::invokeMethod(
                page, function, Qt::DirectConnection, Q_RETURN_ARG(QVariant, returned), Q_ARG(QVariant, a0));
            break;
        case 2:
            called = QMetaObject::invokeMethod(page, function, Qt::DirectConnection,
                Q_RETURN_ARG(QVariant, returned), Q_ARG(QVariant, a0), Q_ARG(QVariant, a1));
            break;
        default:
            called = QMetaObject::invokeMethod(page, function, Qt::DirectConnection,
                Q_RETURN_ARG(QVariant, returned), Q_ARG(QVariant, a0), Q_ARG(QVariant, a1),
                Q_ARG(QVariant, a2));
            break;
        }
        // On failure the caller's variable stays as it was, which is why the Get methods assign a
        // field only after a true return.
        if (called && result)
            *result = returned;
    }
    if (!called)
        qWarning().noquote()
            << QStringLiteral("%1: %2 failed").arg(QLatin1String(operation), QLatin1String(function));
    return called;
}

// Without the introduction page the last read values stay. A property the page does not declare
// reads as an empty string, so the names must match those in the page.
void CResearchWindow::GetIntroValues()
{
    QQuickItem *intro = findItem(QStringLiteral("researchIntroPage"));
    if (!intro)
        return;
    m_values.school = intro->property("schoolName").toString();
    m_values.class_ = intro->property("studentClass").toString();
    m_values.student_name = intro->property("studentName").toString();
    m_values.research_question = intro->property("researchQuestion").toString();
    m_values.scientific_background = intro->property("scientificBackground").toString();
    m_values.hypothesis = intro->property("hypothesis").toString();
    m_values.research_title = intro->property("researchTitle").toString();
}

// Uses the same property names as GetIntroValues. setProperty with an undeclared name only
// attaches a dynamic property to the item, and the page shows nothing of it.
void CResearchWindow::SetIntroValues()
{
    QQuickItem *intro = findItem(QStringLiteral("researchIntroPage"));
    if (!intro)
        return;
    intro->setProperty("schoolName", m_values.school);
    intro->setProperty("studentClass", m_values.class_);
    intro->setProperty("studentName", m_values.student_name);
    intro->setProperty("researchQuestion", m_values.research_question);
    intro->setProperty("scientificBackground", m_values.scientific_background);
    intro->setProperty("hypothesis", m_values.hypothesis);
    intro->setProperty("researchTitle", m_values.research_title);
}

// Each field is replaced only when its own call succeeds, so one failing page function leaves the
// others to be read. The one variant is reused because a successful call overwrites it. A number
// that cannot be converted becomes 0.
void CResearchWindow::GetPlanValues()
{
    QQuickItem *plan = findItem(QStringLiteral("researchPlanPage"));
    if (!plan)
        return;
    const char *op = "GetPlanValues";
    QVariant value;
    if (callPage(plan, op, "exportIndependentVariablesJson", &value))
        m_values.independant_variable = value.toString();
    if (callPage(plan, op, "exportDependentVariablesJson", &value))
        m_values.dependant_variable = value.toString();
    if (callPage(plan, op, "planNumTreatmentsForSave", &value))
        m_values.num_treatments = value.toInt();
    if (callPage(plan, op, "planTreatmentsDetailForSave", &value))
        m_values.treatments_detail = value.toString();
    if (callPage(plan, op, "exportConstantFactorsJson", &value))
        m_values.constant_factors = value.toString();
    if (callPage(plan, op, "planNumControlsForSave", &value))
        m_values.num_controls = value.toInt();
    if (callPage(plan, op, "planControlsForSave", &value))
        m_values.controls = value.toString();
    if (callPage(plan, op, "planDurationForSave", &value))
        m_values.duration = value.toString();
    if (callPage(plan, op, "planSamplingRateForSave", &value))
        m_values.sampling_rate = value.toString();
    if (callPage(plan, op, "planRepetitionsForSave", &value))
        m_values.repetitions = value.toInt();
}

// The counterpart of GetPlanValues. Treatments and controls each go over as a pair, count first
// and text second, so callPage takes its two-argument case for them.
void CResearchWindow::SetPlanValues()
{
    QQuickItem *plan = findItem(QStringLiteral("researchPlanPage"));
    if (!plan)
        return;
    const char *op = "SetPlanValues";
    callPage(plan, op, "importIndependentVariablesJson", nullptr, { m_values.independant_variable });
    callPage(plan, op, "importDependentVariablesJson", nullptr, { m_values.dependant_variable });
    callPage(
        plan, op, "importTreatmentsPlan", nullptr, { m_values.num_treatments, m_values.treatments_detail });
    callPage(plan, op, "importConstantFactorsJson", nullptr, { m_values.constant_factors });
    callPage(plan, op, "importControlsPlan", nullptr, { m_values.num_controls, m_values.controls });
    callPage(plan, op, "importDurationPlan", nullptr, { m_values.duration });
    callPage(plan, op, "importSamplingRatePlan", nullptr, { m_values.sampling_rate });
    callPage(plan, op, "importRepetitionsPlan", nullptr, { m_values.repetitions });
}

void CResearchWindow::GetShareValues()
{
    if (QQuickItem *share = findItem(QStringLiteral("researchSharePage"))) {
        const char *op = "GetShareValues";
        QVariant value;
        if (callPage(share, op, "exportMaterialsJson", &value))
            m_values.materials = value.toString();
        if (callPage(share, op, "exportProtocolText", &value))
            m_values.protocol = value.toString();
        if (callPage(share, op, "exportConclusionsText", &value))
            m_values.conclusions = value.toString();
    }
    // The attached files are kept by the window and not read from the page, so this runs even when
    // the share page is absent.
    m_values.experiments = buildShareExperimentsJson();
}

void CResearchWindow::SetShareValues()
{
    // Comes before the page test so that the attached files are restored even without a share
    // page.
    applyShareExperimentsJson(m_values.experiments);
    QQuickItem *share = findItem(QStringLiteral("researchSharePage"));
    if (!share)
        return;
    const char *op = "SetShareValues";
    callPage(share, op, "importMaterialsJson", nullptr, { m_values.materials });
    callPage(share, op, "importProtocolText", nullptr, { m_values.protocol });
    callPage(share, op, "importConclusionsText", nullptr, { m_values.conclusions });
}

// Reads the flag and lowers it in one step, so one raise is reported once: the first call gives
// true, the next false.
bool CResearchWindow::consumeSharePageResetPending()
{
    const bool pending = m_sharePageResetPending;
    m_sharePageResetPending = false;
    return pending;
}

void CResearchWindow::clearSharePageResetPending()
{
    m_sharePageResetPending = false;
}

void CResearchWindow::setShareMaterialsJson(const QString &json)
{
    // Writing back an unchanged value ends here without a signal, so a page that both reads and
    // writes the property does not set off an endless round of updates.
    if (json == m_values.materials)
        return;
    m_values.materials = json;
    emit shareMaterialsJsonChanged();
}

// The banner's text comes first, so a name just typed counts before it reaches m_researchName. The
// member serves only when there is no banner.
QString CResearchWindow::researchName() const
{
    if (QQuickItem *banner = findItem(QStringLiteral("researchNameBannerInput")))
        return banner->property("text").toString();
    return m_researchName;
}

void CResearchWindow::setResearchName(const QString &name)
{
    m_researchName = name;
    syncBannerResearchNameToQml();
}

void CResearchWindow::syncBannerResearchNameToQml()
{
    // The lock follows m_researchName, not the text being typed: setResearchName("Plants") makes
    // the name read-only, while setResearchName("") empties the banner and opens it for typing.
    if (QQuickItem *form = findItem(QStringLiteral("researchFormRoot")))
        form->setProperty("researchNameReadOnly", !m_researchName.isEmpty());
    if (QQuickItem *banner = findItem(QStringLiteral("researchNameBannerInput")))
        banner->setProperty("text", m_researchName);
}

bool CResearchWindow::isResearchNameAvailable(const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    if (!researchNameExistsInDb(name))
        return true;
    // A name already in the database is still allowed if it is this research's own, ignoring case
    // and outer spaces. With "Plants" loaded, " plants " passes; for a new research m_loadedName
    // is empty, so any stored name is refused.
    return name.trimmed().compare(m_loadedName.trimmed(), Qt::CaseInsensitive) == 0;
}

bool CResearchWindow::validateResearchNameBeforeSave(bool showWarning)
{
    const QString name = researchName().trimmed();
    // An empty name passes here although isResearchNameAvailable refuses it, because it cannot
    // clash with a stored one. canClose asks about an empty name separately.
    if (name.isEmpty() || isResearchNameAvailable(name))
        return true;
    if (showWarning)
        CPrompt::warning(this, QString(),
            tr("A research with this name already exists. Please enter a different research name."));
    return false;
}

// Looks at m_values and not at the page, so GetIntroValues must run first for a current answer.
// The question, hypothesis and title do not count.
bool CResearchWindow::introStarted() const
{
    return !m_values.school.isEmpty() || !m_values.class_.isEmpty() || !m_values.student_name.isEmpty();
}

// Expects freshly read introduction values. Retry keeps the window open; with any other answer the
// empty name skips the check below and closing is allowed, with nothing saved.
bool CResearchWindow::canClose()
{
    if (introStarted() && researchName().isEmpty()) {
        const QMessageBox::StandardButton answer = CPrompt::information(this, QString(),
            tr("Research name is empty. Retry and enter a research name or discard."),
            QMessageBox::Retry | QMessageBox::Discard);
        if (answer == QMessageBox::Retry)
            return false;
    }
    if (!researchName().trimmed().isEmpty())
        return validateResearchNameBeforeSave(true);
    return true;
}

void CResearchWindow::ShowResearch()
{
    if (QQuickItem *root = rootItem()) {
        root->setProperty("showResearchForm", false);
        // The stored list may have changed since the page last showed it.
        callPage(root, "ShowResearch", "pageShown");
    }
    show();
    raise();
    activateWindow();
    // Gives the keyboard to the page, not to the window around it.
    m_pQuickWidget->setFocus();
}

// A hidden window counts as holding nothing. For a shown one the introduction is read again first,
// so this call also refreshes m_values.
bool CResearchWindow::holdsResearch()
{
    if (!isVisible())
        return false;
    GetIntroValues();
    return introStarted() || !researchName().isEmpty();
}

bool CResearchWindow::CloseResearch()
{
    log_file(QStringLiteral("CloseResearch"));
    if (!isVisible())
        return true;
    // Must come before canClose, whose introStarted test sees only what was last read.
    GetIntroValues();
    if (!canClose()) {
        // In the log, 3 marks the refusal and 2 the passed check; the numbers do not give the
        // order of steps.
        log_file(QStringLiteral("CloseResearch 3"));
        return false;
    }
    log_file(QStringLiteral("CloseResearch 2"));
    // Never a silent refusal: a file that cannot be saved asks whether to leave anyway.
    if (!researchName().isEmpty())
        return saveResearchOrDiscard();
    return true;
}

// An item can stay in the tree while hidden or while another page is current, so finding the form
// is not enough: it must be visible with "Share" as its page.
bool CResearchWindow::sharePageShown() const
{
    QQuickItem *form = findItem(QStringLiteral("researchFormRoot"));
    return form && form->isVisible() && form->property("currentPage").toString() == QLatin1String("Share");
}

bool CResearchWindow::overUploadArea(const QPoint &widgetPosition) const
{
    QQuickItem *area = findItem(QStringLiteral("uploadDropZone"));
    if (!area || !area->isVisible())
        return false;
    // Goes through screen coordinates to change from the widget's system to the item's. For an
    // unscaled area whose corner is at (300, 200) on screen, the screen point (350, 220) becomes
    // (50, 20), which contains() tests against the item's own size.
    const QPoint global = m_pQuickWidget->mapToGlobal(widgetPosition);
    return area->contains(area->mapFromGlobal(QPointF(global)));
}

void CResearchWindow::setUploadDragActive(bool active)
{
    if (QQuickItem *area = findItem(QStringLiteral("uploadDropZone")))
        area->setProperty("uploadDragActive", active);
}

// True ends the event here; false lets it go on to the Quick widget, so drags this window does not
// want still reach the page.
bool CResearchWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_pQuickWidget)
        return CSorvantaWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (sharePageShown() && drag->mimeData()->hasUrls() && overUploadArea(drag->pos())) {
            // Checked on each move as well as on entry, so the highlight follows the pointer into
            // and out of the area.
            if (dropItemsAreSupportedExperimentFiles(urlItems(drag->mimeData()))) {
                setUploadDragActive(true);
                drag->acceptProposedAction();
                return true;
            }
            setUploadDragActive(false);
            return false;
        }
        setUploadDragActive(false);
        return false;
    }
    case QEvent::DragLeave:
        setUploadDragActive(false);
        return false;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // A drop is not followed by a DragLeave, so the highlight has to be cleared here, whatever
        // becomes of the files.
        setUploadDragActive(false);
        if (sharePageShown() && drop->mimeData()->hasUrls() && overUploadArea(drop->pos())) {
            // The drop is accepted and the attached list expanded only if at least one file was
            // imported; with none, the event passes on to the page.
            if (importExperimentFilesFromDrop(urlItems(drop->mimeData())) > 0) {
                if (QQuickItem *share = findItem(QStringLiteral("researchSharePage")))
                    share->setProperty("attachedExperimentsExpanded", true);
                drop->acceptProposedAction();
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

bool CResearchWindow::focusNextPrevChild(bool next)
{
    // Tab and Backtab belong to the pages.
    QWidget *focus = QApplication::focusWidget();
    // False tells Qt that focus did not move, so the Tab key press is delivered to the focused
    // widget and on to the page, which moves focus among its own items.
    if (focus && m_pQuickWidget && (focus == m_pQuickWidget || m_pQuickWidget->isAncestorOf(focus)))
        return false;
    return CSorvantaWindow::focusNextPrevChild(next);
}

QPoint CResearchWindow::getAIBOtButtonPoint() const
{
    // A window without a size has no button position, so a point far off the usual screen area is
    // returned.
    if (width() <= 0 || height() <= 0)
        return QPoint(-1000, -1000);
    // Measured from the left edge in right-to-left languages and from the right edge otherwise: at
    // a width of 800 the point is (780, 13), against (45, 13).
    const QPoint local = MultiLanguage::isRTL() ? QPoint(45, 13) : QPoint(width() - 20, 13);
    return mapToGlobal(local);
}

bool CResearchWindow::isRtl()
{
    return MultiLanguage::isRTL();
}

void CResearchWindow::openMentarixChatbot()
{
    if (m_openAssistantHook)
        m_openAssistantHook();
}

void CResearchWindow::showUserGuide()
{
    if (m_showHelpHook)
        m_showHelpHook();
}

void CResearchWindow::showMissingIntroFieldsMessage()
{
    CPrompt::information(this, pageTr("Research"),
        pageTr("You must fill in the school name, class, your name and research name before continuing"));
}

// Each entry's index is the number selectResearchLanguage expects back. Without a main window the
// list is empty.
QVariantList CResearchWindow::availableLanguages()
{
    QVariantList languages;
    if (!p_MainWindow)
        return languages;
    const MultiLanguage *language = p_MainWindow->multiLanguage();
    for (int i = 0; i < MultiLanguage::kLanguageCount; ++i) {
        languages << QVariantMap { { QStringLiteral("index"), i },
            { QStringLiteral("name"), language->m_languageNames[size_t(i)] },
            { QStringLiteral("selected"), i == language->m_selectedLanguage } };
    }
    return languages;
}

int CResearchWindow::currentLanguageIndex()
{
    return p_MainWindow ? p_MainWindow->multiLanguage()->m_selectedLanguage : 0;
}

void CResearchWindow::selectResearchLanguage(int langIndex)
{
    // Accepts 0 to kLanguageCount - 1; any other index from the page is ignored, as is a call
    // without a main window.
    if (langIndex < 0 || langIndex >= MultiLanguage::kLanguageCount || !p_MainWindow)
        return;
    p_MainWindow->multiLanguage()->SelectLanguage(langIndex);
}

void CResearchWindow::showCreatedPdf()
{
    // The path comes from the database: only an existing regular PDF file goes to the desktop,
    // never a program or a desktop entry behind an edited value or a link.
    const QString stored = m_values.created_pdf.trimmed();
    // Shared by two failures: a stored path that is refused below, and a desktop that reports it
    // could not open the file.
    const auto notShown = [this] {
        CPrompt::information(this, pageTr("Show PDF"), pageTr("A PDF file for this research was not found"));
    };
    if (!stored.isEmpty()) {
        const QFileInfo file(stored);
        // canonicalFilePath follows links to the real file and is empty when nothing exists there,
        // in which case isFile fails.
        const QFileInfo target(file.canonicalFilePath());
        const auto isPdf = [](const QFileInfo &info) {
            return info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
        };
        // Both the stored name and the link's target need the suffix: a link report.pdf that leads
        // to run.sh is refused.
        if (file.exists() && target.isFile() && isPdf(file) && isPdf(target)) {
            // Opens the resolved target that was checked, not the stored path. The result arrives
            // in the callback, so the method returns without a message of its own.
            CDesktopOpener::open(QUrl::fromLocalFile(target.absoluteFilePath()), this,
                [notShown](bool opened, const QString &) {
                    if (!opened)
                        notShown();
                });
            return;
        }
    }
    notShown();
}

void CResearchWindow::buildMeasurementNames()
{
    m_measurementNames.clear();
    // Positions 0 and 1 are left out: with five measurements, 2, 3 and 4 are read. Names that are
    // blank after trimming are dropped.
    for (int position = 2; position < m_pMeasurements->getNumMeasurements(); ++position) {
        const QString name = m_pMeasurements->getMeasurementsItem(position).m_name.trimmed();
        if (!name.isEmpty())
            m_measurementNames << name;
    }
    // Sorts by the rules of the user's locale; plain character code order would put "Zinc" before
    // "ammonia".
    std::sort(m_measurementNames.begin(), m_measurementNames.end(),
        [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
}

// Returns the list built once in the constructor; the table is not read again here.
QStringList CResearchWindow::workbookMeasurementNames()
{
    return m_measurementNames;
}
