/*
 * Clicks through three workbook dialogs and looks for the outcome in four places: the form, the
 * manager's lists and opened workbook, the files on disk, and the log of the fake server. init()
 * builds the settings, the signal hub, the manager and the scripted prompt anew for a test, and
 * cleanup() stops the transfers before taking them down. The server and the sensor catalogue are
 * set up once and shared, with the server reset between tests. Requests, and the deletion of
 * closed dialogs, finish through the event loop, so tests wait with a time limit and watch dialogs
 * made with new through a QPointer.
 */
#include "testmain.h"

#include "app/multilanguage.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "fakeworkbooksserver.h"
#include "scriptedprompt.h"
#include "sensors/sensorinfo.h"
#include "workbookreadonlyfolder.h"
#include "workbooks/ui/workbookdialogs.h"
#include "workbooks/workbooksapi.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbooksdownloader.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"
#include "workbookstorefixture.h"

#include "ui_workbookopendialog.h"
#include "ui_workbookreviewdialog.h"
#include "ui_workbookviewdialog.h"

#include <QBuffer>
#include <QMovie>
#include <QPointer>

#include <memory>

using namespace quvarin::test;

namespace
{

QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

QByteArray png(QColor color, QSize size = QSize(320, 180))
{
    // One flat colour without transparency, saved in a lossless format, so a test can compare a
    // shown pixel exactly, even after the picture has been scaled.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool showsImage(const QLabel *label)
{
    // The pixmap is null while a label shows text or an animation, since a QLabel holds one kind
    // of content at a time. This is how tests tell an arrived picture from one still awaited.
    return !label->pixmap(Qt::ReturnByValue).isNull();
}

} // namespace

// The store details, open and review dialogs on a real manager and store, their requests seen
// at the fake workbooks server and their questions answered by a script.
class TestWorkbookDialogs : public QObject
{
    Q_OBJECT

    FakeWorkbooksServer m_server;
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<CWorkbooksManager> m_manager;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // The prompt that was in place before the test, kept so that cleanup() can put it back.
    CPrompt *m_previousPrompt = nullptr;
    CWorkbooksCache *c = nullptr;
    std::unique_ptr<CSensorInfo> m_catalogue;
    // Set together with m_sensorId in initTestCase(): the kind is the one that this sensor maps
    // to, and later tests rely on the pair.
    WorkbookMeasurement m_kind = WM_NA;
    int m_sensorId = 0;

    // The record is made by the manager, and the tests do not delete it. Its author is 7 while the
    // acting user is 42, so it counts as another's workbook until a test sets m_authorId to 42.
    CWorkbook *record(const QString &id)
    {
        CWorkbook *w = m_manager->newWorkbook();
        w->m_id = id;
        w->m_title = "Pendulum swing";
        w->m_description = "Time the swing of a pendulum and find how its period depends on its length.";
        w->m_authorName = "Ada Teacher";
        w->m_authorId = 7;
        w->m_topicCode = 1;
        w->m_languageName = "English";
        w->m_gradeLevels = { 2, 3 };
        w->m_measurements = { m_kind };
        return w;
    }

    // Requests other than downloads, as the server logged them.
    QJsonArray posts()
    {
        // Previews and data files are fetched by other means than POST, so this filter leaves only
        // the requests that tell the server something. The log is read afresh on each call and
        // covers the time since the last reset.
        QJsonArray out;
        for (const QJsonValue &entry : m_server.log()) {
            if (entry.toObject().value("method").toString() == "POST")
                out << entry;
        }
        return out;
    }

    QJsonArray waitForPosts(int n)
    {
        // Polls up to 600 times with 100 ms between, about a minute. qWait() keeps the event loop
        // going, without which the request could not get out. On a timeout it returns what has
        // come so far, so callers must check the size. It also returns as soon as n are there and
        // does not see later ones.
        QJsonArray log;
        for (int i = 0; i < 600 && log.size() < n; ++i) {
            log = posts();
            if (log.size() < n)
                QTest::qWait(100);
        }
        return log;
    }

    static QJsonObject body(const QJsonValue &entry)
    {
        // The log keeps the request body as a string. Text that is not JSON gives an empty object,
        // so a comparison fails cleanly instead of breaking off.
        return QJsonDocument::fromJson(entry.toObject().value("body").toString().toUtf8()).object();
    }

    // QVERIFY returns only from this helper. If writing fails the test is marked as failed, but
    // its remaining lines still run.
    void giveStoreFile(const QString &path, const QByteArray &content) { QVERIFY(writeFile(path, content)); }

    // Callers may add a query such as "?delay=5" or "?status=404" to the name to change how the
    // server answers for that file.
    QString fileAddress(const QString &name) const { return m_server.plainPrefix() + "/files/" + name; }

    // Whether the downloader has preview or data-file work queued or running.
    bool fetchingPreviews() const
    {
        // Both containers must be looked at: a job that is queued but not yet started is missing
        // from the active list, and a running one from the queue.
        const CWorkbooksDownloader *d = m_manager->m_pDownloader;
        return !d->m_thumbsQueue.isEmpty() || !d->m_activeThumbs.isEmpty();
    }
    bool fetchingDataFiles() const
    {
        const CWorkbooksDownloader *d = m_manager->m_pDownloader;
        return !d->m_dataFileQueue.isEmpty() || !d->m_activeDataFiles.isEmpty();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(reviewFolder()));
        QVERIFY(m_server.start());
        m_catalogue = std::make_unique<CSensorInfo>();
        m_catalogue->LoadSensorInfo();
        // The loop ends at the first sensor that has a kind. The id is stored on each pass, so
        // after the loop it belongs to the kind found and not to an earlier sensor without one.
        for (int i = 71; i < CSensorInfo::kNumSensors && m_kind == WM_NA; ++i) {
            const int id = CSensorInfo::getDravionSensorID(i);
            if (id == 0)
                continue;
            m_kind = WorkbookMeasurement(CSensorInfo::sensorToWorkbookMeasurement(id, 0));
            m_sensorId = id;
        }
        // Stops the run early when no sensor has a kind, since the records would otherwise carry
        // an empty requirement and later text checks would lose their meaning.
        QVERIFY(m_kind != WM_NA);
    }

