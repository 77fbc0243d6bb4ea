/*
 * Drives the workbook editor dialog the way a user would, with clicks, key strokes and picked
 * files, and checks what ends up in its fields, in the local store and in the upload requests a
 * fake server logs. Each test gets a new temporary folder, settings, signal hub and manager from
 * init(), along with scripted backends that answer message boxes and file dialogs. Answers
 * therefore have to be queued before the click that needs them. Tests of deleting, closing and
 * publishing mostly start from savedEditor(), then publish or leave the editor and wait for the
 * hub's signals. The dialog deletes itself on close, so its end is watched through a guarded
 * pointer, and cleanup() takes the rest down in an order that leaves no pointer dangling.
 */
#include "testmain.h"

#include "app/multilanguage.h"
#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "childprocess.h"
#include "fakeworkbooksserver.h"
#include "filesizelimit.h"
#include "lockholder.h"
#include "scriptedfiledialog.h"
#include "scriptedprompt.h"
#include "setup/checkablecombobox.h"
#include "workbookreadonlyfolder.h"
#include "workbooks/ui/sensorstreemodel.h"
#include "workbooks/ui/videowidgetitem.h"
#include "workbooks/ui/workbookagreementdialog.h"
#include "workbooks/ui/workbookeditdialog.h"
#include "workbooks/ui/workbooksensorwidget.h"
#include "workbooks/workbooksapi.h"
#include "workbooks/workbookscache.h"
#include "workbooks/workbookslist.h"
#include "workbooks/workbooksmanager.h"
#include "workbookstorefixture.h"

#include "ui_workbookagreementdialog.h"
#include "ui_workbookeditdialog.h"
#include "ui_workbooksensorwidget.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <poppler-qt5.h>

#include <sys/resource.h>

#include <climits>
#include <csignal>
#include <memory>

using namespace quvarin::test;

namespace
{

// Screenshots land beside the folder of the test program, not in the temporary folder, so they are
// still there after the run. The tests check just that a picture could be saved; what it shows is
// left to a person. initTestCase() makes the folder, since saving a picture does not create one.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Reports no length, no position and no playback, and ignores what it is told, so video rows can
// be added without opening a media file. That is why the tests can pick a clip that holds plain
// text or does not exist.
class SilentPlayer : public IVideoPlayer
{
public:
    void setMedia(const QUrl &) override { }
    qint64 duration() const override { return 0; }
    qint64 position() const override { return 0; }
    void setPosition(qint64) override { }
    int volume() const override { return 0; }
    void setVolume(int) override { }
    bool isPlaying() const override { return false; }
    void play() override { }
};

// Answers the terms-of-use dialog when it comes up and keeps the text it showed.
class TermsAnswer : public QObject
{
public:
    // The terms dialog runs modally inside the click on Upload, so the test cannot act until that
    // click returns. The timer keeps firing in the dialog's own event loop and presses the button
    // from there.
    explicit TermsAnswer(bool accept)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, accept] {
            // The cast gives null when no modal window is up or when it is another kind of dialog,
            // so those ticks do nothing and the next one looks again.
            if (auto *dialog = qobject_cast<CWorkbookAgreementDialog *>(QApplication::activeModalWidget())) {
                // The text is taken before the button is pressed, because the answer ends the
                // dialog.
                m_texts << dialog->ui->agreementTextEdit->toPlainText();
                accept ? dialog->on_acceptButton_clicked() : dialog->on_declineButton_clicked();
            }
        });
        // The timer repeats every 10 ms for as long as this object lives, so the object must be
        // made before the click and outlive it.
        m_timer.start(10);
    }
    // One entry for each time the terms were answered, so a size of 1 also proves that they came
    // up once and not twice.
    QStringList m_texts;

private:
    QTimer m_timer;
};

} // namespace

// One object runs all the tests, and Qt Test calls init() and cleanup() around each test and again
// around each data row. State that must not leak from one row to the next therefore belongs in
// init(); the server is the one helper that is kept and merely reset.
class TestWorkbookEditDialog : public QObject
{
    Q_OBJECT

    FakeWorkbooksServer m_server;
    // Made first and released last of the helpers, so the settings are there for as long as the
    // hub and the manager live.
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<CWorkbooksManager> m_manager;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<ScriptedFileDialog> m_files;
    // The backend that was active before init() put the scripted one in. It has to go back before
    // m_prompt is released, or CPrompt would keep a pointer to a deleted object.
    CPrompt *m_previousPrompt = nullptr;
    // Becomes null by itself when the dialog is deleted, which happens on close because of
    // WA_DeleteOnClose. Tests check this pointer to see whether the editor is gone; their plain
    // editor pointer must not be used after that. It follows the newest editor alone, so a test
    // deletes the old one before it makes another.
    QPointer<CWorkbookEditDialog> m_editor;
    // Replaced in init(), which removes the folder of the test before. After a test its files
    // therefore stay until the next one starts or the test object is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Used both to script the server's answer and to filter its log, so the two cannot drift
    // apart.
    const QString m_uploadPath = QStringLiteral("/api/v1/uploadWorkbook.json");

