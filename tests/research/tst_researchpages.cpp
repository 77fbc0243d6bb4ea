/*
 * Loads the research QML pages into a QQuickWidget and drives them with mouse clicks, property
 * writes and direct calls. The pages see a stub under the context name cResearchWindow; it answers
 * from public fields that a test sets beforehand and logs calls in m_calls. A test usually opens
 * the form, clears that log, acts, and compares the logged order with the expected one. init()
 * builds a new stub and widget for each test and data row, so no state passes between them.
 */
#include "testmain.h"

#include "app/quickpage.h"
#include "pagetools.h"
#include "screensizes.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>

#include <memory>

namespace
{

// Stands in for the research window behind the pages: answers from its fields and records
// every call in order.
class StubResearchWindow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString shareMaterialsJson READ shareMaterialsJson NOTIFY shareMaterialsJsonChanged)
public:
    // Holds the calls in order, with the argument after a space where one matters, as in
    // "loadResearch Pine". Methods that merely answer a question, such as isRtl(), leave no entry.
    QStringList m_calls;
    // The list enamurateResearches() returns. A change here reaches the page when it next asks,
    // for example after pageShown.
    QStringList m_names;
    QStringList m_files;
    // The answer of both saveResearch() and saveResearchOrDiscard(); false plays a save that
    // failed or was refused.
    bool m_saveResult = true;
    bool m_loadResult = true;
    // Good for one reading: consumeSharePageResetPending() returns it and sets it back to false.
    bool m_resetPending = false;
    QString m_materials;

    QString shareMaterialsJson() const { return m_materials; }
    // The signal makes the QML side read shareMaterialsJson again; setting the field alone would
    // go unnoticed.
    void setMaterials(const QString &json)
    {
        m_materials = json;
        emit shareMaterialsJsonChanged();
    }
    // The calls other than the list's refreshes.
    QStringList actions() const
    {
        // Works on a copy, so m_calls keeps the refreshes for the tests that check them.
        QStringList calls = m_calls;
        calls.removeAll(QStringLiteral("enamurateResearches"));
        return calls;
    }

    // QML looks these methods up by name when it calls them, so their spelling has to match the
    // pages exactly. A mismatch appears at run time, not when this file is compiled.
    Q_INVOKABLE bool isRtl() { return false; }
    // The comma operator logs the call first and then yields the field as the return value; the
    // methods below use the same form.
    Q_INVOKABLE QStringList enamurateResearches() { return record("enamurateResearches"), m_names; }
    Q_INVOKABLE bool loadResearch(QString name) { return record("loadResearch " + name), m_loadResult; }
    Q_INVOKABLE void deleteResearch(QString name) { record("deleteResearch " + name); }
    Q_INVOKABLE void clearNewResearchFields() { record("clearNewResearchFields"); }
    Q_INVOKABLE bool saveResearch() { return record("saveResearch"), m_saveResult; }
    Q_INVOKABLE bool saveResearchOrDiscard() { return record("saveResearchOrDiscard"), m_saveResult; }
    Q_INVOKABLE void exportToPDF() { record("exportToPDF"); }
    Q_INVOKABLE void goToLab() { record("goToLab"); }
    Q_INVOKABLE void syncBannerResearchNameToQml() { record("syncBannerResearchNameToQml"); }
    Q_INVOKABLE void SetIntroValues() { record("SetIntroValues"); }
    Q_INVOKABLE void SetPlanValues() { record("SetPlanValues"); }
    Q_INVOKABLE void SetShareValues() { record("SetShareValues"); }
    Q_INVOKABLE void showMissingIntroFieldsMessage() { record("showMissingIntroFieldsMessage"); }
    Q_INVOKABLE void openMentarixChatbot() { record("openMentarixChatbot"); }
    Q_INVOKABLE void showUserGuide() { record("showUserGuide"); }
    Q_INVOKABLE void showCreatedPdf() { record("showCreatedPdf"); }
    Q_INVOKABLE QVariantList availableLanguages()
    {
        return { QVariantMap { { "index", 0 }, { "name", "English" }, { "selected", true } },
            QVariantMap { { "index", 1 }, { "name", "Russian" }, { "selected", false } } };
    }
    Q_INVOKABLE void selectResearchLanguage(int index)
    {
        record("selectResearchLanguage " + QString::number(index));
    }
    Q_INVOKABLE bool consumeSharePageResetPending()
    {
        record("consumeSharePageResetPending");
        const bool pending = m_resetPending;
        m_resetPending = false;
        return pending;
    }
    Q_INVOKABLE void clearSharePageResetPending() { record("clearSharePageResetPending"); }
    Q_INVOKABLE QStringList attachedExperimentFiles() { return m_files; }
    // The test is case-sensitive: run.swk counts as a lab file, RUN.SWK would not.
    Q_INVOKABLE bool isAttachedExperimentLabFile(QString name)
    {
        return name.endsWith(QLatin1String(".swk"));
    }
    Q_INVOKABLE void addExperiments() { record("addExperiments"); }
    // Logs the request and reports that nothing was removed, leaving m_files as it is.
    Q_INVOKABLE bool removeAttachedExperimentFile(QString name) { return record("remove " + name), false; }
    Q_INVOKABLE void opnefileInLab(QString name) { record("opnefileInLab " + name); }
    Q_INVOKABLE void previewAttachedExperimentImage(QString name) { record("preview " + name); }
    // Must stay in step with the codes below: the first label belongs to code 6 and the second to
    // code 7.
    Q_INVOKABLE QStringList samplingRateLabels() { return { "Every second", "10 samples per second" }; }
    Q_INVOKABLE QVariantList samplingRateCodes() { return { 6, 7 }; }
    Q_INVOKABLE QString maximumExactTimeDurationForRateCode(int, int)
    {
        return QStringLiteral("09:06:13:20");
    }
    // Hands the text back unchanged, so limits on the duration play no part in these tests.
    Q_INVOKABLE QString clampExactTimeDurationForRateCode(int, int, QString text) { return text; }
    Q_INVOKABLE QString defaultSamplingRateLabel() { return QStringLiteral("10 samples per second"); }
    Q_INVOKABLE QStringList workbookMeasurementNames() { return { "Temperature" }; }
    // Forms a pair with the method below: Temperature and 4 lead to each other, and anything else
    // gives 0 or an empty name.
    Q_INVOKABLE int workbookMeasurementIdForDisplayName(QString name) { return name == "Temperature" ? 4 : 0; }
    Q_INVOKABLE QString workbookMeasurementDisplayNameForId(int id) { return id == 4 ? "Temperature" : QString(); }
    Q_INVOKABLE QStringList compatibleSensorNamesForWorkbookMeasurementName(QString) { return {}; }