    void init()
    {
        // Order matters here. The old folder goes first, so no workbook of an earlier test is
        // found again; then the settings file is saved and given the fake server's addresses; only
        // then is the manager made, so that it does not run with other addresses.
        m_server.reset();
        QDir(configFolder()).removeRecursively();
        m_settings = std::make_unique<CSettings>();
        m_settings->Initialize();
        m_settings->SaveSettings();
        FakeWorkbooksServer::writeConfig(
            m_settings->settingsFile(), m_server.tlsPrefix(), m_server.plainPrefix(), m_server.caFile());
        m_hub = std::make_unique<CSorvantaSignals>();
        m_manager = std::make_unique<CWorkbooksManager>();
        // Taken again after each new manager, because the pointer from the previous test was got
        // from a manager that no longer exists.
        c = m_manager->m_pCache;
        c->init();
        // The acting user. Tests that need an own workbook set the author to 42 to match, and the
        // requests to the server must carry this id.
        m_manager->m_userId = "42";
        // No is the reply when a test has scripted none, so an unexpected question changes
        // nothing.
        m_prompt = std::make_unique<ScriptedPrompt>(QMessageBox::No);
        m_previousPrompt = CPrompt::setBackend(m_prompt.get());
    }

    void cleanup()
    {
        // A static flag that outlives the dialogs. It is cleared here and not in the test that
        // sets it, because cleanup() runs even when that test fails halfway.
        MultiLanguage::rtl = false;
        // Running transfers are stopped while the manager and its records still exist, as they
        // hold pointers to those records.
        m_manager->m_pDownloader->stopAllDownloads();
        m_manager.reset();
        // The earlier prompt must be back in place before the scripted one is freed; otherwise the
        // program would keep a pointer to a deleted object.
        CPrompt::setBackend(m_previousPrompt);
        m_prompt.reset();
        m_hub.reset();
        m_settings.reset();
    }

    // --- store details ---------------------------------------------------------------------

