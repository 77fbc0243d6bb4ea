/*
 * Runs the research window against its QML pages and checks what reaches the window's values, the
 * database, the log and the prompts. Each test function gets a new window over an emptied
 * researches table, while the settings object and the scripted prompt last for the whole run.
 * Tests bring up the form through showForm, act by setting page properties, calling the window
 * directly or sending mouse, key and drag events, then compare the results. Expected prompts are
 * read back from the scripted backend, so no message box waits for a person. A few tests write
 * small QML pages of their own to reach cases that the normal page does not offer.
 */
#include "testmain.h"

#include "app/desktopopener.h"
#include "app/multilanguage.h"
#include "app/paths.h"
#include "app/settings.h"
#include "research/researchwindow.h"
#include "shell/mainwindow.h"

#include "scriptedprompt.h"
#include "standinopener.h"

#include <QMimeData>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

namespace
{

// Opens the protected overrides to the test.
class ExposedResearchWindow : public CResearchWindow
{
public:
    using CResearchWindow::CResearchWindow;
    using CResearchWindow::eventFilter;
    using CResearchWindow::focusNextPrevChild;
};

QString researchFolder()
{
    return configFolder() + QStringLiteral("/Research");
}

// A research database holding the given names (only the name column is filled).
void storeResearches(const QStringList &names)
{
    // QVERIFY returns from the function it stands in, so a failure here ends only this helper: the
    // calling test is marked as failed but runs on.
    QVERIFY(QDir().mkpath(researchFolder()));
    {
        // The inner braces matter: the database handle and the query must both be destroyed before
        // removeDatabase below, or Qt warns that the connection is still in use and leaves the
        // query without a working connection.
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test_fixture"));
        db.setDatabaseName(researchFolder() + QStringLiteral("/research.md"));
        QVERIFY(db.open());
        QSqlQuery query(db);
        // Dropping the table makes each call replace the earlier set of names instead of adding to
        // it. That lets init empty the table and a test fill it again. The name is the primary
        // key, so passing the same name twice fails at the second insert.
        QVERIFY(query.exec(QStringLiteral("DROP TABLE IF EXISTS researches")));
        QVERIFY(query.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS researches (research_name TEXT PRIMARY KEY, school TEXT, class TEXT, "
            "student_name TEXT, research_question TEXT, scientific_background TEXT, hypothesis TEXT, "
            "research_title TEXT, independant_variable TEXT, dependant_variable TEXT, num_treatments "
            "INTEGER, "
            "treatments_detail TEXT, constant_factors TEXT, num_controls INTEGER, controls TEXT, duration "
            "TEXT, "
            "sampling_rate TEXT, repetitions INTEGER, materials TEXT, protocol TEXT, conclusions TEXT, "
            "experiments TEXT, created_pdf TEXT)")));
        for (const QString &name : names) {
            // The name is bound rather than pasted into the SQL, so quotes in it need no escaping.
            // The columns that are not named stay NULL.
            query.prepare(QStringLiteral("INSERT INTO researches (research_name) VALUES (?)"));
            query.addBindValue(name);
            QVERIFY(query.exec());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test_fixture"));
}

// A page file for the tests that need a page of their own.
QUrl writePage(QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    QFile file(dir.filePath(name));
    // QVERIFY cannot be used in a function that returns a value, so a failed open is reported as
    // an empty URL. On success the text reaches the disk when the local QFile closes on return,
    // before the caller loads the page.
    if (!file.open(QIODevice::WriteOnly))
        return QUrl();
    file.write(text);
    return QUrl::fromLocalFile(file.fileName());
}

// A reduced page tree: the three pages with every function of the table, less one.
QByteArray reducedPage(const QString &missing)
{
    // Getters are written as name, colon, QML expression. The entry planNumTreatmentsForSave:3
    // becomes a function of that name that returns 3. The values differ from one another, so a
    // result stored in the wrong field shows up.
    const QStringList exports
        = { "exportIndependentVariablesJson:\"iv\"", "exportDependentVariablesJson:\"dv\"",
              "planNumTreatmentsForSave:3", "planTreatmentsDetailForSave:\"td\"",
              "exportConstantFactorsJson:\"cf\"", "planNumControlsForSave:4", "planControlsForSave:\"co\"",
              "planDurationForSave:\"du\"", "planSamplingRateForSave:\"sr\"", "planRepetitionsForSave:5" };
    // Setters carry their parameter list, and the part before the bracket is the name compared
    // with the missing one. There are eight here and three for the share page;
    // missingPageFunctionKeepsTheValue counts on those numbers.
    const QStringList planImports = { "importIndependentVariablesJson(a)", "importDependentVariablesJson(a)",
        "importTreatmentsPlan(a, b)", "importConstantFactorsJson(a)", "importControlsPlan(a, b)",
        "importDurationPlan(a)", "importSamplingRatePlan(a)", "importRepetitionsPlan(a)" };
    const QStringList shareExports
        = { "exportMaterialsJson:\"ma\"", "exportProtocolText:\"pr\"", "exportConclusionsText:\"cn\"" };
    const QStringList shareImports
        = { "importMaterialsJson(a)", "importProtocolText(a)", "importConclusionsText(a)" };

    const auto functions = [&missing](const QStringList &getters, const QStringList &setters) {
        QString text;
        for (const QString &getter : getters) {
            // Field 0 is the name and everything from field 1 on is the expression, so an
            // expression with a colon of its own would survive the split.
            const QString name = getter.section(QLatin1Char(':'), 0, 0);
            if (name != missing)
                text += QStringLiteral("function %1() { return %2 }\n")
                            .arg(name, getter.section(QLatin1Char(':'), 1));
        }
        for (const QString &setter : setters) {
            const QString name = setter.section(QLatin1Char('('), 0, 0);
            // A generated setter ignores its arguments and only records its own name, which lets a
            // test see which setters were reached.
            if (name != missing)
                text += QStringLiteral("function %1 { calls.push(\"%2\") }\n").arg(setter, name);
        }
        return text;
    };
    // Each page object has its own calls list, so plan and share setters are counted apart. Both
    // function blocks are filled in by a single arg call, which never looks for placeholders
    // inside text it has just inserted.
    return QStringLiteral("import QtQuick 2.12\nItem {\n"
                          "Item { objectName: \"researchPlanPage\"; property var calls: []\n%1}\n"
                          "Item { objectName: \"researchSharePage\"; property var calls: []\n%2}\n}\n")
        .arg(functions(exports, planImports), functions(shareExports, shareImports))
        .toUtf8();
}

QList<QUrl> urlsOf(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    return urls;
}

} // namespace

// Qt Test calls init and cleanup around every test function and every data row, so rows do not
// share a window. What does carry over is the log file, the static right-to-left flag and the
// files on disk; init resets the flag, the table and the Resource folder, and log checks work from
// an offset.
class TestResearchWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSettings> m_settings;
    // Installed by address in initTestCase and taken out again in cleanupTestCase, so the prompt
    // code is not left with a pointer to it once this object is gone. Tests queue answers in
    // m_answers and read what was asked from m_requests.
    ScriptedPrompt m_prompt { QMessageBox::Ok };
    std::unique_ptr<ExposedResearchWindow> m_window;
    // Holds the pages that tests write for themselves. It is shared by the whole run, so each page
    // needs a file name of its own.
    QTemporaryDir m_dir;

