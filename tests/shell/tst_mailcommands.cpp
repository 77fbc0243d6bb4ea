// Share by e-mail and the crash report, against local relays over implicit TLS: an accepting
// aiosmtpd relay and misbehaving ones (smtp_relay.py); the stored messages are read back with
// Python's email parser.
#include "dialoganswerer.h"
#include "runcontrolfixture.h"
#include "smtprelay.h"

#include "app/crashhandler.h"
#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "files/sharedialog.h"
#include "files/shareemaildialog.h"
#include "files/sharegroupdialog.h"
#include "shell/landingpage.h"
#include "shell/smtp/smtpclient.h"
#include "ui_sharedialog.h"
#include "ui_shareemaildialog.h"
#include "ui_sharegroupdialog.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QSettings>

using quvarin::test::DialogAnswerer;
using quvarin::test::RunControlFixture;
using quvarin::test::SmtpRelay;

namespace
{

const QString kUser = QStringLiteral("qvmail");
// The relay key has the form of the service's API keys: fields of 2, 22 and 43 characters.
const QString kKey = QStringLiteral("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");
const QString kSupport = QStringLiteral("support@lab.test.invalid");
const QString kNoReply = QStringLiteral("no-reply@lab.test.invalid");
const QString kSending = QStringLiteral("mailer@lab.test.invalid");
const QString kLogo = QStringLiteral("https://www.lab.test.invalid/home/img/logo_zephalon_stc.png");
const QString kRecipient = QStringLiteral("teacher@school.test.invalid");
// The e-mail dialog takes top-level domains of two to four letters only.
const QString kShareRecipient = QStringLiteral("teacher@school.test");
const QString kTitle = QStringLiteral("Share to Compare");
const QString kFailText = QStringLiteral("An error an occurred, please try again.");

QStringList headerNames(const QJsonObject &parsed)
{
    QStringList names;
    for (const QJsonValue &header : parsed.value(QStringLiteral("headers")).toArray())
        names << header.toArray().at(0).toString();
    return names;
}

QString header(const QJsonObject &parsed, const QString &name)
{
    for (const QJsonValue &header : parsed.value(QStringLiteral("headers")).toArray()) {
        if (header.toArray().at(0).toString() == name)
            return header.toArray().at(1).toString();
    }
    return QString();
}

QJsonObject part(const QJsonObject &parsed, int index)
{
    return parsed.value(QStringLiteral("parts")).toArray().at(index).toObject();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
}

QString withoutLineBreaks(QString text)
{
    return text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
}

QStringList shareFilesIn(const QString &folder)
{
    return QDir(folder).entryList({ QStringLiteral("*.qvs") }, QDir::Files);
}

// Keeps the share files of a folder as they are whenever the watched object gains a child: the
// mail client is made after the file is written and before it is removed.
class ShareFileKeeper : public QObject
{
public:
    ShareFileKeeper(QObject *watched, const QString &folder)
        : m_folder(folder)
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            for (const QString &name : shareFilesIn(m_folder))
                m_files.insert(name, readFile(m_folder + QLatin1Char('/') + name));
        }
        return false;
    }
    QHash<QString, QByteArray> m_files;

private:
    QString m_folder;
};

// Whether the wait cursor was up each time the watched object gained a child: the mail client
// is made as the exchange with the relay begins.
class ChildCursorProbe : public QObject
{
public:
    explicit ChildCursorProbe(QObject *watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            const QCursor *cursor = QApplication::overrideCursor();
            m_cursors << (cursor && cursor->shape() == Qt::WaitCursor);
        }
        return false;
    }
    QList<bool> m_cursors;
};

QStringList s_qtMessages;
QtMessageHandler s_previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    s_qtMessages << text;
    if (s_previousHandler)
        s_previousHandler(type, context, text);
}

} // namespace

class TestMailCommands : public QObject
{
    Q_OBJECT

    RunControlFixture f;
    SmtpRelay m_relay;

    CWindowsManager &m() const { return f.manager(); }

