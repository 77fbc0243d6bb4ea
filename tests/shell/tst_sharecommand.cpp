// The share command of the workspace: the group, share and e-mail dialogs driven through their
// widgets, the export and e-mail branches, the share file's name and folder, the address kept in
// the settings and the hand-over to the mail; the graph's share button.

#include "testmain.h"

#include "dialoganswerer.h"
#include "filesizelimit.h"
#include "scriptedfiledialog.h"
#include "scriptedprompt.h"

#include "app/paths.h"
#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/sharedialog.h"
#include "files/shareemaildialog.h"
#include "files/sharefilename.h"
#include "files/sharegroupdialog.h"
#include "files/workspaceloader.h"
#include "files/workspacesaver.h"
#include "shell/landingpage.h"
#include "shell/mainwindow.h"
#include "ui_sharedialog.h"
#include "ui_shareemaildialog.h"
#include "ui_sharegroupdialog.h"

#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

using namespace quvarin::test;

namespace
{
const QString kStamp = QStringLiteral("2026-03-05 14.07.09");
const QString kEmptyGroup = QStringLiteral("Group name cannot be empty.");
const QString kBadAddress = QStringLiteral("EMail address is not valid.");
const QString kOldAddress = QStringLiteral("old@school.org");

struct Mail {
    QString recipient, subject, path, group, sensor;
};

// What the writers answer while they are stand-ins that write nothing; a saver whose writers
// write has no such setting and answers from the file system.
template <typename Saver>
auto setStandInResult(Saver *saver, int result) -> decltype(void(saver->m_exchangeResult = result))
{
    saver->m_exchangeResult = result;
}
inline void setStandInResult(...) { }

// Typed key by key; text beyond ASCII, which the test's key map lacks, is inserted as typed.
void type(QLineEdit *edit, const QString &text)
{
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);
}

QStringList shareFilesIn(const QString &folder)
{
    return QDir(folder).entryList({ QStringLiteral("*.qvs") }, QDir::AllEntries | QDir::NoDotAndDotDot);
}
} // namespace

class TestShareCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_devices;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ScriptedFileDialog> m_fileDialogs;
    ScriptedPrompt m_prompt;
    QList<Mail> m_mails;
    // Every dialog the command showed, by class, and whether each had the workspace as parent.
    QStringList m_dialogs;
    bool m_parentedToWorkspace = true;
    // What the e-mail dialog showed when it opened.
    QString m_shownSubject;
    QString m_shownAddress;
    QWidget *m_focusAtOpen = nullptr;
    QWidget *m_addressField = nullptr;

    CWindowsManager &manager() const { return m_window->m_windowsManager; }
    CDataManager *data() const { return CDataManager::m_pDataManager; }
    CSettings *settings() const { return CSettings::m_pSettings; }
    CWorkspaceSaver *saver() const { return CWorkspaceSaver::getInstance(); }

    // One run with one series "Temperature" of a few samples; returns the run's key.
    int addRun(const QString &sensor = QStringLiteral("Temperature"))
    {
        CDataFolder *run = data()->CreateDataFolder();
        const int key = data()->CreateDataBranch(-1, 0.5, 0, 0, run->m_Key);
        run->AddBranchKey(key);
        CDataBranch *series = data()->GetDataBranch(key);
        series->m_Name = sensor;
        series->m_Unit = QStringLiteral("°C");
        for (int i = 0; i < 8; ++i)
            series->AddSample(i, 20.0 + 0.25 * i);
        return run->m_Key;
    }
    QString savedAddress() const
    {
        QSettings file(settings()->settingsFile(), QSettings::IniFormat);
        return file.value(QStringLiteral("ShareEmailAddress")).toString();
    }

    // Steps of the dialogs, each working through the dialog's own widgets.
    template <typename Dialog> Dialog *seen(QDialog *dialog)
    {
        m_dialogs << QLatin1String(dialog->metaObject()->className());
        m_parentedToWorkspace = m_parentedToWorkspace && dialog->parentWidget() == &manager();
        auto *typed = qobject_cast<Dialog *>(dialog);
        if (!typed)
            dialog->reject();
        return typed;
    }
    DialogAnswerer::Step nameGroup(const QString &name, bool tryEmptyFirst = false)
    {
        return [=](QDialog *dialog) {
            if (auto *group = seen<CShareGroupDialog>(dialog)) {
                if (tryEmptyFirst)
                    QTest::mouseClick(group->ui->okButton, Qt::LeftButton);
                type(group->ui->groupNameEdit, name);
                QTest::mouseClick(group->ui->okButton, Qt::LeftButton);
            }
        };
    }
    DialogAnswerer::Step choose(bool email)
    {
        return [=](QDialog *dialog) {
            if (auto *share = seen<CShareDialog>(dialog))
                QTest::mouseClick(email ? share->ui->emailButton : share->ui->exportButton, Qt::LeftButton);
        };
    }
    DialogAnswerer::Step sendTo(const QString &address, const QString &refusedFirst = QString())
    {
        return [=](QDialog *dialog) {
            if (auto *mail = seen<CShareEmailDialog>(dialog)) {
                m_shownSubject = mail->ui->subjectLabel->text();
                m_shownAddress = mail->ui->recepientLineEdit->text();
                m_focusAtOpen = mail->focusWidget();
                m_addressField = mail->ui->recepientLineEdit;
                for (const QString &typed : { refusedFirst, address }) {
                    if (typed.isEmpty())
                        continue;
                    mail->ui->recepientLineEdit->clear();
                    type(mail->ui->recepientLineEdit, typed);
                    QTest::mouseClick(mail->ui->sendPushButton, Qt::LeftButton);
                }
            }
        };
    }
    template <typename Dialog> DialogAnswerer::Step closeWindow()
    {
        return [=](QDialog *dialog) {
            if (seen<Dialog>(dialog))
                dialog->close();
        };
    }
    DialogAnswerer::Step cancelGroup()
    {
        return [=](QDialog *dialog) {
            if (auto *group = seen<CShareGroupDialog>(dialog)) {
                QTest::keyClicks(group->ui->groupNameEdit, QStringLiteral("Table 3"));
                QTest::mouseClick(group->ui->cancelButton, Qt::LeftButton);
            }
        };
    }

    // Runs the command with the dialogs answered by the steps, each from a timer of the
    // dialog's own event loop.
    void share(int runKey, QList<DialogAnswerer::Step> steps)
    {
        DialogAnswerer answerer(std::move(steps));
        manager().onShareFolder(runKey);
    }

    // Nothing shared and nothing stored.
    void checkNothingShared()
    {
        QVERIFY(m_mails.isEmpty());
        QVERIFY(shareFilesIn(configFolder()).isEmpty());
        QVERIFY(m_fileDialogs->m_requests.isEmpty());
        QCOMPARE(settings()->m_shareEmailAddress.value(), kOldAddress);
        QCOMPARE(savedAddress(), kOldAddress);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_devices.isValid());
        qputenv("QUVARIN_DEV_ROOT", QFile::encodeName(m_devices.path()));
        qputenv("QUVARIN_SYSFS_ROOT", QFile::encodeName(m_devices.path()));
        CPrompt::setBackend(&m_prompt);
    }
    void cleanupTestCase() { CPrompt::setBackend(nullptr); }

    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_fileDialogs = std::make_unique<ScriptedFileDialog>();
        m_window = std::make_unique<MainWindow>();
        m_window->init();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->m_pLandingPage->hidePage();
        settings()->m_applicationMode = 1;
        settings()->m_shareEmailAddress = kOldAddress;
        QVERIFY(settings()->SaveSettings());
        manager().m_shareClock = [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)); };
        manager().m_shareMailer
            = [this](QString recipient, QString subject, QString path, QString group, QString sensor) {
                  m_mails << Mail { recipient, subject, path, group, sensor };
              };
        m_prompt.reset();
        m_mails.clear();
        m_dialogs.clear();
        m_parentedToWorkspace = true;
        m_shownSubject.clear();
        m_shownAddress.clear();
        m_focusAtOpen = m_addressField = nullptr;
        setStandInResult(saver(), 0);
    }
    void cleanup()
    {
        m_window.reset();
        m_fileDialogs.reset();
        m_home.reset();
        CWorkspaceSaver::clear();
        CWorkspaceLoader::clear();
        for (const QString &name : shareFilesIn(configFolder())) {
            const QString path = configFolder() + QLatin1Char('/') + name;
            QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
        }
    }

    // The e-mail branch: the name and subject built from the group as typed, the file under its
    // safe name in the configuration folder, the address kept, the five strings to the mail.
    void emailBranch_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << QStringLiteral("G")
                               << QStringLiteral("G for Temperature on %1.qvs").arg(kStamp);
        QTest::newRow("one blank") << QStringLiteral(" ")
                                   << QStringLiteral("for Temperature on %1.qvs").arg(kStamp);
        QTest::newRow("climbing out") << QStringLiteral("../../outside")
                                      << QStringLiteral("_.._outside for Temperature on %1.qvs").arg(kStamp);
        QTest::newRow("absolute") << QStringLiteral("/tmp/x")
                                  << QStringLiteral("_tmp_x for Temperature on %1.qvs").arg(kStamp);
        QTest::newRow("hidden") << QStringLiteral(" ..hidden")
                                << QStringLiteral("hidden for Temperature on %1.qvs").arg(kStamp);
        QTest::newRow("reserved")
            << QStringLiteral("a\\b:c*d?e\"f<g>h|i")
            << QStringLiteral("a_b_c_d_e_f_g_h_i for Temperature on %1.qvs").arg(kStamp);
        QTest::newRow("letters kept") << QStringLiteral("Gruppe Ä & Ω")
                                      << QStringLiteral("Gruppe Ä & Ω for Temperature on %1.qvs").arg(kStamp);
    }
    void emailBranch()
    {
        QFETCH(QString, group);
        QFETCH(QString, fileName);
        const int run = addRun();
        const QString address = QStringLiteral("Teacher@School.ORG");
        share(
            run, { nameGroup(group, true), choose(true), sendTo(address, QStringLiteral("teacher@school")) });

        QCOMPARE(m_dialogs, (QStringList { "CShareGroupDialog", "CShareDialog", "CShareEmailDialog" }));
        QVERIFY(m_parentedToWorkspace);
        // An empty name and a bad address were refused first, each with its warning.
        QCOMPARE(m_prompt.texts(), (QStringList { kEmptyGroup, kBadAddress }));
        // The e-mail dialog showed the subject with the group as typed and the last address.
        QCOMPARE(m_shownSubject, group + QStringLiteral(" for Temperature on ") + kStamp);
        QCOMPARE(m_shownAddress, kOldAddress);
        QCOMPARE(m_focusAtOpen, m_addressField);
        QCOMPARE(settings()->m_shareEmailAddress.value(), address);
        QCOMPARE(savedAddress(), address);

        const QString path = configFolder() + QLatin1Char('/') + fileName;
        QCOMPARE(m_mails.size(), 1);
        const Mail &mail = m_mails.first();
        QCOMPARE(mail.recipient, address);
        QCOMPARE(
            mail.subject, group + QStringLiteral(" shared Quvarin experiment with Temperature on ") + kStamp);
        QCOMPARE(mail.path, path);
        QCOMPARE(QFileInfo(mail.path).absoluteDir(), QDir(configFolder()));
        QCOMPARE(mail.group, group);
        QCOMPARE(mail.sensor, QStringLiteral("Temperature"));
        // Written files lie only there, under that name.
        const QStringList written = shareFilesIn(configFolder());
        QVERIFY(written.isEmpty() || written == QStringList { fileName });
        QVERIFY(m_fileDialogs->m_requests.isEmpty());
    }

    // A share file that cannot be written ends the command without a mail, saying so; the
    // address is kept.
    void writeFailureKeepsTheAddress()
    {
        const int run = addRun();
        const QString path = configFolder() + QStringLiteral("/G for Temperature on %1.qvs").arg(kStamp);
        // A folder in the file's place: no writer can put a file there.
        QVERIFY(QDir().mkpath(path));
        setStandInResult(saver(), -2);
        share(run, { nameGroup(QStringLiteral("G")), choose(true), sendTo(QStringLiteral("lab@school.de")) });

        QCOMPARE(m_dialogs.size(), 3);
        QVERIFY(m_mails.isEmpty());
        QCOMPARE(m_prompt.texts(),
            QStringList { QStringLiteral("Save failed\n") + path
                + QStringLiteral("\nFilename refers to a directory") });
        QCOMPARE(settings()->m_shareEmailAddress.value(), QStringLiteral("lab@school.de"));
        QCOMPARE(savedAddress(), QStringLiteral("lab@school.de"));
        QVERIFY(QFileInfo(path).isDir());
    }

    // The export refused by a full disk: the "Save failed" box names the file and the reason, and
    // the file keeps its old bytes. The disk may fill early, or only while the last block is
    // written out, which Qt's save file does as it is committed.
    void exportWriteFailureSaysSo_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("lastBlock");
        QTest::newRow("full early") << 2000 << false;
        QTest::newRow("full in the last block, file smaller than a block") << 0 << true;
        QTest::newRow("full in the last block, file larger than a block") << 2500 << true;
    }
    void exportWriteFailureSaysSo()
    {
        QFETCH(int, samples);
        QFETCH(bool, lastBlock);
        CDataFolder *run = data()->GetDataFolder(addRun());
        CDataBranch *series = data()->GetDataBranch(run->getFirstDataBranchKey());
        for (int i = 0; i < samples; ++i)
            series->AddSample(8 + i, 22.0);
        rlim_t limit = 256;
        if (lastBlock) {
            // The same run written where there is room, under the same file name.
            QVERIFY(QDir(m_home->path()).mkpath(QStringLiteral("probe")));
            const QString probe = m_home->filePath(QStringLiteral("probe/shared.qvs"));
            m_fileDialogs->answer(probe);
            share(run->m_Key, { nameGroup(QStringLiteral("Table 3")), choose(false) });
            const qint64 size = QFileInfo(probe).size();
            QVERIFY(samples > 1000 ? size > 16 * 1024 : size < 16 * 1024);
            limit = rlim_t(size - 1);
            QVERIFY(m_prompt.m_requests.isEmpty());
            m_fileDialogs->m_requests.clear();
        }
        const QString chosen = m_home->filePath(QStringLiteral("shared.qvs"));
        const QByteArray old("shared last week\n");
        QVERIFY(writeAll(chosen, old));
        m_fileDialogs->answer(chosen);
        {
            FileSizeLimit disk(limit);
            QVERIFY(disk.isActive());
            share(run->m_Key, { nameGroup(QStringLiteral("Table 3")), choose(false) });
        }
        QCOMPARE(m_fileDialogs->m_requests.size(), 1);
        QCOMPARE(m_prompt.texts(),
            QStringList { QStringLiteral("Save failed\n") + chosen + QStringLiteral("\nFile too large") });
        QCOMPARE(readAll(chosen), old);
        QCOMPARE(QDir(m_home->path()).entryList({ QStringLiteral("shared.qvs*") }, QDir::Files),
            QStringList { QStringLiteral("shared.qvs") });
        QVERIFY(m_mails.isEmpty());
    }

    // The save choice hands the run to the share export, which asks for the file itself.
    void exportBranch()
    {
        const int run = addRun();
        const QString chosen = m_home->filePath(QStringLiteral("shared.qvs"));
        m_fileDialogs->answer(chosen);
        share(run, { nameGroup(QStringLiteral("Table 3")), choose(false) });

        QCOMPARE(m_dialogs, (QStringList { "CShareGroupDialog", "CShareDialog" }));
        QVERIFY(m_mails.isEmpty());
        QVERIFY(shareFilesIn(configFolder()).isEmpty());
        QCOMPARE(settings()->m_shareEmailAddress.value(), kOldAddress);
        // Writers that write ask once and write the chosen file.
        QVERIFY(m_fileDialogs->m_requests.size() <= 1);
        if (!m_fileDialogs->m_requests.isEmpty())
            QVERIFY(QFileInfo(chosen).size() > 0);
    }

    void rejectedDialogShareNothing_data()
    {
        QTest::addColumn<int>("dialogs");
        QTest::newRow("group cancelled") << 1;
        QTest::newRow("group window closed") << 1;
        QTest::newRow("share window closed") << 2;
        QTest::newRow("e-mail window closed") << 3;
    }
    void rejectedDialogShareNothing()
    {
        QFETCH(int, dialogs);
        const int run = addRun();
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        QList<DialogAnswerer::Step> steps;
        if (row == QLatin1String("group cancelled"))
            steps << cancelGroup();
        else if (row == QLatin1String("group window closed"))
            steps << closeWindow<CShareGroupDialog>();
        else
            steps << nameGroup(QStringLiteral("G"));
        if (row == QLatin1String("share window closed"))
            steps << closeWindow<CShareDialog>();
        if (dialogs == 3)
            steps << choose(true) << closeWindow<CShareEmailDialog>();
        share(run, steps);

        QCOMPARE(m_dialogs.size(), dialogs);
        checkNothingShared();
        QVERIFY(m_prompt.m_requests.isEmpty());
    }

    // No run, or nothing in it: no dialog at all.
    void nothingToShare_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("no such run") << QStringLiteral("missing");
        QTest::newRow("run without series") << QStringLiteral("empty");
        QTest::newRow("key of a series") << QStringLiteral("series");
    }
    void nothingToShare()
    {
        QFETCH(QString, what);
        const int full = addRun();
        int key = full + 1000;
        if (what == QLatin1String("empty"))
            key = data()->CreateDataFolder()->m_Key;
        else if (what == QLatin1String("series"))
            key = data()->GetDataFolder(full)->getFirstDataBranchKey();
        share(key, { nameGroup(QStringLiteral("G")), choose(true), sendTo(QStringLiteral("lab@school.de")) });
        QVERIFY(m_dialogs.isEmpty());
        checkNothingShared();
    }

    // The graph's share button names a series: its run is shared; a series computed from
    // another names no run, and one without an owner nothing.
    void graphShareButton_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<bool>("shared");
        QTest::newRow("recorded series") << QStringLiteral("recorded") << true;
        QTest::newRow("derived series") << QStringLiteral("derived") << false;
        QTest::newRow("no owner") << QStringLiteral("orphan") << false;
        QTest::newRow("no such series") << QStringLiteral("missing") << false;
    }
    void graphShareButton()
    {
        QFETCH(QString, series);
        QFETCH(bool, shared);
        const int run = addRun(QStringLiteral("Force"));
        const int recorded = data()->GetDataFolder(run)->getFirstDataBranchKey();
        int key = recorded;
        if (series == QLatin1String("derived")) {
            key = data()->CreateDataBranch(-1, 0.5, 0, 0, recorded);
            data()->AddChildBranch(key, recorded);
            data()->GetDataBranch(key)->AddSample(0, 1);
        } else if (series == QLatin1String("orphan")) {
            key = data()->CreateDataBranch(-1, 0.5, 0, 0, -1);
        } else if (series == QLatin1String("missing")) {
            key = recorded + 1000;
        }
        DialogAnswerer answerer(
            { nameGroup(QStringLiteral("G")), choose(true), sendTo(QStringLiteral("lab@school.de")) });
        manager().onGraphSharePressed(key);
        QCOMPARE(m_mails.size(), shared ? 1 : 0);
        QCOMPARE(m_dialogs.size(), shared ? 3 : 0);
        if (shared) {
            QCOMPARE(m_mails.first().sensor, QStringLiteral("Force"));
            QCOMPARE(QFileInfo(m_mails.first().path).fileName(),
                QStringLiteral("G for Force on %1.qvs").arg(kStamp));
        }
    }

    void fileNameComponent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("component");
        QTest::newRow("kept") << QStringLiteral("Table 3 for pH on 2026-03-05 14.07.09")
                              << QStringLiteral("Table 3 for pH on 2026-03-05 14.07.09");
        QTest::newRow("separators") << QStringLiteral("a/b\\c") << QStringLiteral("a_b_c");
        QTest::newRow("control characters")
            << QStringLiteral("a\tb\nc") + QChar(0x7f) + QChar(0x85) << QStringLiteral("a_b_c__");
        QTest::newRow("leading dots and blanks") << QStringLiteral(" . ..x. y") << QStringLiteral("x. y");
        QTest::newRow("only dots") << QStringLiteral("..") << QString();
        QTest::newRow("dot dot slash") << QStringLiteral("../x") << QStringLiteral("_x");
    }
    void fileNameComponent()
    {
        QFETCH(QString, text);
        QFETCH(QString, component);
        QCOMPARE(shareFileNameComponent(text), component);
    }

    // A long group name is cut to a name every file system takes, never inside a letter, and
    // the path stays in its folder.
    void longNamesAreCut()
    {
        const QString folder = m_home->path();
        for (const QString &unit :
            { QStringLiteral("a"), QStringLiteral("Ä"), QString::fromUtf8("\xF0\x9F\x98\x80") }) {
            const QString path = shareFilePathIn(folder, unit.repeated(300));
            const QString name = QFileInfo(path).fileName();
            QVERIFY(name.endsWith(QLatin1String(".qvs")));
            QVERIFY(QFile::encodeName(name).size() <= 255 - 7);
            QVERIFY(QFile::encodeName(name).size() > 150);
            QCOMPARE(QString::fromUtf8(QFile::encodeName(name)), name);
            QCOMPARE(QFileInfo(path).absolutePath(), folder);
            QFile file(path);
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
        }
        QVERIFY(shareFilePathIn(folder, QStringLiteral("..")).isEmpty());
        QVERIFY(shareFilePathIn(QString(), QStringLiteral("x")).isEmpty());
    }
};

QUVARIN_TEST_MAIN(TestShareCommand)
#include "tst_sharecommand.moc"