    static QString reviewFolder()
    {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
    }

    // Looks the item up afresh on each call, because the form does not exist until showForm has
    // asked for it. The result is null when no item has that name, so an item of the form may only
    // be used after showForm.
    QQuickItem *item(const char *name) const { return m_window->findItem(QString::fromLatin1(name)); }

    // Switches the root to the form, waits until the form has been created, and only then picks
    // the page, since currentPage is a property of the form itself. Item visibility follows the
    // item tree and not the widget, so this also works while the window is hidden, as in the
    // hidden row of closeResearch.
    void showForm(const QString &page)
    {
        m_window->rootItem()->setProperty("showResearchForm", true);
        QTRY_VERIFY(item("researchFormRoot"));
        item("researchFormRoot")->setProperty("currentPage", page);
        QTRY_VERIFY(item("researchFormRoot")->isVisible());
    }

    void clickItem(QQuickItem *target)
    {
        QVERIFY(target);
        // The centre is taken in the item's own coordinates and mapped to the scene, which the
        // quick widget shows from its top left corner. An item of 200 by 30 placed at (100, 40) is
        // clicked at (200, 55).
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_window->quickWidget(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

    // Returns the messages written after the given offset, without their prefixes. The log keeps
    // growing over the run, so callers take logSize() just before the action they want to watch. A
    // log that cannot be opened gives an empty list.
    QStringList logLinesSince(qint64 offset) const
    {
        QFile log(configFolder() + QStringLiteral("/log_file.txt"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        log.seek(offset);
        QStringList lines;
        for (const QByteArray &line : log.readAll().split('\n')) {
            // Only the first colon followed by a space ends the prefix, and a line without one is
            // dropped. Colons inside the message are kept, so "openResearchesDatabase 2:" followed
            // directly by a path comes through whole.
            const int at = line.indexOf(": ");
            if (at >= 0)
                lines << QString::fromUtf8(line.mid(at + 2)).trimmed();
        }
        return lines;
    }
    // The banners' blue, allowing for the gradient's rounding.
    static bool isBannerBlue(const QColor &colour)
    {
        // Accepts red from 0 to 9, green from 119 to 129 and blue from 189 to 199.
        return colour.red() < 10 && qAbs(colour.green() - 124) < 6 && qAbs(colour.blue() - 194) < 6;
    }
    // The size of a file that does not exist is 0, so an offset taken before the first log line
    // reads the log from its start.
    qint64 logSize() const { return QFileInfo(configFolder() + QStringLiteral("/log_file.txt")).size(); }

private slots:
    void initTestCase()
    {
        // Must come before the first QQuickWindow is created, as the choice of backend has no
        // effect afterwards. Software rendering lets the picture tests run without a graphics
        // card.
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
        QVERIFY(QDir().mkpath(reviewFolder()));
        m_settings = std::make_unique<CSettings>();
        m_settings->m_debugMode = true;
        CPrompt::setBackend(&m_prompt);
    }
    void cleanupTestCase()
    {
        // By now cleanup has destroyed the last window, so nothing created by a test is still
        // using the prompt backend or the settings when they go.
        CPrompt::setBackend(nullptr);
        m_settings.reset();
    }
    void init()
    {
        // The flag is static and assistantButtonPoint changes it, so without this a right-to-left
        // row would affect the tests after it.
        MultiLanguage::rtl = false;
        storeResearches({});
        // Experiment files attached by an earlier test live here and would otherwise turn up in
        // the next window's list. The table and this folder are reset before the window is built,
        // so it starts from the empty state.
        QDir(researchFolder() + QStringLiteral("/Resource")).removeRecursively();
        m_prompt.reset();
        m_window = std::make_unique<ExposedResearchWindow>();
        m_window->resize(1920, 1080);
    }
    // Runs after a failed test too, so a window that a test left open does not stay in the way of
    // the next one.
    void cleanup() { m_window.reset(); }

    void pageLoadsOnTheSelectionPage()
    {
        QQuickItem *root = m_window->rootItem();
        QVERIFY(root);
        QCOMPARE(root->property("showResearchForm"), QVariant(false));
        QVERIFY(item("researchSelectionPage")->isVisible());
        // The form is created on demand: it is missing here, and not merely hidden, until
        // showResearchForm is set.
        QVERIFY(!item("researchFormRoot"));
        QCOMPARE(m_window->quickWidget()
                     ->rootContext()
                     ->contextProperty(QStringLiteral("cResearchWindow"))
                     .value<QObject *>(),
            static_cast<QObject *>(m_window.get()));
        QVERIFY(m_window->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(m_window->isWindow());
        QCOMPARE(m_window->minimumSize(), QSize(800, 500));
        QCOMPARE(m_window->widget(), static_cast<QWidget *>(m_window->quickWidget()));
        QVERIFY(m_window->quickWidget()->acceptDrops());
        QCOMPARE(m_window->m_databasePath, configFolder() + QStringLiteral("/Research/research.md"));
        QCOMPARE(m_window->workbookMeasurementNames().size(), 48);
        QVERIFY(!m_window->m_sharePageResetPending);
    }

    // With a page that does not load there is no root item, and the Set and Get calls must then
    // leave the values as they are. The name set on the window has to survive as well, although
    // there is no banner to hold it.
    void brokenPageLeavesAnEmptyWindow()
    {
        const QUrl broken
            = writePage(m_dir, QStringLiteral("Broken.qml"), "import QtQuick 2.12\nItem { width: }\n");
        QTest::ignoreMessage(QtWarningMsg, "Failed to load Research QML");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Broken\\.qml:2.*")));
        ExposedResearchWindow window(nullptr, Qt::WindowFlags(), broken);
        QVERIFY(!window.rootItem());
        window.m_values.school = QStringLiteral("Hillside");
        ResearchValues before = window.m_values;
        // The experiments list is always rebuilt from the attached files.
        before.experiments = QStringLiteral("[]");
        window.SetIntroValues();
        window.SetPlanValues();
        window.GetIntroValues();
        window.GetPlanValues();
        window.GetShareValues();
        QCOMPARE(window.m_values, before);
        window.setResearchName(QStringLiteral("Oak leaves"));
        QCOMPARE(window.researchName(), QStringLiteral("Oak leaves"));
        QVERIFY(!window.findItem(QStringLiteral("researchIntroPage")));
    }

    // Two items share the name leaf. The one tagged 1 lies three levels below the root but in the
    // first branch, the one tagged 2 is a direct child in the second. Depth-first search finds 1,
    // while a search level by level would find 2. The root itself is part of the search.
    void lookupIsDepthFirst()
    {
        const QUrl page = writePage(m_dir, QStringLiteral("Tree.qml"),
            "import QtQuick 2.12\n"
            "Item { objectName: \"top\"\n"
            "  Item { Item { Item { objectName: \"leaf\"; property int tag: 1 } } }\n"
            "  Item { objectName: \"leaf\"; property int tag: 2 }\n"
            "}\n");
        ExposedResearchWindow window(nullptr, Qt::WindowFlags(), page);
        QCOMPARE(window.findItem(QStringLiteral("top")), window.rootItem());
        QCOMPARE(window.findItem(QStringLiteral("leaf"))->property("tag").toInt(), 1);
        QVERIFY(!window.findItem(QStringLiteral("nothing")));
    }

    // Sends a full set of values to the pages, empties the window's copy, reads the pages back and
    // expects the same set. A field that either direction drops or alters breaks the final
    // comparison. The apostrophe, the line break and the percent sign in the texts are characters
    // that careless quoting or formatting would damage.
    void allValuesTravelThroughThePages()
    {
        m_window->show();
        showForm(QStringLiteral("Intro"));
        ResearchValues values;
        values.school = QStringLiteral("Hillside School");
        values.class_ = QStringLiteral("7b");
        values.student_name = QStringLiteral("Noa O'Brien");
        values.research_question = QStringLiteral("Do plants grow faster under blue light?");
        values.scientific_background = QStringLiteral("Chlorophyll absorbs\nblue and red light.");
        values.hypothesis = QStringLiteral("Blue light: taller plants.");
        values.research_title = QStringLiteral("Light and growth");
        // The lists as the pages write them: compact, keys in order, one object per explanation.
        values.independant_variable = QStringLiteral(
            "[{\"type\":0,\"variable\":\"Light colour\",\"measurementId\":0,\"explanation\":null}]");
        // The id is asked for instead of written down, so the test does not depend on how ids are
        // assigned to the display names.
        const int way = m_window->workbookMeasurementIdForDisplayName(m_window->workbookMeasurementNames().value(0));
        // One variable with two explanations is stored as two objects that differ only in the
        // explanation. The single arg call fills both places marked %1 with the same id.
        values.dependant_variable
            = QStringLiteral("[{\"type\":1,\"variable\":\"Height\",\"measurementId\":%1,\"explanation\":\"daily\"},"
                             "{\"type\":1,\"variable\":\"Height\",\"measurementId\":%1,\"explanation\":\"at noon\"}]")
                  .arg(way);
        values.num_treatments = 3;
        values.treatments_detail = QStringLiteral("red, blue, white");
        values.constant_factors = QStringLiteral(
            "[{\"type\":2,\"variable\":\"Water\",\"measurementId\":0,\"explanation\":null},"
            "{\"type\":2,\"variable\":\"Soil\",\"measurementId\":0,\"explanation\":null}]");
        values.num_controls = 1;
        values.controls = QStringLiteral("daylight");
        values.duration = QStringLiteral("14:00:00:00");
        // No setup window here and so no rate list: no label can be selected (the rate's way
        // through the plan page is tested with the main window in tst_researchplan).
        values.sampling_rate = QString();
        values.repetitions = 2;
        values.materials = QStringLiteral("[{\"isChecked\":false,\"name\":\"Lamp\"}]");
        values.protocol = QStringLiteral("Measure daily at 9:00.");
        // The text holds a literal %1, which would be replaced if it ever became part of a format
        // string given to arg.
        values.conclusions = QStringLiteral("%1 taller");
        // The experiments list is rebuilt from the attached files when values are read back, so
        // the file named in the JSON has to exist under exactly this path. It may be empty.
        const QString resource = researchFolder() + QStringLiteral("/Resource");
        QVERIFY(QDir().mkpath(resource));
        QFile run(resource + QStringLiteral("/run.swk"));
        QVERIFY(run.open(QIODevice::WriteOnly));
        run.close();
        values.experiments
            = QStringLiteral("[{\"name\":\"run.swk\",\"path\":\"%1/run.swk\",\"type\":0}]").arg(resource);
        values.created_pdf = QStringLiteral("/tmp/report.pdf");

        m_window->m_values = values;
        m_window->SetIntroValues();
        m_window->SetPlanValues();
        m_window->SetShareValues();
        // Checks one field on the page itself, so the round trip cannot pass with values that
        // never left the window.
        QCOMPARE(item("researchIntroPage")->property("studentName").toString(), values.student_name);

        // The window's copy is emptied so that what comes back can only be from the pages. The PDF
        // path is carried over by hand, because the three Get calls are not expected to supply it.
        ResearchValues cleared;
        cleared.created_pdf = values.created_pdf;
        m_window->m_values = cleared;
        m_window->GetIntroValues();
        m_window->GetPlanValues();
        m_window->GetShareValues();
        QCOMPARE(m_window->m_values, values);
    }

    // The first three letters of the warning decide which half of the test runs: Get rows check
    // reading, Set rows check writing. The page column is used only by the Set rows, to find the
    // list of recorded calls.
    void missingPageFunctionKeepsTheValue_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("page");
        QTest::newRow("plan duration") << "planDurationForSave"
                                       << "GetPlanValues: planDurationForSave failed"
                                       << "researchPlanPage";
        QTest::newRow("plan repetitions") << "planRepetitionsForSave"
                                          << "GetPlanValues: planRepetitionsForSave failed"
                                          << "researchPlanPage";
        QTest::newRow("share protocol") << "exportProtocolText"
                                        << "GetShareValues: exportProtocolText failed"
                                        << "researchSharePage";
        QTest::newRow("plan rate import") << "importSamplingRatePlan"
                                          << "SetPlanValues: importSamplingRatePlan failed"
                                          << "researchPlanPage";
        QTest::newRow("share materials import") << "importMaterialsJson"
                                                << "SetShareValues: importMaterialsJson failed"
                                                << "researchSharePage";
    }
    void missingPageFunctionKeepsTheValue()
    {
        QFETCH(QString, missing);
        QFETCH(QString, warning);
        QFETCH(QString, page);
        // The file is named after the missing function, so each row loads a page from a URL of its
        // own and no earlier row's page can be taken for it.
        const QUrl source = writePage(m_dir, missing + QStringLiteral(".qml"), reducedPage(missing));
        ExposedResearchWindow window(nullptr, Qt::WindowFlags(), source);
        QVERIFY(window.rootItem());
        // These values differ from what the page returns, so a kept field and a freshly read one
        // cannot be confused. In the "plan duration" row the duration stays "kept", while
        // repetitions turns from 9 into 5 and the protocol into "pr".
        ResearchValues kept;
        kept.duration = QStringLiteral("kept");
        kept.repetitions = 9;
        kept.protocol = QStringLiteral("kept");
        window.m_values = kept;

        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        if (warning.startsWith(QLatin1String("Get"))) {
            window.GetPlanValues();
            window.GetShareValues();
            // Fields whose functions exist must still be read: one missing function costs its own
            // field only, not the rest of the page.
            QCOMPARE(window.m_values.independant_variable, QStringLiteral("iv"));
            QCOMPARE(window.m_values.num_controls, 4);
            QCOMPARE(window.m_values.conclusions, QStringLiteral("cn"));
            QCOMPARE(window.m_values.duration,
                missing == "planDurationForSave" ? kept.duration : QStringLiteral("du"));
            QCOMPARE(window.m_values.repetitions, missing == "planRepetitionsForSave" ? kept.repetitions : 5);
            QCOMPARE(window.m_values.protocol,
                missing == "exportProtocolText" ? kept.protocol : QStringLiteral("pr"));
        } else {
            window.SetPlanValues();
            window.SetShareValues();
            const QStringList calls = window.findItem(page)->property("calls").toStringList();
            QVERIFY(!calls.contains(missing));
            // The plan page has eight setters and the share page three. With one left out, 7 or 2
            // calls must have been recorded, which shows that the failing call did not stop the
            // others.
            QCOMPARE(calls.size(), page == QLatin1String("researchPlanPage") ? 7 : 2);
        }
    }

    // Names are compared without regard to case or surrounding blanks, so " PLANTS " collides with
    // the stored "Plants". A research does not collide with itself: "plants" passes when the
    // loaded name is " Plants". A blank name passes here too; closing the research deals with that
    // case through a prompt of its own.
    void nameRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("loaded");
        QTest::addColumn<bool>("passes");
        QTest::newRow("blank") << "  "
                               << "" << true;
        QTest::newRow("free name") << "Oak leaves"
                                   << "" << true;
        QTest::newRow("stored, other case") << "plants"
                                            << "" << false;
        QTest::newRow("stored, other case, padded") << " PLANTS "
                                                    << "Oak" << false;
        QTest::newRow("the loaded name") << "plants"
                                         << " Plants" << true;
    }
    void nameRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, loaded);
        QFETCH(bool, passes);
        storeResearches({ QStringLiteral("Plants"), QStringLiteral("Rain") });
        m_window->setResearchName(name);
        m_window->m_loadedName = loaded;
        QCOMPARE(m_window->validateResearchNameBeforeSave(true), passes);
        if (passes) {
            QVERIFY(m_prompt.m_requests.isEmpty());
            return;
        }
        QCOMPARE(m_prompt.m_requests.size(), 1);
        QCOMPARE(m_prompt.m_requests[0].kind, CPrompt::Warning);
        QCOMPARE(m_prompt.m_requests[0].title, QString());
        QCOMPARE(m_prompt.m_requests[0].text,
            QStringLiteral(
                "A research with this name already exists. Please enter a different research name."));
        // With false the verdict is the same but nothing is shown, so the number of prompts stays
        // at 1.
        QVERIFY(!m_window->validateResearchNameBeforeSave(false));
        QCOMPARE(m_prompt.m_requests.size(), 1);
    }

    // A name set by the window locks the banner, and an empty one unlocks it so that the user can
    // type. Once unlocked, the text in the banner is what researchName() returns.
    void bannerIsReadOnlyOnlyForANamedResearch()
    {
        m_window->show();
        showForm(QStringLiteral("Intro"));
        QQuickItem *banner = item("researchNameBannerInput");
        m_window->setResearchName(QStringLiteral("Rain"));
        QCOMPARE(banner->property("text").toString(), QStringLiteral("Rain"));
        QVERIFY(item("researchFormRoot")->property("researchNameReadOnly").toBool());
        QVERIFY(banner->property("readOnly").toBool());
        m_window->setResearchName(QString());
        QCOMPARE(banner->property("text").toString(), QString());
        QVERIFY(!item("researchFormRoot")->property("researchNameReadOnly").toBool());
        // The banner is what the user typed.
        banner->setProperty("text", QStringLiteral("Typed"));
        QCOMPARE(m_window->researchName(), QStringLiteral("Typed"));
    }

    // Each row gives the state before closing, the button the prompt will answer with, and then
    // the expected result, log lines and prompt texts. A hidden window logs only the first line. A
    // visible one adds "CloseResearch 3" when closing is refused and "CloseResearch 2" when it may
    // go on.
    void closeResearch_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("boxes");
        const QString retryText
            = QStringLiteral("Research name is empty. Retry and enter a research name or discard.");
        const QString takenText = QStringLiteral(
            "A research with this name already exists. Please enter a different research name.");
        QTest::newRow("hidden") << false << "Hillside"
                                << "" << int(QMessageBox::Retry) << true << QStringList { "CloseResearch" }
                                << QStringList();
        QTest::newRow("no name, retry")
            << true << "Hillside"
            << "" << int(QMessageBox::Retry) << false << QStringList { "CloseResearch", "CloseResearch 3" }
            << QStringList { retryText };
        QTest::newRow("no name, discard")
            << true << "Hillside"
            << "" << int(QMessageBox::Discard) << true << QStringList { "CloseResearch", "CloseResearch 2" }
            << QStringList { retryText };
        // Without a name and without any content there is nothing to lose, so no question is
        // asked. The queued Retry would make the result false if a prompt did appear.
        QTest::newRow("nothing entered")
            << true << ""
            << "" << int(QMessageBox::Retry) << true << QStringList { "CloseResearch", "CloseResearch 2" }
            << QStringList();
        // The stored name is "Rain", so this row also covers the comparison without regard to
        // case.
        QTest::newRow("name of another research")
            << true << "Hillside"
            << "rain" << int(QMessageBox::Ok) << false << QStringList { "CloseResearch", "CloseResearch 3" }
            << QStringList { takenText };
        // The order of the lines is part of the check: the decision to close comes first, then the
        // save opens the database and ensures the schema before it goes on.
        QTest::newRow("free name saves")
            << true << "Hillside"
            << "Oak" << int(QMessageBox::Ok) << true
            << QStringList { "CloseResearch", "CloseResearch 2", "saveResearch",
                   "openResearchesDatabase 2:" + configFolder() + "/Research/research.md",
                   "ensureResearchesDbSchema", "saveResearch 2", "saveResearch 3" }
            << QStringList();
    }
    void closeResearch()
    {
        QFETCH(bool, visible);
        QFETCH(QString, school);
        QFETCH(QString, name);
        QFETCH(int, answer);
        QFETCH(bool, result);
        QFETCH(QStringList, log);
        QFETCH(QStringList, boxes);
        storeResearches({ QStringLiteral("Rain") });
        if (visible)
            m_window->show();
        showForm(QStringLiteral("Intro"));
        item("researchIntroPage")->setProperty("schoolName", school);
        m_window->setResearchName(name);
        m_prompt.m_answers = { QMessageBox::StandardButton(answer) };
        // Taken after the set-up and directly before the call, so that lines logged while the form
        // was being shown are not counted.
        const qint64 offset = logSize();
        QCOMPARE(m_window->CloseResearch(), result);
        QCOMPARE(logLinesSince(offset), log);
        QCOMPARE(m_prompt.texts(), boxes);
        // Only the text about the empty name begins this way. The prompt about a taken name is
        // left out, as it does not offer Retry and Discard.
        if (!boxes.isEmpty() && boxes[0].startsWith(QLatin1String("Research name"))) {
            QCOMPARE(m_prompt.m_requests[0].kind, CPrompt::Information);
            QCOMPARE(m_prompt.m_requests[0].buttons, QMessageBox::Retry | QMessageBox::Discard);
        }
    }

