/*
 * Drives the real login dialog with typed text and mouse clicks against a test platform, and
 * checks what the user sees: status text, enabled fields, closing, and the menu entry's check
 * mark. For each row a fresh uploader and main window are made, and a dialog is given pointers to
 * both before it is set up. A login is asynchronous: the click shows a waiting text at once, and
 * the outcome arrives through the event loop, either closing the dialog or unlocking it for
 * another try. Some tests point the uploader at a misbehaving peer instead, and some save pictures
 * of the dialog.
 */
#include "testmain.h"
#include "uploadfixture.h"

#include "app/multiaction.h"
#include "shell/mainwindow.h"
#include "upload/terranodedialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QDir>
#include <QTcpServer>

#include <memory>

using namespace quvarin::test;

namespace {

constexpr int Patience = UploadFixture::Patience;

// Finds a widget by its object name and type; the result is null if either differs, so a widget
// renamed in the dialog has to be renamed here too.
template<class T>
T *part(TerranodeDialog &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

// A sibling of the folder the test program lies in. The tests that save pictures there create it
// first with mkpath.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

} // namespace

class TestTerranodeDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<UploadFixture> f;
    // Lent to the dialogs as a plain pointer, so a dialog, a local of its test, has to be gone
    // before cleanup() resets this.
    std::unique_ptr<MainWindow> m_main;

    // The menu entry is found by its command key, not by its text. It is there from init() on.
    QAction *loginAction() const
    {
        for (MultiAction *action : qAsConst(m_main->m_terranodeMenuActions))
            if (action->getKey() == MA_TERRANODE_LOGIN)
                return action;
        return nullptr;
    }

    // Hands the uploader and the window over before init(), and shows the dialog because the tests
    // judge a login by whether it is still visible. The test class keeps ownership of both.
    std::unique_ptr<TerranodeDialog> openDialog()
    {
        auto dialog = std::make_unique<TerranodeDialog>();
        dialog->m_pUploader = f->upload.get();
        dialog->m_pMainWindow = m_main.get();
        dialog->init();
        dialog->show();
        return dialog;
    }

    // Types into the fields and clicks the button, then returns without waiting for the answer.
    // Typed text is added to what a field already holds.
    static void logIn(TerranodeDialog &dialog, const QString &name, const QString &password)
    {
        QTest::keyClicks(part<QLineEdit>(dialog, "UserNameEdit"), name);
        QTest::keyClicks(part<QLineEdit>(dialog, "PasswordEdit"), password);
        QTest::mouseClick(part<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    }

private slots:
    // QtTest runs this before each test and each row of its table, so no login or scripted answer
    // carries over to the next.
    void init()
    {
        f = std::make_unique<UploadFixture>();
        m_main = std::make_unique<MainWindow>();
        // The platform command's entry as the menus make it, without the rest of the start-up.
        auto *action = new MultiAction(QStringLiteral("Login to Terranode"), m_main.get());
        action->setKey(MA_TERRANODE_LOGIN);
        action->setCheckable(true);
        m_main->m_terranodeMenuActions << action;
    }
    void cleanup()
    {
        m_main.reset();
        f.reset();
    }

    // The first two rows are answered by the platform and so end as a refused login; the last one
    // does not reach it and ends as a network error.
    void refusedLogin_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("closedPort");
        QTest::addColumn<QString>("status");
        QTest::newRow("wrong password") << "wrong" << false << "Authentification failed.";
        QTest::newRow("not a struct") << "pw" << false << "Authentification failed.";
        QTest::newRow("closed port") << "pw" << true << "Network error.";
    }
    void refusedLogin()
    {
        QFETCH(QString, password);
        QFETCH(bool, closedPort);
        QFETCH(QString, status);
        if (closedPort) {
            QTcpServer closed;
            closed.listen(QHostAddress::LocalHost);
            const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
            closed.close();
            f->upload->setEndpoint({ url, Patience });
        } else if (password == QLatin1String("pw")) {
            // A bare number where a login expects a struct. The script covers one call: the second
            // try below gets the platform's normal answer.
            f->script(QStringLiteral("ValidateUser"), QStringLiteral("result"), 7);
        }
        // Checked beforehand, so that the check near the end shows that a refused login clears the
        // mark.
        loginAction()->setChecked(true);
        auto dialog = openDialog();
        QVERIFY(part<QLabel>(*dialog, "StatusLabel")->isHidden());
        logIn(*dialog, QStringLiteral("ann"), password);
        // Read directly after the click: the waiting text and the locked fields must be there
        // before any answer is processed.
        QCOMPARE(part<QLabel>(*dialog, "StatusLabel")->text(), QStringLiteral("Please Wait..."));
        QVERIFY(!part<QPushButton>(*dialog, "okButton")->isEnabled() && !part<QLineEdit>(*dialog, "UserNameEdit")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(part<QLabel>(*dialog, "StatusLabel")->text(), status, Patience);
        QVERIFY(dialog->isVisible());
        QVERIFY(part<QPushButton>(*dialog, "okButton")->isEnabled() && part<QPushButton>(*dialog, "cancelButton")->isEnabled());
        QVERIFY(part<QLineEdit>(*dialog, "PasswordEdit")->isEnabled() && part<QLineEdit>(*dialog, "UserNameEdit")->isEnabled());
        QVERIFY(!loginAction()->isChecked());
        QVERIFY(!f->upload->m_loggedIn);
        if (!closedPort) {
            QCOMPARE(f->calls(QStringLiteral("ValidateUser")).first().value("args").toArray().at(1).toString(),
                password);
            // The user corrects the password and tries again.
            part<QLineEdit>(*dialog, "PasswordEdit")->clear();
            // The field was cleared first because typing adds to its text, and it must be enabled
            // again for the keys to have any effect.
            QTest::keyClicks(part<QLineEdit>(*dialog, "PasswordEdit"), QStringLiteral("right"));
            QTest::mouseClick(part<QPushButton>(*dialog, "okButton"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), Patience);
            QVERIFY(f->upload->m_loggedIn);
        }
    }

    // A platform that answers a byte at a time, or far too much, ends the login as a network
    // error within the call's deadline.
    void platformThatNeverFinishes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("trickles") << "trickle";
        QTest::newRow("answers too much") << "hugeunsized";
    }
    void platformThatNeverFinishes()
    {
        QFETCH(QString, mode);
        PythonPeer peer(QStringLiteral("xmlrpc_peer.py"), { QStringLiteral("raw"), mode });
        QVERIFY(peer.listening());
        // One second for the timeout and three for the whole call. The trickling peer keeps
        // sending, so the deadline is what ends that row.
        TerranodeEndpoint endpoint { peer.url(), 1000 };
        endpoint.deadlineMs = 3000;
        f->upload->setEndpoint(endpoint);
        auto dialog = openDialog();
        logIn(*dialog, QStringLiteral("ann"), QStringLiteral("secret"));
        // Much longer than the 3 s deadline, so a slow machine passes. The text has no second line
        // here, unlike that of an unreadable answer.
        QTRY_COMPARE_WITH_TIMEOUT(part<QLabel>(*dialog, "StatusLabel")->text(), QStringLiteral("Network error."), 20000);
        QVERIFY(part<QPushButton>(*dialog, "okButton")->isEnabled());
        QVERIFY(!f->upload->m_loggedIn);
    }