signals:
    // The stub emits shareMaterialsJsonChanged itself; the tests emit the other two to act as the
    // window.
    void attachedExperimentFilesChanged();
    void shareMaterialsJsonChanged();
    void newResearchStarted();

private:
    void record(const QString &call) { m_calls << call; }
};

} // namespace

using quvarin::test::findQuickItem;

// The research pages' own behaviour, driven through their controls against a stub window.
class TestResearchPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<StubResearchWindow> m_stub;
    // Declared after the stub, so it is destroyed first and the QML never outlives its context
    // object.
    std::unique_ptr<QQuickWidget> m_widget;

    QQuickItem *root() const { return m_widget->rootObject(); }
    // Gives null for an item that is not loaded yet, which is why the tests wait for
    // researchFormRoot before they use anything on the form.
    QQuickItem *item(const char *name) const { return findQuickItem(root(), QString::fromLatin1(name)); }
    // A popup is a QObject and not an item in the visual tree, so it is found among the object
    // children instead.
    QObject *popup(const char *name) const { return root()->findChild<QObject *>(QString::fromLatin1(name)); }
    QString currentPage() const { return item("researchFormRoot")->property("currentPage").toString(); }

    // Sends a real mouse click to the centre of the item. The scene position serves as the widget
    // position because the root object fills the widget from its top left corner.
    void click(QQuickItem *target)
    {
        QVERIFY(target);
        // An item can exist before it is laid out; with a width of zero the centre would be the
        // wrong point to click.
        QTRY_VERIFY(target->isVisible() && target->width() > 0);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_widget.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    // Finds a list row by its position, since the order of the content item's children need not be
    // the order of the rows. Rows are 62 high, so row 1 is the child whose y lies between 61 and
    // 63.
    void clickRow(int row)
    {
        QQuickItem *list = item("researchList");
        QVERIFY(list);
        QQuickItem *contentItem = list->property("contentItem").value<QQuickItem *>();
        // The list creates its delegates some time after the model changes, so the children have
        // to be awaited.
        QTRY_VERIFY(contentItem->childItems().size() > row);
        QQuickItem *delegate = nullptr;
        for (QQuickItem *child : contentItem->childItems()) {
            if (child->y() >= row * 62 - 1 && child->y() <= row * 62 + 1)
                delegate = child;
        }
        click(delegate);
    }
    // Opens the form as the selection page does for a stored research.
    void openForm()
    {
        // No row is clicked: with a single name in the list, that entry is already the selected
        // one when the button is pressed.
        m_stub->m_names = QStringList { QStringLiteral("Oak") };
        QMetaObject::invokeMethod(root(), "pageShown");
        click(item("openResearchButton"));
        QTRY_VERIFY(item("researchFormRoot"));
        // Drops the calls made by opening, so a test sees just those it causes itself.
        m_stub->m_calls.clear();
    }
    // Fills the four values the Intro page asks for before it lets the user go on. The research
    // name sits in the banner, not on the Intro page.
    void fillIntro()
    {
        QQuickItem *intro = item("researchIntroPage");
        intro->setProperty("schoolName", QStringLiteral("Hillside"));
        intro->setProperty("studentClass", QStringLiteral("7b"));
        intro->setProperty("studentName", QStringLiteral("Noa"));
        item("researchNameBannerInput")->setProperty("text", QStringLiteral("Oak"));
    }

private slots:
    void initTestCase() { QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software); }

    // Runs before each test and each data row.
    void init()
    {
        m_stub = std::make_unique<StubResearchWindow>();
        m_widget = std::make_unique<QQuickWidget>();
        m_widget->setResizeMode(QQuickWidget::SizeRootObjectToView);
        // The name has to be known before setSource(), because the bindings are evaluated while
        // the page loads.
        m_widget->rootContext()->setContextProperty(QStringLiteral("cResearchWindow"), m_stub.get());
        m_widget->setSource(QUrl(QStringLiteral("qrc:/QML/ResearchMain.qml")));
        QVERIFY2(m_widget->errors().isEmpty(), qPrintable(m_widget->errors().value(0).toString()));
        // Tall enough that the share page's buttons need no scrolling.
        m_widget->resize(1600, 1500);
        m_widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
        // The widget gives the root object its size later, so clicks before this point could miss
        // their target.
        QTRY_COMPARE(root()->height(), 1500.0);
    }
    void cleanup()
    {
        // The page is let go before the widget, and the widget before the stub that its bindings
        // still refer to.
        releaseQuickPage(m_widget.get());
        m_widget.reset();
        m_stub.reset();
    }

    // Starts with the stub's empty list: the hint is visible and both buttons are disabled. Names
    // put into the stub show up after pageShown, which makes the page ask for the list again.
    void selectionListsTheResearches()
    {
        QVERIFY(item("noResearchesText")->isVisible());
        QCOMPARE(item("noResearchesText")->property("text").toString(),
            QStringLiteral("No saved researches found."));
        QCOMPARE(item("researchList")->property("count").toInt(), 0);
        QVERIFY(!item("openResearchButton")->isEnabled());
        QVERIFY(!item("deleteResearchButton")->isEnabled());

        m_stub->m_names = QStringList { QStringLiteral("Oak"), QStringLiteral("Pine") };
        QMetaObject::invokeMethod(root(), "pageShown");
        QCOMPARE(item("researchList")->property("count").toInt(), 2);
        QVERIFY(!item("noResearchesText")->isVisible());
        QVERIFY(item("openResearchButton")->isEnabled());
    }

    void openLoadsThenFillsTheForm()
    {
        m_stub->m_names = QStringList { QStringLiteral("Oak"), QStringLiteral("Pine") };
        QMetaObject::invokeMethod(root(), "pageShown");
        clickRow(1);
        click(item("openResearchButton"));
        QTRY_VERIFY(item("researchFormRoot"));
        QVERIFY(root()->property("showResearchForm").toBool());
        // The load has to come first, because the three Set calls fill the pages from what it
        // read.
        QCOMPARE(m_stub->actions(),
            (QStringList { "loadResearch Pine", "syncBannerResearchNameToQml", "SetIntroValues",
                "SetPlanValues", "SetShareValues" }));
        QCOMPARE(currentPage(), QStringLiteral("Intro"));
        // Gives the invitation time to appear if it were going to; for a stored research it must
        // stay closed.
        QTest::qWait(50);
        QVERIFY(!popup("researchMentarixDialog")->property("opened").toBool());

        // Back to the list saves first; a save refused (and not discarded) stays on the form.
        m_stub->m_calls.clear();
        m_stub->m_saveResult = false;
        click(item("backToListButton"));
        QTest::qWait(50);
        QVERIFY(root()->property("showResearchForm").toBool());
        m_stub->m_saveResult = true;
        click(item("backToListButton"));
        QTRY_VERIFY(!root()->property("showResearchForm").toBool());
        // Both clicks asked for a save, and just the second one, which succeeded, left the form.
        QCOMPARE(m_stub->actions(), (QStringList { "saveResearchOrDiscard", "saveResearchOrDiscard" }));
        // Checked on m_calls because actions() leaves the refreshes out.
        QVERIFY(m_stub->m_calls.contains(QStringLiteral("enamurateResearches")));

        // A research that cannot be read opens no form.
        m_stub->m_calls.clear();
        m_stub->m_loadResult = false;
        clickRow(0);
        click(item("openResearchButton"));
        QTest::qWait(50);
        QVERIFY(!root()->property("showResearchForm").toBool());
        QCOMPARE(m_stub->actions(), QStringList { "loadResearch Oak" });
    }

    // Goes through the question twice. Rejecting it must send nothing to the window; accepting it
    // deletes the selected research, which is Oak, as no row was clicked.
    void deleteAsksFirst()
    {
        m_stub->m_names = QStringList { QStringLiteral("Oak"), QStringLiteral("Pine") };
        QMetaObject::invokeMethod(root(), "pageShown");
        QObject *dialog = popup("deleteResearchDialog");
        click(item("deleteResearchButton"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        // The content of a popup is searched from its own contentItem, not from the page's root.
        QQuickItem *question = findQuickItem(
            dialog->property("contentItem").value<QQuickItem *>(), QStringLiteral("deleteResearchQuestion"));
        QCOMPARE(question->property("text").toString(),
            QStringLiteral("Are you sure you want to delete this research?"));
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(m_stub->actions().isEmpty());

        click(item("deleteResearchButton"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        m_stub->m_calls.clear();
        // Set before accept, because the page asks for the list again during that call and the
        // stub does not remove the name by itself.
        m_stub->m_names = QStringList { QStringLiteral("Pine") };
        QMetaObject::invokeMethod(dialog, "accept");
        // The refresh has to follow the deletion, or the list would still show the deleted name.
        QCOMPARE(m_stub->m_calls, (QStringList { "deleteResearch Oak", "enamurateResearches" }));
        QCOMPARE(item("researchList")->property("count").toInt(), 1);
    }

    void newResearchInvitesTheAssistant()
    {
        click(item("newResearchButton"));
        QTRY_VERIFY(item("researchFormRoot"));
        // The same sequence as for a stored research, with clearNewResearchFields in the place of
        // the load.
        QCOMPARE(m_stub->actions(),
            (QStringList { "clearNewResearchFields", "syncBannerResearchNameToQml", "SetIntroValues",
                "SetPlanValues", "SetShareValues" }));
        QObject *invitation = popup("researchMentarixDialog");
        QTRY_VERIFY(invitation->property("opened").toBool());
        m_stub->m_calls.clear();
        // The button both opens the assistant and closes the invitation.
        click(findQuickItem(
            invitation->property("contentItem").value<QQuickItem *>(), QStringLiteral("mentarixAskButton")));
        QCOMPARE(m_stub->actions(), QStringList { "openMentarixChatbot" });
        QTRY_VERIFY(!invitation->property("visible").toBool());
    }

    // Each row blanks one of the four values after fillIntro() has set them all; a value of spaces
    // counts as blank. The last row blanks nothing and is the one allowed to leave.
    void leavingIntroNeedsTheNames_data()
    {
        QTest::addColumn<QByteArray>("blank");
        QTest::addColumn<QString>("value");
        QTest::newRow("school") << QByteArray("schoolName") << QString();
        QTest::newRow("class, spaces only") << QByteArray("studentClass") << QStringLiteral("   ");
        QTest::newRow("student") << QByteArray("studentName") << QString();
        QTest::newRow("research name") << QByteArray("banner") << QStringLiteral(" ");
        QTest::newRow("all filled") << QByteArray() << QString();
    }
    void leavingIntroNeedsTheNames()
    {
        QFETCH(QByteArray, blank);
        QFETCH(QString, value);
        openForm();
        fillIntro();
        // The research name belongs to the banner's input, so it is set there; the other names are
        // properties of the Intro page.
        if (blank == "banner")
            item("researchNameBannerInput")->setProperty("text", value);
        else if (!blank.isEmpty())
            item("researchIntroPage")->setProperty(blank.constData(), value);
        click(item("stepPlanButton"));
        if (blank.isEmpty()) {
            QCOMPARE(currentPage(), QStringLiteral("Plan"));
            QVERIFY(m_stub->actions().isEmpty());
            // Later pages come and go without the check.
            item("researchIntroPage")->setProperty("schoolName", QString());
            // The school name has just been emptied, so reaching Share shows that the check guards
            // the way out of Intro and not the steps after it.
            click(item("stepShareButton"));
            QCOMPARE(currentPage(), QStringLiteral("Share"));
            return;
        }
        QCOMPARE(currentPage(), QStringLiteral("Intro"));
        QCOMPARE(m_stub->actions(), QStringList { "showMissingIntroFieldsMessage" });
        // The Continue button has to obey the same check as the step button.
        click(item("introContinueButton"));
        QCOMPARE(currentPage(), QStringLiteral("Intro"));
    }

    // The share page can be emptied in two ways: at once by newResearchStarted, or on its next
    // showing when a reset is pending.
    void sharePageResets()
    {
        openForm();
        QQuickItem *share = item("researchSharePage");
        // Writes through the page's import functions, so that all three parts have something to
        // lose.
        const auto fill = [share]() {
            QMetaObject::invokeMethod(
                share, "importMaterialsJson", Q_ARG(QVariant, QStringLiteral("[{\"name\":\"Lamp\"}]")));
            QMetaObject::invokeMethod(
                share, "importProtocolText", Q_ARG(QVariant, QStringLiteral("Water daily")));
            QMetaObject::invokeMethod(
                share, "importConclusionsText", Q_ARG(QVariant, QStringLiteral("Taller")));
        };
        // Reads the page back through its export functions and is true only when all three parts
        // are empty.
        const auto cleared = [share]() {
            QVariant materials, protocol, conclusions;
            QMetaObject::invokeMethod(share, "exportMaterialsJson", Q_RETURN_ARG(QVariant, materials));
            QMetaObject::invokeMethod(share, "exportProtocolText", Q_RETURN_ARG(QVariant, protocol));
            QMetaObject::invokeMethod(share, "exportConclusionsText", Q_RETURN_ARG(QVariant, conclusions));
            // An empty material list is written as an empty array.
            return materials.toString() == QLatin1String("[]") && protocol.toString().isEmpty()
                && conclusions.toString().isEmpty();
        };

        fill();
        emit m_stub->newResearchStarted();
        QVERIFY(cleared());
        // Having cleared itself, the page also withdraws the pending reset; otherwise its next
        // showing would clear new content.
        QCOMPARE(m_stub->actions(), QStringList { "clearSharePageResetPending" });

        // Shown with nothing pending: the page keeps its content.
        fill();
        // Needed for navigation: without the names the step button would not leave Intro.
        fillIntro();
        m_stub->m_calls.clear();
        click(item("stepShareButton"));
        QCOMPARE(currentPage(), QStringLiteral("Share"));
        QCOMPARE(m_stub->actions(), QStringList { "consumeSharePageResetPending" });
        QVERIFY(!cleared());

        // Shown with a reset pending: cleared.
        click(item("stepPlanButton"));
        // Set while Plan is showing, because the page asks for the flag when it is shown.
        m_stub->m_resetPending = true;
        click(item("stepShareButton"));
        QVERIFY(cleared());
    }

    // Both buttons save before they act, and a failed save ends the list right after saveResearch,
    // so nothing is exported or sent to the lab from unsaved data.
    void shareButtonsSaveFirst_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("pdf, saved") << QByteArray("createPdfButton") << true
                                    << QStringList { "saveResearch", "exportToPDF" };
        QTest::newRow("pdf, save failed")
            << QByteArray("createPdfButton") << false << QStringList { "saveResearch" };
        QTest::newRow("lab, saved") << QByteArray("goToLabButton") << true
                                    << QStringList { "saveResearch", "goToLab" };
        QTest::newRow("lab, save failed")
            << QByteArray("goToLabButton") << false << QStringList { "saveResearch" };
    }
    void shareButtonsSaveFirst()
    {
        QFETCH(QByteArray, button);
        QFETCH(bool, saved);
        QFETCH(QStringList, calls);
        openForm();
        fillIntro();
        click(item("stepShareButton"));
        m_stub->m_saveResult = saved;
        // Showing the share page has logged its question about a pending reset, which does not
        // belong to the expected calls.
        m_stub->m_calls.clear();
        click(item(button.constData()));
        QCOMPARE(m_stub->actions(), calls);
    }

    // The share page's buttons stay whole and in view at the screen sizes schools use.
    void shareButtonsInView_data()
    {
        quvarin::test::addScreenRows();
    }
    void shareButtonsInView()
    {
        QFETCH(QSize, screen);
        m_widget->resize(screen);
        // The layout follows the resize later, and measuring before that would use the size from
        // init().
        QTRY_COMPARE(root()->size(), QSizeF(screen));
        openForm();
        fillIntro();
        click(item("stepShareButton"));
        QTRY_VERIFY(item("researchSharePage")->isVisible());
        // A protocol and conclusions long enough that the cards need scrolling.
        QMetaObject::invokeMethod(item("researchSharePage"), "importProtocolText",
            Q_ARG(QVariant, QStringLiteral("Water each pot every morning.\n").repeated(12)));
        // Gives the layout time to settle around the long text before positions are read.
        QTest::qWait(50);
        const QRectF view(QPointF(0, 0), QSizeF(screen));
        QList<QPair<QString, QRectF>> placed;
        for (const char *name : { "shareBackButton", "createPdfButton", "goToLabButton" }) {
            QQuickItem *button = item(name);
            QVERIFY(button && button->isVisible());
            // Taken to scene coordinates, where the view starts at 0, 0, so that buttons with
            // different parents can be compared.
            const QRectF r = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            QVERIFY2(view.contains(r), qPrintable(QStringLiteral("%1 at y %2 to %3").arg(name).arg(r.top()).arg(r.bottom())));
            auto *label = button->property("contentItem").value<QQuickItem *>();
            QVERIFY(label);
            // The room for the label is the width without both paddings. The implicit width is
            // what the text would need in full, so a label that was shortened to fit is caught as
            // well.
            const double room = button->width() - button->property("leftPadding").toDouble()
                - button->property("rightPadding").toDouble();
            QVERIFY2(label->implicitWidth() <= room, name);
            // Each button is compared with those placed before it, which covers each pair once.
            for (const auto &other : placed)
                QVERIFY2(!r.intersects(other.second), qPrintable(other.first + " and " + name));
            placed << qMakePair(QString::fromLatin1(name), r);
        }
        // A picture of each size is stored next to the application's folder for viewing; mkpath()
        // also succeeds when the folder is already there.
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../review/sizes");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(m_widget->grabFramebuffer().save(
            folder + "/research_share_" + quvarin::test::screenName(screen) + ".png"));
    }

    // Changes on the window's side have to reach the open page through signals alone, without
    // showing the page again.
    void shareFollowsTheWindow()
    {
        openForm();
        fillIntro();
        click(item("stepShareButton"));
        QQuickItem *share = item("researchSharePage");
        m_stub->m_calls.clear();
        m_stub->m_files = QStringList { QStringLiteral("run.swk"), QStringLiteral("plant.png") };
        emit m_stub->attachedExperimentFilesChanged();
        // Each file becomes a row with its name and a lab flag. The flag comes from
        // isAttachedExperimentLabFile(), so it is true for run.swk and false for plant.png.
        const QVariantList rows = share->property("attachedFiles").toList();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].toMap().value("name").toString(), QStringLiteral("run.swk"));
        QVERIFY(rows[0].toMap().value("lab").toBool());
        QVERIFY(!rows[1].toMap().value("lab").toBool());

        m_stub->setMaterials(QStringLiteral("[{\"isChecked\":false,\"name\":\"Lamp\"}]"));
        QVariant materials;
        QMetaObject::invokeMethod(share, "exportMaterialsJson", Q_RETURN_ARG(QVariant, materials));
        // The text comes back exactly as it was set, so the materials survive reading and writing
        // unchanged.
        QCOMPARE(materials.toString(), m_stub->m_materials);

        click(item("uploadDropZone"));
        share->setProperty("attachedExperimentsExpanded", true);
        QQuickItem *list = item("attachedExperimentsList");
        QTRY_VERIFY(list->isVisible() && list->height() > 0);
        // Only the click on the drop zone is logged; taking over the files and materials and
        // expanding the list ask for no action.
        QCOMPARE(m_stub->actions(), QStringList { "addExperiments" });
    }

    void menuEntries()
    {
        openForm();
        QObject *menu = popup("researchMenuPanel");
        // Looks inside the menu's own contentItem, as for the dialogs, because item() searches
        // from the page's root.
        const auto entry = [menu](const char *name) {
            return findQuickItem(menu->property("contentItem").value<QQuickItem *>(), QString::fromLatin1(name));
        };
        click(item("researchMenuButton"));
        QTRY_VERIFY(menu->property("opened").toBool());
        click(entry("menuUserGuide"));
        // Each entry closes the menu, so it has to be gone before the button can open it for the
        // next one.
        QTRY_VERIFY(!menu->property("visible").toBool());
        click(item("researchMenuButton"));
        QTRY_VERIFY(menu->property("opened").toBool());
        click(entry("menuShowPdf"));
        QTRY_VERIFY(!menu->property("visible").toBool());
        QCOMPARE(m_stub->actions(), (QStringList { "showUserGuide", "showCreatedPdf" }));
        // The stub offers two languages, and the menu must hold both.
        QCOMPARE(menu->property("languages").toList().size(), 2);
    }
};

QUVARIN_TEST_MAIN(TestResearchPages)
#include "tst_researchpages.moc"