    void detailsFields()
    {
        CWorkbook *w = record("s1");
        w->m_sourceId = "origin";
        // The icon is put where the cache looks for this record's icon, so the dialog can show it
        // without a download.
        giveStoreFile(c->workbookIconPath(w), png(Qt::red));
        CWorkbookViewDialog dialog;
        dialog.m_pManager = m_manager.get();
        dialog.setWorkbook(w);
        QCOMPARE(dialog.size(), QSize(732, 515));
        QCOMPARE(dialog.windowTitle(), QString("Download"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(dialog.ui->titleLabel->text(), w->m_title);
        QCOMPARE(dialog.ui->descLabel->text(), w->m_description);
        QCOMPARE(dialog.ui->authorLabel->text(), QString("Author: Ada Teacher"));
        QCOMPARE(dialog.ui->topicLabel->text(), QString("Topic:    Physics"));
        QCOMPARE(dialog.ui->languageLabel->text(), QString("Language:    English"));
        QCOMPARE(
            dialog.ui->sensorsLabel->text(), "Required Senors: " + w->getRequieredServerSensorsString(false));
        // Guards the comparison above, which would also hold if both texts were missing the
        // sensors.
        QVERIFY(!w->getRequieredServerSensorsString(false).isEmpty());
        QCOMPARE(dialog.ui->gradeLevelLabel->text(), w->getGradeLevelsString());
        QCOMPARE(dialog.ui->downloadPushButton->text(), QString("Download"));
        QVERIFY(!dialog.ui->translatedLabel->isHidden());
        QVERIFY(showsImage(dialog.ui->translatedLabel));
        QVERIFY(showsImage(dialog.ui->iconLabel));
        QVERIFY(dialog.ui->titleLabel->alignment() & Qt::AlignLeft);
        // No preview entries: one empty preview label, nothing fetched.
        QVERIFY(dialog.ui->thumb2Label->isHidden() && dialog.ui->thumb3Label->isHidden());
        QVERIFY(!fetchingPreviews());

        dialog.ui->translatedLabel->hide();
        // The translation mark depends on m_sourceId: with "origin" it was shown above, and with
        // an empty id a new dialog must keep it hidden. The same new dialog is used to check the
        // right-to-left alignment, so the flag is set before it is made.
        w->m_sourceId.clear();
        MultiLanguage::rtl = true;
        CWorkbookViewDialog rtl;
        rtl.m_pManager = m_manager.get();
        rtl.setWorkbook(w);
        QVERIFY(rtl.ui->translatedLabel->isHidden());
        QVERIFY(rtl.ui->titleLabel->alignment() & Qt::AlignRight);
        QVERIFY(rtl.ui->descLabel->alignment() & Qt::AlignRight);
        // The author's missing icon leaves the form's text.
        CWorkbook *bare = record("s2");
        CWorkbookViewDialog noIcon;
        noIcon.m_pManager = m_manager.get();
        noIcon.setWorkbook(bare);
        QCOMPARE(noIcon.ui->iconLabel->text(), QString("icon"));
    }

    void detailsDescriptionLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("shownEnd");
        // The two rows sit on either side of the limit: 580 characters are shown in full, 581 is
        // the shortest text that gets cut.
        QTest::newRow("580 shown whole") << 580 << "x";
        QTest::newRow("581 cut") << 581 << "x...";
    }

    void detailsDescriptionLength()
    {
        QFETCH(int, length);
        QFETCH(QString, shownEnd);
        CWorkbook *w = record("s1");
        // The last character is an "x" so that the end of the text can be recognised. With 581
        // characters it sits at index 580 and is cut off, so a second "x" is put at index 579, the
        // last one kept. The result ends in "x..." and has 580 + 3 = 583 characters.
        w->m_description = QString(length - 1, QLatin1Char('a')) + QLatin1Char('x');
        if (length > 580)
            w->m_description[579] = QLatin1Char('x');
        CWorkbookViewDialog dialog;
        dialog.m_pManager = m_manager.get();
        dialog.setWorkbook(w);
        const QString shown = dialog.ui->descLabel->text();
        QVERIFY(shown.endsWith(shownEnd));
        QCOMPARE(shown.size(), length > 580 ? 583 : 580);
    }

    void detailsPreviewsWaitThenArrive()
    {
        // The files must be served before setWorkbook(), which starts the fetching. There is no
        // second preview, so the test also covers a gap: the middle label stays hidden and the
        // third still works.
        m_server.serveFile("t1.png", png(Qt::blue));
        m_server.serveFile("t3.png", png(Qt::green));
        CWorkbook *w = record("s1");
        w->m_thumb1 = fileAddress("t1.png");
        w->m_thumb3 = fileAddress("t3.png");
        // The store record's folder, where its icon came in.
        c->createWorkbookFolder("s1");
        CWorkbookViewDialog dialog;
        dialog.m_pManager = m_manager.get();
        dialog.setWorkbook(w);
        QVERIFY(!dialog.ui->thumb1Label->isHidden());
        QVERIFY(dialog.ui->thumb2Label->isHidden());
        QVERIFY(!dialog.ui->thumb3Label->isHidden());
        // While a preview is on its way its label holds an animation. Both labels wait here, as
        // neither file is on disk yet.
        QVERIFY(dialog.ui->thumb1Label->movie() && dialog.ui->thumb3Label->movie());
        QCOMPARE(dialog.ui->thumb1Label->movie()->fileName(), QString(":/images/workbooks/wait11.gif"));
        QVERIFY(dialog.ui->thumb1Label->movie()->isValid());

        // The downloader fetches both; the hub's refresh puts them in place of the animation.
        QTRY_VERIFY_WITH_TIMEOUT(
            showsImage(dialog.ui->thumb3Label) && showsImage(dialog.ui->thumb1Label), 60000);
        QVERIFY(!dialog.ui->thumb1Label->movie());
        // Blue was served for the first preview and green for the third, so this also shows that
        // the pictures were not swapped.
        QCOMPARE(
            dialog.ui->thumb1Label->pixmap(Qt::ReturnByValue).toImage().pixelColor(5, 5), QColor(Qt::blue));
        // The animation is given up once no label waits any more.
        QVERIFY(!dialog.m_pWaitMovie);
        QVERIFY(showsImage(dialog.ui->thumb1Label));

        // With the files already there, nothing waits and nothing is fetched.
        QTRY_VERIFY_WITH_TIMEOUT(!fetchingPreviews(), 30000);
        // The wait above empties the downloader first. Otherwise a transfer left from the first
        // dialog could be mistaken for one started by this dialog.
        CWorkbookViewDialog again;
        again.m_pManager = m_manager.get();
        again.setWorkbook(w);
        QVERIFY(!again.ui->thumb1Label->movie());
        QVERIFY(showsImage(again.ui->thumb1Label));
        QVERIFY(!fetchingPreviews());
        QVERIFY(again.grab().save(reviewFolder() + "/workbookviewdialog.png"));
    }

    void detailsDownloadThenOpen()
    {
        CWorkbook *w = record("s1");
        w->m_icon = fileAddress("icon.png");
        // A failed data file would leave the workbook not downloaded.
        const QString zipPath = QDir(configFolder()).filePath("served.zip");
        // A real archive with a small workbook.json inside, because the data file has to be taken
        // as good for the workbook to count as downloaded.
        QVERIFY(makeZip(zipPath, { zipFile("workbook.json", "[{}]") }));
        m_server.serveFile("data.zip", readFile(zipPath));
        w->m_dataFile = fileAddress("data.zip");
        m_manager->addStoreWorkbook(w);
        QPointer<CWorkbookViewDialog> dialog = new CWorkbookViewDialog;
        dialog->m_pManager = m_manager.get();
        dialog->setWorkbook(w);
        dialog->show();
        QTest::mouseClick(dialog->ui->downloadPushButton, Qt::LeftButton);
        // Checked straight after the click, with no waiting: the dialog closes at once and leaves
        // the transfer to the manager.
        QVERIFY(!dialog->isVisible());
        QVERIFY(m_manager->workbookIsInDownloads("s1"));
        // The copy in the downloads shows its transfers as pending items.
        CWorkbook *copy = m_manager->m_pDownloadsList->getWorkbook(0);
        // The downloads list holds a record of its own, and the transfer points to that copy and
        // not to the store's record. Deleting the dialog next must therefore not disturb the
        // transfer.
        QVERIFY(copy != w);
        const QList<CWorkbookFileDownloader *> &fetching = m_manager->m_pDownloader->m_activeDataFiles;
        QVERIFY(fetching.size() == 1 && fetching.first()->m_pWorkbook == copy);
        // Works whether or not the dialog has already gone: the QPointer is then null, and
        // deleting null does nothing.
        delete dialog;

        // Now listed: "Open" opens it without another download.
        QTRY_VERIFY_WITH_TIMEOUT(!fetchingDataFiles(), 30000);
        CWorkbookViewDialog second;
        second.m_pManager = m_manager.get();
        second.setWorkbook(w);
        QCOMPARE(second.ui->downloadPushButton->text(), QString("Open"));
        second.show();
        QTest::mouseClick(second.ui->downloadPushButton, Qt::LeftButton);
        QVERIFY(!second.isVisible());
        // The opened workbook is the record given to the dialog, not the copy in the downloads.
        QCOMPARE(m_manager->m_pOpenedWorkbook, w);
        QVERIFY(!fetchingDataFiles());
    }

    // "Open" on a workbook whose data file is still on its way opens no empty lab: it says so.
    void detailsOpenWhileItsDataIsComing()
    {
        CWorkbook *w = record("s1");
        const QString zipPath = QDir(configFolder()).filePath("served.zip");
        QVERIFY(makeZip(zipPath, { zipFile("workbook.json", "[{}]") }));
        m_server.serveFile("data.zip", readFile(zipPath));
        // The delay keeps the transfer running while the button is clicked; without it the file
        // could arrive first and the workbook would simply open.
        w->m_dataFile = fileAddress("data.zip?delay=5");
        // The record has to be in the store list first, because the download on the next line is
        // asked for by id.
        m_manager->addStoreWorkbook(w);
        m_manager->downloadStoreWorkbook("s1");
        QVERIFY(fetchingDataFiles());
        CWorkbookViewDialog details;
        details.m_pManager = m_manager.get();
        details.setWorkbook(w);
        // The button goes by the downloads list, where the workbook is entered as soon as its
        // download starts. It therefore says "Open" before the data is there, and the click itself
        // has to check for that.
        QCOMPARE(details.ui->downloadPushButton->text(), QString("Open"));
        details.show();
        QTest::mouseClick(details.ui->downloadPushButton, Qt::LeftButton);
        QCOMPARE(m_prompt->texts(), QStringList { "The workbook is still being downloaded." });
        QCOMPARE(m_prompt->m_requests.first().kind, CPrompt::Information);
        QCOMPARE(m_manager->m_pOpenedWorkbook, nullptr);
        // Ends the delayed transfer instead of waiting for it.
        m_manager->m_pDownloader->stopAllDownloads();
    }

    void detailsHubConnectionEndsWithTheDialog()
    {
        CWorkbook *w = record("s1");
        // The answer 404 means that no preview arrives, so the dialog is still waiting, with its
        // animation running, when it is deleted.
        w->m_thumb1 = fileAddress("t1.png?status=404");
        auto *dialog = new CWorkbookViewDialog;
        dialog->m_pManager = m_manager.get();
        dialog->setWorkbook(w);
        QVERIFY(dialog->ui->thumb1Label->movie());
        // Deleted in the middle of waiting, while it still listens for the refresh. The signal
        // sent next would call into freed memory if the connection outlived the dialog.
        delete dialog;
        // A later refresh reaches no released dialog.
        m_hub->SignalWorkbooksThumbsRefresh();
    }

    // --- open dialog -----------------------------------------------------------------------

    void openButtonsByMode_data()
    {
        // The mode is the second argument of setWorkbook(). In mode 0 the third button depends on
        // the author being the acting user, 42. Mode 1 leaves only "Open", even for an own
        // workbook. Mode 2 drops "Remove" and gives the third button its workgroup caption.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("author");
        QTest::addColumn<QString>("workgroup");
        QTest::addColumn<QString>("buttons");
        QTest::newRow("0, another author") << 0 << 7 << ""
                                           << "Open,Remove";
        QTest::newRow("0, own") << 0 << 42 << ""
                                << "Open,Remove,Remove From Store";
        QTest::newRow("1, workgroup") << 1 << 42 << "Team"
                                      << "Open";
        QTest::newRow("2, own in a workgroup") << 2 << 42 << "Team"
                                               << "Open,Remove From Workgroup";
    }

    void openButtonsByMode()
    {
        QFETCH(int, mode);
        QFETCH(int, author);
        QFETCH(QString, workgroup);
        QFETCH(QString, buttons);
        CWorkbook *w = record("d1");
        w->m_authorId = author;
        w->m_workgroupId = workgroup;
        giveStoreFile(c->workbookIconPath(w), png(QColor(220, 80, 60)));
        auto *dialog = new CWorkbookOpenDialog;
        dialog->m_pManager = m_manager.get();
        dialog->setWorkbook(w, mode);
        QCOMPARE(dialog->size(), QSize(792, 514));
        QCOMPARE(dialog->windowTitle(), QString("Open"));
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QStringList shown;
        // The dialog has not been shown, so isVisible() would be false for all three buttons.
        // isHidden() is true only for those that were hidden explicitly.
        for (QPushButton *b :
            { dialog->ui->openPushButton, dialog->ui->removePushButton, dialog->ui->removeStorePushButton }) {
            if (!b->isHidden())
                shown << b->text();
        }
        QCOMPARE(shown.join(','), buttons);
        QCOMPARE(dialog->ui->titleLabel->text(), w->m_title);
        QCOMPARE(dialog->ui->topicText->text(), QString("Physics"));
        QCOMPARE(dialog->ui->languageText->text(), QString("English"));
        QCOMPARE(dialog->ui->authorLabel->text(), QString("Ada Teacher"));
        QVERIFY(dialog->ui->translatedSepratorLabel->isHidden());
        QCOMPARE(dialog->ui->authorLabel->font().pointSize(), 10);
        QCOMPARE(dialog->ui->gradeLevelLabel->text(), w->getGradeLevelsString());
        QVERIFY(dialog->ui->translatedLabel->isHidden());
        QVERIFY(showsImage(dialog->ui->iconLabel));
        // The picture is taken from the row in which all three buttons appear.
        if (mode == 0 && author == 42)
            QVERIFY(dialog->grab().save(reviewFolder() + "/workbookopendialog.png"));
        // The dialog was not shown or closed, so delete-on-close does not come into play and it is
        // freed by hand.
        delete dialog;
    }

    void openDerivesMeasurementsFromSensors()
    {
        CWorkbook *w = record("d1");
        // With no kinds in the record, setWorkbook() must work them out from the sensors. The same
        // sensor is in both lists, yet its kind may appear only once.
        w->m_measurements.clear();
        w->m_sensors = { { "Sensor", m_sensorId, 0, 1 } };
        w->m_serverSensors = w->m_sensors;
        QPointer<CWorkbookOpenDialog> dialog = new CWorkbookOpenDialog;
        dialog->m_pManager = m_manager.get();
        dialog->setWorkbook(w, 0);
        QCOMPARE(w->m_measurements, QList<WorkbookMeasurement> { m_kind });
        QVERIFY(!dialog->ui->sensorsLabel->text().isEmpty());
        QCOMPARE(dialog->ui->sensorsLabel->text(), w->getRequieredSensorsString(false));
        QCOMPARE(dialog->ui->sensorsLabel->toolTip(), QString("Requiered sensors to run this workbook"));
        dialog->show();
        QTest::mouseClick(dialog->ui->openPushButton, Qt::LeftButton);
        QCOMPARE(m_manager->m_pOpenedWorkbook, w);
        // The dialog is deleted after its close, so the test waits for the QPointer to turn null
        // instead of checking at once. Opening a workbook must leave the server's log without a
        // POST.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 30000);
        QVERIFY(posts().isEmpty());
    }

    void openRemove()
    {
        CWorkbook *w = record("d1");
        // The downloaded state is set up by hand, with a list entry and a folder, so no transfer
        // is needed.
        m_manager->m_pDownloadsList->addWorkbook(w);
        c->createDownloadWorkbookFolder("d1");
        const QString folder = c->m_downloadFolder + "/d1";
        QVERIFY(QFileInfo(folder).isDir());
        QPointer<CWorkbookOpenDialog> dialog = new CWorkbookOpenDialog;
        dialog->m_pManager = m_manager.get();
        dialog->setWorkbook(w, 0);
        dialog->show();

        // No is tried first on the same dialog and must leave the window and the folder as they
        // were, so that the later Yes starts from an unchanged state.
        m_prompt->m_answers = { QMessageBox::No };
        QTest::mouseClick(dialog->ui->removePushButton, Qt::LeftButton);
        QCOMPARE(m_prompt->texts(), QStringList { "Are you sure you want to remove this workbook?" });
        QCOMPARE(m_prompt->m_requests.first().title, QString("Quvarin"));
        // Gives a queued close the chance to run; without this the check below could pass before
        // the dialog had reacted.
        QCoreApplication::processEvents();
        QVERIFY(!dialog.isNull() && dialog->isVisible());
        QVERIFY(QFileInfo(folder).isDir());

        m_prompt->m_answers = { QMessageBox::Yes };
        QTest::mouseClick(dialog->ui->removePushButton, Qt::LeftButton);
        // Gone from the downloads at once, whatever the server answers (here nothing it names).
        QVERIFY(!m_manager->workbookIsInDownloads("d1"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 30000);
        QVERIFY(!QFileInfo::exists(folder));
        // The request goes out after the local removal, so the log is waited for. The flag
        // store_delete is sent as the text "false", not as a JSON boolean.
        const QJsonArray log = waitForPosts(1);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().toObject().value("path").toString(), QString("/api/v1/deleteWorkbook.json"));
        // The acting user, not the author (7).
        QCOMPARE(body(log.first()),
            (QJsonObject { { "user_id", "42" }, { "workbook_id", "d1" }, { "store_delete", "false" } }));
        QCOMPARE(log.first().toObject().value("wsse").toString(), QString());
    }

    void openRemoveFromStoreOrWorkgroup_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("workgroup");
        QTest::addColumn<QString>("question");
        QTest::newRow("own, store")
            << 0 << ""
            << "Are you sure you want to remove this workbook from your workbooks and the store?";
        QTest::newRow("own, workgroup")
            << 2 << "Team"
            << "Are you sure you want to remove this workbook from your workgroup?";
    }

