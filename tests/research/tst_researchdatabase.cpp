// The research database on real SQLite files, checked with the sqlite3 command line.
#include "testmain.h"

#include "app/paths.h"
#include "app/settings.h"
#include "research/researchprojectwindow.h"
#include "shell/prompt.h"

#include "filesizelimit.h"
#include "scriptedprompt.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace
{
// This text is compared character for character with what sqlite3 prints for the schema, so column
// order, spacing and the closing semicolon all count. The listing test also runs it as a statement
// to build a table by hand.
const char *const kCreate
    = "CREATE TABLE researches (research_name TEXT PRIMARY KEY, school TEXT, class TEXT, "
      "student_name TEXT, research_question TEXT, scientific_background TEXT, hypothesis TEXT, "
      "research_title TEXT, independant_variable TEXT, dependant_variable TEXT, num_treatments INTEGER, "
      "treatments_detail TEXT, constant_factors TEXT, num_controls INTEGER, controls TEXT, duration TEXT, "
      "sampling_rate TEXT, repetitions INTEGER, materials TEXT, protocol TEXT, conclusions TEXT, "
      "experiments TEXT, created_pdf TEXT);";

// The window under test opens this same path by default, as the log check in the insert and update
// test confirms. The tests can therefore read and prepare its file from outside.
QString databasePath()
{
    return configFolder() + QStringLiteral("/Research/research.md");
}

// Runs sql through the sqlite3 command line and returns its output, trimmed.
QString sqlite(const QString &sql)
{
    // The arguments are passed as a list without a shell, so quotes, percent signs and semicolons
    // in the SQL reach sqlite3 unchanged.
    QProcess process;
    process.start(QStringLiteral("sqlite3"), { databasePath(), sql });
    // This is also false when sqlite3 cannot be started. The marker text then fails a comparison,
    // where an empty string might pass for an empty result.
    if (!process.waitForFinished(30000))
        return QStringLiteral("<sqlite3 did not finish>");
    // Only standard output is returned, so a statement that sqlite3 rejects gives an empty string
    // here.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Every text field set to its own variant of text; counts set too.
ResearchValues valuesWith(const QString &text)
{
    ResearchValues v;
    v.school = text + QStringLiteral(" school");
    v.class_ = text;
    v.student_name = QStringLiteral("Noa O'Brien");
    v.research_question = text;
    // Text with its own place markers would be altered if a statement were put together with
    // chained QString::arg() calls, because a later call also replaces markers inside values
    // already inserted.
    v.scientific_background = QStringLiteral("%1 and %12 stay");
    // The apostrophe would end a quoted SQL literal early. It loads back unchanged only if the
    // value is never read as SQL.
    v.hypothesis = QStringLiteral("x' OR '1'='1");
    v.research_title = QStringLiteral("'; DROP TABLE researches;--");
    v.independant_variable = QStringLiteral("[{\"type\":0,\"variable\":\"Light\"}]");
    v.dependant_variable = text;
    // The three counts, 3, 20 and 1, differ from one another, so two count columns swapped on the
    // way in or out show up in the comparison after loading.
    v.num_treatments = 3;
    v.treatments_detail = text;
    v.constant_factors = text;
    v.num_controls = 20;
    v.controls = text;
    v.duration = QStringLiteral("01:12:00:00");
    v.sampling_rate = QStringLiteral("Every second");
    v.repetitions = 1;
    v.materials = text;
    v.protocol = text;
    v.conclusions = text;
    v.experiments = QStringLiteral("[]");
    v.created_pdf = text;
    return v;
}
}

// Each test drives one or more windows over the same database file and checks the result from
// outside: rows through sqlite3, steps through the log file, messages through the recorded prompt
// requests. Settings, prompt and the empty page are shared by the whole run, while init() clears
// the stored data and the recorded requests before every test and every data row.
class TestResearchDatabase : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSettings> m_settings;
    ScriptedPrompt m_prompt { QMessageBox::Ok };
    // The folder is deleted with this object, so the page in it stays available to every window
    // the tests build.
    QTemporaryDir m_pages;
    QUrl m_emptyPage;

    // A window without pages: the values it saves are the ones the test sets.
    std::unique_ptr<CResearchWindow> window()
    {
        // The parent is null, so the returned pointer is the only owner and the window goes away
        // at the end of the test that asked for it.
        return std::make_unique<CResearchWindow>(nullptr, Qt::WindowFlags(), m_emptyPage);
    }

    // Replaces the name and the whole set of values before saving, so nothing from an earlier save
    // or load in the same window leaks into the row.
    bool save(CResearchWindow &w, const QString &name, const ResearchValues &values)
    {
        w.setResearchName(name);
        w.m_values = values;
        return w.saveResearch();
    }

    // Returns the messages written after a byte offset taken earlier with logSize(). This way a
    // test sees only the lines its own actions caused, although the log grows over the whole run.
    QStringList logLinesSince(qint64 offset) const
    {
        QFile log(configFolder() + QStringLiteral("/log_file.txt"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        log.seek(offset);
        QStringList lines;
        for (const QByteArray &line : log.readAll().split('\n')) {
            // Cuts at the first colon followed by a space, which ends the prefix of a log line. A
            // message such as "openResearchesDatabase 2:/path" has no space after its colon and
            // stays whole. Pieces without the separator, like the empty one after the last line
            // break, are dropped.
            const int at = line.indexOf(": ");
            if (at >= 0)
                lines << QString::fromUtf8(line.mid(at + 2)).trimmed();
        }
        return lines;
    }
    // A missing log file has size 0, so a later read starts at its beginning.
    qint64 logSize() const { return QFileInfo(configFolder() + QStringLiteral("/log_file.txt")).size(); }

private slots:
    void initTestCase()
    {
        m_settings = std::make_unique<CSettings>();
        m_settings->m_debugMode = true;
        CPrompt::setBackend(&m_prompt);
        // The file is flushed and closed when this object goes out of scope at the end of the
        // function, before the first test loads the page.
        QFile page(m_pages.filePath(QStringLiteral("Empty.qml")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("import QtQuick 2.12\nItem {}\n");
        m_emptyPage = QUrl::fromLocalFile(page.fileName());
    }
    void cleanupTestCase()
    {
        // The backend is a plain pointer to a member of this object, so it is detached before the
        // member is destroyed.
        CPrompt::setBackend(nullptr);
        m_settings.reset();
    }
    void init()
    {
        // Runs before every data row too, so each row starts without a database. The log file lies
        // outside this folder and survives, which is why log checks work from an offset.
        QDir(configFolder() + QStringLiteral("/Research")).removeRecursively();
        m_prompt.reset();
    }

    void nothingStoredBeforeTheFirstSave()
    {
        auto w = window();
        QVERIFY(w->enamurateResearches().isEmpty());
        QVERIFY(!w->researchNameExistsInDb(QStringLiteral("Plants")));
        w->loadResearch(QStringLiteral("Plants"));
        w->deleteResearch(QStringLiteral("Plants"));
        // Opening an SQLite database for writing can create its file, so the missing file shows
        // that listing, checking, loading and deleting leave no trace when nothing is stored.
        QVERIFY(!QFileInfo::exists(databasePath()));
    }

    void savesInsertThenUpdateAndLoadExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes") << QStringLiteral("it's \"quoted\" ''");
        // The table has 23 columns, so these markers fall within the range that a statement filled
        // in with one arg() per column would use.
        QTest::newRow("placeholders") << QStringLiteral("%1 %2 %12 %23");
        QTest::newRow("sql in text") << QStringLiteral("x' OR '1'='1");
        QTest::newRow("drop table") << QStringLiteral("'; DROP TABLE researches;--");
        QTest::newRow("unicode and lines") << QStringLiteral("Ärger\nüber Öl");
        // QString() is null and not merely empty, and Qt binds a null string as SQL NULL. This row
        // therefore gives the IS NULL check in the test its force.
        QTest::newRow("empty") << QString();
    }
    void savesInsertThenUpdateAndLoadExactly()
    {
        QFETCH(QString, text);
        // Taken before the window is built, so the expected list also shows that building one adds
        // no message.
        const qint64 offset = logSize();
        auto w = window();
        ResearchValues values = valuesWith(text);
        QVERIFY(save(*w, QStringLiteral("Plant's %1 growth"), values));
        // The whole trace is compared, so an added, missing or reordered message fails here. It
        // fixes the order: the file is opened and the table created before the row is written.
        // Changing a log text in the save path means changing this list.
        QCOMPARE(logLinesSince(offset),
            QStringList({ "saveResearch", "openResearchesDatabase 2:" + databasePath(), "ensureResearchesDbSchema",
                "Created research database", "saveResearch 2", "saveResearch 3" }));
        // SQLite keeps the statement without its IF NOT EXISTS.
        QCOMPARE(sqlite(QStringLiteral(".schema researches")), QString::fromLatin1(kCreate));
        QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM researches")), QStringLiteral("1"));

        // The second save uses the same name in the same window and must change the row in place:
        // the count stays 1 while num_controls goes from 20 to 4.
        values.num_controls = 4;
        values.protocol = text + QStringLiteral(" again");
        QVERIFY(save(*w, QStringLiteral("Plant's %1 growth"), values));
        QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM researches")), QStringLiteral("1"));
        // Empty texts are stored as texts, not NULL.
        QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM researches WHERE class IS NULL")),
            QStringLiteral("0"));

        // A second window starts without the values of the first, so what it shows after loading
        // must come from the file.
        auto other = window();
        // Spaces around the name are removed before the lookup, and both the shown name and
        // m_loadedName hold the trimmed form.
        other->loadResearch(QStringLiteral("  Plant's %1 growth "));
        QCOMPARE(other->researchName(), QStringLiteral("Plant's %1 growth"));
        QCOMPARE(other->m_loadedName, QStringLiteral("Plant's %1 growth"));
        QCOMPARE(other->m_values, values);
        QCOMPARE(other->enamurateResearches(), QStringList { QStringLiteral("Plant's %1 growth") });
    }

    void nameInAnotherCaseIsRefused()
    {
        // The key column has no case-blind collation, so SQLite alone would accept "plants" and
        // "Plants" as two rows. The refusal has to come from the window's own check, which also
        // warns the user once and leaves the table as it was.
        auto w = window();
        QVERIFY(save(*w, QStringLiteral("plants"), valuesWith(QStringLiteral("first"))));
        const QString before = sqlite(QStringLiteral("SELECT * FROM researches"));
        auto other = window();
        QVERIFY(!save(*other, QStringLiteral("Plants"), valuesWith(QStringLiteral("second"))));
        QCOMPARE(m_prompt.m_requests.size(), 1);
        QCOMPARE(m_prompt.m_requests[0].kind, CPrompt::Warning);
        QCOMPARE(sqlite(QStringLiteral("SELECT * FROM researches")), before);
        QVERIFY(other->researchNameExistsInDb(QStringLiteral("PLANTS")));
        // SQLite folds ASCII letters only, so these two names are both storable.
        QVERIFY(save(*w, QStringLiteral("ärger"), valuesWith(QStringLiteral("a"))));
        auto third = window();
        QVERIFY(save(*third, QStringLiteral("Ärger"), valuesWith(QStringLiteral("b"))));
        // The three rows are "plants", "ärger" and "Ärger". The first window stored two of them,
        // so saving under a new name adds a row and does not rename the old one.
        QCOMPARE(sqlite(QStringLiteral("SELECT count(*) FROM researches")), QStringLiteral("3"));
    }

    void listingIsCaseBlindWithoutBlankNames()
    {
        // sqlite3 creates a missing file but not a missing folder, so the folder has to exist
        // before the table is built by hand.
        QVERIFY(QDir().mkpath(configFolder() + QStringLiteral("/Research")));
        // SQLite allows NULL in a text primary key, so a table can hold such a row beside the
        // blank names. Sorting by byte value would give Alpha, Gamma, beta; the expected order
        // ignores case.
        sqlite(QString::fromLatin1(kCreate)
            + QStringLiteral(" INSERT INTO researches (research_name) VALUES ('beta'), ('Alpha'), ('  '), (''),"
                             " ('Gamma'), (NULL);"));
        auto w = window();
        QCOMPARE(w->enamurateResearches(), QStringList({ "Alpha", "beta", "Gamma" }));
        // A blank name passes the check and is stored, but never listed.
        QVERIFY(save(*w, QString(), valuesWith(QStringLiteral("blank"))));
        QCOMPARE(w->enamurateResearches(), QStringList({ "Alpha", "beta", "Gamma" }));
    }

    void deletingLeavesTheFiles()
    {
        auto w = window();
        QVERIFY(save(*w, QStringLiteral("Rain"), valuesWith(QStringLiteral("r"))));
        QVERIFY(save(*w, QStringLiteral("Sun"), valuesWith(QStringLiteral("s"))));
        const QString resource = w->researchResourceFolder();
        QVERIFY(QDir().mkpath(resource));
        QFile file(resource + QStringLiteral("/rain.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The name is trimmed for deleting as it is for loading, so " Rain " removes the row
        // "Rain".
        w->deleteResearch(QStringLiteral(" Rain "));
        // Pasted into a DELETE statement, this name would match every row. It must be treated as a
        // plain name that matches none, which the surviving "Sun" proves.
        w->deleteResearch(QStringLiteral("x' OR '1'='1"));
        QCOMPARE(w->enamurateResearches(), QStringList { QStringLiteral("Sun") });
        QVERIFY(QFileInfo::exists(file.fileName()));
    }

    void legacyTableGainsTheLaterColumns_data()
    {
        // Each of the two actions must upgrade the old table on its own, so either can be the
        // first to touch an old file.
        QTest::addColumn<bool>("bySave");
        QTest::newRow("load") << false;
        QTest::newRow("save") << true;
    }
    void legacyTableGainsTheLaterColumns()
    {
        QFETCH(bool, bySave);
        QVERIFY(QDir().mkpath(configFolder() + QStringLiteral("/Research")));
        // This table has only the first 8 of the 23 columns, and its one row must keep its values
        // through the upgrade.
        sqlite(QStringLiteral(
            "CREATE TABLE researches (research_name TEXT PRIMARY KEY, school TEXT, class TEXT, student_name "
            "TEXT, research_question TEXT, scientific_background TEXT, hypothesis TEXT, research_title TEXT); "
            "INSERT INTO researches VALUES ('Old', 'Hill', '7b', 'Noa', 'q', 'b', 'h', 't');"));
        auto w = window();
        if (bySave)
            QVERIFY(save(*w, QStringLiteral("New"), valuesWith(QStringLiteral("n"))));
        else
            w->loadResearch(QStringLiteral("Old"));
        // SQLite appends added columns at the end of a table, so the 15 missing ones must be added
        // in the order of kCreate to give this list.
        QCOMPARE(sqlite(QStringLiteral("SELECT group_concat(name, ',') FROM pragma_table_info('researches')")),
            QStringLiteral("research_name,school,class,student_name,research_question,scientific_background,"
                           "hypothesis,research_title,independant_variable,dependant_variable,num_treatments,"
                           "treatments_detail,constant_factors,num_controls,controls,duration,sampling_rate,"
                           "repetitions,materials,protocol,conclusions,experiments,created_pdf"));
        auto reader = window();
        // The window is filled with other values first, because the added columns are NULL in the
        // old row. Loading must clear those fields, for instance num_controls from 20 to 0, and
        // not leave the previous research's data standing.
        reader->m_values = valuesWith(QStringLiteral("stale"));
        reader->loadResearch(QStringLiteral("Old"));
        ResearchValues expected;
        expected.school = QStringLiteral("Hill");
        expected.class_ = QStringLiteral("7b");
        expected.student_name = QStringLiteral("Noa");
        expected.research_question = QStringLiteral("q");
        expected.scientific_background = QStringLiteral("b");
        expected.hypothesis = QStringLiteral("h");
        expected.research_title = QStringLiteral("t");
        expected.experiments = QString(); // compared below through the attached list
        ResearchValues loaded = reader->m_values;
        // A NULL count reads as 0 and a NULL text as an empty one. Checking some fields singly
        // names the culprit before the whole set is compared.
        QCOMPARE(loaded.num_treatments, 0);
        QCOMPARE(loaded.num_controls, 0);
        QCOMPARE(loaded.repetitions, 0);
        QCOMPARE(loaded.duration, QString());
        QCOMPARE(loaded, expected);
    }

    void failingFolderKeepsStoredRows()
    {
        auto w = window();
        QVERIFY(save(*w, QStringLiteral("Kept"), valuesWith(QStringLiteral("k"))));
        // The folder of another window's file is a regular file: it cannot be created.
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        auto broken = window();
        // Creating a folder below a regular file fails whatever the user's permissions are, so the
        // failure does not depend on who runs the test.
        broken->m_databasePath = blocker.fileName() + QStringLiteral("/Research/research.md");
        const qint64 offset = logSize();
        // The expected warning must be announced before the call that causes it. Qt Test also
        // fails the test if no matching warning arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to create research db")));
        QVERIFY(!save(*broken, QStringLiteral("Lost"), valuesWith(QStringLiteral("l"))));
        // The trace ends at the open error without reaching "saveResearch 2", so a failed open
        // stops the save before the row is written.
        QCOMPARE(logLinesSince(offset),
            QStringList({ "saveResearch",
                "Failed to create research db directory:" + blocker.fileName() + "/Research",
                "error openResearchesDatabase" }));
        QVERIFY(broken->enamurateResearches().isEmpty());
        // The next operation of the first window opens its own file again.
        QCOMPARE(w->enamurateResearches(), QStringList { QStringLiteral("Kept") });
    }

    void unopenableFileKeepsStoredRows()
    {
        auto w = window();
        QVERIFY(save(*w, QStringLiteral("Kept"), valuesWith(QStringLiteral("k"))));
        // A folder where the database file should be: the folder exists, the file cannot be opened.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("research.md"));
        QVERIFY(QDir().mkpath(path));
        auto broken = window();
        // The parent folder exists here, so the folder step passes and the failure comes from
        // opening the file itself, one step later than in the test above.
        broken->m_databasePath = path;
        const qint64 offset = logSize();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^DB open error:")));
        QVERIFY(!save(*broken, QStringLiteral("Lost"), valuesWith(QStringLiteral("l"))));
        const QStringList lines = logLinesSince(offset);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QStringLiteral("saveResearch"));
        QCOMPARE(lines[1], QStringLiteral("openResearchesDatabase 2:") + path);
        // The reason after the prefix comes from the database layer, so its wording is not
        // compared. The prefix is 14 characters long, and a length above 15 makes sure that some
        // reason follows it.
        QVERIFY2(lines[2].startsWith(QLatin1String("DB open error:")) && lines[2].size() > 15, qPrintable(lines[2]));
        QCOMPARE(lines[3], QStringLiteral("error openResearchesDatabase"));
        QVERIFY(broken->enamurateResearches().isEmpty());
        // With the file unopenable, a name check answers no, even for a name that the other
        // window's file holds.
        QVERIFY(!broken->researchNameExistsInDb(QStringLiteral("Kept")));
        QCOMPARE(w->enamurateResearches(), QStringList { QStringLiteral("Kept") });
    }

    // A disk that fills during the save: the statement's commit fails, the save says so, and the
    // file keeps the rows stored before.
    void fullDiskRefusesTheSaveAndKeepsStoredRows()
    {
        auto w = window();
        QVERIFY(save(*w, QStringLiteral("Kept"), valuesWith(QStringLiteral("k"))));
        const QByteArray before = quvarin::test::readAll(databasePath());
        m_prompt.reset();
        {
            // The limit equals the present file size, so the file cannot grow by a single byte.
            // The inner block ends it before the checks below.
            quvarin::test::FileSizeLimit limit(rlim_t(before.size()));
            QVERIFY(limit.isActive());
            // Eleven fields take this text, over two million characters in all, so the row cannot
            // fit into free space within the existing file.
            QVERIFY(!save(*w, QStringLiteral("Grown"), valuesWith(QString(200000, QLatin1Char('g')))));
        }
        QCOMPARE(m_prompt.m_requests.size(), 1);
        QCOMPARE(m_prompt.m_requests[0].kind, CPrompt::Warning);
        QVERIFY2(
            m_prompt.m_requests[0].text.startsWith(QStringLiteral("The research file could not be saved: ")),
            qPrintable(m_prompt.m_requests[0].text));
        // The comparison is byte for byte, so a partly written row or a changed header would fail
        // it, not just a lost record.
        QCOMPARE(quvarin::test::readAll(databasePath()), before);
        QCOMPARE(w->enamurateResearches(), QStringList { QStringLiteral("Kept") });
    }

    // A file another program holds (python's sqlite3 in an exclusive transaction) or one that is
    // no database: every operation says what happened, promptly, and the file stays as it was.
    void unusableFileIsReportedAndKept_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("reason");
        // The reason is the common ending of the read and the save message, so one row covers both
        // texts.
        QTest::newRow("locked by another program") << true << "it is in use by another program.";
        QTest::newRow("damaged") << false << "it is damaged.";
    }
    void unusableFileIsReportedAndKept()
    {
        QFETCH(bool, locked);
        QFETCH(QString, reason);
        auto w = window();
        QVERIFY(save(*w, QStringLiteral("Kept"), valuesWith(QStringLiteral("k"))));
        // If a check fails early, the destructor of QProcess ends the helper, so the lock does not
        // outlast the test.
        QProcess holder;
        if (locked) {
            // The exclusive transaction keeps other connections from reading as well as writing.
            // The script reports only once it holds the lock, then waits on its input, so the test
            // decides when the lock ends.
            holder.start(quvarin::test::python(),
                { QStringLiteral("-c"),
                    QStringLiteral("import sqlite3, sys\n"
                                   "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                                   "c.execute('BEGIN EXCLUSIVE')\n"
                                   "print('locked', flush=True)\n"
                                   "sys.stdin.read()\n"),
                    databasePath() });
            // Without this wait the checks could run before the lock is taken and find a usable
            // file.
            QVERIFY(holder.waitForReadyRead(30000));
            QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
        } else {
            // SQLite takes an empty file for a new database, so the file must have contents that
            // are no database. The loop writes 256 times 49 bytes, 12544 in all.
            QByteArray garbage;
            for (int i = 0; i < 256; ++i)
                garbage += "not a research database, only text in its place. ";
            QVERIFY(quvarin::test::writeAll(databasePath(), garbage));
        }
        // Read after the file was locked or overwritten, so this is the state that the failing
        // operations must leave untouched.
        const QByteArray before = quvarin::test::readAll(databasePath());
        const QString readText = QStringLiteral("The research file could not be read: ") + reason;
        const QString savedText = QStringLiteral("The research file could not be saved: ") + reason;
        m_prompt.reset();

        // One box per action, after one short wait, not SQLite's five seconds a statement.
        QElapsedTimer timer;
        timer.start();
        auto other = window();
        QVERIFY(other->enamurateResearches().isEmpty());
        QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(m_prompt.texts(), QStringList { readText });
        QCOMPARE(m_prompt.m_requests[0].kind, CPrompt::Warning);
        m_prompt.reset();
        QVERIFY(!other->loadResearch(QStringLiteral("Kept")));
        QCOMPARE(m_prompt.texts(), QStringList { readText });
        m_prompt.reset();
        // The refused save leaves the "changed" values in this window, so it still has something
        // to save when it is asked to close below.
        QVERIFY(!save(*w, QStringLiteral("Kept"), valuesWith(QStringLiteral("changed"))));
        QCOMPARE(m_prompt.texts(), QStringList { savedText });
        m_prompt.reset();
        // Deleting writes to the file, so its failure is reported with the save text and not the
        // read text.
        w->deleteResearch(QStringLiteral("Kept"));
        QCOMPARE(m_prompt.texts(), QStringList { savedText });

        // Leaving: the user may stay, or go without the changes.
        const QString leaveText = savedText + QStringLiteral("\nDiscard your changes to close anyway, or cancel to stay.");
        m_prompt.reset();
        // The answers are used in order: Cancel makes the first call return false and the window
        // stays, Discard makes the second return true although nothing was saved.
        m_prompt.m_answers = { QMessageBox::Cancel, QMessageBox::Discard };
        QVERIFY(!w->saveResearchOrDiscard());
        QVERIFY(w->saveResearchOrDiscard());
        QCOMPARE(m_prompt.texts(), (QStringList { leaveText, leaveText }));
        QCOMPARE(m_prompt.m_requests[0].buttons, QMessageBox::Discard | QMessageBox::Cancel);
        // With Cancel as the default, confirming the box without choosing keeps the changes.
        QCOMPARE(m_prompt.m_requests[0].defaultButton, QMessageBox::Cancel);

        QCOMPARE(quvarin::test::readAll(databasePath()), before);
        if (locked) {
            // Closing the input ends the script's read, so it exits and its transaction, which
            // changed nothing, is released.
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(30000));
            // Once the other program lets go, the stored research is there as it was.
            m_prompt.reset();
            QCOMPARE(other->enamurateResearches(), QStringList { QStringLiteral("Kept") });
            QVERIFY(other->loadResearch(QStringLiteral("Kept")));
            // The values are those of the first save, so neither the refused save nor the refused
            // delete took effect later.
            QCOMPARE(other->m_values, valuesWith(QStringLiteral("k")));
            QVERIFY(m_prompt.m_requests.isEmpty());
        }
    }

    void planVariableNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        // One array covers the skipping rules: " Light " is trimmed, the empty name, the number 3
        // and the object without "variable" are left out, and "Soil" follows in its original
        // order. Spaces around the array do no harm.
        QTest::newRow("array") << " [{\"variable\":\" Light \"},{\"variable\":\"\"},3,{\"x\":1},{\"variable\":\"Soil\"}] "
                               << QStringList({ "Light", "Soil" });
        // Valid JSON that is a single object gives an empty list, as do the cut-off text and the
        // empty text below.
        QTest::newRow("not an array") << "{\"variable\":\"Light\"}" << QStringList();
        QTest::newRow("broken") << "[{\"variable\":" << QStringList();
        QTest::newRow("empty") << "" << QStringList();
    }
    void planVariableNames()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QCOMPARE(parsePlanVariableNamesJson(text), names);
    }
};

QUVARIN_TEST_MAIN(TestResearchDatabase)
#include "tst_researchdatabase.moc"
