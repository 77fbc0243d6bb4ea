// Attached experiment files of the research window and the attach-lab dialog, on real files
// and a real research database.
#include "testmain.h"

#include "app/paths.h"
#include "app/settings.h"
#include "research/researchprojectwindow.h"
#include "research/saveresearchlabdialog.h"
#include "shell/prompt.h"
#include "ui_saveresearchlabdialog.h"

#include "failingsync.h"
#include "scriptedprompt.h"
#include "urlrecorder.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

namespace
{
// Root for the database and the copies. init() deletes it with everything in it, so configFolder()
// has to lead to a place meant for tests.
QString researchFolder()
{
    return configFolder() + QStringLiteral("/Research");
}
// Imported files are copied here, whichever research they belong to, so one set of file names is
// shared by all of them.
QString resourceFolder()
{
    return researchFolder() + QStringLiteral("/Resource");
}

// Runs SQL through the command-line tool, so checks do not depend on the code under test. The
// database is research.md in spite of its suffix. SQL errors go to the error stream and are not
// returned: a failed query looks like an empty result.
QString sqlite(const QString &sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), { researchFolder() + QStringLiteral("/research.md"), sql });
    // False also when the program could not be started. The marker text then makes the caller's
    // comparison fail visibly.
    if (!process.waitForFinished(30000))
        return QStringLiteral("<sqlite3 did not finish>");
    // Columns come back joined by a bar and NULL prints as nothing, so a row of Rain and NULL
    // reads "Rain|". Trimming takes off the final line break.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A research table holding the given names, made with the command line.
void storeResearches(const QStringList &names, const QString &experiments = QString())
{
    // The tool creates a missing database file but not the folder around it.
    QDir().mkpath(researchFolder());
    // The basic table has no experiments column, which lets a test check that attaching copes with
    // a table lacking it.
    QString sql = QStringLiteral(
        "DROP TABLE IF EXISTS researches; CREATE TABLE researches (research_name TEXT PRIMARY KEY, "
        "school TEXT, class TEXT, student_name TEXT, research_question TEXT, scientific_background TEXT, "
        "hypothesis TEXT, research_title TEXT);");
    for (const QString &name : names) {
        // replace() changes the string it is called on, so it works on a copy. Doubling a single
        // quote is how SQL writes one inside a text.
        QString quoted = name;
        sql += QStringLiteral(" INSERT INTO researches (research_name) VALUES ('%1');")
                   .arg(quoted.replace(QLatin1Char('\''), QStringLiteral("''")));
    }
    // Null and empty mean different things here: a null string leaves the column out, while an
    // empty one creates the column and stores empty text.
    if (!experiments.isNull()) {
        // The update has no condition, so each row gets the same value. The value is not escaped
        // and must not contain a single quote.
        sql += QStringLiteral(" ALTER TABLE researches ADD COLUMN experiments TEXT; UPDATE researches SET "
                              "experiments = '%1';")
                   .arg(experiments);
    }
    sqlite(sql);
}

// Creates missing parent folders, replaces old content and returns the path, so a call can be used
// directly as an argument. A file that cannot be opened gives a null string.
QString writeFile(const QString &path, const QByteArray &content = "data")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}
}

// Windows are built per test, while the settings, the prompt backend and the temporary folders
// last for the whole run. Only the research folder and the recorded prompts are cleared between
// tests.
class TestResearchAttach : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSettings> m_settings;
    // Given to CPrompt as its backend. Tests set the replies in m_answers and read what would have
    // been shown from m_requests.
    ScriptedPrompt m_prompt { QMessageBox::Ok };
    QTemporaryDir m_pages;
    // Source files live outside the research folder, so an import has to make a real copy. This
    // folder is not emptied between tests.
    QTemporaryDir m_sources;
    QUrl m_emptyPage;

    std::unique_ptr<CResearchWindow> window()
    {
        // The empty page is passed in so that the tests need only the window's own methods, not
        // its normal contents.
        return std::make_unique<CResearchWindow>(nullptr, Qt::WindowFlags(), m_emptyPage);
    }
    QString source(const QString &name) { return writeFile(m_sources.filePath(name)); }