    void openRemoveFromStoreOrWorkgroup()
    {
        QFETCH(int, mode);
        QFETCH(QString, workgroup);
        QFETCH(QString, question);
        CWorkbook *w = record("d1");
        w->m_authorId = 42;
        w->m_workgroupId = workgroup;
        m_manager->m_pDownloadsList->addWorkbook(w);
        c->createDownloadWorkbookFolder("d1");
        QPointer<CWorkbookOpenDialog> dialog = new CWorkbookOpenDialog;
        dialog->m_pManager = m_manager.get();
        dialog->setWorkbook(w, mode);
        dialog->show();

        m_prompt->m_answers = { QMessageBox::No };
        // One button serves both rows. Its question depends on the mode, which is why the expected
        // text comes from the table.
        QTest::mouseClick(dialog->ui->removeStorePushButton, Qt::LeftButton);
        QCOMPARE(m_prompt->texts(), QStringList { question });
        QCoreApplication::processEvents();
        QVERIFY(!dialog.isNull());
        QVERIFY(m_manager->workbookIsInDownloads("d1"));

        m_prompt->m_answers = { QMessageBox::Yes };
        QTest::mouseClick(dialog->ui->removeStorePushButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 30000);
        QVERIFY(!m_manager->workbookIsInDownloads("d1"));
        QVERIFY(!QFileInfo::exists(c->m_downloadFolder + "/d1"));
        const QJsonArray log = waitForPosts(1);
        QCOMPARE(log.size(), 1);
        // Both rows expect the same body: removing from a workgroup also sends store_delete as
        // "true". Only the caption and the question tell the two cases apart for the user.
        QCOMPARE(body(log.first()),
            (QJsonObject { { "user_id", "42" }, { "workbook_id", "d1" }, { "store_delete", "true" } }));
    }