    // An answer that is no XML-RPC reply, one that cannot be read, or a fault the login does not
    // know ends the wait as a network error that says so; the user can try again.
    void unreadableAnswer_data()
    {
        QTest::addColumn<QString>("mode"); // a raw peer's mode, or "fault" from the platform
        QTest::addColumn<QString>("cause");
        const QString invalid = QStringLiteral("The server's answer is not a valid reply.");
        QTest::newRow("web page") << "html" << invalid;
        QTest::newRow("redirect") << "redirect" << invalid;
        QTest::newRow("junk") << "junk" << invalid;
        QTest::newRow("xml, not xml-rpc") << "notrpc" << invalid;
        QTest::newRow("unknown fault") << "fault" << QStringLiteral("The server answered with the fault code 5.");
        // A login answer sent compressed although nobody asked for it.
        QTest::newRow("compressed") << "gzip"
                                    << QStringLiteral("The server's answer came in an encoding that was not asked for.");
    }
    // The unknown fault comes from the fixture's platform by script; the other rows replace the
    // platform with a raw peer that sends the named kind of answer.
    void unreadableAnswer()
    {
        QFETCH(QString, mode);
        QFETCH(QString, cause);
        std::unique_ptr<PythonPeer> peer;
        if (mode == QLatin1String("fault")) {
            f->script(QStringLiteral("ValidateUser"), QStringLiteral("fault"), 5);
        } else {
            peer = std::make_unique<PythonPeer>(QStringLiteral("xmlrpc_peer.py"), QStringList { "raw", mode });
            QVERIFY(peer->listening());
            f->upload->setEndpoint({ peer->url(), Patience });
        }
        auto dialog = openDialog();
        logIn(*dialog, QStringLiteral("ann"), QStringLiteral("secret"));
        auto *status = part<QLabel>(*dialog, "StatusLabel");
        // Waits for any change of the text rather than for the right one, so a wrong message fails
        // at once on the next line with both texts shown.
        QTRY_VERIFY_WITH_TIMEOUT(status->text() != QStringLiteral("Please Wait..."), Patience);
        QCOMPARE(status->text(), QStringLiteral("Network error.\n") + cause);
        QVERIFY(part<QPushButton>(*dialog, "okButton")->isEnabled() && part<QPushButton>(*dialog, "cancelButton")->isEnabled());
        QVERIFY(part<QLineEdit>(*dialog, "PasswordEdit")->isEnabled() && part<QLineEdit>(*dialog, "UserNameEdit")->isEnabled());
        QVERIFY(!f->upload->m_loggedIn);
        if (peer)
            QTRY_COMPARE_WITH_TIMEOUT(peer->records().size(), 1, Patience);
        if (mode == QLatin1String("html")) {
            QVERIFY(QDir().mkpath(reviewFolder()));
            QVERIFY(dialog->grab().save(reviewFolder() + QStringLiteral("/terranodedialog_invalid_answer.png")));
        }
    }