    // The relay group as an installation would write it; an empty relay name: no host.
    void useRelay(const QString &relay, const QString &key = kKey)
    {
        QSettings file(CSettings::m_pSettings ? CSettings::m_pSettings->settingsFile()
                                              : configFolder() + QStringLiteral("/SV4Settings.qsf"),
            QSettings::IniFormat);
        file.beginGroup(QStringLiteral("MailRelay"));
        file.setValue(QStringLiteral("Host"), relay.isEmpty() ? QString() : QStringLiteral("127.0.0.1"));
        // Without a host the port still names the accepting relay: it must see nothing.
        file.setValue(QStringLiteral("Port"), m_relay.port(relay.isEmpty() ? QStringLiteral("accept") : relay));
        file.setValue(QStringLiteral("User"), kUser);
        file.setValue(QStringLiteral("Key"), key);
        file.setValue(QStringLiteral("SupportAddress"), kSupport);
        file.setValue(QStringLiteral("NoReplyAddress"), kNoReply);
        file.setValue(QStringLiteral("SendingAddress"), kSending);
        file.setValue(QStringLiteral("LogoUrl"), kLogo);
        file.endGroup();
        file.sync();
    }

    // A share file in the configuration folder, as the share command leaves it.
    QString writeShareFile(const QString &name, QByteArray *content = nullptr)
    {
        QByteArray bytes(70000, '\0');
        QRandomGenerator generator(7);
        for (char &byte : bytes)
            byte = char(generator.bounded(256));
        bytes.replace(0, 8, "QVS\r\n.\r\n");
        const QString path = configFolder() + QLatin1Char('/') + name;
        writeFile(path, bytes);
        if (content)
            *content = bytes;
        return path;
    }

    static QString shareHtml(const QString &group, const QString &sensor)
    {
        return QStringLiteral("<h1>Hello</h1><h2>Please find attached my Run experiment with ")
            + sensor.toHtmlEscaped()
            + QStringLiteral(".</h2><h2>This file is designed to compare a specific run in Share To Compare "
                             "view.</h2><h2>By clicking on the file, it will open the view automatically.</h2>"
                             "<h2></h2><h2></h2><h2>Thanks</h2><h2>")
            + group.toHtmlEscaped() + QStringLiteral("</h2><h2></h2><img src='") + kLogo + QStringLiteral("' />");
    }

    // Exactly one message, from support to `recipient`, after an AUTH LOGIN with the configured
    // user and key; a multipart/mixed one that parses without defects.
    void verifyOneShareMessage(const QString &recipient, QJsonObject *parsed)
    {
        QCOMPARE(m_relay.messageCount(), 1);
        const QJsonObject envelope = m_relay.envelope(1);
        QCOMPARE(envelope.value(QStringLiteral("mail_from")).toString(), kSupport);
        QCOMPARE(envelope.value(QStringLiteral("rcpt_tos")).toArray(), QJsonArray({ recipient }));
        const QList<QJsonObject> auth = m_relay.authAttempts();
        QCOMPARE(auth.size(), 1);
        QCOMPARE(auth.first().value(QStringLiteral("mechanism")).toString(), QStringLiteral("LOGIN"));
        QCOMPARE(auth.first().value(QStringLiteral("login")).toString(), kUser);
        QCOMPARE(auth.first().value(QStringLiteral("password")).toString(), kKey);

        *parsed = SmtpRelay::parse(m_relay.messageFile(1));
        QCOMPARE(parsed->value(QStringLiteral("content_type")).toString(), QStringLiteral("multipart/mixed"));
        QCOMPARE(parsed->value(QStringLiteral("defects")).toArray(), QJsonArray());
    }

    // Neither the key nor its base64 form in any file of the configuration folder but the
    // settings file, nor in Qt's message log.
    void verifyNoSecretLogged(const QString &key = kKey)
    {
        const QByteArray base64 = key.toUtf8().toBase64();
        QDirIterator files(configFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (QFileInfo(path).suffix() == QLatin1String("qsf"))
                continue;
            const QByteArray content = readFile(path);
            QVERIFY2(!content.contains(key.toUtf8()) && !content.contains(base64), qPrintable(path));
        }
        for (const QString &message : qAsConst(s_qtMessages))
            QVERIFY(!message.contains(key) && !message.contains(QString::fromLatin1(base64)));
        for (const CPrompt::Request &box : qAsConst(f.m_prompt.m_requests))
            QVERIFY(!box.text.contains(key) && !box.text.contains(QString::fromLatin1(base64)));
    }