    // The accepted column is for the enter and move events, the imported one for the drop.
    // Extensions count in either case, as RUN.SWK shows, and a single unsupported file refuses the
    // whole drag. The plan and intro rows use a point that would be over the area on the share
    // page, so only the page makes the difference.
    void dragAndDrop_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("overArea");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("imported");
        QTest::newRow("share, area, supported")
            << "Share" << true << QStringList { "RUN.SWK", "a.jpeg" } << true << true;
        QTest::newRow("share, area, one unsupported")
            << "Share" << true << QStringList { "a.png", "notes" } << false << false;
        QTest::newRow("share, outside the area")
            << "Share" << false << QStringList { "a.png" } << false << false;
        QTest::newRow("plan page") << "Plan" << true << QStringList { "a.png" } << false << false;
        QTest::newRow("intro page") << "Intro" << true << QStringList { "a.qvd" } << false << false;
    }
    void dragAndDrop()
    {
        QFETCH(QString, page);
        QFETCH(bool, overArea);
        QFETCH(QStringList, files);
        QFETCH(bool, accepted);
        QFETCH(bool, imported);
        QTemporaryDir sources;
        // The loop variable is a reference, so each bare name in the list is replaced by its full
        // path as the empty file is created.
        for (QString &file : files) {
            file = sources.filePath(file);
            QFile touch(file);
            QVERIFY(touch.open(QIODevice::WriteOnly));
        }
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The drop zone has its size and place only while the share page is laid out. Both points
        // are therefore measured there first, and the page of the row is chosen afterwards. The
        // outside point lies 40 pixels above the zone's top edge.
        showForm(QStringLiteral("Share"));
        QQuickItem *zone = item("uploadDropZone");
        QTRY_VERIFY(zone->width() > 100);
        const QPoint inside = zone->mapToScene(QPointF(zone->width() / 2, zone->height() / 2)).toPoint();
        const QPoint outside = zone->mapToScene(QPointF(zone->width() / 2, -40)).toPoint();
        item("researchFormRoot")->setProperty("currentPage", page);
        const QPoint at = overArea ? inside : outside;
        QWidget *widget = m_window->quickWidget();

        QMimeData mime;
        mime.setUrls(urlsOf(files));
        // The events are built by hand and given straight to the filter, since a real drag would
        // need the window system. This one offers both copy and move; once accepted it must be set
        // to copy, so that the user's own file stays where it is.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCOMPARE(m_window->eventFilter(widget, &enter), accepted);
        QCOMPARE(zone->property("uploadDragActive").toBool(), accepted);
        if (accepted)
            QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDragMoveEvent move(at + QPoint(2, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCOMPARE(m_window->eventFilter(widget, &move), accepted);
        QCOMPARE(zone->property("uploadDragActive").toBool(), accepted);

        // Leaving must clear the highlight, yet the filter returns false so that the event also
        // goes on to the widget.
        QDragLeaveEvent leave;
        QVERIFY(!m_window->eventFilter(widget, &leave));
        QVERIFY(!zone->property("uploadDragActive").toBool());

        // Entering again turns the highlight back on for an accepted drag, so the check after the
        // drop shows that the drop itself clears it.
        m_window->eventFilter(widget, &enter);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCOMPARE(m_window->eventFilter(widget, &drop), imported);
        QVERIFY(!zone->property("uploadDragActive").toBool());
        // The second file is looked at only when an import is expected. The rows that expect none
        // may list a single file, and index 1 would then be out of range.
        const QStringList expected = imported
            ? QStringList { QFileInfo(files[0]).fileName(), QFileInfo(files[1]).fileName() }
            : QStringList();
        QCOMPARE(m_window->attachedExperimentFiles(), expected);
        if (imported) {
            QVERIFY(item("researchSharePage")->property("attachedExperimentsExpanded").toBool());
        }

        // Events of other objects go to the base filter.
        QDropEvent other(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QVERIFY(!m_window->eventFilter(m_window.get(), &other));
    }

    void tabStaysInThePage()
    {
        m_window->show();
        m_window->activateWindow();
        // Keyboard focus is given only to the active window, so the focus checks below would fail
        // if they ran before activation.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        showForm(QStringLiteral("Intro"));
        m_window->quickWidget()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_window->quickWidget()));
        // Returning false in both directions means that the widget level does not move the focus,
        // which leaves Tab and Backtab to the page.
        QVERIFY(!m_window->focusNextPrevChild(true));
        QVERIFY(!m_window->focusNextPrevChild(false));

        QSet<QString> reached;
        // Twelve steps give the focus room to pass through the fields. The set ignores repeats,
        // and only two names are required below, so the exact tab order may change without
        // breaking the test.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(m_window->quickWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_window->quickWidget()));
            if (QQuickItem *focused = m_window->quickWidget()->quickWindow()->activeFocusItem())
                reached.insert(focused->objectName());
        }
        QVERIFY2(reached.contains(QStringLiteral("introSchoolField")),
            qPrintable(QStringList(reached.values()).join(',')));
        QVERIFY(reached.contains(QStringLiteral("introClassField")));
        const QQuickItem *before = m_window->quickWidget()->quickWindow()->activeFocusItem();
        // Going back must move to another item inside the page while the quick widget keeps the
        // widget focus.
        QTest::keyClick(m_window->quickWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_window->quickWidget()));
        QVERIFY(m_window->quickWidget()->quickWindow()->activeFocusItem() != before);
    }

    void assistantButtonPoint_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void assistantButtonPoint()
    {
        QFETCH(bool, rtl);
        MultiLanguage::rtl = rtl;
        m_window->setGeometry(100, 50, 1200, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Left to right the point is 20 pixels in from the right edge, here x = 1180; right to
        // left it is at x = 45. Mapping through the window keeps the check valid wherever the
        // window manager places it.
        const QPoint expected = m_window->mapToGlobal(rtl ? QPoint(45, 13) : QPoint(1200 - 20, 13));
        QCOMPARE(m_window->getAIBOtButtonPoint(), expected);
        QCOMPARE(m_window->isRtl(), rtl);

        // A window without an area has no point to offer.
        m_window->hide();
        // The window has a minimum size of 800 by 500, which would stop the resize to nothing, so
        // it is lifted first.
        m_window->setMinimumSize(0, 0);
        m_window->resize(0, 0);
        QCOMPARE(m_window->width(), 0);
        QCOMPARE(m_window->getAIBOtButtonPoint(), QPoint(-1000, -1000));
    }

    // Before a main window exists the language functions must fall back quietly: an empty list,
    // index 0, and a selection that does nothing and shows nothing.
    void languagesWithoutMainWindow()
    {
        QVERIFY(!p_MainWindow);
        QVERIFY(m_window->availableLanguages().isEmpty());
        QCOMPARE(m_window->currentLanguageIndex(), 0);
        m_window->selectResearchLanguage(3);
        QVERIFY(m_prompt.m_requests.isEmpty());
    }

    void languagesOfTheMainWindow()
    {
        MainWindow mainWindow;
        MultiLanguage *language = mainWindow.multiLanguage();
        // Set directly on the object, so that the starting language is chosen without the restart
        // message.
        language->m_selectedLanguage = 2;
        const QVariantList list = m_window->availableLanguages();
        QCOMPARE(list.size(), 22);
        for (int i = 0; i < list.size(); ++i) {
            const QVariantMap entry = list[i].toMap();
            QCOMPARE(entry.value("index").toInt(), i);
            QCOMPARE(entry.value("name").toString(), language->m_languageNames[size_t(i)]);
            QCOMPARE(entry.value("selected").toBool(), i == 2);
        }
        QCOMPARE(m_window->currentLanguageIndex(), 2);

        // With 22 languages the valid indexes run from 0 to 21. So 22 is the first one past the
        // end and -1 the first one before the start; neither may change the selection or raise a
        // prompt.
        for (int index : { 22, -1, 100 })
            m_window->selectResearchLanguage(index);
        QCOMPARE(language->m_selectedLanguage, 2);
        QVERIFY(m_prompt.m_requests.isEmpty());

        // Index 19 is a right-to-left language and index 0 is not, so the two selections turn the
        // direction on and off again.
        m_window->selectResearchLanguage(19);
        QCOMPARE(m_prompt.texts(), QStringList { "Changes will take effect after restarting Quvarin." });
        QCOMPARE(m_prompt.m_requests[0].title, QStringLiteral("Quvarin"));
        QCOMPARE(m_window->currentLanguageIndex(), 19);
        QVERIFY(m_window->isRtl());
        m_window->selectResearchLanguage(0);
        QVERIFY(!m_window->isRtl());
    }

    void showCreatedPdf_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("opens");
        QTest::newRow("pdf") << "report.pdf" << true;
        QTest::newRow("upper-case PDF, padded") << "  REPORT.PDF " << true;
        QTest::newRow("blank") << "   " << false;
        QTest::newRow("missing") << "gone.pdf" << false;
        QTest::newRow("directory") << "folder.pdf" << false;
        QTest::newRow("program") << "run.sh" << false;
        QTest::newRow("desktop entry") << "viewer.desktop" << false;
        QTest::newRow("link to a program") << "link.pdf" << false;
    }
    void showCreatedPdf()
    {
        QFETCH(QString, stored);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        // The script and the desktop entry get a PDF header as well, so their content looks no
        // different from a real report and they have to be refused on other grounds. The name
        // gone.pdf is deliberately not created.
        for (const char *name : { "report.pdf", "REPORT.PDF", "run.sh", "viewer.desktop" }) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4\n");
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.pdf")));
        // The link's own name ends in .pdf, but it leads to the script. Judging by the stored name
        // alone would let it through.
        QVERIFY(
            QFile::link(dir.filePath(QStringLiteral("run.sh")), dir.filePath(QStringLiteral("link.pdf"))));
        // Puts the full path in place of the bare name and keeps the blanks around it, so "
        // REPORT.PDF " still has its padding when the window gets it. A blank entry has no name to
        // replace and is passed on unchanged.
        const QString path = stored.trimmed().isEmpty()
            ? stored
            : stored.replace(stored.trimmed(), dir.filePath(stored.trimmed()));
        m_window->m_values.created_pdf = path;

        quvarin::test::StandInOpener desktop;
        QVERIFY(desktop.isValid());
        m_window->showCreatedPdf();
        // Opening runs through a child object of the window that lives until the attempt is over.
        // Reading the result earlier could miss a file that is still being opened.
        QTRY_VERIFY(m_window->findChildren<CDesktopOpener *>().isEmpty());
        if (opens) {
            QCOMPARE(desktop.opened(),
                QStringList { QString::fromUtf8(QUrl::fromLocalFile(path.trimmed()).toEncoded()) });
            QVERIFY(m_prompt.m_requests.isEmpty());
            return;
        }
        QCOMPARE(desktop.opened(), QStringList());
        QCOMPARE(m_prompt.m_requests.size(), 1);
        QCOMPARE(m_prompt.m_requests[0].title, QStringLiteral("Show PDF"));
        QCOMPARE(m_prompt.m_requests[0].text, QStringLiteral("A PDF file for this research was not found"));
    }

    void windowServices()
    {
        QStringList calls;
        m_window->m_showHelpHook = [&calls]() { calls << "help"; };
        m_window->m_openAssistantHook = [&calls]() { calls << "assistant"; };
        // Called by name, as the page does it, which also proves that both functions are known to
        // Qt's meta-object system.
        QVERIFY(QMetaObject::invokeMethod(m_window.get(), "showUserGuide"));
        QVERIFY(QMetaObject::invokeMethod(m_window.get(), "openMentarixChatbot"));
        // The extra brackets are needed because the preprocessor does not treat braces as
        // grouping: the comma in the list would split the macro's arguments.
        QCOMPARE(calls, (QStringList { "help", "assistant" }));

        m_window->showMissingIntroFieldsMessage();
        QCOMPARE(m_prompt.m_requests.size(), 1);
        QCOMPARE(m_prompt.m_requests[0].kind, CPrompt::Information);
        QCOMPARE(m_prompt.m_requests[0].title, QStringLiteral("Research"));
        QCOMPARE(m_prompt.m_requests[0].text,
            QStringLiteral(
                "You must fill in the school name, class, your name and research name before continuing"));
        QCOMPARE(m_prompt.m_requests[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    // Setting the same text twice signals one change only. Clearing the fields signals another and
    // marks the share page for a reset; reading that mark also removes it, so the second read
    // returns false.
    void materialsProperty()
    {
        QSignalSpy spy(m_window.get(), &CResearchWindow::shareMaterialsJsonChanged);
        m_window->setProperty("shareMaterialsJson", QStringLiteral("[{\"name\":\"Lamp\"}]"));
        m_window->setProperty("shareMaterialsJson", QStringLiteral("[{\"name\":\"Lamp\"}]"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(m_window->m_values.materials, QStringLiteral("[{\"name\":\"Lamp\"}]"));
        m_window->clearNewResearchFields();
        QCOMPARE(spy.count(), 2);
        QVERIFY(m_window->consumeSharePageResetPending());
        QVERIFY(!m_window->consumeSharePageResetPending());
    }

    // The main flow as a student goes through it, by mouse and keyboard.
    void mainFlowThroughThePages()
    {
        storeResearches({ QStringLiteral("Rain") });
        // An empty hook takes the place of the real action, so nothing is opened should the flow
        // ask for the assistant.
        m_window->m_openAssistantHook = []() {};
        m_window->ShowResearch();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Clicks are aimed at item positions, so the page must have its final width before the
        // first of them is worked out.
        QTRY_COMPARE(m_window->rootItem()->width(), 1920.0);
        QCOMPARE(item("researchList")->property("count").toInt(), 1);

        clickItem(item("newResearchButton"));
        QTRY_VERIFY(item("researchFormRoot"));
        QVERIFY(m_window->m_sharePageResetPending);
        // The dialog is searched for as a plain QObject because item() returns only visual items,
        // and a popup is not one itself.
        QObject *invitation
            = m_window->rootItem()->findChild<QObject *>(QStringLiteral("researchMentarixDialog"));
        QTRY_VERIFY(invitation->property("opened").toBool());
        QMetaObject::invokeMethod(invitation, "close");
        // A popup remains visible while it closes and could take the next click, so the test waits
        // until it is gone.
        QTRY_VERIFY(!invitation->property("visible").toBool());

        // Continue with an empty intro stays on Intro.
        clickItem(item("introContinueButton"));
        // The one request is the message about missing fields. The count must still be 1 after the
        // second attempt below, which shows that the completed page raised no further message.
        QCOMPARE(m_prompt.m_requests.size(), 1);
        QCOMPARE(item("researchFormRoot")->property("currentPage").toString(), QStringLiteral("Intro"));

        // Types as a user would: click the field, wait until it has the focus, then send the keys
        // to the widget, which passes them to the focused item. Without the wait the first letters
        // could land in the previous field.
        const auto type = [this](const char *field, const QString &text) {
            clickItem(item(field));
            QTRY_VERIFY(item(field)->hasActiveFocus());
            QTest::keyClicks(m_window->quickWidget(), text);
        };
        type("researchNameBannerInput", QStringLiteral("Oak"));
        type("introSchoolField", QStringLiteral("Hillside"));
        type("introClassField", QStringLiteral("7b"));
        type("introStudentField", QStringLiteral("Noa"));
        clickItem(item("introContinueButton"));
        QCOMPARE(m_prompt.m_requests.size(), 1);
        QCOMPARE(item("researchFormRoot")->property("currentPage").toString(), QStringLiteral("Plan"));

        clickItem(item("stepShareButton"));
        QCOMPARE(item("researchFormRoot")->property("currentPage").toString(), QStringLiteral("Share"));
        // Opening the share page uses up the reset that was left pending when the new research was
        // started.
        QVERIFY(!m_window->m_sharePageResetPending);

        const qint64 offset = logSize();
        // No answer is queued because no question is expected: "Oak" is not stored yet. Closing
        // also reads the typed texts from the pages into m_values, which the next two checks rely
        // on.
        QVERIFY(m_window->CloseResearch());
        QCOMPARE(m_window->m_values.school, QStringLiteral("Hillside"));
        QCOMPARE(m_window->m_values.student_name, QStringLiteral("Noa"));
        QVERIFY(logLinesSince(offset).contains(QStringLiteral("saveResearch")));
    }

    // Saves pictures of the selection page and the three form pages for people to look at, and
    // makes a few rough checks on the first two so that a blank picture does not pass unnoticed.
    void reviewPictures()
    {
        storeResearches({ QStringLiteral("Plants and blue light"), QStringLiteral("Rain in our town") });
        m_window->setGeometry(0, 0, 1920, 1080);
        m_window->ShowResearch();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_COMPARE(m_window->quickWidget()->size(), QSize(1920, 1080));
        QTRY_COMPARE(item("researchList")->property("count").toInt(), 2);
        // The list has its rows by now, but the frame may not have been drawn yet; the short wait
        // gives it time before the picture is taken.
        QTest::qWait(100);
        QImage selection = m_window->quickWidget()->grabFramebuffer();
        QCOMPARE(selection.size(), QSize(1920, 1080));
        QVERIFY(selection.save(reviewFolder() + QStringLiteral("/research_selection.png")));
        QVERIFY2(isBannerBlue(selection.pixelColor(4, 4)), qPrintable(selection.pixelColor(4, 4).name()));

        m_window->m_values.school = QStringLiteral("Hillside School");
        m_window->m_values.class_ = QStringLiteral("7b");
        m_window->m_values.student_name = QStringLiteral("Noa");
        m_window->m_values.research_question = QStringLiteral("Do plants grow faster under blue light?");
        m_window->m_values.hypothesis = QStringLiteral("Plants under blue light grow taller in two weeks.");
        m_window->setResearchName(QStringLiteral("Plants and blue light"));
        showForm(QStringLiteral("Intro"));
        QTest::qWait(100);
        QImage form = m_window->quickWidget()->grabFramebuffer();
        QVERIFY(form.save(reviewFolder() + QStringLiteral("/research_form_intro.png")));
        QVERIFY2(isBannerBlue(form.pixelColor(4, 4)), qPrintable(form.pixelColor(4, 4).name()));
        QSet<QRgb> seen;
        // Sampling every 12th pixel looks at 160 by 90 points, 14400 in all. More than 20
        // different colours among them means that text and fields were drawn, not just a plain
        // background.
        for (int y = 0; y < 1080; y += 12)
            for (int x = 0; x < 1920; x += 12)
                seen.insert(form.pixel(x, y));
        QVERIFY2(seen.size() > 20, qPrintable(QString::number(seen.size())));

        // The other two steps, for the reviewer.
        m_window->m_values.treatments_detail = QStringLiteral("Red, blue and white light, 12 hours a day");
        m_window->m_values.duration = QStringLiteral("14:00:00:00");
        m_window->m_values.protocol
            = QStringLiteral("Water each pot with 50 ml every morning and measure the height.");
        // The form already exists at this point, so the new plan and share values have to be sent
        // to its pages explicitly.
        m_window->SetPlanValues();
        m_window->SetShareValues();
        for (const char *page : { "Plan", "Share" }) {
            item("researchFormRoot")->setProperty("currentPage", QString::fromLatin1(page));
            QTest::qWait(100);
            // The page name is put in lower case for the file name, so "Plan" is saved as
            // research_form_plan.png.
            QVERIFY(m_window->quickWidget()->grabFramebuffer().save(reviewFolder()
                + QStringLiteral("/research_form_%1.png").arg(QString::fromLatin1(page).toLower())));
        }
    }
};

QUVARIN_TEST_MAIN(TestResearchWindow)
#include "tst_researchwindow.moc"