private slots:
    void initTestCase()
    {
        // Kept until cleanupTestCase(), so each window is created and destroyed while the settings
        // exist.
        m_settings = std::make_unique<CSettings>();
        CPrompt::setBackend(&m_prompt);
        QFile page(m_pages.filePath(QStringLiteral("Empty.qml")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        // The text is flushed to disk at the latest when the file object goes out of scope at the
        // end of this method, before the first window loads the page.
        page.write("import QtQuick 2.12\nItem {}\n");
        m_emptyPage = QUrl::fromLocalFile(page.fileName());
        // Two dialog tests save pictures here, and saving an image does not create missing
        // folders.
        QVERIFY(QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/../review")));
    }
    void cleanupTestCase()
    {
        // The backend is a member of this object, so CPrompt must let go of it before the object
        // is destroyed.
        CPrompt::setBackend(nullptr);
        m_settings.reset();
    }
    void init()
    {
        // Runs before each test and each data row. With no database and no copies left, numbering
        // of file names starts afresh and a test needing a database has to make its own.
        QDir(researchFolder()).removeRecursively();
        m_prompt.reset();
    }

    void samePictureGetsNumberedNames()
    {
        auto w = window();
        QSignalSpy changed(w.get(), &CResearchWindow::attachedExperimentFilesChanged);
        const QString photo = source(QStringLiteral("photo.png"));
        // The first copy keeps its name; the next two find photo.png taken and get _1 and _2
        // before the suffix.
        for (int i = 0; i < 3; ++i)
            w->importExperimentFiles({ photo });
        QCOMPARE(w->attachedExperimentFiles(), QStringList({ "photo.png", "photo_1.png", "photo_2.png" }));
        // One signal comes for each import that added something.
        QCOMPARE(changed.count(), 3);
        QVERIFY(QFileInfo::exists(resourceFolder() + QStringLiteral("/photo_2.png")));
        // The whole file name is compared, so photo is free although photo.png exists, and a name
        // without a suffix gets no trailing dot.
        QCOMPARE(w->uniqueResourceFilePath(resourceFolder(), QStringLiteral("photo")),
            resourceFolder() + QStringLiteral("/photo"));
    }

    void suffixRules_data()
    {
        // Supported tells whether the file may be attached at all, and lab whether it is a lab
        // file and not a picture. Letter case in the suffix makes no difference.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("supported");
        QTest::addColumn<bool>("lab");
        QTest::newRow("upper-case lab") << "RUN.SWK" << true << true;
        QTest::newRow("exchange") << "a.qvd" << true << true;
        QTest::newRow("upper-case picture") << "IMG.JPEG" << true << false;
        QTest::newRow("no suffix") << "notes" << false << false;
        QTest::newRow("other") << "data.csv" << false << false;
        // A name ending in a dot has an empty suffix and is treated like one with no dot.
        QTest::newRow("dot only") << "run." << false << false;
    }
    void suffixRules()
    {
        QFETCH(QString, name);
        QFETCH(bool, supported);
        QFETCH(bool, lab);
        auto w = window();
        // The folder /d/ is made up, so the answer comes from the suffix and not from a look at
        // the disk.
        QCOMPARE(w->isSupportedExperimentFilePath(QStringLiteral("/d/") + name), supported);
        QCOMPARE(w->isAttachedExperimentLabFile(name), lab);
        const QString path = source(name);
        // The expected warning must be announced before the call that logs it, and Qt Test fails
        // the row if it does not arrive.
        if (!supported)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Skipping unsupported")));
        // The second file has a good suffix but does not exist. It is left out without keeping the
        // first from being attached.
        w->importExperimentFiles({ path, m_sources.filePath(QStringLiteral("missing.png")) });
        QCOMPARE(w->attachedExperimentFiles(), supported ? QStringList { name } : QStringList());
        // The return value counts the files added. A supported file goes in a second time under a
        // numbered name, and an unsupported one gives 0.
        QCOMPARE(w->importExperimentFilesFromDrop({ QUrl::fromLocalFile(path) }), 0 + (supported ? 1 : 0));
    }

    // A copy the disk did not confirm is not attached, and the user hears which and why; the
    // files that went in stay attached.
    void unconfirmedCopyIsToldAndNotAttached()
    {
        auto w = window();
        const QString good = source(QStringLiteral("good.png"));
        // Attached while the disk still works, so there is an earlier entry that the failure must
        // leave in place.
        w->importExperimentFiles({ good });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to copy")));
        {
            // The failure is limited to this block and to the resource folder. EIO is the code
            // whose system text is looked for in the message below.
            quvarin::test::FailingSync disk(resourceFolder(), EIO);
            w->importExperimentFiles({ source(QStringLiteral("run.swk")) });
        }
        QCOMPARE(w->attachedExperimentFiles(), QStringList { "good.png" });
        // Hidden entries are listed too, so a temporary file left by the failed copy would show up
        // here.
        QCOMPARE(QDir(resourceFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { "good.png" });
        QCOMPARE(m_prompt.m_requests.size(), 1);
        QCOMPARE(m_prompt.m_requests[0].kind, CPrompt::Warning);
        const QString text = m_prompt.m_requests[0].text;
        // The message has to name the file and carry the system's reason, since the user cannot
        // otherwise tell which of several files failed.
        QVERIFY2(text.contains(QStringLiteral("could not")) && text.contains(QStringLiteral("run.swk"))
                && text.contains(QStringLiteral("Input/output error")),
            qPrintable(text));

        // A removal that fails says why and keeps the file listed.
        m_prompt.reset();
        QVERIFY(QFile::remove(resourceFolder() + QStringLiteral("/good.png")));
        // A folder now sits where the file was. It holds a subfolder because an empty folder might
        // still be removed by a plain delete.
        QVERIFY(QDir().mkpath(resourceFolder() + QStringLiteral("/good.png/inside")));
        m_prompt.m_answers = { QMessageBox::Yes };
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to remove")));
        QVERIFY(!w->removeAttachedExperimentFile(QStringLiteral("good.png")));
        // The first request is the question answered with Yes, the second the report of the
        // failure.
        QCOMPARE(m_prompt.m_requests.size(), 2);
        QVERIFY2(m_prompt.m_requests[1].text.contains(QStringLiteral("could not be removed")),
            qPrintable(m_prompt.m_requests[1].text));
        QCOMPARE(w->attachedExperimentFiles(), QStringList { "good.png" });
    }

    void oneUnsupportedFileRefusesTheDrop()
    {
        auto w = window();
        // The items are of two kinds, a QUrl and a plain string holding a file address. The
        // picture would be accepted on its own.
        const QVariantList drop { QUrl::fromLocalFile(source(QStringLiteral("a.png"))),
            QStringLiteral("file://") + source(QStringLiteral("notes")) };
        QVERIFY(!w->dropItemsAreSupportedExperimentFiles(drop));
        QCOMPARE(w->importExperimentFilesFromDrop(drop), 0);
        QVERIFY(w->attachedExperimentFiles().isEmpty());
        // The whole drop is checked before anything is copied, so a refused drop leaves no part of
        // itself in the folder.
        QVERIFY(!QFileInfo::exists(resourceFolder() + QStringLiteral("/a.png")));
    }

    void removalAsksFirst()
    {
        auto w = window();
        w->importExperimentFiles({ source(QStringLiteral("run.swk")) });
        const QString copy = resourceFolder() + QStringLiteral("/run.swk");
        m_prompt.m_answers = { QMessageBox::No };
        QVERIFY(!w->removeAttachedExperimentFile(QStringLiteral("run.swk")));
        QCOMPARE(m_prompt.texts(), QStringList { "Are you sure you want to remove this file?" });
        // No is the default, so pressing Enter without reading keeps the file.
        QCOMPARE(m_prompt.m_requests[0].defaultButton, QMessageBox::No);
        // Refusing must leave both halves alone, the copy on disk and the entry in the list;
        // agreeing removes both.
        QVERIFY(QFileInfo::exists(copy));
        QCOMPARE(w->attachedExperimentFiles(), QStringList { "run.swk" });

        m_prompt.m_answers = { QMessageBox::Yes };
        QVERIFY(w->removeAttachedExperimentFile(QStringLiteral("run.swk")));
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(w->attachedExperimentFiles().isEmpty());
        // A vanished file asks nothing.
        m_prompt.reset();
        QVERIFY(!w->removeAttachedExperimentFile(QStringLiteral("run.swk")));
        QVERIFY(m_prompt.m_requests.isEmpty());
    }

    void experimentsJsonKeepsOrderAndDropsVanishedFiles()
    {
        auto w = window();
        w->importExperimentFiles(
            { source(QStringLiteral("b.png")), source(QStringLiteral("a.swk")), source(QStringLiteral("c.qvd")) });
        const QString json = w->buildShareExperimentsJson();
        const QString folder = resourceFolder();
        // Entries keep the order of import, not of the alphabet. Type is 1 for a picture and 0 for
        // either kind of lab file. The keys are in alphabetical order because QJsonObject stores
        // them so.
        QCOMPARE(json,
            QStringLiteral("[{\"name\":\"b.png\",\"path\":\"%1/b.png\",\"type\":1},"
                           "{\"name\":\"a.swk\",\"path\":\"%1/a.swk\",\"type\":0},"
                           "{\"name\":\"c.qvd\",\"path\":\"%1/c.qvd\",\"type\":0}]")
                .arg(folder));
        QVERIFY(QFile::remove(folder + QStringLiteral("/a.swk")));
        // A second window starts with an empty list, so what it shows comes from the JSON alone.
        auto other = window();
        other->applyShareExperimentsJson(json);
        QCOMPARE(other->attachedExperimentFiles(), QStringList({ "b.png", "c.qvd" }));
        // An entry of the attach-lab dialog with its path elsewhere is found by name.
        other->applyShareExperimentsJson(QStringLiteral("[{\"name\":\"c.qvd\",\"path\":\"/gone/c.qvd\",\"type\":0}, 5]"));
        QCOMPARE(other->attachedExperimentFiles(), QStringList { "c.qvd" });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^applyShareExperimentsJson")));
        // Valid JSON that is not an array is reported and leaves an empty list; the entry from the
        // previous call does not survive.
        other->applyShareExperimentsJson(QStringLiteral("{\"name\":1}"));
        QVERIFY(other->attachedExperimentFiles().isEmpty());
        // Blank text means no attachments and is not treated as a parse error.
        other->applyShareExperimentsJson(QStringLiteral("  "));
        QVERIFY(other->attachedExperimentFiles().isEmpty());
        QCOMPARE(other->buildShareExperimentsJson(), QStringLiteral("[]"));
    }

    void storedNamesStayInsideTheResourceFolder_data()
    {
        QTest::addColumn<QString>("name");
        // Seen from the resource folder, the first two names both lead to x.swk one level up,
        // which the test creates there.
        QTest::newRow("parent") << "../x.swk";
        QTest::newRow("deeper") << "a/../../x.swk";
        QTest::newRow("absolute") << "/tmp/x.swk";
    }
    void storedNamesStayInsideTheResourceFolder()
    {
        QFETCH(QString, name);
        // The file the name would reach outside the folder exists; one of the same name inside does not.
        writeFile(researchFolder() + QStringLiteral("/x.swk"));
        auto w = window();
        // The folder exists but is empty, so the empty list below comes from looking for x.swk
        // inside it and not from a missing folder.
        QVERIFY(QDir().mkpath(resourceFolder()));
        w->applyShareExperimentsJson(QStringLiteral("[{\"name\":\"%1\",\"path\":\"\",\"type\":0}]").arg(name));
        QVERIFY(w->attachedExperimentFiles().isEmpty());
        writeFile(resourceFolder() + QStringLiteral("/x.swk"));
        w->applyShareExperimentsJson(QStringLiteral("[{\"name\":\"%1\",\"path\":\"\",\"type\":0}]").arg(name));
        // Only the last part of the stored name is kept, so the same JSON now finds the file
        // inside the folder and lists it without its path.
        QCOMPARE(w->attachedExperimentFiles(), QStringList { "x.swk" });
        QCOMPARE(w->attachedExperimentFilePath(name), resourceFolder() + QStringLiteral("/x.swk"));
        m_prompt.m_answers = { QMessageBox::Yes };
        // Removal is given the full stored name and must cut it down the same way; the file one
        // level up is still there afterwards.
        QVERIFY(w->removeAttachedExperimentFile(name));
        QVERIFY(QFileInfo::exists(researchFolder() + QStringLiteral("/x.swk")));
    }

    void previewOpensPicturesOnly()
    {
        UrlRecorder recorder;
        // Requests to open file addresses now go to the recorder's handle slot, so no picture
        // viewer starts during the test.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "handle");
        auto w = window();
        w->importExperimentFiles({ source(QStringLiteral("shot.JPG")), source(QStringLiteral("run.swk")) });
        w->previewAttachedExperimentImage(QStringLiteral("shot.JPG"));
        w->previewAttachedExperimentImage(QStringLiteral("run.swk"));
        w->previewAttachedExperimentImage(QStringLiteral("gone.png"));
        // The handler is registered for the whole application and the recorder is a local object,
        // so it is taken off before the recorder is destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // One address for three calls: the lab file and the name that was never attached open
        // nothing, and the upper-case suffix still counts as a picture.
        QCOMPARE(recorder.m_urls, QList<QUrl> { QUrl::fromLocalFile(resourceFolder() + QStringLiteral("/shot.JPG")) });
        // Opening in the lab needs a lab file that exists, and then the main window.
        QTest::ignoreMessage(QtWarningMsg, "Lab file not found: \"gone.swk\"");
        w->opnefileInLab(QStringLiteral("gone.swk"));
        QTest::ignoreMessage(QtWarningMsg, "Not a lab file: \"shot.JPG\"");
        // This file exists but is a picture, so it is refused for its type. The lab file in the
        // last call passes both tests and stops only for want of a main window.
        w->opnefileInLab(QStringLiteral("shot.JPG"));
        QTest::ignoreMessage(QtWarningMsg, "Cannot open in lab: main window unavailable");
        w->opnefileInLab(QStringLiteral("run.swk"));
    }

    void dialogListsResearches()
    {
        // Names are trimmed, the blank one is dropped and the rest are sorted without regard to
        // case. A plain character sort would put Gamma before beta.
        storeResearches({ QStringLiteral("beta"), QStringLiteral(" Alpha "), QStringLiteral("  "),
            QStringLiteral("Gamma") });
        CSaveResearchLabDialog dialog;
        QComboBox *combo = dialog.ui->researchComboBox;
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QStringLiteral("Alpha"));
        QCOMPARE(combo->itemText(1), QStringLiteral("beta"));
        QCOMPARE(combo->itemText(2), QStringLiteral("Gamma"));
        // The first name is selected from the start, so saving is possible without touching the
        // list.
        QCOMPARE(dialog.selectedResearchName(), QStringLiteral("Alpha"));
        QVERIFY(dialog.canSave());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Research Project"));
        QCOMPARE(dialog.ui->instructionLabel->text(), QStringLiteral("Save the Experiment to the Research Project"));
        // Qt 5 gives dialogs a context help button by default, so the flag has to be removed on
        // purpose.
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The picture is for looking at; nothing compares it, and a failed save does not fail the
        // test.
        dialog.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/../review/saveresearchlabdialog.png"));
        combo->setCurrentIndex(2);
        QTest::mouseClick(dialog.ui->saveGoResearchButton, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The accepted result only says that the user went ahead. The caller has to read action()
        // to learn which of the two save buttons was used.
        QCOMPARE(dialog.action(), int(CSaveResearchLabDialog::SaveAndGoToResearch));
        QCOMPARE(dialog.selectedResearchName(), QStringLiteral("Gamma"));

        // A fresh dialog, because the first one already carries an action and a result.
        CSaveResearchLabDialog other;
        QTest::mouseClick(other.ui->cancelButton, Qt::LeftButton);
        QCOMPARE(other.result(), int(QDialog::Rejected));
        QCOMPARE(other.action(), int(CSaveResearchLabDialog::NoAction));
    }

    void dialogWithoutResearches()
    {
        // init() has deleted the research folder, so opening the database fails, and the dialog
        // must still come up.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^CSaveResearchLabDialog: DB open")));
        CSaveResearchLabDialog dialog;
        QComboBox *combo = dialog.ui->researchComboBox;
        QCOMPARE(combo->count(), 1);
        // The text in the list is only a notice. selectedResearchName() returns an empty string
        // for it, so it cannot be mistaken for a project.
        QCOMPARE(combo->itemText(0), QStringLiteral("(No research projects)"));
        QVERIFY(!combo->isEnabled());
        QVERIFY(!dialog.ui->saveContinueButton->isEnabled());
        QVERIFY(!dialog.ui->saveGoResearchButton->isEnabled());
        QVERIFY(dialog.ui->cancelButton->isEnabled());
        QVERIFY(!dialog.canSave());
        QCOMPARE(dialog.selectedResearchName(), QString());
        // A disabled button would swallow a click, so the slots are called directly. They have to
        // check for themselves that there is something to save to.
        dialog.onSaveAndContinueClicked();
        dialog.onSaveAndGoToResearchClicked();
        QCOMPARE(dialog.action(), int(CSaveResearchLabDialog::NoAction));
        // Rejected is also the value a dialog starts with, so this shows that neither slot
        // accepted it.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.grab().save(
            QCoreApplication::applicationDirPath() + QStringLiteral("/../review/saveresearchlabdialog_empty.png"));
    }

    void attachTwiceGivesTwoEntries_data()
    {
        // The stored text is what the column holds before the first attachment. Anything that is
        // not a JSON array is replaced by a new one, giving 1 entry, while an existing array is
        // extended, giving 2.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("entriesAfterFirst");
        QTest::newRow("no column") << QString() << 1;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("not json") << "not json" << 1;
        QTest::newRow("an object") << "{\"a\":1}" << 1;
        QTest::newRow("existing entry") << "[{\"name\":\"old.png\",\"path\":\"/x/old.png\",\"type\":1}]" << 2;
    }
    void attachTwiceGivesTwoEntries()
    {
        QFETCH(QString, stored);
        QFETCH(int, entriesAfterFirst);
        // Both researches receive the same stored text, though only the entries of Rain are
        // counted.
        storeResearches({ QStringLiteral("Rain"), QStringLiteral("Sun") }, stored);
        const QString run = source(QStringLiteral("RUN.SWK"));
        QString message;
        // The blanks around the name are trimmed before the lookup, otherwise no row would match.
        QVERIFY(CSaveResearchLabDialog::attachLabToResearch(run, QStringLiteral(" Rain "), &message));
        QJsonArray entries
            = QJsonDocument::fromJson(sqlite("SELECT experiments FROM researches WHERE research_name='Rain'").toUtf8())
                  .array();
        QCOMPARE(entries.size(), entriesAfterFirst);
        // The new entry goes to the end and its path points to the copy, not to the source.
        // Comparing objects ignores the order of the keys.
        QCOMPARE(entries.last().toObject(),
            QJsonObject({ { "type", 0 }, { "path", resourceFolder() + "/RUN.SWK" }, { "name", "RUN.SWK" } }));
        // The copy RUN.SWK exists by now, so the second one becomes RUN_1.SWK and gets an entry of
        // its own. A null message pointer is allowed.
        QVERIFY(CSaveResearchLabDialog::attachLabToResearch(run, QStringLiteral("Rain"), nullptr));
        // Another research shares the same resource folder, so its copy is the third, RUN_2.SWK,
        // and Rain gains no entry from it.
        QVERIFY(CSaveResearchLabDialog::attachLabToResearch(run, QStringLiteral("Sun"), nullptr));
        entries = QJsonDocument::fromJson(sqlite("SELECT experiments FROM researches WHERE research_name='Rain'").toUtf8())
                      .array();
        QCOMPARE(entries.size(), entriesAfterFirst + 1);
        QCOMPARE(entries.last().toObject().value("name").toString(), QStringLiteral("RUN_1.SWK"));
        QVERIFY(QFileInfo::exists(resourceFolder() + QStringLiteral("/RUN_2.SWK")));
        // The window lists the dialog's entries under their names.
        auto w = window();
        w->applyShareExperimentsJson(sqlite("SELECT experiments FROM researches WHERE research_name='Sun'"));
        // The check looks only for the new entry, because the column may have started with other
        // content.
        QVERIFY(w->attachedExperimentFiles().contains(QStringLiteral("RUN_2.SWK")));
    }

    void attachFailures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("research");
        QTest::addColumn<QString>("message");
        // The message is compared in full. An empty path and a research name that is blank after
        // trimming give the same text.
        QTest::newRow("never saved") << "" << "Rain" << "Missing file path or research name.";
        QTest::newRow("no research") << "run.swk" << "  " << "Missing file path or research name.";
        QTest::newRow("deleted file") << "gone.swk" << "Rain" << "Please save/open a lab file before attaching it.";
        // An existing file of the wrong type is answered like a file that is gone.
        QTest::newRow("other suffix") << "data.csv" << "Rain" << "Please save/open a lab file before attaching it.";
        QTest::newRow("research not found") << "run.swk" << "Snow" << "Research project was not found.";
        // Pasted into the SQL text, this name would match every row. It has to be handled as a
        // plain value, which matches none.
        QTest::newRow("quote in name") << "run.swk" << "x' OR '1'='1" << "Research project was not found.";
    }
    void attachFailures()
    {
        QFETCH(QString, file);
        QFETCH(QString, research);
        QFETCH(QString, message);
        storeResearches({ QStringLiteral("Rain") });
        QString path;
        // The path is built but no file is written, unlike for the other names. For an empty name
        // the path stays null, as for a lab that was never saved.
        if (file == QLatin1String("gone.swk"))
            path = m_sources.filePath(file);
        else if (!file.isEmpty())
            path = source(file);
        QString reason;
        QVERIFY(!CSaveResearchLabDialog::attachLabToResearch(path, research, &reason));
        QCOMPARE(reason, message);
        // A failed step leaves no copy behind and the rows unchanged.
        QVERIFY(QDir(resourceFolder()).entryList(QDir::Files).isEmpty());
        // The row is still there and school is still NULL, which prints as nothing after the bar.
        QCOMPARE(sqlite(QStringLiteral("SELECT research_name, school FROM researches")), QStringLiteral("Rain|"));
        // The table was made without this column, so the query may fail and return nothing; if the
        // column has been added, it must hold no trace of the file.
        QVERIFY(!sqlite(QStringLiteral("SELECT experiments FROM researches")).contains(QLatin1String("run")));
    }

    void attachFailsAfterTheChecks_data()
    {
        // The blocker column names the obstacle put in place before the call, so each row fails at
        // a different step with valid arguments.
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QString>("message");
        QTest::newRow("resource folder is a file") << "resource" << "Failed to create research resource folder.";
        QTest::newRow("database is a folder") << "database" << "Failed to open research database.";
        QTest::newRow("update refused") << "trigger" << "Failed to update research experiments.";
    }
    void attachFailsAfterTheChecks()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, message);
        const QString database = researchFolder() + QStringLiteral("/research.md");
        if (blocker == QLatin1String("database")) {
            // A folder at the path of the database file cannot be opened as a database. Making it
            // also creates the research folder above it.
            QVERIFY(QDir().mkpath(database));
        } else {
            storeResearches({ QStringLiteral("Rain") }, QStringLiteral("[]"));
            // A plain file in place of the resource folder keeps that folder from being created.
            // The trigger lets the row be found and read but refuses the update, so the failure
            // comes at the writing step.
            if (blocker == QLatin1String("resource"))
                QVERIFY(!writeFile(resourceFolder()).isEmpty());
            else
                sqlite(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON researches "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        }
        const QString run = source(QStringLiteral("run.swk"));
        QString reason;
        QVERIFY(!CSaveResearchLabDialog::attachLabToResearch(run, QStringLiteral("Rain"), &reason));
        QCOMPARE(reason, message);
        // The copy made before the database step is gone again; the row is as it was.
        if (blocker != QLatin1String("resource"))
            QVERIFY(QDir(resourceFolder()).entryList(QDir::Files).isEmpty());
        // Here the database can still be read after the failure, and the stored array must be as
        // empty as before.
        if (blocker == QLatin1String("trigger"))
            QCOMPARE(sqlite(QStringLiteral("SELECT research_name, experiments FROM researches")),
                QStringLiteral("Rain|[]"));
        // Attaching copies the file, so the user's own lab file has to survive a failure at any of
        // these steps.
        QVERIFY(QFileInfo::exists(run));
    }
};

// The test class lives in this source file, so its generated meta-object code is included below,
// once the class is complete.
QUVARIN_TEST_MAIN(TestResearchAttach)
#include "tst_researchattach.moc"