    // A platform whose certificate is refused: the network error says why on a second line.
    void refusedCertificate()
    {
        PythonPeer tlsPlatform(QStringLiteral("terranode_platform.py"), { QStringLiteral("--tls") });
        QVERIFY(tlsPlatform.listening());
        QUrl url = tlsPlatform.url();
        // With https the uploader opens a TLS connection, where the peer's certificate is put to
        // the test.
        url.setScheme(QStringLiteral("https"));
        f->upload->setEndpoint({ url, Patience });
        auto dialog = openDialog();
        logIn(*dialog, QStringLiteral("ann"), QStringLiteral("secret"));
        auto *status = part<QLabel>(*dialog, "StatusLabel");
        QTRY_VERIFY_WITH_TIMEOUT(status->text() != QStringLiteral("Please Wait..."), Patience);
        const QStringList lines = status->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("Network error."));
        const QString cause = QStringLiteral("The server's certificate could not be verified: ");
        // The wording after the fixed part is left open; more than five further characters must
        // follow, so a reason has to be there.
        QVERIFY2(lines[1].startsWith(cause) && lines[1].size() > cause.size() + 5, qPrintable(lines[1]));
        QVERIFY(part<QPushButton>(*dialog, "okButton")->isEnabled());
        QVERIFY(!f->upload->m_loggedIn);
        // Nothing reached the platform: the password never left over the refused connection.
        QVERIFY(tlsPlatform.records().isEmpty());
        QVERIFY(QDir().mkpath(reviewFolder()));
        QVERIFY(dialog->grab().save(reviewFolder() + QStringLiteral("/terranodedialog_certificate.png")));
    }

    // Walks through three dialogs on one uploader: the first logs in, the second, opened while
    // logged in, logs out, and the third must start empty again.
    void loginAndLogout()
    {
        auto dialog = openDialog();
        QVERIFY(part<QLabel>(*dialog, "avatarLabel")->isHidden() && part<QLabel>(*dialog, "userNameLabel")->isHidden());
        QCOMPARE(part<QPushButton>(*dialog, "okButton")->text(), QStringLiteral("Login"));
        QCOMPARE(part<QPushButton>(*dialog, "cancelButton")->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog->size(), QSize(405, 149));
        QVERIFY(QDir().mkpath(reviewFolder()));
        QVERIFY(dialog->grab().save(reviewFolder() + QStringLiteral("/terranodedialog_login.png")));
        logIn(*dialog, QStringLiteral("ann"), QStringLiteral("secret"));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), Patience);
        QVERIFY(loginAction()->isChecked());
        QCOMPARE(f->upload->m_userName, QStringLiteral("Name of ann"));

        dialog = openDialog();
        QCOMPARE(part<QPushButton>(*dialog, "okButton")->text(), QStringLiteral("Logout"));
        QCOMPARE(part<QPushButton>(*dialog, "cancelButton")->text(), QStringLiteral("OK"));
        QCOMPARE(part<QLabel>(*dialog, "userNameLabel")->text(), QStringLiteral("Name of ann"));
        QVERIFY(part<QLineEdit>(*dialog, "PasswordEdit")->isHidden() && part<QLineEdit>(*dialog, "UserNameEdit")->isHidden());
        QVERIFY(part<QLineEdit>(*dialog, "PasswordEdit")->text().isEmpty());
        QVERIFY(dialog->grab().save(reviewFolder() + QStringLiteral("/terranodedialog_logout.png")));
        QTest::mouseClick(part<QPushButton>(*dialog, "okButton"), Qt::LeftButton);
        // Checked without waiting: logging out closes the dialog and forgets the password within
        // the click, with no answer from the platform awaited.
        QVERIFY(!dialog->isVisible());
        QVERIFY(!f->upload->m_loggedIn && f->upload->m_password.isEmpty());
        QVERIFY(!loginAction()->isChecked());

        dialog = openDialog();
        QCOMPARE(part<QPushButton>(*dialog, "okButton")->text(), QStringLiteral("Login"));
        QVERIFY(part<QLineEdit>(*dialog, "UserNameEdit")->text().isEmpty() && part<QLineEdit>(*dialog, "PasswordEdit")->text().isEmpty());
        QTest::mouseClick(part<QPushButton>(*dialog, "cancelButton"), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QVERIFY(!f->upload->m_loggedIn);
    }
};

QUVARIN_TEST_MAIN(TestTerranodeDialog)
#include "tst_terranodedialog.moc"