    void removeCrashFiles()
    {
        QFile::remove(crashFileName());
        QFile::remove(crashFileName() + QStringLiteral(".sent"));
    }

private slots:
    void initTestCase()
    {
        s_previousHandler = qInstallMessageHandler(recordMessage);
        f.setUpDevices();
        QVERIFY(m_relay.start(kUser, kKey));
        m_relay.trustTestCa();
    }

    void init()
    {
        m_relay.clear();
        s_qtMessages.clear();
    }

    void cleanup()
    {
        f.tearDown();
        removeCrashFiles();
    }

    void cleanupTestCase() { qInstallMessageHandler(s_previousHandler); }

    // --- share by e-mail ------------------------------------------------------------------

    void shareMessage()
    {
        useRelay(QStringLiteral("accept"));
        f.setUp();
        QByteArray content;
        const QString name = QStringLiteral("G for Temperature on 2026-03-05 14.07.09.qvs");
        const QString path = writeShareFile(name, &content);
        const QString subject = QStringLiteral("G shared Quvarin experiment with Temperature on 2026-03-05 14.07.10");

        m().sendEmailFile(kRecipient, subject, path, QStringLiteral("G"), QStringLiteral("Temperature"));

        QJsonObject parsed;
        verifyOneShareMessage(kRecipient, &parsed);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(headerNames(parsed),
            QStringList({ "From", "To", "Reply-To", "Sender", "Subject", "Date", "MIME-Version", "Message-ID",
                "Content-Type" }));
        QCOMPARE(parsed.value(QStringLiteral("from_name")).toString(), QStringLiteral("G"));
        QCOMPARE(parsed.value(QStringLiteral("from_address")).toString(), kSupport);
        QCOMPARE(parsed.value(QStringLiteral("to_name")).toString(), kRecipient);
        QCOMPARE(parsed.value(QStringLiteral("to_address")).toString(), kRecipient);
        QCOMPARE(header(parsed, QStringLiteral("Reply-To")), kNoReply);
        QCOMPARE(header(parsed, QStringLiteral("Sender")), kSending);
        QCOMPARE(header(parsed, QStringLiteral("Subject")), subject);

        QCOMPARE(parsed.value(QStringLiteral("parts")).toArray().size(), 2);
        const QJsonObject html = part(parsed, 0);
        QCOMPARE(html.value(QStringLiteral("content_type")).toString(), QStringLiteral("text/html"));
        QCOMPARE(html.value(QStringLiteral("text")).toString(), shareHtml(QStringLiteral("G"), QStringLiteral("Temperature")));
        const QJsonObject attachment = part(parsed, 1);
        QCOMPARE(attachment.value(QStringLiteral("disposition")).toString(), QStringLiteral("attachment"));
        QCOMPARE(attachment.value(QStringLiteral("content_id")).toString(), QStringLiteral("<data_qvs>"));
        QCOMPARE(attachment.value(QStringLiteral("filename")).toString(), name);
        QCOMPARE(QByteArray::fromBase64(attachment.value(QStringLiteral("payload")).toString().toLatin1()), content);

        QVERIFY(!QFile::exists(path));
        QCOMPARE(f.m_prompt.m_requests.size(), 1);
        const CPrompt::Request &box = f.m_prompt.m_requests.first();
        QCOMPARE(box.kind, CPrompt::Information);
        QCOMPARE(box.title, kTitle);
        QCOMPARE(box.text, QStringLiteral("The file was sent succesfully."));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(f.m_prompt.m_parents.first(), static_cast<QWidget *>(&m()));
        verifyNoSecretLogged();
    }