    // Builds the name only. The file need not exist, and some video tests pick names that were
    // never written.
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Draws a yellow box (x 20 to 79, y 20 to 59) on a plain ground. Tests tell pictures apart by
    // the ground colour, so they have to sample a point outside the box. The file type follows the
    // extension, and an empty string comes back when the picture could not be saved.
    QString image(const QString &name, QColor color = Qt::darkCyan, QSize size = QSize(160, 100))
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(color);
        QPainter painter(&picture);
        painter.fillRect(20, 20, 60, 40, Qt::yellow);
        painter.end();
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        return picture.save(file) ? file : QString();
    }

    // The two pages let a test check the page count, and the black bar at the top left gives the
    // rendered first page a pixel with a known colour, which firstPageRendered() samples at (20,
    // 20).
    QString pdf(const QString &name)
    {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QPdfWriter writer(file);
        // Resolution and page size are set before the painter opens the first page, because that
        // page takes its layout from them. At 72 dots per inch one painter unit is one point.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A5));
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, 400, 120), Qt::black);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 24));
        painter.drawText(QPoint(30, 200), QStringLiteral("Falling bodies"));
        writer.newPage();
        painter.drawText(QPoint(30, 200), QStringLiteral("Second page"));
        painter.end();
        return file;
    }

    // Makes the dialog without showing it and remembers it in m_editor. The manager is handed over
    // before init() is called, so that whatever init() needs from it is already there.
    CWorkbookEditDialog *newEditor()
    {
        auto *editor = new CWorkbookEditDialog(nullptr);
        editor->m_pManager = m_manager.get();
        editor->init();
        m_editor = editor;
        return editor;
    }

    // An editor with every field a publish needs (or all but the preview picture), saved.
    CWorkbookEditDialog *savedEditor(const QString &title = QStringLiteral("Free fall"), bool preview = true,
        QSize previewSize = QSize(160, 100))
    {
        CWorkbookEditDialog *editor = newEditor();
        // Answers are used up in the order they are queued, so icon, preview and document are
        // queued in the order of the clicks below. Without a preview both its answer and its click
        // are left out; dropping just one of them would hand the next picker the wrong file.
        m_files->answer(image(QStringLiteral("pick/icon.png")));
        if (preview)
            m_files->answer(image(QStringLiteral("pick/preview1.png"), Qt::darkGreen, previewSize));
        m_files->answer(pdf(QStringLiteral("pick/falling.pdf")));
        editor->ui->iconImage->clicked();
        if (preview)
            editor->ui->thumb1->clicked();
        QTest::mouseClick(editor->ui->documentButton, Qt::LeftButton);
        editor->ui->titleEdit->setText(title);
        editor->ui->descEdit->setPlainText(QStringLiteral("Measure g with a falling ball."));
        // English together with a plain ASCII title passes the check that title and language fit
        // each other, so a later upload is not stopped there.
        editor->ui->languageComboBox->setCurrentIndex(CWorkbooksManager::languageCodeToIndex("en"));
        // The result of the save is not checked here; a test that depends on it looks for an empty
        // list of prompts. After this click m_needsSave is false while m_changed stays true, so an
        // upload from this editor does not ask whether an unchanged workbook should be sent.
        QTest::mouseClick(editor->ui->saveButton, Qt::LeftButton);
        return editor;
    }

    // Gives one entry per upload request, all with the same text, so it is good for counting.
    // uploadRequests() returns the requests themselves.
    QStringList uploads()
    {
        QStringList out;
        for (const QJsonValue &entry : m_server.log())
            if (entry.toObject().value("path").toString() == m_uploadPath)
                out << entry.toObject().value("path").toString();
        return out;
    }

    // The upload requests the server saw, in order.
    QList<QJsonObject> uploadRequests()
    {
        QList<QJsonObject> out;
        for (const QJsonValue &entry : m_server.log())
            if (entry.toObject().value("path").toString() == m_uploadPath)
                out << entry.toObject();
        return out;
    }

    // Upload pressed on the editor, the server giving the workbook the id; true once the
    // editor heard of the success.
    bool publishedAs(CWorkbookEditDialog *editor, const QByteArray &id)
    {
        m_server.script(m_uploadPath,
            { FakeWorkbooksServer::reply("{\"data\":{\"workbook_id\":\"" + id + "\"},\"error_code\":\"\"}") });
        // The spy is connected before the click, so a result that arrives early is not lost.
        QSignalSpy uploaded(m_hub.get(), &CSorvantaSignals::WorkbookUploaded);
        QTest::mouseClick(editor->ui->publishButton, Qt::LeftButton);
        // On a timeout the first half is false and the second is not evaluated, so first() is not
        // called on an empty spy. The signal's first argument tells success from failure.
        return QTest::qWaitFor([&uploaded] { return !uploaded.isEmpty(); }, 30000)
            && uploaded.first().first().toBool();
    }

    // Lists the package with Python's zipfile module, which checks it with a reader other than the
    // program's own code. Names come back sorted, and folders end in a slash. If Python fails, the
    // list holds a single text that matches no expected name and shows up in the failure message.
    static QStringList zipNames(const QString &zip)
    {
        QProcess process;
        process.start(python(),
            { QStringLiteral("-c"),
                QStringLiteral("import sys, zipfile\nfor n in "
                               "sorted(zipfile.ZipFile(sys.argv[1]).namelist()): print(n)"),
                zip });
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return { QStringLiteral("python failed") };
        return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    static void clickBox(QCheckBox *box)
    {
        // QTest clicks the middle of a widget by default. A check box stretched by its layout
        // reacts just to its mark and label, so the middle could miss; 8 pixels from the left edge
        // hits the mark.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }

    // Null both when the editor is gone and when no upload window is up, so tests can ask at any
    // time, also after the dialog was deleted.
    QProgressDialog *progress() const { return m_editor ? m_editor->m_pProgress : nullptr; }

    const QString UnsavedQuestion
        = QStringLiteral("Workbook changes were not saved. Would you like to save them before closing?");

    // Escape from the field that has the focus, or the window's close button.
    static void leave(CWorkbookEditDialog *editor, bool escape)
    {
        if (!escape) {
            editor->close();
            return;
        }
        // The key goes to the field with the focus, as a real key press would, so the test also
        // covers that the field passes Escape on to the dialog. With no focused field the dialog
        // gets it directly.
        editor->activateWindow();
        QWidget *focus = editor->focusWidget() ? editor->focusWidget() : editor;
        QTest::keyClick(focus, Qt::Key_Escape);
    }

    // A new workbook with a title and a description typed, and an icon when asked; shown.
    CWorkbookEditDialog *typedNewWorkbook(bool withIcon)
    {
        CWorkbookEditDialog *editor = newEditor();
        // The window is shown before anything is typed, so that the fields can take the focus. The
        // description is typed last and keeps the focus, which is where a later Escape starts
        // from.
        editor->show();
        // Without the icon a save is refused, which refusedSaveInACloseKeepsTheEditor() uses to
        // make the save fail.
        if (withIcon) {
            m_files->answer(image(QStringLiteral("pick/icon.png")));
            editor->ui->iconImage->clicked();
        }
        editor->ui->titleEdit->setFocus();
        QTest::keyClicks(editor->ui->titleEdit, "Pendulum");
        editor->ui->descEdit->setFocus();
        QTest::keyClicks(editor->ui->descEdit, "Time ten swings.");
        return editor;
    }

    // The titles of the workbooks the user's saved folder holds, and of those My Created
    // Workbooks lists.
    QStringList storedTitles()
    {
        // Loads each record from the store again, so the titles are those on disk and not those of
        // objects in memory. A record that cannot be loaded is left out, which shows as a title
        // less.
        QStringList titles;
        for (const QString &id : m_manager->m_pCache->getSavedWorkbooks())
            if (const CWorkbook *stored = m_manager->m_pCache->loadSavedWorkbook(id))
                titles << stored->m_title;
        return titles;
    }
    // Reads the list in memory. Tests compare it with storedTitles() to see that disk and list
    // agree.
    QStringList listedTitles() const
    {
        QStringList titles;
        for (const CWorkbook *listed : qAsConst(m_manager->m_pSavedList->m_list))
            titles << listed->m_title;
        return titles;
    }

private slots:
    void initTestCase()
    {
        // The server is started once and serves the whole run; init() clears its log and scripts
        // between tests.
        QVERIFY(m_server.start());
        QVERIFY(QDir().mkpath(reviewFolder()));
        // Has to be in place before the first editor is made, so that no real player is created
        // for the video tab.
        IVideoPlayer::setFactory([](QVideoWidget *) { return std::make_unique<SilentPlayer>(); });
    }

    void cleanupTestCase()
    {
        // The player factory and the program folder are static settings that outlive the tests, so
        // both go back to empty values here.
        IVideoPlayer::setFactory(nullptr);
        CWorkbookEditDialog::setProgramFolder(QString());
    }

    void init()
    {
        m_server.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        // Settings written by the test before would otherwise be read by Initialize() below.
        QDir(configFolder()).removeRecursively();
        m_settings = std::make_unique<CSettings>();
        m_settings->Initialize();
        m_settings->m_debugMode = true;
        m_settings->SaveSettings();
        // SaveSettings() comes first and this second, both on the same settings file, so the
        // server's addresses are the last thing written there. The manager is made after that.
        FakeWorkbooksServer::writeConfig(
            m_settings->settingsFile(), m_server.tlsPrefix(), m_server.plainPrefix(), m_server.caFile());
        // The hub exists before the manager and is released after it, so it is there for the
        // manager's whole life.
        m_hub = std::make_unique<CSorvantaSignals>();
        m_manager = std::make_unique<CWorkbooksManager>();
        m_manager->m_pCache->init();
        // The folder name and the current user set below are the same, so saved workbooks belong
        // to the user the manager takes to be logged in.
        m_manager->m_pCache->setUserSaveFolder("anna");
        m_manager->m_userId = "42";
        m_manager->m_currentUser = "anna";
        m_manager->m_pAPI->m_uploadResetWaitMs = 0;
        m_prompt = std::make_unique<ScriptedPrompt>();
        // From here on message boxes are answered from the script and their texts recorded. A real
        // box would wait for a person and hang the run.
        m_previousPrompt = CPrompt::setBackend(m_prompt.get());
        m_files = std::make_unique<ScriptedFileDialog>();
        // termsForAWorkgroup() puts its agreement files under this folder.
        CWorkbookEditDialog::setProgramFolder(m_dir->path());
    }

    void cleanup()
    {
        // The editor holds a plain pointer to the manager, so it goes first. When it has closed
        // itself already the guarded pointer is null, and deleting null does nothing.
        delete m_editor.data();
        m_files.reset();
        m_manager.reset();
        // The old backend goes back before the scripted one is destroyed. The hub and the settings
        // follow after the manager, the reverse of the order in which init() made them.
        CPrompt::setBackend(m_previousPrompt);
        m_prompt.reset();
        m_hub.reset();
        m_settings.reset();
    }

    // --- duration arithmetic -----------------------------------------------------------------

    void duration_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("samples");
        // The first sample is taken at time zero, so a count is the number of intervals plus one,
        // and a duration of zero still gives 1.
        QTest::newRow("zero duration") << 6 << 0 << 0 << 0 << 1;
        // A manual rate has no clock, so the time fields count for nothing and the result is 0.
        QTest::newRow("manual rate") << 0 << 1 << 2 << 3 << 0;
        // 60 s at 10 per second is 600 intervals, hence 601 samples. The rows below follow the
        // same sum: 60 + 1 = 61, 24 + 1 = 25, and 7 * 100000 + 1 = 700001.
        QTest::newRow("10 per second, one minute") << 7 << 0 << 1 << 0 << 601;
        QTest::newRow("every second, one minute") << 6 << 0 << 1 << 0 << 61;
        QTest::newRow("every hour, a day") << 1 << 24 << 0 << 0 << 25;
        QTest::newRow("100000 per second, 7 s") << 14 << 0 << 0 << 7 << 700001;
        // 1000:59:59 is 3603599 s, which at 100000 per second is about 3.6e11 samples. That does
        // not fit an int, so the result is held at INT_MAX and must not wrap to a small or
        // negative number.
        QTest::newRow("100000 per second, longest") << 14 << 1000 << 59 << 59 << INT_MAX;
    }

    void duration()
    {
        QFETCH(int, rate);
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        QFETCH(int, samples);
        QCOMPARE(CWorkbookEditDialog::durationToSamples(rate, hours, minutes, seconds), samples);
        // Neither case can be turned back into a time: a capped count has lost the duration, and a
        // manual rate never had one.
        if (samples == INT_MAX || rate == 0)
            return;
        // The start value of -1 cannot be a result, so a number the function fails to set is
        // noticed. For 601 samples at 10 per second the way back is 600 / 10 = 60 s, which is
        // 0:01:00.
        int h = -1, m = -1, s = -1;
        CWorkbookEditDialog::calcDurationTime(samples, rate, h, m, s);
        QCOMPARE(QList<int>({ h, m, s }), QList<int>({ hours, minutes, seconds }));
    }

    void durationOfManualRateIsZero()
    {
        int h = -1, m = -1, s = -1;
        CWorkbookEditDialog::calcDurationTime(601, 0, h, m, s);
        QCOMPARE(QList<int>({ h, m, s }), QList<int>({ 0, 0, 0 }));
        // A downloaded record's count at the slowest rate: 64-bit seconds, no wrap.
        CWorkbookEditDialog::calcDurationTime(INT_MAX, 1, h, m, s);
        // INT_MAX samples one hour apart span INT_MAX - 1 hours. In seconds that is about 7.7e12,
        // far beyond 32 bits, while the hours themselves just fit an int.
        QCOMPARE(h, INT_MAX - 1);
        QCOMPARE(QList<int>({ m, s }), QList<int>({ 0, 0 }));
    }

    void spinBoxExtremesAtEveryRate()
    {
        CWorkbookEditDialog *editor = newEditor();
        // Goes through the rate table by row, because the combo box is set by row while
        // durationToSamples() takes the code stored in that row.
        for (int row = 0; row < CWorkbooksManager::samplingRatesTable.size(); ++row) {
            const int rate = CWorkbooksManager::samplingRatesTable.at(row).m_code;
            editor->ui->samplingRateComboBox->setCurrentIndex(row);
            editor->ui->hoursSpinBox->setValue(1000);
            editor->ui->minutesSpinBox->setValue(59);
            editor->ui->secondsSpinBox->setValue(59);
            // Reads the fields back instead of using the values just set, since the dialog may
            // have cut them down to keep the count within MaxSamples.
            const int samples
                = CWorkbookEditDialog::durationToSamples(rate, editor->ui->hoursSpinBox->value(),
                    editor->ui->minutesSpinBox->value(), editor->ui->secondsSpinBox->value());
            QVERIFY2(samples >= 1 && samples <= CWorkbookEditDialog::MaxSamples,
                qPrintable(QString::number(rate)));
            // The static function gets the full, uncut time as well: its result may be above the
            // editor's limit but must not overflow into a negative number.
            QVERIFY(CWorkbookEditDialog::durationToSamples(rate, 1000, 59, 59) > 0);
            // Back to zero, so that the next rate starts from a duration that needs no cut.
            editor->ui->hoursSpinBox->setValue(0);
            editor->ui->minutesSpinBox->setValue(0);
            editor->ui->secondsSpinBox->setValue(0);
        }
        // The fastest rate: 8 s or more is cut back to 7 s.
        editor->ui->samplingRateComboBox->setCurrentIndex(CWorkbooksManager::rateCodeToIndex(14));
        // 8 s would need 8 * 100000 + 1 = 800001 samples and is refused, while 7 s needs 700001
        // and is kept.
        editor->ui->secondsSpinBox->setValue(8);
        QCOMPARE(QList<int>({ editor->ui->hoursSpinBox->value(), editor->ui->minutesSpinBox->value(),
                     editor->ui->secondsSpinBox->value() }),
            QList<int>({ 0, 0, 7 }));
        // A rate change re-checks the duration.
        editor->ui->samplingRateComboBox->setCurrentIndex(CWorkbooksManager::rateCodeToIndex(6));
        editor->ui->hoursSpinBox->setValue(1000);
        editor->ui->samplingRateComboBox->setCurrentIndex(CWorkbooksManager::rateCodeToIndex(13));
        // No time field was touched after the change of rate, so 0:01:19 can only come from the
        // check that the change itself starts.
        QCOMPARE(QList<int>({ editor->ui->hoursSpinBox->value(), editor->ui->minutesSpinBox->value(),
                     editor->ui->secondsSpinBox->value() }),
            QList<int>({ 0, 1, 19 }));
    }

    // --- empty editor and measurement rows ---------------------------------------------------

    void emptyEditor()
    {
        CWorkbookEditDialog *editor = newEditor();
        Ui::CWorkbookEditDialog *ui = editor->ui.get();
        // The texts are compared letter by letter, so a label or tooltip changed in the form has
        // to be changed here too.
        QCOMPARE(editor->windowTitle(), QStringLiteral("Workbook"));
        QCOMPARE(editor->size(), QSize(668, 501));
        // Equal minimum and maximum sizes mean that the window cannot be resized.
        QCOMPARE(editor->minimumSize(), editor->maximumSize());
        // The tests rely on this attribute: it is what turns m_editor null after a close.
        QVERIFY(editor->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!(editor->windowFlags() & Qt::WindowContextHelpButtonHint));
        QStringList tabs;
        for (int i = 0; i < ui->tabWidget->count(); ++i)
            tabs << ui->tabWidget->tabText(i);
        QCOMPARE(tabs, (QStringList { "Properties", "Document", "Sensors", "Setup", "Video" }));
        QCOMPARE(ui->tabWidget->currentIndex(), 0);
        // Nothing is stored yet and nothing is chosen, so there is nothing to save, try, upload,
        // delete or remove.
        for (QPushButton *button : { ui->saveButton, ui->tryButton, ui->publishButton, ui->deleteButton,
                 ui->delThumb2, ui->delThumb3, ui->videoRrmovePushButton_ })
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        // Two separate flags: m_needsSave is for edits not yet stored and is cleared by a save,
        // while m_changed stays set after a save and decides whether an upload first asks about an
        // unchanged workbook.
        QVERIFY(!editor->m_needsSave && !editor->m_changed);
        QVERIFY(ui->workgroupEdit->isHidden() && ui->workgroupLabel->isHidden());
        QVERIFY(ui->samplesComboBox->isHidden() && ui->priceEdit->isHidden() && ui->priceLabel->isHidden());
        // The counts come from the manager's tables, so a new language or topic needs no change
        // here.
        QCOMPARE(ui->languageComboBox->count(), CWorkbooksManager::languagesTable.size());
        QCOMPARE(ui->topicComboBox->count(), CWorkbooksManager::topicsTable.size());
        QCOMPARE(ui->samplingRateComboBox->count(), 14);
        QCOMPARE(ui->samplingRateComboBox->itemText(0), QStringLiteral("Every hour"));
        QCOMPARE(ui->samplingRateComboBox->itemText(13), QStringLiteral("100000 samples per second"));
        QCOMPARE(ui->experimentTypeComboBox->count(), 2);
        QCOMPARE(ui->uploadTocomboBox->itemText(1), QStringLiteral("Workgroup"));
        QVERIFY(ui->graphViewCheckBox->isChecked());
        QCOMPARE(ui->xAxisComboBox->count(), 1);
        QCOMPARE(ui->xAxisComboBox->itemText(0), QStringLiteral("Time"));
        QCOMPARE(ui->tableViewCheckBox->toolTip(), QStringLiteral("Check to display tbale"));
        QCOMPARE(ui->saveButton->toolTip(), QStringLiteral("Save Workbook to local storage"));
        QCOMPARE(ui->hoursSpinBox->maximum(), 1000);
        QVERIFY(ui->sensorsTreeView->isHeaderHidden());
        QCOMPARE(editor->m_pGradeLevels->displayText(), QStringLiteral("Grade levels"));
        QCOMPARE(editor->m_pGradeLevels->count(), 4);
        QCOMPARE(editor->m_pGradeLevels->parentWidget(), ui->topicAndGradeWidget);
    }

    void measurementRows()
    {
        CWorkbookEditDialog *editor = newEditor();
        const CSensorsMeasurements &catalogue = m_manager->m_sensorsMeasurements;
        // The editor leaves out the first two entries of the catalogue, so row n shows entry n +
        // 2. Row 0 is entry 2.
        QCOMPARE(editor->m_pSensorsModel->rowCount(), catalogue.getNumMeasurements() - 2);
        for (int row = 0; row < editor->m_pSensorsModel->rowCount(); ++row) {
            CWorkbookSensorWidget *widget = editor->sensorRow(row);
            QVERIFY(widget);
            QCOMPARE(widget->name(), catalogue.getMeasurementsItem(row + 2).m_name);
            QVERIFY(!widget->isChecked());
            QVERIFY(widget->ui->comboBox->isHidden());
            QCOMPARE(widget->ui->comboBox->count(), 1);
        }
        QComboBox *axis = editor->ui->xAxisComboBox;
        auto click
            = [editor](int row) { QTest::mouseClick(editor->sensorRow(row)->ui->checkBox, Qt::LeftButton); };
        // A single checked measurement makes the workbook unsaved, but the X axis still offers
        // just Time. Sensors are added to the axis once two are checked.
        click(5);
        QVERIFY(editor->m_needsSave && editor->m_changed);
        QVERIFY(editor->ui->saveButton->isEnabled());
        QCOMPARE(axis->count(), 1);
        click(2);
        QCOMPARE(axis->count(), 3);
        // Row 5 was clicked before row 2, yet row 2 comes first: the axis follows the order of the
        // rows, not of the clicks.
        QCOMPARE(axis->itemText(1), editor->sensorRow(2)->name());
        QCOMPARE(axis->itemText(2), editor->sensorRow(5)->name());
        axis->setCurrentIndex(2);
        // A third measurement rebuilds the axis list, and the choice made above falls back to Time
        // at index 0.
        click(40);
        QCOMPARE(axis->count(), 4);
        QCOMPARE(axis->currentIndex(), 0);
        // With rows 2 and 40 cleared one measurement is left, which takes the axis back to Time
        // alone.
        click(2);
        click(40);
        QCOMPARE(axis->count(), 1);
        QCOMPARE(axis->itemText(0), QStringLiteral("Time"));
    }

    // --- loading and saving ------------------------------------------------------------------

    void saveAndLoad()
    {
        CWorkbookEditDialog *editor = newEditor();
        Ui::CWorkbookEditDialog *ui = editor->ui.get();
        // Refused without an icon, then without a title.
        QVERIFY(!ui->saveButton->isEnabled());
        // The slot is called directly because a disabled button ignores a mouse click. With
        // neither icon nor title it is the icon that is asked for, so the icon is checked first.
        editor->on_saveButton_clicked();
        ui->titleEdit->setText("x");
        editor->on_saveButton_clicked();
        m_files->answer(image("pick/icon.png"));
        ui->iconImage->clicked();
        // Now the icon is there and the title is not, which brings up the third message.
        ui->titleEdit->clear();
        QTest::mouseClick(ui->saveButton, Qt::LeftButton);
        QCOMPARE(m_prompt->texts(),
            (QStringList { "An icon must be selected for the workbookb before saving.",
                "An icon must be selected for the workbookb before saving.",
                "A title must be given before saving." }));
        QVERIFY(m_manager->m_pSavedList->m_list.isEmpty());
        QCOMPARE(m_files->m_requests.first().caption, QStringLiteral("Open Image File"));
        QCOMPARE(m_files->m_requests.first().filter, QStringLiteral("Image Files (*.png *.jpg *.gif)"));

        // Five answers for the five clicks that follow: three previews, the document and the
        // video. The clip is written after its answer is queued, which is fine as long as it
        // happens before the click.
        m_files->answer(image("pick/p1.png"));
        m_files->answer(image("pick/p2.png"));
        m_files->answer(image("pick/p3.png"));
        m_files->answer(pdf("pick/doc.pdf"));
        m_files->answer(path("pick/clip.mp4"));
        writeFile(path("pick/clip.mp4"), "not really a video");
        ui->thumb1->clicked();
        ui->thumb2->clicked();
        ui->thumb3->clicked();
        QVERIFY(ui->delThumb2->isEnabled() && ui->delThumb3->isEnabled());
        // Removing a preview clears its path and disables its own button, while the second preview
        // stays.
        QTest::mouseClick(ui->delThumb3, Qt::LeftButton);
        QVERIFY(editor->m_thumb3Path.isEmpty() && !ui->delThumb3->isEnabled());
        QTest::mouseClick(ui->documentButton, Qt::LeftButton);
        QTest::mouseClick(ui->videoAddPushButton, Qt::LeftButton);
        QVERIFY(ui->videoRrmovePushButton_->isEnabled());
        QTest::keyClicks(ui->videoTitleLineEdit, "Drop");
        // Text typed in the title field goes straight into the selected video row, without a
        // separate step to apply it.
        QCOMPARE(editor->videoRow(0)->title(), QStringLiteral("Drop"));
        QTest::keyClicks(ui->titleEdit, "Free fall");
        ui->descEdit->setPlainText("Measure g.");
        ui->languageComboBox->setCurrentIndex(CWorkbooksManager::languageCodeToIndex("de"));
        ui->topicComboBox->setCurrentIndex(2);
        ui->samplingRateComboBox->setCurrentIndex(CWorkbooksManager::rateCodeToIndex(7));
        ui->minutesSpinBox->setValue(1);
        ui->experimentTypeComboBox->setCurrentIndex(1);
        // Row 3 is checked before row 1, and row 7 is checked and cleared again. The record must
        // hold rows 1 and 3, in row order and with no trace of row 7.
        QTest::mouseClick(editor->sensorRow(3)->ui->checkBox, Qt::LeftButton);
        QTest::mouseClick(editor->sensorRow(1)->ui->checkBox, Qt::LeftButton);
        QTest::mouseClick(editor->sensorRow(7)->ui->checkBox, Qt::LeftButton);
        QTest::mouseClick(editor->sensorRow(7)->ui->checkBox, Qt::LeftButton);
        // The axis list is now Time, row 1, row 3, so index 2 is row 3. It has to be chosen after
        // the measurement clicks, because those put the axis back to Time.
        ui->xAxisComboBox->setCurrentIndex(2);
        // The graph view is checked from the start, so with these two all three views are on,
        // which the record keeps as 7, one bit for each view.
        clickBox(ui->tableViewCheckBox);
        clickBox(ui->meterViewCheckBox);
        ui->uploadTocomboBox->setCurrentIndex(1);
        QVERIFY(ui->workgroupEdit->isVisibleTo(editor));
        QTest::keyClicks(ui->workgroupEdit, "class-7b");
        // Back to the store: the text is kept and still saved.
        ui->uploadTocomboBox->setCurrentIndex(0);
        // The drop-down list has no plain way to click an entry, so the check marks are set
        // through its model. Entry 3 is set before entry 1, and the record must list them as 1, 3.
        auto *levels = qobject_cast<QStandardItemModel *>(editor->m_pGradeLevels->model());
        levels->item(3)->setData(Qt::Checked, Qt::CheckStateRole);
        levels->item(1)->setData(Qt::Checked, Qt::CheckStateRole);
        m_prompt->reset();
        QTest::mouseClick(ui->saveButton, Qt::LeftButton);
        QCOMPARE(m_prompt->texts(), QStringList());

        CWorkbook *record = editor->m_pWorkbook;
        QVERIFY(record);
        // A workbook that was never uploaded gets a local id ending in _tmp. It is replaced by the
        // server's id after a successful upload.
        QVERIFY(record->m_id.endsWith("_tmp"));
        QCOMPARE(editor->m_workbookId, record->m_id);
        // The save clears the unsaved flag but not m_changed, so the workbook can be uploaded from
        // this editor without the question about missing changes.
        QVERIFY(!editor->m_needsSave && editor->m_changed);
        QVERIFY(!ui->saveButton->isEnabled());
        QVERIFY(
            ui->tryButton->isEnabled() && ui->publishButton->isEnabled() && ui->deleteButton->isEnabled());
        QVERIFY(m_manager->m_pSavedList->containsId(record->m_id));
        QCOMPARE(record->m_languageCode, QStringLiteral("de"));
        QCOMPARE(record->m_topicCode, CWorkbooksManager::topicsTable.at(2).m_code);
        QCOMPARE(record->m_rateCode, 7);
        // One minute at 10 samples per second: 600 intervals and the sample at time zero.
        QCOMPARE(record->m_numSamples, 601);
        QCOMPARE(record->m_samplingType, 1);
        const CSensorsMeasurements &catalogue = m_manager->m_sensorsMeasurements;
        QCOMPARE(record->m_measurements,
            (QList<WorkbookMeasurement> { catalogue.getWorkbookMeasurementFromListIndex(1),
                catalogue.getWorkbookMeasurementFromListIndex(3) }));
        QCOMPARE(record->m_xAxisSensor, 2);
        QCOMPARE(record->m_viewTypes, 7);
        QCOMPARE(record->m_gradeLevels, (QList<int> { 1, 3 }));
        QCOMPARE(record->m_workgroupId, QStringLiteral("class-7b"));
        QCOMPARE(record->m_videos.size(), 1);
        QCOMPARE(record->m_videos.first().m_title, QStringLiteral("Drop"));
        QVERIFY(record->m_saved && !record->m_forReview);

        // The stored record, loaded by a fresh editor.
        CWorkbook *stored = m_manager->m_pCache->loadSavedWorkbook(record->m_id);
        QVERIFY(stored);
        // newEditor() overwrites m_editor, so the first editor has to be deleted while it can
        // still be reached.
        delete m_editor.data();
        CWorkbookEditDialog *second = newEditor();
        second->loadWorkbook(stored);
        Ui::CWorkbookEditDialog *ui2 = second->ui.get();
        QCOMPARE(ui2->titleEdit->text(), QStringLiteral("Free fall"));
        QCOMPARE(ui2->descEdit->toPlainText(), QStringLiteral("Measure g."));
        QCOMPARE(ui2->languageComboBox->currentIndex(), CWorkbooksManager::languageCodeToIndex("de"));
        QCOMPARE(ui2->topicComboBox->currentIndex(), 2);
        QCOMPARE(ui2->samplingRateComboBox->currentIndex(), CWorkbooksManager::rateCodeToIndex(7));
        QCOMPARE(QList<int>({ ui2->hoursSpinBox->value(), ui2->minutesSpinBox->value(),
                     ui2->secondsSpinBox->value() }),
            QList<int>({ 0, 1, 0 }));
        QCOMPARE(ui2->experimentTypeComboBox->currentIndex(), 1);
        QVERIFY(second->sensorRow(1)->isChecked() && second->sensorRow(3)->isChecked());
        QVERIFY(!second->sensorRow(7)->isChecked());
        QCOMPARE(ui2->xAxisComboBox->count(), 3);
        // The axis can be restored only after the measurements are checked, because its list of
        // three entries is built from them.
        QCOMPARE(ui2->xAxisComboBox->currentIndex(), 2);
        QVERIFY(ui2->graphViewCheckBox->isChecked() && ui2->tableViewCheckBox->isChecked()
            && ui2->meterViewCheckBox->isChecked());
        QCOMPARE(ui2->videosListWidget->count(), 1);
        QCOMPARE(ui2->videosListWidget->currentRow(), 0);
        QCOMPARE(ui2->videoTitleLineEdit->text(), QStringLiteral("Drop"));
        QVERIFY(second->videoRow(0)->filePath().endsWith("clip.mp4"));
        QVERIFY(ui2->videoRrmovePushButton_->isEnabled());
        QCOMPARE(ui2->workgroupEdit->text(), QStringLiteral("class-7b"));
        // The workbook was saved with the store selected, but the record holds a workgroup name,
        // and on loading a name that is there selects Workgroup.
        QCOMPARE(ui2->uploadTocomboBox->currentIndex(), 1);
        auto *levels2 = qobject_cast<QStandardItemModel *>(second->m_pGradeLevels->model());
        QCOMPARE(levels2->item(1)->checkState(), Qt::Checked);
        QCOMPARE(levels2->item(3)->checkState(), Qt::Checked);
        QCOMPARE(levels2->item(0)->checkState(), Qt::Unchecked);
        // The path lies in the workbook's saved folder, whose name carries the _tmp id. The editor
        // now works on the stored copy and not on the picture that was picked.
        QVERIFY(second->m_thumb1Path.contains("_tmp"));
        QVERIFY(QFileInfo::exists(second->m_thumb1Path));
        QVERIFY(!ui2->thumb1->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(!ui2->iconImage->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(ui2->delThumb2->isEnabled() && !ui2->delThumb3->isEnabled());
        QVERIFY(!ui2->saveButton->isEnabled());
        QVERIFY(
            ui2->tryButton->isEnabled() && ui2->publishButton->isEnabled() && ui2->deleteButton->isEnabled());
        // Filling in the fields from a record must not count as an edit, although it goes through
        // the same widgets.
        QVERIFY(!second->m_needsSave && !second->m_changed);

        // Grade levels change nothing; a title edit does.
        levels2->item(0)->setData(Qt::Checked, Qt::CheckStateRole);
        QVERIFY(!second->m_changed);
        QTest::keyClicks(ui2->titleEdit, "!");
        // Try and Upload work on the stored workbook, so an unsaved edit disables them. Delete
        // stays, since it needs nothing saved.
        QVERIFY(second->m_needsSave && !ui2->publishButton->isEnabled() && !ui2->tryButton->isEnabled());
        QVERIFY(ui2->deleteButton->isEnabled());

        // Review pictures of the five tabs.
        second->show();
        for (int tab = 0; tab < ui2->tabWidget->count(); ++tab) {
            ui2->tabWidget->setCurrentIndex(tab);
            // Lets the tab be laid out and painted before it is captured. Showing the Document tab
            // on the way is also what loads the document that is checked below.
            QApplication::processEvents();
            QVERIFY(second->grab().save(reviewFolder() + QStringLiteral("/workbookeditor-%1.png").arg(tab)));
        }
        QVERIFY(second->m_pDocument);
        QCOMPARE(second->m_pDocument->numPages(), 2);
    }

    void loadWithoutTmpTakesPreviewsBesideTheDocument()
    {
        CWorkbook *record = m_manager->newWorkbook();
        // An id without _tmp, together with previews that are web addresses and not files. In this
        // case the editor takes thumb1.png and thumb2.png from the folder of the document.
        record->m_id = "s5";
        record->m_title = "Store copy";
        record->m_dataFile = pdf("s5/work.pdf");
        image("s5/thumb1.png", Qt::red);
        image("s5/thumb2.png", Qt::blue);
        record->m_thumb1 = "https://workbooks.example/files/a.png";
        record->m_thumb2 = "https://workbooks.example/files/b.png";
        record->m_xAxisSensor = 4;
        record->m_viewTypes = 2;
        record->m_languageCode = "zz";
        CWorkbookEditDialog *editor = newEditor();
        editor->loadWorkbook(record);
        QCOMPARE(editor->m_documentPath, record->m_dataFile);
        QCOMPARE(editor->m_thumb1Path, path("s5") + QDir::separator() + "thumb1.png");
        QCOMPARE(editor->m_thumb2Path, path("s5") + QDir::separator() + "thumb2.png");
        // In the picture as drawn, (64, 40) lies inside the yellow box (x 20 to 79, y 20 to 59).
        // Red at that point means that the label shows a resized picture, in which the box no
        // longer reaches so far.
        QCOMPARE(editor->ui->thumb1->pixmap(Qt::ReturnByValue).toImage().pixelColor(64, 40), QColor(Qt::red));
        // There is no thumb3.png beside the document, so the third place stays empty instead of
        // naming a file that does not exist.
        QVERIFY(editor->m_thumb3Path.isEmpty() && !editor->ui->delThumb3->isEnabled());
        // An X axis beyond the list and an unknown language leave the choices alone.
        QCOMPARE(editor->ui->xAxisComboBox->currentIndex(), 0);
        QCOMPARE(editor->ui->languageComboBox->currentIndex(), 0);
        QVERIFY(!editor->ui->graphViewCheckBox->isChecked() && editor->ui->tableViewCheckBox->isChecked());
    }

    void storeFailureKeepsTheEditsUnsaved()
    {
        CWorkbookEditDialog *editor = newEditor();
        // A plain file in the middle of a path makes creating the folder below it fail for root as
        // well, which a folder without write permission would not.
        writeFile(path("blocker"), "a file, not a folder");
        m_manager->m_pCache->m_savedFolder = path("blocker/saved");
        m_files->answer(image("pick/icon.png"));
        editor->ui->iconImage->clicked();
        editor->ui->titleEdit->setText("Lost?");
        QTest::mouseClick(editor->ui->saveButton, Qt::LeftButton);
        // The box names the folder that could not be made, and why.
        QCOMPARE(m_prompt->texts(),
            QStringList { "Error while saving workbook.\nThe folder " + path("blocker/saved")
                + " could not be made.\nNot a directory" });
        QCOMPARE(m_prompt->m_requests.first().title, QStringLiteral("Quvarin"));
        // The failed save leaves the editor as it was before the click: still unsaved, with Save
        // offered, no id given, and nothing to upload or delete.
        QVERIFY(editor->m_needsSave && editor->ui->saveButton->isEnabled());
        QVERIFY(!editor->ui->publishButton->isEnabled() && !editor->ui->deleteButton->isEnabled());
        QVERIFY(editor->m_workbookId.isEmpty());
    }

    // A save the store refuses, because a save on another computer holds the workbook or the
    // disk is full: the box says so (and where that save runs), the edits stay unsaved, and the
    // record the browser handed the editor keeps what is stored until a save goes through.
    void refusedSaveKeepsTheBrowsersRecord_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("message");
        QTest::newRow("held by a save on another computer")
            << "lock"
            << "Error while saving workbook.\nThis workbook is being saved on the computer \"lab-pc-07\". "
               "Try again once that save has finished.";
        QTest::newRow("disk full")
            << "disk"
            << "Error while saving workbook.\nThe file could not be written.\nFile too large";
    }
    void refusedSaveKeepsTheBrowsersRecord()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, message);
        // The id is kept because the editor that made the workbook is deleted two lines down.
        const QString id = savedEditor()->m_workbookId;
        QVERIFY(m_prompt->texts().isEmpty());
        delete m_editor.data();
        // Looks the record up anew on each call and returns every match, so a second entry with
        // the same id would show as a wrong count.
        const auto listed = [this, &id] {
            QList<CWorkbook *> records;
            for (CWorkbook *w : qAsConst(m_manager->m_pSavedList->m_list))
                if (w->m_id == id)
                    records << w;
            return records;
        };
        QCOMPARE(listed().size(), 1);
        // As the browser opens a workbook of the user's own.
        CWorkbook *record = listed().first();
        // Remembered before the edit, so that the test can tell the stored document from the newly
        // picked one.
        const QString document = record->m_dataFile;
        CWorkbookEditDialog *editor = newEditor();
        editor->loadWorkbook(record);
        QTest::keyClicks(editor->ui->titleEdit, " again");
        m_files->answer(pdf("pick/second.pdf"));
        QTest::mouseClick(editor->ui->documentButton, Qt::LeftButton);
        {
            pid_t child = -1;
            std::unique_ptr<FileSizeLimit> disk;
            if (refusal == "lock") {
                // The lock is held by another process and its text names another computer, which
                // is where the computer name in the expected message comes from.
                child = holdLockFile(m_manager->m_pCache->m_savedFolder + ".locks/" + id,
                    lockFileText(4242, "quvarin", "lab-pc-07"));
                QVERIFY(child > 0);
            } else {
                disk = std::make_unique<FileSizeLimit>(64);
                QVERIFY(disk->isActive());
            }
            // The guard and the size limit both end with this block, also when a check fails in
            // between, so the second save below runs with neither in its way.
            auto stopChild = qScopeGuard([child] {
                if (child > 0)
                    killChild(child);
            });
            QTest::mouseClick(editor->ui->saveButton, Qt::LeftButton);
        }
        QCOMPARE(m_prompt->texts(), QStringList { message });
        QVERIFY(editor->m_needsSave && editor->ui->saveButton->isEnabled());
        // The list and the editor share this record. Had the editor written the new title into it
        // before the store accepted the save, the browser would show a workbook that is not on
        // disk.
        QCOMPARE(record->m_title, QString("Free fall"));
        QCOMPARE(record->m_dataFile, document);
        for (const CWorkbook *shown : listed())
            QCOMPARE(shown->m_title, QString("Free fall"));
        QCOMPARE(m_manager->m_pCache->loadSavedWorkbook(id)->m_title, QString("Free fall"));

        // Once nothing is in the way the same edits are saved, and the record takes them.
        QTest::mouseClick(editor->ui->saveButton, Qt::LeftButton);
        // The prompts were not reset, so a count of 1 means that the second save brought up no
        // further box.
        QCOMPARE(m_prompt->texts().size(), 1);
        QVERIFY(!editor->m_needsSave);
        // The same object as before takes the new values, so a pointer held by the browser stays
        // valid and up to date.
        QCOMPARE(record->m_title, QString("Free fall again"));
        QVERIFY(record->m_dataFile.endsWith("second.pdf"));
        QCOMPARE(m_manager->m_pCache->loadSavedWorkbook(id)->m_title, QString("Free fall again"));
    }

    // The disk fills while the new document is copied in (the child's files may not grow past
    // 64 KiB; a limit stops root too): the save fails with the message, the workbook keeps its
    // document and side file, and no staging folder stays.
    void failedCopyKeepsTheDocument()
    {
        CWorkbookEditDialog *editor = savedEditor();
        QVERIFY(m_prompt->texts().isEmpty());
        const QString folder = m_manager->m_pCache->workbookSaveDir(editor->m_workbookId);
        // Both files are kept byte by byte, to be compared after the failed save.
        const QByteArray side = readFile(folder + "/saveWorkbook.j");
        const QByteArray document = readFile(folder + "/falling.pdf");
        QVERIFY(!side.isEmpty() && !document.isEmpty());

        // Random pixels hardly compress, which keeps the document well above the limit of 64 KiB.
        // The fixed seed makes the same picture on each run.
        QImage noise(400, 400, QImage::Format_RGB32);
        QRandomGenerator rng(88);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, rng.generate());
        const QString big = path("pick/big.pdf");
        {
            // Painter and writer end with this block, which finishes the file before its size is
            // read and before it is picked.
            QPdfWriter writer(big);
            QPainter painter(&writer);
            painter.drawImage(QRect(0, 0, 2000, 2000), noise);
        }
        QVERIFY(QFileInfo(big).size() > 128 * 1024);
        m_files->answer(big);
        QTest::mouseClick(editor->ui->documentButton, Qt::LeftButton);

        const pid_t child = inChild([&] {
            // By default this signal ends the process when a write goes over the limit. When it is
            // ignored, the write fails with "File too large" instead, which is the error the save
            // has to report.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit {};
            getrlimit(RLIMIT_FSIZE, &limit);
            // The soft limit alone is lowered. It is set in the child, so the test process can go
            // on writing files of any size.
            limit.rlim_cur = 64 * 1024;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 2;
            QTest::mouseClick(editor->ui->saveButton, Qt::LeftButton);
            const QString told
                = "Error while saving workbook.\nThe file could not be written.\nFile too large";
            // The child has its own copy of the prompts, so the comparison is made there and the
            // outcome handed back as a number: 0 for the right message, 1 for another, 2 when the
            // limit could not be set.
            return m_prompt->texts() == QStringList { told } ? 0 : 1;
        });
        QCOMPARE(childOutcome(child), 0);
        QCOMPARE(readFile(folder + "/falling.pdf"), document);
        QCOMPARE(readFile(folder + "/saveWorkbook.j"), side);
        // The new document is gathered in this folder first. If it stayed behind, a part of a
        // failed save would be left in the workbook.
        QVERIFY(!QFileInfo::exists(folder + "/copy"));
        QVERIFY(!QFileInfo::exists(folder + "/big.pdf"));
    }

    // --- edits, delete, close ----------------------------------------------------------------

    void lastViewStaysChecked()
    {
        CWorkbookEditDialog *editor = newEditor();
        // The graph is the one checked view, so clearing it is undone at once, and yet the attempt
        // counts as an edit. Once a second view is checked the graph can be cleared, and then the
        // meter becomes the one that cannot.
        clickBox(editor->ui->graphViewCheckBox);
        QVERIFY(editor->ui->graphViewCheckBox->isChecked());
        QVERIFY(editor->m_needsSave);
        clickBox(editor->ui->meterViewCheckBox);
        clickBox(editor->ui->graphViewCheckBox);
        QVERIFY(!editor->ui->graphViewCheckBox->isChecked());
        clickBox(editor->ui->meterViewCheckBox);
        QVERIFY(editor->ui->meterViewCheckBox->isChecked());
    }

    void videoEdits()
    {
        CWorkbookEditDialog *editor = newEditor();
        Ui::CWorkbookEditDialog *ui = editor->ui.get();
        m_files->answer(path("a.mp4"));
        m_files->answer(path("b.mp4"));
        QTest::mouseClick(ui->videoAddPushButton, Qt::LeftButton);
        QTest::keyClicks(ui->videoTitleLineEdit, "First");
        QTest::mouseClick(ui->videoAddPushButton, Qt::LeftButton);
        QCOMPARE(m_files->m_requests.last().filter, QStringLiteral("Video Files (*.mp4)"));
        QCOMPARE(ui->videosListWidget->currentRow(), 1);
        // A new video is selected at once and has no title, so the field is emptied; "Second" then
        // goes to row 1 and leaves row 0 alone.
        QCOMPARE(ui->videoTitleLineEdit->text(), QString());
        QTest::keyClicks(ui->videoTitleLineEdit, "Second");
        QCOMPARE(editor->videoRow(0)->title(), QStringLiteral("First"));
        QCOMPARE(editor->videoRow(1)->title(), QStringLiteral("Second"));
        // Selecting a row whose title differs from the field is an edit; the same title is not.
        editor->m_needsSave = editor->m_changed = false;
        ui->videosListWidget->setCurrentRow(0);
        QVERIFY(editor->m_changed);
        QCOMPARE(ui->videoTitleLineEdit->text(), QStringLiteral("First"));
        editor->m_needsSave = editor->m_changed = false;
        // Gives row 1 the text that the field shows already, so selecting it leaves the field
        // unchanged.
        editor->videoRow(1)->setTitle("First");
        ui->videosListWidget->setCurrentRow(1);
        QVERIFY(!editor->m_changed);
        // One answer for each of the three clicks: the first keeps both videos, the other two
        // remove one each, and the count goes from 2 to 0.
        m_prompt->m_answers = { QMessageBox::No, QMessageBox::Yes, QMessageBox::Yes };
        QTest::mouseClick(ui->videoRrmovePushButton_, Qt::LeftButton);
        QCOMPARE(ui->videosListWidget->count(), 2);
        QTest::mouseClick(ui->videoRrmovePushButton_, Qt::LeftButton);
        QTest::mouseClick(ui->videoRrmovePushButton_, Qt::LeftButton);
        QCOMPARE(ui->videosListWidget->count(), 0);
        QVERIFY(!ui->videoRrmovePushButton_->isEnabled());
        QCOMPARE(m_prompt->texts().first(), QStringLiteral("Are you sure you want to remove this video?"));
    }

    void deleteAsksFirst()
    {
        CWorkbookEditDialog *editor = savedEditor();
        const QString folder = m_manager->m_pCache->workbookSaveDir(editor->m_workbookId);
        QVERIFY(QFileInfo(folder).isDir());
        editor->show();
        m_prompt->reset();
        // The first click is answered No and must leave window and folder alone; the second,
        // answered Yes, does the deletion.
        m_prompt->m_answers = { QMessageBox::No };
        QTest::mouseClick(editor->ui->deleteButton, Qt::LeftButton);
        QVERIFY(editor->isVisible());
        QVERIFY(QFileInfo(folder).isDir());
        m_prompt->m_answers = { QMessageBox::Yes };
        QSignalSpy rejected(editor, &QDialog::rejected);
        // Copied first, since the second click closes the editor and the id is needed afterwards.
        const QString id = editor->m_workbookId;
        QVERIFY(m_manager->m_pSavedList->containsId(id));
        QTest::mouseClick(editor->ui->deleteButton, Qt::LeftButton);
        QCOMPARE(rejected.size(), 1);
        QVERIFY(!QFileInfo::exists(folder));
        // Its tile goes with it.
        QVERIFY(!m_manager->m_pSavedList->containsId(id));
        QCOMPARE(m_prompt->texts(),
            (QStringList { "Are you sure you want to delete this workbook?",
                "Are you sure you want to delete this workbook?" }));
        // The dialog is deleted only when the event loop runs again, so the pointer is polled and
        // not read once.
        QTRY_VERIFY(!m_editor);
    }

    // A workbook whose folder the system does not let go (the saved folder is read-only): the
    // box says so and why, the editor stays with it, and it stays listed with all its files.
    void refusedDeleteKeepsTheWorkbook()
    {
        CWorkbookEditDialog *editor = savedEditor();
        const QString id = editor->m_workbookId;
        const QString folder = m_manager->m_pCache->workbookSaveDir(id);
        const QStringList files = treeOf(folder);
        QVERIFY(!files.isEmpty());
        editor->show();
        m_prompt->reset();
        QSignalSpy rejected(editor, &QDialog::rejected);
        {
            // Read-only during the click alone. The folder has to be writable again before the
            // test ends, so that later steps can remove it.
            WorkbookReadOnlyFolder readOnly(m_manager->m_pCache->m_savedFolder);
            m_prompt->m_answers = { QMessageBox::Yes };
            QTest::mouseClick(editor->ui->deleteButton, Qt::LeftButton);
        }
        QCOMPARE(m_prompt->texts(),
            (QStringList { "Are you sure you want to delete this workbook?",
                "The workbook could not be removed.\nPermission denied" }));
        QCOMPARE(m_prompt->m_requests.last().kind, CPrompt::Critical);
        QCOMPARE(rejected.size(), 0);
        QVERIFY(editor->isVisible());
        // The same file list as before: a deletion that is refused must not have removed some of
        // the files on the way.
        QCOMPARE(treeOf(folder), files);
        QVERIFY(m_manager->m_pSavedList->containsId(id));
    }

    // An edited workbook of the user's own, left with the window's close button or with Escape.
    void closeQuestion_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        for (const bool escape : { false, true }) {
            // Both ways of leaving go through the same three answers, so Escape cannot skip the
            // question that the close button asks.
            const char *way = escape ? "Escape" : "close button";
            QTest::addRow("%s, yes", way) << escape << int(QMessageBox::Yes) << true << true;
            QTest::addRow("%s, no", way) << escape << int(QMessageBox::No) << true << false;
            QTest::addRow("%s, cancel", way) << escape << int(QMessageBox::Cancel) << false << false;
        }
    }

    void closeQuestion()
    {
        QFETCH(bool, escape);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        CWorkbookEditDialog *editor = savedEditor();
        editor->show();
        // A video and a typed title make two kinds of edits, and both must still be there after
        // Cancel.
        m_files->answer(path("v.mp4"));
        QTest::mouseClick(editor->ui->videoAddPushButton, Qt::LeftButton);
        editor->ui->titleEdit->setText("Renamed");
        QTest::keyClicks(editor->ui->titleEdit, "!");
        m_prompt->reset();
        m_prompt->m_answers = { QMessageBox::StandardButton(answer) };
        leave(editor, escape);
        QCOMPARE(m_prompt->texts(), QStringList { UnsavedQuestion });
        QCOMPARE(
            m_prompt->m_requests.first().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (!closes) {
            QVERIFY(editor->isVisible());
            QCOMPARE(editor->ui->titleEdit->text(), QString("Renamed!"));
            QCOMPARE(editor->ui->videosListWidget->count(), 1);
            return;
        }
        // The editor is closed but not deleted until events are processed, so its id can still be
        // read here, ahead of the wait below.
        CWorkbook *stored = m_manager->m_pCache->loadSavedWorkbook(editor->m_workbookId);
        QCOMPARE(stored->m_title, saved ? QStringLiteral("Renamed!") : QStringLiteral("Free fall"));
        QTRY_VERIFY(!m_editor);
    }

    void closeWithoutEditsAsksNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("close button") << false;
        QTest::newRow("Escape") << true;
    }
    void closeWithoutEditsAsksNothing()
    {
        QFETCH(bool, escape);
        // This editor has m_changed set and m_needsSave cleared, so the test also shows that the
        // question depends on unsaved edits and not on whether anything was changed at all.
        CWorkbookEditDialog *editor = savedEditor();
        editor->show();
        m_prompt->reset();
        leave(editor, escape);
        QVERIFY(m_prompt->texts().isEmpty());
        QTRY_VERIFY(!m_editor);
    }

    // Workbooks > Create New Workbook: a picture, a title and a description, nothing saved yet.
    void escapeOnANewWorkbookAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes saves and closes") << int(QMessageBox::Yes);
        QTest::newRow("no closes without saving") << int(QMessageBox::No);
        QTest::newRow("cancel stays") << int(QMessageBox::Cancel);
    }
    void escapeOnANewWorkbookAsks()
    {
        QFETCH(int, answer);
        CWorkbookEditDialog *editor = typedNewWorkbook(true);
        m_prompt->m_answers = { QMessageBox::StandardButton(answer) };
        // The description was typed last and has the focus, so Escape is sent to a text field that
        // handles keys itself and must still reach the dialog.
        QTest::keyClick(editor->ui->descEdit, Qt::Key_Escape);
        QCOMPARE(m_prompt->texts(), QStringList { UnsavedQuestion });
        if (answer == QMessageBox::Cancel) {
            QVERIFY(editor->isVisible() && editor->m_needsSave);
            QCOMPARE(editor->ui->titleEdit->text(), QString("Pendulum"));
            QCOMPARE(editor->ui->descEdit->toPlainText(), QString("Time ten swings."));
            // Cancel must not have stored anything: the workbook was never saved before, so the
            // store stays empty.
            QCOMPARE(storedTitles(), QStringList());
            return;
        }
        QTRY_VERIFY(!m_editor);
        // With Yes the workbook is both on disk and in the list; with No it is in neither, as it
        // existed in the editor alone.
        const QStringList kept = answer == QMessageBox::Yes ? QStringList { "Pendulum" } : QStringList();
        QCOMPARE(storedTitles(), kept);
        QCOMPARE(listedTitles(), kept);
    }

    // Yes to the question and a save that is refused (no icon, a disk that takes nothing more):
    // the box says why and the editor stays with everything typed; once the refusal is out of
    // the way the same close saves, closes and lists the workbook.
    void refusedSaveInACloseKeepsTheEditor_data()
    {
        QTest::addColumn<bool>("published");
        QTest::addColumn<bool>("withIcon");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QString>("refusal");
        const QString noIcon = "An icon must be selected for the workbookb before saving.";
        const QString diskFull
            = "Error while saving workbook.\nThe file could not be written.\nFile too large";
        QTest::newRow("new, no icon, close button") << false << false << false << noIcon;
        QTest::newRow("new, no icon, Escape") << false << false << true << noIcon;
        QTest::newRow("new, disk full, close button") << false << true << false << diskFull;
        QTest::newRow("new, disk full, Escape") << false << true << true << diskFull;
        QTest::newRow("published, disk full, Escape") << true << true << true << diskFull;
    }
    void refusedSaveInACloseKeepsTheEditor()
    {
        QFETCH(bool, published);
        QFETCH(bool, withIcon);
        QFETCH(bool, escape);
        QFETCH(QString, refusal);
        CWorkbookEditDialog *editor = nullptr;
        QString title = "Pendulum";
        QString description = "Time ten swings.";
        QStringList before;
        if (published) {
            // Stores and uploads the workbook first, so the edit below is made on one that carries
            // the server's id.
            QVERIFY(publishedAs(savedEditor(QStringLiteral("Alpha")), "5001"));
            delete m_editor.data();
            // As the browser opens it from My Created Workbooks.
            editor = newEditor();
            editor->loadWorkbook(m_manager->m_pCache->loadSavedWorkbook("5001"));
            editor->show();
            QTest::keyClicks(editor->ui->titleEdit, " v2");
            title = "Alpha v2";
            description = "Measure g with a falling ball.";
            // What the store holds before the edit, and has to hold still after the refused save.
            before = QStringList { "Alpha" };
        } else {
            editor = typedNewWorkbook(withIcon);
        }
        QCOMPARE(storedTitles(), before);
        m_prompt->reset();
        m_prompt->m_answers = { QMessageBox::Yes };
        {
            std::unique_ptr<FileSizeLimit> disk;
            // In the data rows the icon and the full disk go together: without an icon the save is
            // refused for that reason, and with one the size limit has to do it.
            if (withIcon) {
                disk = std::make_unique<FileSizeLimit>(64);
                QVERIFY(disk->isActive());
            }
            leave(editor, escape);
        }
        // The question comes first, then the reason for the refusal. The editor must take the
        // failed save as a reason to stay open, or the typed text would be lost.
        QCOMPARE(m_prompt->texts(), (QStringList { UnsavedQuestion, refusal }));
        QVERIFY(m_editor && editor->isVisible());
        QVERIFY(editor->m_needsSave && editor->ui->saveButton->isEnabled());
        QCOMPARE(editor->ui->titleEdit->text(), title);
        QCOMPARE(editor->ui->descEdit->toPlainText(), description);
        QCOMPARE(storedTitles(), before);

        // Takes the reason for the refusal away. For the rows with the size limit that already
        // happened at the end of the block above.
        if (!withIcon) {
            m_files->answer(image("pick/icon.png"));
            editor->ui->iconImage->clicked();
        }
        m_prompt->reset();
        m_prompt->m_answers = { QMessageBox::Yes };
        // The same editor is left in the same way as before, which shows that the refused attempt
        // did not leave it in a state that can no longer close.
        leave(editor, escape);
        QCOMPARE(m_prompt->texts(), QStringList { UnsavedQuestion });
        QTRY_VERIFY(!m_editor);
        QCOMPARE(storedTitles(), QStringList { title });
        QCOMPARE(listedTitles(), QStringList { title });
    }

    // A deleted workbook has nothing left to save: the editor closes without the question.
    void deletingAnEditedWorkbookAsksNothingMore()
    {
        CWorkbookEditDialog *editor = savedEditor();
        editor->show();
        // An unsaved edit would normally bring up the save question on closing. The single
        // expected text shows that the deletion skips it.
        QTest::keyClicks(editor->ui->titleEdit, " edited");
        m_prompt->reset();
        m_prompt->m_answers = { QMessageBox::Yes };
        QTest::mouseClick(editor->ui->deleteButton, Qt::LeftButton);
        QCOMPARE(m_prompt->texts(), QStringList { "Are you sure you want to delete this workbook?" });
        QTRY_VERIFY(!m_editor);
        QCOMPARE(storedTitles(), QStringList());
    }

    void tryOpensTheWorkbook()
    {
        CWorkbookEditDialog *editor = savedEditor();
        editor->show();
        QSignalSpy opened(m_hub.get(), &CSorvantaSignals::WorkbookOpen);
        // The record is fetched before the click, because Try closes the editor.
        CWorkbook *record = editor->m_pWorkbook;
        QTest::mouseClick(editor->ui->tryButton, Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(m_manager->m_pOpenedWorkbook, record);
        // The opened workbook points to the document where it was picked and not to the copy in
        // the saved folder.
        QCOMPARE(record->m_docFile, path("pick/falling.pdf"));
        QTRY_VERIFY(!m_editor);
    }

    // --- document ----------------------------------------------------------------------------

    void firstPageRendered_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("readable") << "pdf";
        QTest::newRow("locked") << "locked";
        QTest::newRow("not a pdf") << "text";
    }

    void firstPageRendered()
    {
        QFETCH(QString, kind);
        QString file = pdf("doc.pdf");
        if (kind == "locked") {
            QProcess qpdf;
            // Needs the qpdf tool on the machine. The result is a valid PDF that cannot be opened
            // without its password, a different failure from a file that is no PDF at all.
            qpdf.start("qpdf", { "--encrypt", "secret", "owner", "256", "--", file, path("locked.pdf") });
            QVERIFY(qpdf.waitForFinished(60000) && qpdf.exitCode() == 0);
            file = path("locked.pdf");
        } else if (kind == "text") {
            file = path("plain.pdf");
            writeFile(file, "just text");
        }
        CWorkbookEditDialog *editor = newEditor();
        m_files->answer(file);
        QTest::mouseClick(editor->ui->documentButton, Qt::LeftButton);
        QCOMPARE(m_files->m_requests.last().caption, QStringLiteral("Open PDF File"));
        QCOMPARE(m_files->m_requests.last().filter, QStringLiteral("PDF Files (*.pdf)"));
        QCOMPARE(editor->m_documentPath, file);
        QVERIFY(editor->m_needsSave);
        QVERIFY(m_prompt->texts().isEmpty());
        // A document that cannot be shown is still accepted as the chosen file and brings up no
        // message; there is just no page to see.
        if (kind != "pdf") {
            QVERIFY(!editor->m_pDocument);
            QVERIFY(!editor->m_pPageLabel);
            return;
        }
        QVERIFY(!editor->m_pageImage.isNull());
        // The point lies in the black bar that pdf() draws, so the page was really rendered and is
        // not a blank picture.
        QCOMPARE(editor->m_pageImage.pixelColor(20, 20), QColor(Qt::black));
        QCOMPARE(editor->ui->pdfScrollArea->widget(), editor->m_pPageLabel);
        // The page label fills the visible part of the scroll area exactly.
        QCOMPARE(editor->m_pPageLabel->size(), editor->ui->pdfScrollArea->viewport()->size());
        // The tab reloads a document that is not loaded yet.
        editor->m_pDocument.reset();
        editor->ui->tabWidget->setCurrentIndex(CWorkbookEditDialog::DocumentTab);
        QVERIFY(editor->m_pDocument);
    }

    // --- checks ------------------------------------------------------------------------------

    void checksInOrder()
    {
        CWorkbookEditDialog *editor = newEditor();
        CWorkbook *record = m_manager->newWorkbook();
        // Set directly, without a save, so that verifyWorkbook() can be tried on incomplete
        // records that a save would refuse.
        editor->m_pWorkbook = record;
        const QStringList expected { "An icon must be selected for the workbook before uploading.",
            "A document must be selected for the workbook before uploading.",
            "At least one preview image must be selected for the workbook before uploading.",
            "A title must be given before uploading.",
            "Please select the correct language for this workbook.",
            "A description must be given before uploading." };
        // Each entry repairs just what its message complains about, so the next pass has to stop
        // at the next check. This is how the loop proves the order of the checks as well as their
        // texts.
        const QList<std::function<void()>> fixes { [&] { editor->m_iconPath = image("i.png"); },
            [&] { editor->m_documentPath = "d.pdf"; }, [&] { editor->m_thumb1Path = image("t.png"); },
            [&] { record->m_title = QString::fromUtf8("Kräfte"); }, [&] { record->m_languageCode = "de"; },
            [&] { record->m_description = "d"; } };
        // The fourth repair gives a title with a letter outside ASCII. Under English that makes
        // the language check fail, and the fifth repair solves it by switching to German.
        record->m_languageCode = "en";
        // Neither file exists, so they do not count as previews, and the message still asks for at
        // least one.
        editor->m_thumb2Path = "t2.png";
        editor->m_thumb3Path = "t3.png";
        for (int step = 0; step < expected.size(); ++step) {
            m_prompt->reset();
            QVERIFY(!editor->verifyWorkbook());
            QCOMPARE(m_prompt->texts(), QStringList { expected.at(step) });
            QCOMPARE(m_prompt->m_requests.first().kind, CPrompt::Critical);
            QCOMPARE(m_prompt->m_requests.first().title, QStringLiteral("Quvarin"));
            fixes.at(step)();
        }
        m_prompt->reset();
        QVERIFY(editor->verifyWorkbook());
        QVERIFY(m_prompt->texts().isEmpty());
    }

    void titlePattern_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("english");
        QString printable;
        // Takes the characters 32 to 126, which is printable ASCII, without the backslash. The
        // rows below cover what must be refused: the backslash itself, a letter beyond ASCII, a
        // control character and no text.
        for (char c = 32; c < 127; ++c)
            if (c != '\\')
                printable += QLatin1Char(c);
        QTest::newRow("printable ascii") << printable << true;
        QTest::newRow("quotes and brackets") << "\"Forces\" [1] {a} (b) ~" << true;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("non-ascii letter") << QString::fromUtf8("Kräfte") << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("empty") << "" << false;
    }

    void titlePattern()
    {
        QFETCH(QString, title);
        QFETCH(bool, english);
        QCOMPARE(CWorkbookEditDialog::containsOnlyEnglishOrSpecialAscii(title), english);
        // An empty title is already stopped by the check for a given title, so the language rule
        // could not be seen separately.
        if (title.isEmpty())
            return;
        CWorkbookEditDialog *editor = newEditor();
        CWorkbook *record = m_manager->newWorkbook();
        editor->m_pWorkbook = record;
        editor->m_iconPath = editor->m_documentPath = editor->m_thumb1Path = image("x.png");
        record->m_title = title;
        record->m_description = "d";
        record->m_languageCode = "en";
        // The pattern matters for English only. The same title under French passes, as the last
        // two lines show.
        QCOMPARE(editor->verifyWorkbook(), english);
        record->m_languageCode = "fr";
        QVERIFY(editor->verifyWorkbook());
    }

    void workgroupName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("messages");
        // 255 characters are accepted and 256 are not.
        QTest::newRow("at the limit") << QString(255, 'w') << QStringList();
        QTest::newRow("one more") << QString(256, 'w') << QStringList { "Workgroup is too long." };
        QTest::newRow("empty") << QString() << QStringList { "Workgroup cannot be empty." };
        QTest::newRow("blanks") << QString("   ") << QStringList { "Workgroup cannot contain only spaces." };
        // The checks do not stop at the first failure, so a name that breaks two rules brings up
        // two messages. An empty name gets just its own.
        QTest::newRow("blanks past the limit") << QString(
            256, ' ') << QStringList { "Workgroup is too long.", "Workgroup cannot contain only spaces." };
        QTest::newRow("inner blank") << QString(" a ") << QStringList();
    }

    void workgroupName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, messages);
        CWorkbookEditDialog *editor = newEditor();
        editor->ui->workgroupEdit->setText(name);
        QCOMPARE(editor->validateWorkgroup(), messages.isEmpty());
        QCOMPARE(m_prompt->texts(), messages);
        // Only a workgroup destination asks for the name.
        CWorkbook *record = m_manager->newWorkbook();
        editor->m_pWorkbook = record;
        editor->m_iconPath = editor->m_documentPath = editor->m_thumb1Path = image("x.png");
        record->m_title = record->m_description = "t";
        // The store is still the destination, so even a bad workgroup name does not stop the
        // upload. Once Workgroup is chosen, the result follows validateWorkgroup().
        QVERIFY(editor->verifyWorkbook());
        editor->ui->uploadTocomboBox->setCurrentIndex(1);
        QCOMPARE(editor->verifyWorkbook(), messages.isEmpty());
    }

    // --- publishing --------------------------------------------------------------------------

    void publishToTheStore()
    {
        CWorkbookEditDialog *editor = savedEditor();
        editor->show();
        const QString folder = m_manager->m_pCache->workbookSaveDir(editor->m_workbookId);
        // A leftover in the saved folder that must not be packed; the list of names is checked for
        // it below.
        writeFile(folder + "/data.file", "left from an earlier unpack");
        m_server.script(m_uploadPath,
            { FakeWorkbooksServer::reply(
                "{\"data\":{\"workbook_id\":\"s77\"},\"error_code\":\"\"}", 200, 3) });
        // After an upload the editor asks the hub for a login, and the argument has to be the
        // server number set on the next line.
        QSignalSpy login(m_hub.get(), &CSorvantaSignals::WorkbooksStartLogin);
        m_settings->m_workbookServer = 1;
        m_prompt->reset();
        QTest::mouseClick(editor->ui->publishButton, Qt::LeftButton);
        // No terms for the store; the saved editor counts as changed.
        QVERIFY(m_prompt->texts().isEmpty());
        QVERIFY(!editor->ui->publishButton->isEnabled());
        // The click returns while the upload is still running, so the progress window can be
        // looked at here.
        QProgressDialog *window = progress();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->labelText(), QStringLiteral("Uploading..."));
        QCOMPARE(window->windowTitle(), QStringLiteral("Quvarin"));
        QCOMPARE(window->value(), 0);
        // Without these settings a QProgressDialog hides itself on reaching its maximum, although
        // the server has not answered yet.
        QVERIFY(!window->autoClose() && !window->autoReset());
        QVERIFY(!(window->windowFlags() & Qt::WindowCloseButtonHint));

        const QString package = editor->packagePath();
        QCOMPARE(QFileInfo(package).fileName(), QStringLiteral("data.file.zip"));
        QCOMPARE(QFileInfo(package).dir().dirName(), QStringLiteral("tmp"));
        const QStringList names = zipNames(package);
        QVERIFY2(
            names.contains("saveWorkbook.j") && names.contains("workbook.json"), qPrintable(names.join(',')));
        // Zip files may hold an entry for the folder itself or just the files in it, so either
        // form is accepted.
        QVERIFY(names.contains("assets/") || std::any_of(names.cbegin(), names.cend(), [](const QString &n) {
            return n.startsWith("assets/");
        }));
        QVERIFY(
            std::any_of(names.cbegin(), names.cend(), [](const QString &n) { return n.endsWith(".pdf"); }));
        QVERIFY(std::none_of(
            names.cbegin(), names.cend(), [](const QString &n) { return n.endsWith("data.file"); }));
        // Each setup file at the top of the saved folder has to be in the package, and the package
        // has to hold more than those, namely the assets.
        const QStringList setupFiles
            = QDir(folder).entryList(QDir::Files).filter(QRegularExpression("\\.json$|\\.j$"));
        for (const QString &file : setupFiles)
            QVERIFY2(names.contains(file), qPrintable(file));
        QVERIFY(names.size() > setupFiles.size());

        // Progress: a total of 0 leaves the value.
        emit m_hub->WorkbookUploadProgress(50, 200);
        QCOMPARE(window->value(), 25);
        emit m_hub->WorkbookUploadProgress(999, 0);
        QCOMPARE(window->value(), 25);
        emit m_hub->WorkbookUploadProgress(2, 3);
        QCOMPARE(window->value(), 66);
        window->setValue(66);
        QVERIFY(window->grab().save(reviewFolder() + QStringLiteral("/workbookeditor-progress.png")));

        QTRY_COMPARE_WITH_TIMEOUT(login.size(), 1, 30000);
        QCOMPARE(login.first().first().toInt(), 1);
        QVERIFY(!progress());
        QCOMPARE(uploads().size(), 1);
        auto *box = editor->findChild<QMessageBox *>();
        // The success box does not go through the scripted prompts: it is a child of the editor
        // that blocks nothing, so it is searched for among the children.
        QVERIFY(box && box->isVisible() && !box->isModal());
        QCOMPARE(box->text(), QStringLiteral("Workbook uploaded successfully."));
        QCOMPARE(box->windowTitle(), QStringLiteral("Quvarin"));
        QVERIFY(box->testAttribute(Qt::WA_DeleteOnClose));
        // The workbook was just published as it is, so there is nothing new to upload until it is
        // edited and saved.
        QVERIFY(!editor->ui->publishButton->isEnabled());
    }

    // Nothing stops an upload once it goes: Escape on its box or on the editor, and the window
    // manager's close of either, leave both up until it ends, and its end is told; the editor,
    // with nothing unsaved, then closes on Escape without a question.
    void uploadOutlastsEscapeAndClose_data()
    {
        QTest::addColumn<bool>("onProgress");
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape on the progress box") << true << true;
        QTest::newRow("the progress box's close") << true << false;
        QTest::newRow("Escape on the editor") << false << true;
        QTest::newRow("the editor's close button") << false << false;
    }
    void uploadOutlastsEscapeAndClose()
    {
        QFETCH(bool, onProgress);
        QFETCH(bool, escape);
        CWorkbookEditDialog *editor = savedEditor();
        editor->show();
        // The window must really be on screen, because the activation and the close request below
        // go through the window system.
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        m_server.script(m_uploadPath,
            { FakeWorkbooksServer::reply(
                "{\"data\":{\"workbook_id\":\"s77\"},\"error_code\":\"\"}", 200, 2) });
        QSignalSpy uploaded(m_hub.get(), &CSorvantaSignals::WorkbookUploaded);
        m_prompt->reset();
        QTest::mouseClick(editor->ui->publishButton, Qt::LeftButton);
        // The progress window is deleted when the upload ends, so it is held by a guarded pointer.
        QPointer<QProgressDialog> window = progress();
        QVERIFY(window && window->isVisible());
        QWidget *target = onProgress ? static_cast<QWidget *>(window.data()) : editor;
        if (escape) {
            target->activateWindow();
            QTest::keyClick(target->focusWidget() ? target->focusWidget() : target, Qt::Key_Escape);
        } else {
            // The title bar's close button: a close event from outside the program.
            QVERIFY(target->windowHandle() && !target->windowHandle()->close());
        }
        // Gives a wrongly accepted close time to take effect. The upload has to be still running
        // afterwards, or the checks below would prove nothing.
        QTest::qWait(100);
        QVERIFY(uploaded.isEmpty());
        QVERIFY(m_editor && editor->isVisible());
        QVERIFY(window && window->isVisible());
        QVERIFY(m_prompt->texts().isEmpty());

        QTRY_COMPARE_WITH_TIMEOUT(uploaded.size(), 1, 30000);
        QVERIFY(uploaded.first().first().toBool());
        QVERIFY(!progress());
        auto *box = editor->findChild<QMessageBox *>();
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Workbook uploaded successfully."));
        // The success box does not keep the editor open, and since nothing is unsaved Escape
        // closes it without a question.
        leave(editor, true);
        QVERIFY(m_prompt->texts().isEmpty());
        QTRY_VERIFY(!m_editor);
    }

    // The editor tells the upload's end, so nothing closes it while the upload runs: Try and
    // Delete are not offered, nor Upload again, also after an edit saved meanwhile, and a close
    // the program asks for (leaving the workspace) is refused with a word why. The server holds
    // the upload until the test lets it answer; then the end is told, a success or a refusal,
    // and Try and Delete are offered again, Upload after a refusal or a save made meanwhile.
    void uploadKeepsTheEditorThatTellsItsEnd_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("success");
        QTest::newRow("Try, accepted") << "try" << true;
        QTest::newRow("Try, refused") << "try" << false;
        QTest::newRow("Delete, accepted") << "delete" << true;
        QTest::newRow("an edit saved, then Try") << "save" << true;
        QTest::newRow("leaving the workspace") << "leave" << true;
    }
    void uploadKeepsTheEditorThatTellsItsEnd()
    {
        QFETCH(QString, action);
        QFETCH(bool, success);
        CWorkbookEditDialog *editor = savedEditor();
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        const QString folder = m_manager->m_pCache->workbookSaveDir(editor->m_workbookId);
        const QByteArray answer = success
            ? QByteArray(R"({"data":{"workbook_id":"s77"},"error_code":""})")
            : QByteArray(R"({"data":{},"error_code":"ERROR_NOT_ALLOWED","error":"not allowed"})");
        // The answer stays back until release() is called with the same name, so the test decides
        // when the upload ends and does not depend on timing.
        m_server.script(m_uploadPath, { FakeWorkbooksServer::heldReply(answer, "upload") });
        QSignalSpy uploaded(m_hub.get(), &CSorvantaSignals::WorkbookUploaded);
        QSignalSpy opened(m_hub.get(), &CSorvantaSignals::WorkbookOpen);
        m_prompt->reset();
        QTest::mouseClick(editor->ui->publishButton, Qt::LeftButton);
        QPointer<QProgressDialog> window = progress();
        QVERIFY(window && window->isVisible());
        // Waits until the request has reached the server, so that what follows happens during the
        // upload and not ahead of it.
        QTRY_COMPARE_WITH_TIMEOUT(uploads().size(), 1, 30000);

        // Saving normally enables Upload and Try again; during an upload it must store the new
        // title but leave them disabled.
        if (action == "save") {
            QTest::keyClicks(editor->ui->titleEdit, " two");
            QTest::mouseClick(editor->ui->saveButton, Qt::LeftButton);
            QCOMPARE(storedTitles(), QStringList { "Free fall two" });
        }
        if (action == "leave") {
            QVERIFY(!editor->close());
            QCOMPARE(m_prompt->texts(),
                QStringList { "The workbook is being uploaded. The editor can be closed once the upload has "
                              "ended." });
            QCOMPARE(m_prompt->m_requests.first().kind, CPrompt::Information);
        } else {
            // Yes is ready in case a question comes up, so a Delete that was wrongly offered would
            // go through and be noticed, and not be stopped by the answer.
            m_prompt->m_answers = { QMessageBox::Yes };
            QTest::mouseClick(
                action == "delete" ? editor->ui->deleteButton : editor->ui->tryButton, Qt::LeftButton);
            QVERIFY(m_prompt->texts().isEmpty());
        }
        QVERIFY(!editor->ui->tryButton->isEnabled());
        QVERIFY(!editor->ui->deleteButton->isEnabled());
        QVERIFY(!editor->ui->publishButton->isEnabled());
        QVERIFY(m_editor && editor->isVisible());
        QVERIFY(window && window->isVisible());
        // No workbook was opened, the folder is still there and the upload has not ended, so none
        // of the actions had an effect.
        QVERIFY(opened.isEmpty());
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(uploaded.isEmpty());

        m_prompt->reset();
        m_server.release("upload");
        QTRY_COMPARE_WITH_TIMEOUT(uploaded.size(), 1, 30000);
        QCOMPARE(uploaded.first().first().toBool(), success);
        QVERIFY(!progress());
        if (success) {
            auto *box = editor->findChild<QMessageBox *>();
            QVERIFY(box && box->isVisible());
            QCOMPARE(box->text(), QStringLiteral("Workbook uploaded successfully."));
        } else {
            // The refusal is shown after the signal was sent, so the text is waited for.
            QTRY_COMPARE_WITH_TIMEOUT(m_prompt->texts(),
                QStringList {
                    "The operation failed.\nThe workbooks server refused the request: not allowed" },
                30000);
        }
        QVERIFY(editor->ui->tryButton->isEnabled());
        QVERIFY(editor->ui->deleteButton->isEnabled());
        // After a success the stored workbook equals the published one, so Upload is offered only
        // when a save was made meanwhile. After a refusal it is offered for another attempt.
        QCOMPARE(editor->ui->publishButton->isEnabled(), !success || action == "save");
        QTest::mouseClick(editor->ui->tryButton, Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        QTRY_VERIFY(!m_editor);
    }

    // A picture the upload sends that is not there is named before anything is sent, as an
    // icon never chosen is: a preview never chosen in a workbook opened again from the browser
    // (whose preview then names a file beside its document), or a chosen picture moved away.
    void missingPictureIsNamedBeforeSending_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<bool>("second");
        QTest::addColumn<QString>("message");
        const QString preview
            = "At least one preview image must be selected for the workbook before uploading.";
        QTest::newRow("preview never chosen, opened again") << "never" << false << preview;
        QTest::newRow("preview moved away") << "pick/preview1.png" << false << preview;
        QTest::newRow("first preview moved away, second there")
            << "pick/preview1.png" << true
            << "The first preview image must be selected for the workbook before uploading.";
        QTest::newRow("icon moved away")
            << "pick/icon.png" << false << "An icon must be selected for the workbook before uploading.";
    }
    void missingPictureIsNamedBeforeSending()
    {
        QFETCH(QString, missing);
        QFETCH(bool, second);
        QFETCH(QString, message);
        CWorkbookEditDialog *editor = savedEditor(QStringLiteral("Free fall"), missing != "never");
        if (second) {
            m_files->answer(image(QStringLiteral("pick/preview2.png")));
            editor->ui->thumb2->clicked();
            QCOMPARE(editor->m_thumb2Path, path("pick/preview2.png"));
            QTest::mouseClick(editor->ui->saveButton, Qt::LeftButton);
        }
        if (missing == "never") {
            // The record is taken from the editor before that is deleted, and a new editor loads
            // it, as the browser does.
            CWorkbook *record = editor->m_pWorkbook;
            QVERIFY(record && record->m_thumb1.isEmpty());
            delete m_editor.data();
            editor = newEditor();
            editor->loadWorkbook(record);
            // The path is set although no preview was ever chosen, so testing it for emptiness
            // would not find the problem; the file itself has to be looked for.
            QVERIFY(!editor->m_thumb1Path.isEmpty());
        } else {
            QVERIFY(QFile::remove(path(missing)));
        }
        editor->show();
        // An accepting answer is ready, so a request sent by mistake would succeed and be seen in
        // the checks below.
        m_server.script(m_uploadPath,
            { FakeWorkbooksServer::reply("{\"data\":{\"workbook_id\":\"s77\"},\"error_code\":\"\"}") });
        QSignalSpy uploaded(m_hub.get(), &CSorvantaSignals::WorkbookUploaded);
        m_prompt->reset();
        // A workbook that was only loaded counts as unchanged, and the upload may ask about that.
        // Yes answers it, and for the same reason just the last box is compared.
        m_prompt->m_answers = { QMessageBox::Yes };
        QTest::mouseClick(editor->ui->publishButton, Qt::LeftButton);
        QCOMPARE(m_prompt->m_requests.last().text, message);
        QCOMPARE(m_prompt->m_requests.last().kind, CPrompt::Critical);
        QVERIFY(!progress());
        QVERIFY(!QFileInfo::exists(editor->packagePath()));
        // Leaves time for a request that was sent after all to arrive at the server.
        QTest::qWait(200);
        QVERIFY(uploads().isEmpty());
        QCOMPARE(uploaded.size(), 0);
    }

    // A picture chosen for the second or third preview while the first has none takes the
    // first place, whichever was clicked; the upload goes through with it as the first preview.
    void previewChosenLaterTakesTheFirstPlace_data()
    {
        QTest::addColumn<int>("place");
        QTest::newRow("second") << 2;
        QTest::newRow("third") << 3;
    }
    void previewChosenLaterTakesTheFirstPlace()
    {
        QFETCH(int, place);
        CWorkbookEditDialog *editor = savedEditor(QStringLiteral("Free fall"), false);
        editor->show();
        const QString picture = image(QStringLiteral("pick/later.png"), Qt::darkRed);
        m_files->answer(picture);
        CClickLabel *clicked = place == 2 ? editor->ui->thumb2 : editor->ui->thumb3;
        clicked->clicked();
        QCOMPARE(editor->m_thumb1Path, picture);
        // The picture is moved and not copied: the place that was clicked stays empty, shows
        // nothing and offers nothing to remove.
        QVERIFY(editor->m_thumb2Path.isEmpty() && editor->m_thumb3Path.isEmpty());
        QCOMPARE(
            editor->ui->thumb1->pixmap(Qt::ReturnByValue).toImage().pixelColor(5, 5), QColor(Qt::darkRed));
        QVERIFY(clicked->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(!editor->ui->delThumb2->isEnabled() && !editor->ui->delThumb3->isEnabled());

        QTest::mouseClick(editor->ui->saveButton, Qt::LeftButton);
        const CWorkbook *stored = m_manager->m_pCache->loadSavedWorkbook(editor->m_workbookId);
        QVERIFY(stored);
        // Checks the stored copy by its colour, since its path differs from the picture that was
        // picked.
        QCOMPARE(QImage(stored->m_thumb1).pixelColor(5, 5), QColor(Qt::darkRed));
        QVERIFY(stored->m_thumb2.isEmpty() && stored->m_thumb3.isEmpty());
        m_server.script(m_uploadPath,
            { FakeWorkbooksServer::reply("{\"data\":{\"workbook_id\":\"s77\"},\"error_code\":\"\"}") });
        QSignalSpy uploaded(m_hub.get(), &CSorvantaSignals::WorkbookUploaded);
        m_prompt->reset();
        QTest::mouseClick(editor->ui->publishButton, Qt::LeftButton);
        QVERIFY(m_prompt->texts().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(uploaded.size(), 1, 30000);
        QCOMPARE(uploaded.first().first().toBool(), true);
        QStringList sent;
        // Collects the names of the form parts over all upload requests. The filter below then
        // shows that the empty second and third previews are left out, not sent as empty parts.
        for (const QJsonValue &entry : m_server.log()) {
            if (entry.toObject().value("path").toString() != m_uploadPath)
                continue;
            for (const QJsonValue &part : entry.toObject().value("parts").toObject().value("parts").toArray())
                sent << part.toObject().value("name").toString();
        }
        QCOMPARE(sent.filter(QRegularExpression("^workbook_thumb")), QStringList { "workbook_thumb1" });
    }

    // A preview picture beyond the first that is gone by the time of the upload: nothing is
    // sent, and the box names the file and why it could not be read.
    void unreadablePictureIsNamed()
    {
        CWorkbookEditDialog *editor = savedEditor();
        m_files->answer(image(QStringLiteral("pick/preview2.png")));
        editor->ui->thumb2->clicked();
        QTest::mouseClick(editor->ui->saveButton, Qt::LeftButton);
        QVERIFY(QFile::remove(path("pick/preview2.png")));
        m_prompt->reset();
        QTest::mouseClick(editor->ui->publishButton, Qt::LeftButton);
        // The checks before an upload ask for the first preview only, so this loss is found when
        // the pictures are read for sending. Hence the different message, with the file name and
        // the system's reason.
        QCOMPARE(m_prompt->texts(),
            QStringList { "Error while uploading workbook.\nThe file \"" + path("pick/preview2.png")
                + "\" could not be read: No such file or directory" });
        QVERIFY(!progress());
        QTest::qWait(200);
        QVERIFY(uploads().isEmpty());
    }

    void unchangedWorkbookAsksFirst()
    {
        CWorkbookEditDialog *first = savedEditor();
        CWorkbook *stored = m_manager->m_pCache->loadSavedWorkbook(first->m_workbookId);
        delete first;
        CWorkbookEditDialog *editor = newEditor();
        // Loading leaves m_changed false, unlike the editor that has just saved, and this is what
        // brings up the question.
        editor->loadWorkbook(stored);
        m_prompt->m_answers = { QMessageBox::No };
        QTest::mouseClick(editor->ui->publishButton, Qt::LeftButton);
        QCOMPARE(m_prompt->texts(),
            QStringList { "No changes were made to this workbook. Are you sure you want to upload it?" });
        QVERIFY(!progress());
        QVERIFY(editor->ui->publishButton->isEnabled());
        // The question is asked before anything is packed, so No leaves no package behind.
        QVERIFY(!QFileInfo::exists(editor->packagePath()));
    }

    void termsForAWorkgroup_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("shown");
        QTest::newRow("locale file") << "de" << true << "Nutzungsbedingungen";
        // There is no French file among the two written by the test, so the English text has to be
        // used.
        QTest::newRow("english fallback") << "fr" << true << "Terms of use";
        QTest::newRow("declined") << "de" << false << "Nutzungsbedingungen";
    }

    void termsForAWorkgroup()
    {
        QFETCH(QString, locale);
        QFETCH(bool, accept);
        QFETCH(QString, shown);
        writeFile(path("agreement/agreement_en.htm"), "<html><body><p>Terms of use</p></body></html>");
        writeFile(path("agreement/agreement_de.htm"), "<html><body><p>Nutzungsbedingungen</p></body></html>");
        MultiLanguage languages;
        // The position in the list of codes is the index of the language. A code that is not in
        // the list would give an index past its end, and the check that follows would fail.
        languages.m_selectedLanguage
            = int(std::find(languages.m_languageCodes.cbegin(), languages.m_languageCodes.cend(), locale)
                - languages.m_languageCodes.cbegin());
        QCOMPARE(MultiLanguage::selectedLocale(), locale);

        CWorkbookEditDialog *editor = newEditor();
        editor->ui->uploadTocomboBox->setCurrentIndex(1);
        editor->ui->workgroupEdit->setText("class-7b");
        delete m_editor.data();
        editor = savedEditor();
        editor->ui->uploadTocomboBox->setCurrentIndex(1);
        editor->ui->workgroupEdit->setText("class-7b");
        QTest::mouseClick(editor->ui->saveButton, Qt::LeftButton);
        QCOMPARE(editor->m_pWorkbook->m_workgroupId, QStringLiteral("class-7b"));
        m_server.script(m_uploadPath, { FakeWorkbooksServer::reply("{\"data\":{},\"error_code\":\"\"}") });
        QSignalSpy uploaded(m_hub.get(), &CSorvantaSignals::WorkbookUploaded);
        // Has to exist before the click, because the click returns only after the terms have been
        // answered.
        TermsAnswer terms(accept);
        QTest::mouseClick(editor->ui->publishButton, Qt::LeftButton);
        QCOMPARE(terms.m_texts.size(), 1);
        QVERIFY2(terms.m_texts.first().contains(shown), qPrintable(terms.m_texts.first()));
        // Declining must leave no trace: no progress window, no package, and Upload still offered.
        if (!accept) {
            QVERIFY(!progress());
            QVERIFY(editor->ui->publishButton->isEnabled());
            QVERIFY(!QFileInfo::exists(editor->packagePath()));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(uploaded.size(), 1, 30000);
        QCOMPARE(uploads().size(), 1);
    }

    void failingPackUploadsNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("packer fails") << "false";
        QTest::newRow("packer leaves no file") << "nofile";
        QTest::newRow("package path taken by a folder") << "folder";
    }

    void failingPackUploadsNothing()
    {
        QFETCH(QString, failure);
        CWorkbookEditDialog *editor = savedEditor();
        const QString package = editor->packagePath();
        // Another workbook's package from an earlier upload.
        if (failure == "folder")
            writeFile(package + "/inside", "x");
        else
            writeFile(package, "PK another workbook");
        // The packing step is a replaceable function. The first version reports a failure; the
        // second reports success without writing a file, so the editor has to check that the
        // package is really there.
        if (failure == "false")
            editor->m_compressDir = [](const QString &, const QString &) { return false; };
        else if (failure == "nofile")
            editor->m_compressDir = [](const QString &, const QString &) { return true; };
        QSignalSpy uploaded(m_hub.get(), &CSorvantaSignals::WorkbookUploaded);
        m_prompt->reset();
        QTest::mouseClick(editor->ui->publishButton, Qt::LeftButton);
        QCOMPARE(m_prompt->texts(), QStringList { "Error while uploading workbook." });
        QVERIFY(!progress());
        // The package of the other workbook must be gone. If it stayed, the editor could take it
        // for its own and send the wrong content.
        if (failure != "folder")
            QVERIFY(!QFileInfo::exists(package));
        QTest::qWait(200);
        QVERIFY(uploads().isEmpty());
        QCOMPARE(uploaded.size(), 0);
    }

    void unwritableSetupFileUploadsNothing()
    {
        CWorkbookEditDialog *editor = savedEditor();
        const QString folder = m_manager->m_pCache->workbookSaveDir(editor->m_workbookId);
        // Puts a folder with something in it where the setup file has to be written, so the file
        // can be neither created nor moved into place.
        QVERIFY(QDir().mkpath(folder + "/workbook.json/taken"));
        m_prompt->reset();
        QTest::mouseClick(editor->ui->publishButton, Qt::LeftButton);
        QCOMPARE(m_prompt->texts(), QStringList { "Error while uploading workbook." });
        QVERIFY(!progress());
        QVERIFY(!QFileInfo::exists(editor->packagePath()));
        // Upload is offered again, because the cause may be gone by the next attempt.
        QVERIFY(editor->ui->publishButton->isEnabled());
        QTest::qWait(200);
        QVERIFY(uploads().isEmpty());
    }

    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("fits");
        QTest::newRow("at the limit") << CWorkbookEditDialog::MaxPackageBytes << true;
        QTest::newRow("one byte over") << CWorkbookEditDialog::MaxPackageBytes + 1 << false;
    }

    void sizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, fits);
        QFile file(path("package.zip"));
        // resize() sets the length without writing the content, so a file of many megabytes is
        // made quickly. Nothing but its size matters here.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
        file.close();
        QCOMPARE(CWorkbookEditDialog::packageWithinLimit(file.fileName()), fits);
    }

    void oversizedPackageIsRefused()
    {
        CWorkbookEditDialog *editor = savedEditor();
        const QString folder = m_manager->m_pCache->workbookSaveDir(editor->m_workbookId);
        // 4096 bytes more than the limit, so that the package is still too big if packing saves a
        // little.
        QByteArray noise(CWorkbookEditDialog::MaxPackageBytes + 4096, Qt::Uninitialized);
        quint32 seed = 12345;
        for (char &byte : noise) {
            // A simple generator whose product wraps at 32 bits, which is defined for unsigned
            // numbers. The top byte is used because it varies best, and such bytes hardly
            // compress. Zeros would shrink to almost nothing and pass the limit.
            seed = seed * 1664525u + 1013904223u;
            byte = char(seed >> 24);
        }
        // Written into the assets folder, which goes into the package as a whole.
        QVERIFY(writeFile(folder + "/assets/noise.bin", noise));
        m_prompt->reset();
        QTest::mouseClick(editor->ui->publishButton, Qt::LeftButton);
        QCOMPARE(m_prompt->texts(),
            QStringList { "Overwhole published workbook size exceeds the limit of 25MB. Please reduce the "
                          "size of the uploads." });
        QVERIFY(!progress());
        // The size is judged on the finished package and not on the sum of its parts, so the file
        // is there although nothing is sent.
        QVERIFY(QFileInfo(editor->packagePath()).size() > CWorkbookEditDialog::MaxPackageBytes);
        QTest::qWait(200);
        QVERIFY(uploads().isEmpty());
        QVERIFY(editor->ui->publishButton->isEnabled());
    }

    void failedUploadOnlyClosesTheProgress()
    {
        CWorkbookEditDialog *editor = savedEditor();
        // A server error with a body that is not JSON, so the editor cannot take a message from
        // the answer.
        m_server.script(m_uploadPath, { FakeWorkbooksServer::reply("oops", 500) });
        QSignalSpy uploaded(m_hub.get(), &CSorvantaSignals::WorkbookUploaded);
        QSignalSpy login(m_hub.get(), &CSorvantaSignals::WorkbooksStartLogin);
        m_prompt->reset();
        QTest::mouseClick(editor->ui->publishButton, Qt::LeftButton);
        QVERIFY(progress());
        QTRY_COMPARE_WITH_TIMEOUT(uploaded.size(), 1, 30000);
        QVERIFY(!progress());
        // Login and success box belong to a successful upload, so neither may follow a failure.
        QCOMPARE(login.size(), 0);
        QVERIFY(!editor->findChild<QMessageBox *>());
        // The box comes once the reply's slot has returned.
        QTRY_COMPARE(m_prompt->texts(),
            QStringList { "The upload operation failed.\nThe workbooks server answered with an error." });
        // Nothing was published: the saved workbook may go again as it is.
        QVERIFY(editor->ui->publishButton->isEnabled());
        m_server.script(m_uploadPath,
            { FakeWorkbooksServer::reply("{\"data\":{\"workbook_id\":\"s9\"},\"error_code\":\"\"}") });
        QTest::mouseClick(editor->ui->publishButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(uploaded.size(), 2, 30000);
        QVERIFY(uploaded.last().first().toBool());
        QCOMPARE(uploads().size(), 2);
        // The failed attempt has not changed what can be sent, and after the second one the editor
        // takes over the id the server gave.
        QCOMPARE(editor->m_workbookId, QString("s9"));
    }

    // A workbook published from this editor and edited again: the edits are saved into its
    // folder under the server's id, and the next upload sends that id, so the service updates
    // it instead of making a second workbook; the local store holds one workbook.
    void publishedWorkbookIsUpdatedNotCopied()
    {
        CWorkbookEditDialog *editor = savedEditor(QStringLiteral("Alpha"));
        const QString firstId = editor->m_workbookId;
        QVERIFY(firstId.endsWith("_tmp"));
        QVERIFY(publishedAs(editor, "5001"));
        // From here on the editor works on the server's id, and the saved folder has moved along
        // with it, which the next save must not undo.
        QCOMPARE(editor->m_workbookId, QString("5001"));

        QTest::keyClicks(editor->ui->titleEdit, " v2");
        QTest::mouseClick(editor->ui->saveButton, Qt::LeftButton);
        CWorkbooksCache *cache = m_manager->m_pCache;
        // A single id means that the save went into the existing folder and the one with the _tmp
        // id is gone.
        QCOMPARE(cache->getSavedWorkbooks(), QStringList { "5001" });
        QVERIFY(readFile(cache->workbookSaveDir("5001") + "/saveWorkbook.j").contains("\"Alpha v2\""));
        QCOMPARE(m_manager->m_pSavedList->count(), 1);
        QVERIFY(publishedAs(editor, "5001"));

        const QList<QJsonObject> sent = uploadRequests();
        QCOMPARE(sent.size(), 2);
        // The first upload carries no id, because a _tmp id means nothing to the server. The
        // second carries the one it gave, and that is how an update is told from a new workbook.
        QVERIFY(FakeWorkbooksServer::formPart(sent.at(0), "workbook_id").isEmpty());
        QCOMPARE(FakeWorkbooksServer::formPart(sent.at(1), "workbook_id").value("body").toString(), QString("5001"));
        QCOMPARE(FakeWorkbooksServer::formPart(sent.at(1), "title").value("body").toString(), QString("Alpha v2"));
        QCOMPARE(cache->getSavedWorkbooks(), QStringList { "5001" });
    }

    // A published workbook opened again from the browser, as after a restart: its record is
    // read from its saved folder, which keeps the preview under the name it was chosen with.
    // The editor shows the icon and the preview, and an edit of it is published as an update.
    void reopenedPublishedWorkbookKeepsItsPictures_data()
    {
        QTest::addColumn<QSize>("previewSize");
        QTest::newRow("4000x3000") << QSize(4000, 3000);
        QTest::newRow("320x180") << QSize(320, 180);
    }

    void reopenedPublishedWorkbookKeepsItsPictures()
    {
        QFETCH(QSize, previewSize);
        CWorkbookEditDialog *first = savedEditor(QStringLiteral("Alpha"), true, previewSize);
        QVERIFY(publishedAs(first, "5001"));
        delete first;

        CWorkbook *record = m_manager->m_pCache->loadSavedWorkbook("5001");
        QVERIFY(record);
        // The stored preview keeps the name of the picked file and is not called thumb1.png, so
        // the editor has to follow the path in the record and not look for a fixed name.
        QCOMPARE(QFileInfo(record->m_thumb1).fileName(), QString("preview1.png"));
        CWorkbookEditDialog *editor = newEditor();
        editor->loadWorkbook(record);
        QCOMPARE(editor->m_thumb1Path, record->m_thumb1);
        const QImage shown = editor->ui->thumb1->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(!shown.isNull());
        // The middle column lies to the right of the yellow box in both sizes, so the ground
        // colour is seen there however far the picture was scaled down.
        QCOMPARE(shown.pixelColor(shown.width() / 2, 2), QColor(Qt::darkGreen));
        QVERIFY(!editor->ui->iconImage->pixmap(Qt::ReturnByValue).isNull());

        editor->ui->descEdit->setPlainText(QStringLiteral("Measure g twice."));
        QTest::mouseClick(editor->ui->saveButton, Qt::LeftButton);
        m_prompt->reset();
        QVERIFY(publishedAs(editor, "5001"));
        QCOMPARE(m_prompt->texts(), QStringList());
        const QList<QJsonObject> sent = uploadRequests();
        QCOMPARE(sent.size(), 2);
        // The id shows that the reopened workbook is updated and not uploaded as a second one, and
        // the file name shows that its preview is sent without being picked again.
        QCOMPARE(FakeWorkbooksServer::formPart(sent.at(1), "workbook_id").value("body").toString(), QString("5001"));
        QCOMPARE(FakeWorkbooksServer::formPart(sent.at(1), "workbook_thumb1").value("filename").toString(), QString("preview1.png"));
        QCOMPARE(m_manager->m_pCache->getSavedWorkbooks(), QStringList { "5001" });
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the code moc
// generates for it has to be included below the class; without it the program does not link.
QUVARIN_TEST_MAIN(TestWorkbookEditDialog)
#include "tst_workbookeditdialog.moc"