    // A downloaded workbook whose folder the system does not let go (its parent is read-only):
    // the box says so and why, the workbook stays listed with every file, the dialog stays
    // open, and the server is not told. Once the folder may go, the same button removes it.
    void refusedRemovalKeepsTheWorkbook_data()
    {
        QTest::addColumn<bool>("own");
        QTest::newRow("Remove") << false;
        QTest::newRow("Remove From Store") << true;
    }
    void refusedRemovalKeepsTheWorkbook()
    {
        QFETCH(bool, own);
        CWorkbook *w = record("d1");
        w->m_authorId = own ? 42 : 7;
        m_manager->m_pDownloadsList->addWorkbook(w);
        const QString folder = c->m_downloadFolder + "/d1";
        // One file lies in the folder and one in a subfolder, so that a removal that gets partly
        // through before it fails would show in the comparison of the file tree.
        QVERIFY(writeFile(folder + "/index.json", "{}"));
        QVERIFY(writeFile(folder + "/assets/clip.mp4", "clip"));
        const QStringList files = treeOf(folder);
        QPointer<CWorkbookOpenDialog> dialog = new CWorkbookOpenDialog;
        dialog->m_pManager = m_manager.get();
        dialog->setWorkbook(w, 0);
        dialog->show();
        // The author set above decides which buttons are there: the store button needs the author
        // 42.
        QPushButton *button = own ? dialog->ui->removeStorePushButton : dialog->ui->removePushButton;
        QVERIFY(!button->isHidden());
        {
            // Removing a folder needs write permission on its parent, so the parent is locked. The
            // inner scope ends the lock right after the click, which lets the second attempt below
            // succeed.
            WorkbookReadOnlyFolder readOnly(c->m_downloadFolder);
            m_prompt->m_answers = { QMessageBox::Yes };
            QTest::mouseClick(button, Qt::LeftButton);
        }
        // The first request is the question whether to remove, the second the box that reports the
        // failure.
        QCOMPARE(m_prompt->m_requests.size(), 2);
        QCOMPARE(m_prompt->m_requests.at(1).kind, CPrompt::Critical);
        QCOMPARE(m_prompt->m_requests.at(1).text,
            QString("The workbook could not be removed.\nPermission denied"));
        QVERIFY(m_manager->workbookIsInDownloads("d1"));
        QCOMPARE(treeOf(folder), files);
        QCoreApplication::processEvents();
        QVERIFY(!dialog.isNull() && dialog->isVisible());
        // A request sent by mistake would need a moment to reach the server, so the empty log is
        // checked only after a short wait.
        QTest::qWait(200);
        QVERIFY(posts().isEmpty());

        // Forgets the two earlier requests, so the count of one below means the question alone,
        // with no error box after it.
        m_prompt->reset();
        m_prompt->m_answers = { QMessageBox::Yes };
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(m_prompt->m_requests.size(), 1);
        QVERIFY(!m_manager->workbookIsInDownloads("d1"));
        QVERIFY(!QFileInfo::exists(folder));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 30000);
        QCOMPARE(waitForPosts(1).size(), 1);
    }

    // --- review dialog ---------------------------------------------------------------------

    void reviewEmptyCommentIsRefused()
    {
        CWorkbook *w = record("r1");
        QPointer<CWorkbookReviewDialog> dialog = new CWorkbookReviewDialog;
        dialog->m_pManager = m_manager.get();
        dialog->setWorkbook(w);
        QCOMPARE(dialog->size(), QSize(610, 495));
        QCOMPARE(dialog->windowTitle(), QString("Review"));
        QCOMPARE(dialog->ui->authorLabel->text(), QString("by Ada Teacher"));
        QCOMPARE(dialog->ui->sensorsLabel->text(), w->getRequieredSensorsString(false));
        QVERIFY(dialog->ui->descLabel->textInteractionFlags() & Qt::TextSelectableByMouse);
        dialog->show();
        for (QPushButton *button : { dialog->ui->approvePushButton, dialog->ui->rejectPushButton }) {
            // Starts the count again for each button, so a size of one proves that the error box
            // came instead of the question and not after it.
            m_prompt->reset();
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(m_prompt->m_requests.size(), 1);
            QCOMPARE(m_prompt->m_requests.first().kind, CPrompt::Critical);
            QCOMPARE(m_prompt->m_requests.first().text, QString("The comment cannot be empty."));
        }
        QCoreApplication::processEvents();
        QVERIFY(!dialog.isNull() && dialog->isVisible());

        // A single blank passes to the question; No keeps the dialog and the comment.
        m_prompt->reset();
        dialog->ui->commentTextEdit->setPlainText(" ");
        // No answer is scripted since the reset, so the prompt replies with its default No. The
        // blank counts as text, which means the comment is not trimmed before the check.
        QTest::mouseClick(dialog->ui->approvePushButton, Qt::LeftButton);
        QCOMPARE(m_prompt->texts(), QStringList { "Are you sure you want to APPROVE this workbook?" });
        QCOMPARE(m_prompt->m_requests.first().kind, CPrompt::Question);
        QCoreApplication::processEvents();
        QVERIFY(!dialog.isNull());
        QCOMPARE(dialog->ui->commentTextEdit->toPlainText(), QString(" "));
        QVERIFY(posts().isEmpty());
        delete dialog;
    }

    // Approve or reject with a comment, Yes: the request names the workbook. Once the server
    // takes the decision, the tile leaves the review list with the copy fetched for the review,
    // whether or not the answer names the id, and the dialog closes; a copy that stays is told.
    // A refusal or a failed request is told in a box with its cause, and keeps the tile, the copy
    // and the dialog with its comment, ready for another try.
    static QJsonObject plainAnswer() { return FakeWorkbooksServer::reply(R"({"data":{}})"); }

    void reviewDecision_data()
    {
        // "approve" picks the button and "answer" is what the server replies. "readOnly" locks the
        // folder that holds the review copy, "taken" says whether the tile goes and the dialog
        // closes, and "told" is the exact text of the box, empty when none may appear.
        QTest::addColumn<bool>("approve");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("told");
        const QJsonObject plain = plainAnswer();
        const QJsonObject named = FakeWorkbooksServer::reply(R"({"data":"r1","error_code":""})");
        // This answer arrives as a normal reply and is a refusal only through its error_code; its
        // error text must show up in the box. The next one fails by its status 500, and gets a
        // different text although its body looks fine.
        const QJsonObject refused = FakeWorkbooksServer::reply(
            R"({"data":"r1","error_code":"ERROR_NOT_REVIEWER","error":"not allowed"})");
        const QJsonObject broken = FakeWorkbooksServer::reply(R"({"data":"r1"})", 500);
        QTest::newRow("approve") << true << plain << false << true << "";
        QTest::newRow("reject") << false << plain << false << true << "";
        QTest::newRow("approve, answer names the id") << true << named << false << true << "";
        const QString refusal
            = "The operation failed.\nThe workbooks server refused the request: not allowed";
        QTest::newRow("approve refused") << true << refused << false << false << refusal;
        QTest::newRow("reject refused") << false << refused << false << false << refusal;
        QTest::newRow("reject, server error")
            << false << broken << false << false
            << "The status update operation failed.\nThe workbooks server answered with an error.";
        // The one row where a decision counts as taken and a box still appears: the server has
        // accepted it, and only the local files could not be removed.
        QTest::newRow("approve, copy stays") << true << plain << true << true
                                             << "The decision was sent, but the files of the workbook "
                                                "could not be removed.\nPermission denied";
    }

    void reviewDecision()
    {
        QFETCH(bool, approve);
        QFETCH(QJsonObject, answer);
        QFETCH(bool, readOnly);
        QFETCH(bool, taken);
        QFETCH(QString, told);
        QStringList shown;
        // Serves as the context of the connection below. It is declared after the string list and
        // so destroyed before it, which ends the connection before the list that the lambda writes
        // to is gone.
        QObject listening;
        // A message may also come through the hub instead of the prompt, so both are collected and
        // compared together later.
        connect(m_hub.get(), &CSorvantaSignals::GuiModallessMsg, &listening,
            [&shown](const QString &, const QString &text, bool, bool) { shown << text; });
        m_server.script("/api/v1/updateWorkbookStatus.json", { answer });
        CWorkbook *w = record("r1");
        m_manager->m_pReviewList->addWorkbook(w);
        c->createWorkbookFolder("r1");
        // The folder of the copy is found through the path of a file in it, which keeps the test
        // free of how the cache names its folders.
        const QString folder = QFileInfo(c->workbookThumbPath(w, 1)).absolutePath();
        QVERIFY(QFileInfo(folder).isDir());
        giveStoreFile(c->workbookIconPath(w), png(QColor(60, 140, 220)));
        QPointer<CWorkbookReviewDialog> dialog = new CWorkbookReviewDialog;
        dialog->m_pManager = m_manager.get();
        dialog->setWorkbook(w);
        dialog->ui->commentTextEdit->setPlainText("Clear steps; add a photo of the setup.");
        if (approve && !readOnly && told.isEmpty())
            QVERIFY(dialog->grab().save(reviewFolder() + "/workbookreviewdialog.png"));
        dialog->show();
        m_prompt->m_answers = { QMessageBox::Yes };
        // Held in a pointer because the lock must last until the answer has been handled: the
        // files are removed after the server replies, not during the click. It is made only after
        // the icon has been written.
        std::unique_ptr<WorkbookReadOnlyFolder> keep;
        if (readOnly)
            keep = std::make_unique<WorkbookReadOnlyFolder>(c->m_workbooksFolder);
        QPushButton *decide = approve ? dialog->ui->approvePushButton : dialog->ui->rejectPushButton;
        QTest::mouseClick(decide, Qt::LeftButton);
        const QJsonArray log = waitForPosts(1);
        QCOMPARE(log.size(), 1);
        QCOMPARE(
            log.first().toObject().value("path").toString(), QString("/api/v1/updateWorkbookStatus.json"));
        // The comment must reach the server exactly as typed, and the button decides between
        // "approved" and "rejected".
        QCOMPARE(body(log.first()),
            (QJsonObject { { "workbook_id", "r1" }, { "status", approve ? "approved" : "rejected" },
                { "comment", "Clear steps; add a photo of the setup." } }));

        // The answer is in once the list changed or a box came.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_manager->m_pReviewList->count() == 0 || m_prompt->m_requests.size() > 1 || !shown.isEmpty(),
            30000);
        // The wait above ends at the first sign of an answer: the list is empty, a second request
        // follows the question, or the hub sent a message. The extra moment lets a later box come
        // in as well, as when the copy stays and the tile goes too.
        QTest::qWait(100);
        keep.reset();
        // The first text is the question whether to approve or reject, so it is left out and only
        // the messages after it remain.
        const QStringList boxes = m_prompt->texts().mid(1) + shown;
        if (told.isEmpty()) {
            QCOMPARE(boxes, QStringList());
        } else {
            QCOMPARE(boxes, QStringList { told });
            QCOMPARE(m_prompt->m_requests.at(1).kind, CPrompt::Critical);
        }
        if (taken) {
            QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 30000);
        } else {
            // Still there with the comment, and another decision can be sent.
            QVERIFY(!dialog.isNull() && dialog->isVisible());
            QCOMPARE(dialog->ui->commentTextEdit->toPlainText(),
                QString("Clear steps; add a photo of the setup."));
            QVERIFY(decide->isEnabled());
            // The answer is replaced by one that accepts, to show that the same dialog can send
            // the decision again without being reopened.
            m_server.script("/api/v1/updateWorkbookStatus.json", { plainAnswer() });
            m_prompt->m_answers = { QMessageBox::Yes };
            QTest::mouseClick(decide, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 30000);
            QCOMPARE(waitForPosts(2).size(), 2);
            // The log still holds the first request at position 0, so the second attempt is at
            // position 1.
            QCOMPARE(body(posts().at(1)).value("comment").toString(),
                QString("Clear steps; add a photo of the setup."));
            QVERIFY(!m_manager->m_pReviewList->containsId("r1"));
            // The checks after this are about a first decision that was taken, so the retry path
            // ends here.
            return;
        }
        QCOMPARE(m_manager->m_pReviewList->containsId("r1"), !taken);
        // With a taken decision the icon must be gone, unless the folder was locked: "approve"
        // gives false || false, so no file, and "approve, copy stays" gives false || true, so the
        // file is still there.
        QCOMPARE(QFileInfo::exists(c->workbookIconPath(w)), !taken || readOnly);
    }

    // A comment typed for the creator and not sent is not dropped without a word: Escape, the
    // window's close button and Open ask; No keeps the dialog with the comment, Yes closes it
    // (and Open opens the workbook). With nothing typed they ask nothing.
    void reviewUnsentCommentAsks_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<int>("answer");
        // Three ways to leave and three cases each make nine rows. In the "nothing typed" rows the
        // answer is No on purpose: if the dialog asked after all, it would stay open and the test
        // would notice.
        for (const char *way : { "Escape", "close button", "Open" }) {
            QTest::addRow("%s, no", way) << way << "Needs a photo of the setup." << int(QMessageBox::No);
            QTest::addRow("%s, yes", way) << way << "Needs a photo of the setup." << int(QMessageBox::Yes);
            QTest::addRow("%s, nothing typed", way) << way << "" << int(QMessageBox::No);
        }
    }
    void reviewUnsentCommentAsks()
    {
        QFETCH(QString, way);
        QFETCH(QString, comment);
        QFETCH(int, answer);
        CWorkbook *w = record("r1");
        QPointer<CWorkbookReviewDialog> dialog = new CWorkbookReviewDialog;
        dialog->m_pManager = m_manager.get();
        dialog->setWorkbook(w);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // Key events need an active window with the focus in the text field. The window must be
        // shown before that, and its windowHandle(), used below, exists only from then on.
        dialog->activateWindow();
        dialog->ui->commentTextEdit->setFocus();
        // Typed as key events, the way a user would enter it. An empty comment sends no keys, so
        // the field stays untouched.
        QTest::keyClicks(dialog->ui->commentTextEdit, comment);
        m_prompt->m_answers = { QMessageBox::StandardButton(answer) };
        if (way == "Escape") {
            // Sent to the text field, where the focus is, so the key has to get from there to the
            // dialog.
            QTest::keyClick(dialog->ui->commentTextEdit, Qt::Key_Escape);
        } else if (way == "close button") {
            QVERIFY(dialog->windowHandle());
            // Closes the native window, so the request takes the same path as the title bar's
            // button and does not call the dialog's own close() directly.
            dialog->windowHandle()->close();
        } else {
            QTest::mouseClick(dialog->ui->openPushButton, Qt::LeftButton);
        }
        const bool asked = !comment.isEmpty();
        QCOMPARE(m_prompt->texts(),
            asked ? QStringList { "The comment for the creator was not sent. Would you like to close without "
                                  "sending it?" }
                  : QStringList());
        if (asked)
            QCOMPARE(m_prompt->m_requests.first().buttons, QMessageBox::Yes | QMessageBox::No);
        // Without a question the dialog closes whatever the scripted answer is. With one, only Yes
        // closes it: typed text and No give false || false, so it stays.
        const bool closes = !asked || answer == QMessageBox::Yes;
        // Open must wait for the answer: after No nothing may have been opened, and the two other
        // ways open nothing in either case.
        QCOMPARE(m_manager->m_pOpenedWorkbook, way == "Open" && closes ? w : nullptr);
        if (!closes) {
            QCoreApplication::processEvents();
            QVERIFY(!dialog.isNull() && dialog->isVisible());
            QCOMPARE(dialog->ui->commentTextEdit->toPlainText(), comment);
            // The dialog stayed open, so it is freed here; in the other cases its own close
            // deletes it.
            delete dialog;
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 30000);
        QVERIFY(posts().isEmpty());
    }

    void reviewOpenSendsNothing()
    {
        CWorkbook *w = record("r1");
        QPointer<CWorkbookReviewDialog> dialog = new CWorkbookReviewDialog;
        dialog->m_pManager = m_manager.get();
        dialog->setWorkbook(w);
        dialog->show();
        // No comment has been typed, so the click must open the workbook and close the dialog
        // without a question.
        QTest::mouseClick(dialog->ui->openPushButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 30000);
        QCOMPARE(m_manager->m_pOpenedWorkbook, w);
        QVERIFY(m_prompt->m_requests.isEmpty());
        // Leaves time for a request to arrive before the log is found empty; opening is not a
        // decision, and the server must not hear of it.
        QTest::qWait(200);
        QVERIFY(posts().isEmpty());
    }
};

QUVARIN_TEST_MAIN(TestWorkbookDialogs)
#include "tst_workbookdialogs.moc"