    // The whole command: the three dialogs answered through their widgets, the share file
    // written to the configuration folder, mailed through the relay and removed.
    void shareOfARun()
    {
        useRelay(QStringLiteral("accept"));
        f.setUp();
        f.m_window->m_pLandingPage->hidePage();
        m().m_shareClock = [] { return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)); };
        CDataManager *data = CDataManager::m_pDataManager;
        CDataFolder *run = data->CreateDataFolder();
        const int seriesKey = data->CreateDataBranch(-1, 0.5, 0, 0, run->m_Key);
        run->AddBranchKey(seriesKey);
        CDataBranch *series = data->GetDataBranch(seriesKey);
        series->m_Name = QStringLiteral("Temperature");
        series->m_Unit = QStringLiteral("°C");
        for (int i = 0; i < 8; ++i)
            series->AddSample(i, 20.0 + 0.25 * i);
        const QString group = QStringLiteral("Table 3");
        const QString name = QStringLiteral("Table 3 for Temperature on 2026-03-05 14.07.09.qvs");
        QVERIFY(shareFilesIn(configFolder()).isEmpty());

        ShareFileKeeper keeper(&m(), configFolder());
        DialogAnswerer answerer({
            [&](QDialog *dialog) {
                auto *groupDialog = qobject_cast<CShareGroupDialog *>(dialog);
                if (!groupDialog)
                    return dialog->reject();
                QTest::keyClicks(groupDialog->ui->groupNameEdit, group);
                QTest::mouseClick(groupDialog->ui->okButton, Qt::LeftButton);
            },
            [](QDialog *dialog) {
                auto *shareDialog = qobject_cast<CShareDialog *>(dialog);
                if (!shareDialog)
                    return dialog->reject();
                QTest::mouseClick(shareDialog->ui->emailButton, Qt::LeftButton);
            },
            [](QDialog *dialog) {
                auto *mailDialog = qobject_cast<CShareEmailDialog *>(dialog);
                if (!mailDialog)
                    return dialog->reject();
                mailDialog->ui->recepientLineEdit->clear();
                QTest::keyClicks(mailDialog->ui->recepientLineEdit, kShareRecipient);
                QTest::mouseClick(mailDialog->ui->sendPushButton, Qt::LeftButton);
                // A refused address leaves the dialog open; closed here, the test fails instead of
                // waiting on it for ever.
                if (mailDialog->isVisible())
                    mailDialog->reject();
            },
        });
        m().onShareFolder(run->m_Key);

        QCOMPARE(answerer.m_seen, 3);
        QCOMPARE(keeper.m_files.keys(), QStringList({ name }));
        const QByteArray content = keeper.m_files.value(name);
        QVERIFY(content.size() > 0);

        QJsonObject parsed;
        verifyOneShareMessage(kShareRecipient, &parsed);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(parsed.value(QStringLiteral("from_name")).toString(), group);
        QCOMPARE(parsed.value(QStringLiteral("from_address")).toString(), kSupport);
        QCOMPARE(parsed.value(QStringLiteral("to_name")).toString(), kShareRecipient);
        QCOMPARE(parsed.value(QStringLiteral("to_address")).toString(), kShareRecipient);
        QCOMPARE(header(parsed, QStringLiteral("Subject")),
            QStringLiteral("Table 3 shared Quvarin experiment with Temperature on 2026-03-05 14.07.09"));
        // The HTML part and the share file; no image part.
        QCOMPARE(parsed.value(QStringLiteral("parts")).toArray().size(), 2);
        const QJsonObject html = part(parsed, 0);
        QCOMPARE(html.value(QStringLiteral("content_type")).toString(), QStringLiteral("text/html"));
        QCOMPARE(html.value(QStringLiteral("text")).toString(), shareHtml(group, QStringLiteral("Temperature")));
        const QJsonObject attachment = part(parsed, 1);
        QCOMPARE(attachment.value(QStringLiteral("disposition")).toString(), QStringLiteral("attachment"));
        QCOMPARE(attachment.value(QStringLiteral("content_id")).toString(), QStringLiteral("<data_qvs>"));
        QCOMPARE(attachment.value(QStringLiteral("filename")).toString(), name);
        QCOMPARE(QByteArray::fromBase64(attachment.value(QStringLiteral("payload")).toString().toLatin1()), content);

        QVERIFY(shareFilesIn(configFolder()).isEmpty());
        QCOMPARE(f.m_prompt.m_requests.size(), 1);
        const CPrompt::Request &box = f.m_prompt.m_requests.first();
        QCOMPARE(box.kind, CPrompt::Information);
        QCOMPARE(box.title, kTitle);
        QCOMPARE(box.text, QStringLiteral("The file was sent succesfully."));
        QSettings file(CSettings::m_pSettings->settingsFile(), QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("ShareEmailAddress")).toString(), kShareRecipient);
        verifyNoSecretLogged();
    }

    // User text in the body is escaped; in the headers it stays one logical line each and reads
    // back as typed, without its line breaks.
    void shareMessageWithHostileGroup()
    {
        useRelay(QStringLiteral("accept"));
        f.setUp();
        const QString group = QStringLiteral("<b>Lab & \"Crew\"</b>\r\nBcc: spy@evil.test.invalid Grüße Ærø 日本語 🧪");
        const QString sensor = QStringLiteral("Temp<script>");
        const QString path = writeShareFile(QStringLiteral("Lab for Temp on 2026-03-05 14.07.09.qvs"));
        const QString subject = group + QStringLiteral(" shared Quvarin experiment with ") + sensor
            + QStringLiteral(" on 2026-03-05 14.07.10");

        m().sendEmailFile(kRecipient, subject, path, group, sensor);

        QCOMPARE(m_relay.messageCount(), 1);
        QCOMPARE(m_relay.envelope(1).value(QStringLiteral("rcpt_tos")).toArray(), QJsonArray({ kRecipient }));
        const QJsonObject parsed = SmtpRelay::parse(m_relay.messageFile(1));
        QCOMPARE(parsed.value(QStringLiteral("defects")).toArray(), QJsonArray());
        QCOMPARE(parsed.value(QStringLiteral("stray_lines")).toArray(), QJsonArray());
        QCOMPARE(parsed.value(QStringLiteral("bare_line_feeds")).toInt(), 0);
        QCOMPARE(headerNames(parsed),
            QStringList({ "From", "To", "Reply-To", "Sender", "Subject", "Date", "MIME-Version", "Message-ID",
                "Content-Type" }));
        QCOMPARE(parsed.value(QStringLiteral("from_name")).toString(), withoutLineBreaks(group));
        QCOMPARE(parsed.value(QStringLiteral("from_address")).toString(), kSupport);
        QCOMPARE(header(parsed, QStringLiteral("Subject")), withoutLineBreaks(subject));
        const QString html = part(parsed, 0).value(QStringLiteral("text")).toString();
        QCOMPARE(html, shareHtml(group, sensor));
        QVERIFY(!html.contains(QLatin1String("<b>")) && !html.contains(QLatin1String("<script>")));
        QVERIFY(!QFile::exists(path));
    }

    // An envelope address that could smuggle commands fails the send like any relay failure.
    void shareToUnusableAddress()
    {
        useRelay(QStringLiteral("accept"));
        f.setUp();
        const QString path = writeShareFile(QStringLiteral("G for T on 2026-03-05 14.07.09.qvs"));
        f.m_prompt.m_answers = { QMessageBox::Close };

        m().sendEmailFile(QStringLiteral("a@school.test.invalid>\r\nRCPT TO:<spy@evil.test.invalid"),
            QStringLiteral("subject"), path, QStringLiteral("G"), QStringLiteral("T"));

        QCOMPARE(m_relay.messageCount(), 0);
        QCOMPARE(f.m_prompt.texts(),
            QStringList(
                { kFailText + QStringLiteral("\nThe sender's or the recipient's address cannot be used.") }));
        QVERIFY(!QFile::exists(path));
    }

    void shareFailure_data()
    {
        QTest::addColumn<QString>("relay");
        QTest::addColumn<int>("waitMs");
        // What the user answers to each box: R Retry, C Close, N the box closed another way.
        QTest::addColumn<QString>("answers");
        // The key the program logs in with; empty: the relay's own.
        QTest::addColumn<QString>("key");
        // The box's second line: what went wrong, so the user can tell whether Retry may help.
        QTest::addColumn<QString>("cause");

        const QString dropped
            = QStringLiteral("The mail relay closed the connection before it accepted the message.");
        QTest::newRow("nothing listening")
            << "closed" << 20000 << "RC" << QString() << "The mail relay 127.0.0.1 could not be reached.";
        QTest::newRow("never greets")
            << "silent" << 1500 << "RC" << QString() << "The mail relay gave no answer within 2 seconds.";
        QTest::newRow("AUTH refused")
            << "noauth" << 20000 << "RC" << QString()
            << "The mail relay refused the login: 535 5.7.8 Authentication credentials invalid";
        QTest::newRow("wrong key")
            << "accept" << 20000 << "C" << QStringLiteral("SG.wrong")
            << "The mail relay refused the login: 535 5.7.8 Authentication credentials invalid";
        QTest::newRow("sender refused")
            << "nosender" << 20000 << "RC" << QString()
            << "The mail relay refused the sender: 553 5.7.1 Sender address rejected: not owned by user";
        QTest::newRow("recipient refused") << "norecipient" << 20000 << "C" << QString()
                                           << "The mail relay refused the recipient: 550 5.1.1 Recipient "
                                              "address rejected: mailbox unavailable";
        QTest::newRow("DATA refused") << "nodata" << 20000 << "RRC" << QString()
                                      << "The mail relay refused the message: 554 5.7.1 Message refused";
        QTest::newRow("connection cut in the middle of the message")
            << "cutbody" << 20000 << "RC" << QString() << dropped;
        // The whole message reached the relay, which never accepted it.
        QTest::newRow("closed before the reply to the message")
            << "dropdata" << 20000 << "RC" << QString() << dropped;
        QTest::newRow("message refused at its end")
            << "latefail" << 20000 << "RRC" << QString()
            << "The mail relay refused the message: 451 4.3.0 Try again later";
        QTest::newRow("certificate of another CA")
            << "otherca" << 20000 << "RC" << QString()
            << "The mail relay's certificate is not trusted by this computer.";
        QTest::newRow("box closed by Escape")
            << "noauth" << 20000 << "N" << QString()
            << "The mail relay refused the login: 535 5.7.8 Authentication credentials invalid";
    }
    void shareFailure()
    {
        QFETCH(QString, relay);
        QFETCH(int, waitMs);
        QFETCH(QString, answers);
        QFETCH(QString, key);
        QFETCH(QString, cause);
        useRelay(relay, key.isEmpty() ? kKey : key);
        f.setUp();
        m().m_timings.mailWaitMs = waitMs;
        const QString path = writeShareFile(QStringLiteral("G for T on 2026-03-05 14.07.09.qvs"));
        for (const QChar answer : answers) {
            f.m_prompt.m_answers << (answer == QLatin1Char('R') ? QMessageBox::Retry
                    : answer == QLatin1Char('C')                 ? QMessageBox::Close
                                                                 : QMessageBox::NoButton);
        }
        int boxesWithFile = 0;
        int boxesUnderWaitCursor = 0;
        f.m_prompt.m_onAsk = [&] {
            boxesWithFile += QFile::exists(path) ? 1 : 0;
            boxesUnderWaitCursor += QApplication::overrideCursor() ? 1 : 0;
        };
        ChildCursorProbe busy(&m());

        m().sendEmailFile(kRecipient, QStringLiteral("subject"), path, QStringLiteral("G"), QStringLiteral("T"));

        // One box per attempt, each a Retry/Close box without a default that names the cause; the
        // file stays until Close.
        QCOMPARE(f.m_prompt.m_requests.size(), answers.size());
        for (const CPrompt::Request &box : qAsConst(f.m_prompt.m_requests)) {
            QCOMPARE(box.kind, CPrompt::Critical);
            QCOMPARE(box.title, kTitle);
            QCOMPARE(box.text, kFailText + QLatin1Char('\n') + cause);
            QCOMPARE(box.buttons, QMessageBox::Retry | QMessageBox::Close);
            QCOMPARE(box.defaultButton, QMessageBox::NoButton);
        }
        QCOMPARE(boxesWithFile, answers.size());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(m_relay.messageCount(), 0);
        // The wait cursor while the relay is asked, the ordinary one for the box and afterwards.
        QVERIFY(!busy.m_cursors.isEmpty());
        QVERIFY(!busy.m_cursors.contains(false));
        QCOMPARE(boxesUnderWaitCursor, 0);
        QVERIFY(!QApplication::overrideCursor());

        if (relay == QLatin1String("accept")) {
            QCOMPARE(m_relay.events(relay).count(QStringLiteral("open")), answers.size());
        } else if (relay != QLatin1String("closed")) {
            // Every answer but the last is a Retry: a full new exchange each time.
            const QStringList events = m_relay.events(relay);
            QCOMPARE(events.count(QStringLiteral("connect")), answers.size());
            if (relay == QLatin1String("otherca"))
                QVERIFY2(!events.contains(QStringLiteral("open")) && !events.contains(QStringLiteral("AUTH")),
                    qPrintable(events.join(QLatin1Char(' '))));
            if (relay == QLatin1String("nodata"))
                QCOMPARE(events.count(QStringLiteral("DATA")), answers.size());
            if (relay == QLatin1String("nosender"))
                QCOMPARE(events.count(QStringLiteral("RCPT")), 0);
            if (relay == QLatin1String("norecipient"))
                QCOMPARE(events.count(QStringLiteral("DATA")), 0);
            if (relay == QLatin1String("cutbody"))
                QCOMPARE(events.count(QStringLiteral("CUT")), answers.size());
            if (relay == QLatin1String("dropdata") || relay == QLatin1String("latefail"))
                QCOMPARE(events.count(QStringLiteral("BODY")), answers.size());
        }
        verifyNoSecretLogged(key.isEmpty() ? kKey : key);
    }

    void shareWithoutRelay()
    {
        useRelay(QString());
        f.setUp();
        const QString path = writeShareFile(QStringLiteral("G for T on 2026-03-05 14.07.09.qvs"));

        m().sendEmailFile(kRecipient, QStringLiteral("subject"), path, QStringLiteral("G"), QStringLiteral("T"));

        QCOMPARE(f.m_prompt.m_requests.size(), 1);
        const CPrompt::Request &box = f.m_prompt.m_requests.first();
        QCOMPARE(box.kind, CPrompt::Critical);
        QCOMPARE(box.title, kTitle);
        QVERIFY(box.text.contains(QLatin1String("not set up")) && box.text.contains(QLatin1String("export")));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!QFile::exists(path));
        QVERIFY(m().findChildren<CSmtpClient *>().isEmpty());
        QCOMPARE(m_relay.events(QStringLiteral("accept")), QStringList());
    }

    // --- the crash report at start-up -------------------------------------------------------

    void crashReportMailed()
    {
        useRelay(QStringLiteral("accept"));
        const QByteArray report = "Quvarin 4.24.7\r\n13-12-2026 04:00:00\r\naddr2line -e Sorvanta.exe -f addr\r\n\r\n"
                                  "Exception code: 0xb\r\nException address: 0x4a5b\r\nModule: <unknown>\r\n";
        writeFile(crashFileName(), report);
        writeFile(crashFileName() + QStringLiteral(".sent"), "an older report");

        f.setUp();

        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(crashFileName()), 60000);
        QCOMPARE(readFile(crashFileName() + QStringLiteral(".sent")), report);
        QCOMPARE(m_relay.messageCount(), 1);
        const QJsonObject envelope = m_relay.envelope(1);
        QCOMPARE(envelope.value(QStringLiteral("mail_from")).toString(), kSupport);
        QCOMPARE(envelope.value(QStringLiteral("rcpt_tos")).toArray(), QJsonArray({ kSupport }));
        const QJsonObject parsed = SmtpRelay::parse(m_relay.messageFile(1));
        QCOMPARE(parsed.value(QStringLiteral("defects")).toArray(), QJsonArray());
        QCOMPARE(parsed.value(QStringLiteral("from_name")).toString(), QString());
        QCOMPARE(parsed.value(QStringLiteral("from_address")).toString(), kSupport);
        QCOMPARE(parsed.value(QStringLiteral("to_address")).toString(), kSupport);
        QCOMPARE(header(parsed, QStringLiteral("Subject")), QStringLiteral("Quvarin Desktop Exception from a customer"));
        QCOMPARE(part(parsed, 0).value(QStringLiteral("text")).toString(),
            QStringLiteral("<h1>Attached is an exception file from a customer generated by Quvarin Desktop. Please "
                           "forward it to the developers.</h1><h2></h2><img src='")
                + kLogo + QStringLiteral("' />"));
        const QJsonObject attachment = part(parsed, 1);
        QCOMPARE(attachment.value(QStringLiteral("content_id")).toString(), QString());
        QCOMPARE(attachment.value(QStringLiteral("filename")).toString(), QStringLiteral("exception_info.txt"));
        QCOMPARE(QByteArray::fromBase64(attachment.value(QStringLiteral("payload")).toString().toLatin1()), report);
        QCOMPARE(parsed.value(QStringLiteral("parts")).toArray().size(), 2);
        QCOMPARE(f.m_prompt.m_requests.size(), 0);
        verifyNoSecretLogged();
    }

    // Start-up goes on while the relay keeps the connection open and silent.
    void crashReportRelaySilent()
    {
        useRelay(QStringLiteral("silent"));
        writeFile(crashFileName(), "report");

        f.setUp();

        QTRY_VERIFY_WITH_TIMEOUT(m_relay.events(QStringLiteral("silent")).contains(QStringLiteral("open")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(f.m_window->m_pLandingPage->isVisible(), 20000);
        QVERIFY(!m_relay.events(QStringLiteral("silent")).contains(QStringLiteral("close")));
        QCOMPARE(readFile(crashFileName()), QByteArray("report"));
        QVERIFY(!QFile::exists(crashFileName() + QStringLiteral(".sent")));
    }

    void crashReportRefused()
    {
        useRelay(QStringLiteral("noauth"));
        writeFile(crashFileName(), "report");

        f.setUp();

        QTRY_VERIFY_WITH_TIMEOUT(m_relay.events(QStringLiteral("noauth")).contains(QStringLiteral("close")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(m().findChildren<CSmtpClient *>().isEmpty(), 20000);
        QCOMPARE(readFile(crashFileName()), QByteArray("report"));
        QVERIFY(!QFile::exists(crashFileName() + QStringLiteral(".sent")));
        QCOMPARE(f.m_prompt.m_requests.size(), 0);
    }

    void crashReportWithoutRelay()
    {
        useRelay(QString());
        writeFile(crashFileName(), "report");

        f.setUp();

        QVERIFY(m().findChildren<CSmtpClient *>().isEmpty());
        QCOMPARE(m_relay.events(QStringLiteral("accept")), QStringList());
        QCOMPARE(readFile(crashFileName()), QByteArray("report"));
    }

    // The waiting form, for a caller that can wait: true only when the relay took the message.
    void sendCrashEmail_data()
    {
        QTest::addColumn<QString>("relay");
        QTest::addColumn<bool>("sent");
        QTest::newRow("relay up") << "accept" << true;
        QTest::newRow("AUTH refused") << "noauth" << false;
        QTest::newRow("closed before the reply to the message") << "dropdata" << false;
        QTest::newRow("no relay") << "" << false;
    }
    void sendCrashEmail()
    {
        QFETCH(QString, relay);
        QFETCH(bool, sent);
        useRelay(relay);
        f.setUp();
        writeFile(crashFileName(), "report");

        QCOMPARE(m().sendCrashEmail(crashFileName()), sent);

        QCOMPARE(m_relay.messageCount(), sent ? 1 : 0);
        QCOMPARE(readFile(crashFileName()), QByteArray("report"));
        QCOMPARE(f.m_prompt.m_requests.size(), 0);
    }
};

QUVARIN_TEST_MAIN(TestMailCommands)
#include "tst_mailcommands.moc"
