/*
 * Checks what the login dialog does with user names, passwords, workgroups and the chosen server:
 * the hub signals it raises, the prompts it shows, and what reaches the settings in memory and on
 * disk. init() creates clean settings, a hub and a scripted prompt; a test then presets settings
 * and calls open(), because the dialog fills its widgets from them. Clicks and key presses leave
 * text entries in m_events and requests in m_prompt. The last test covers the separate password
 * dialog.
 */
#include "testmain.h"

#include "app/paths.h"
#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "scriptedprompt.h"
#include "urlrecorder.h"
#include "workbookstorefixture.h"
#include "workbooks/workbooklogindialog.h"

#include "ui_workbooklogindialog.h"

#include <QDesktopServices>
#include <QSignalSpy>

#include <memory>

namespace
{

// Builds the path only; the folder has to be created before a picture is saved, since save() makes
// no folders.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Lowercase hex of the digest over the UTF-8 bytes, computed here independently of
// workbookPasswordHash(), so the two can be compared.
QString md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

} // namespace

// The login dialog driven through its own widgets, with the settings file on disk and the hub
// signals recorded in order.
class TestWorkbookLoginDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CSorvantaSignals> m_hub;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    std::unique_ptr<WorkbookLoginDialog> m_dialog;
    // Backend that was active before the test; borrowed, and put back by cleanup().
    CPrompt *m_previousPrompt = nullptr;
    QStringList m_events;

    // Usable only after open(), and to be fetched again after a second open(), which replaces the
    // dialog and its widgets.
    Ui::WorkbookLoginDialog *ui() { return m_dialog->ui.get(); }

    // May be called more than once in a test: the dialog is replaced while settings, hub and
    // recorded events stay, which acts as a later login in the same program run.
    void open()
    {
        m_dialog = std::make_unique<WorkbookLoginDialog>(nullptr);
        // The constructor gets neither object, so both must be set before init() uses them.
        m_dialog->m_pSettings = m_settings.get();
        m_dialog->m_pSignals = m_hub.get();
        m_dialog->init();
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    }

    // Looks the value up in the settings file by its stored key, apart from the members of
    // m_settings. A key that is absent gives an empty string, so the spelling "Worbook..." must
    // match the file exactly.
    QString fileValue(const QString &key)
    {
        QSettings file(m_settings->settingsFile(), QSettings::IniFormat);
        return file.value(key).toString();
    }

private slots:
    void init()
    {
        // Has to come before the settings are created, or values saved by the previous test would
        // be loaded.
        QDir(configFolder()).removeRecursively();
        m_settings = std::make_unique<CSettings>();
        m_settings->Initialize();
        m_hub = std::make_unique<CSorvantaSignals>();
        m_prompt = std::make_unique<ScriptedPrompt>();
        m_previousPrompt = CPrompt::setBackend(m_prompt.get());
        m_events.clear();
        // Each signal becomes one line with its arguments, for example "connect 1 Klasse 7b", so
        // one list comparison checks kind, values, order and the absence of further signals.
        connect(m_hub.get(), &CSorvantaSignals::WorkbooksStartLogin, this,
            [this](int server) { m_events << QString("start %1").arg(server); });
        connect(m_hub.get(), &CSorvantaSignals::WorkbooksAbortLogin, this, [this] { m_events << "abort"; });
        connect(m_hub.get(), &CSorvantaSignals::WorkgroupStartConnect, this,
            [this](int server, QString group) { m_events << QString("connect %1 %2").arg(server).arg(group); });
        connect(m_hub.get(), &CSorvantaSignals::WorkbooksLoginStatus, this,
            [this](int status) { m_events << QString("status %1").arg(status); });
    }

    void cleanup()
    {
        // The dialog goes first because it holds raw pointers to the settings and the hub. The old
        // prompt backend is restored before the scripted one is deleted, so CPrompt never points
        // at a dead object.
        m_dialog.reset();
        CPrompt::setBackend(m_previousPrompt);
        m_prompt.reset();
        m_hub.reset();
        m_settings.reset();
    }

    void startsAsTheFormSays()
    {
        m_settings->m_workbookLastUser = QString("anna");
        open();
        QCOMPARE(m_dialog->size(), QSize(454, 395));
        // Equal minimum and maximum make the dialog fixed in size.
        QCOMPARE(m_dialog->minimumSize(), m_dialog->maximumSize());
        QVERIFY(!(m_dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(m_dialog->windowTitle(), QString("Workbooks Login"));
        // isVisible() is false for every child of a window not yet shown, so these checks mean
        // something only because open() has shown the dialog.
        QVERIFY(!ui()->serverComboBox->isVisible());
        QCOMPARE(ui()->serverComboBox->count(), 2);
        QVERIFY(!ui()->accountComboBox->isVisible());
        QVERIFY(!ui()->waitLabel->isVisible());
        QVERIFY(!ui()->offlineButton->isVisible());
        QVERIFY(ui()->waitLabel->movie());
        // Both tabs share one animation object.
        QCOMPARE(ui()->waitLabel->movie(), ui()->waitLabelWorkgroup->movie());
        QVERIFY(ui()->waitLabel->movie()->isValid());
        QVERIFY(ui()->loginButton->isDefault());
        QCOMPARE(m_dialog->getUserName(), QString("anna"));
        QVERIFY(ui()->passwordEdit->text().isEmpty());
        QCOMPARE(ui()->passwordEdit->echoMode(), QLineEdit::Password);
        QCOMPARE(ui()->registerLabel->toolTip(), QString("Click to register"));
        QVERIFY(ui()->forgotLabel->text().contains("Forgot password?"));

        QVERIFY(QDir().mkpath(reviewFolder()));
        QVERIFY(m_dialog->grab().save(reviewFolder() + "/workbooklogindialog.png"));
        ui()->tabWidget->setCurrentIndex(1);
        QVERIFY(m_dialog->grab().save(reviewFolder() + "/workbooklogindialog_workgroup.png"));
    }

    void userNameRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("latin and digits") << "anna42" << true;
        // The literal is split because a hex escape takes every hex digit that follows: written
        // together, \xb0 and 7 would be read as one escape. The same holds for the next row.
        QTest::newRow("cyrillic and digits") << QString::fromUtf8("\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0" "7") << true;
        QTest::newRow("hebrew and digits") << QString::fromUtf8("\xd7\x93\xd7\xa0\xd7\x94" "12") << true;
        QTest::newRow("blank") << "anna k" << false;
        QTest::newRow("dot") << "anna.k" << false;
        QTest::newRow("underscore") << "anna_k" << false;
        QTest::newRow("empty") << "" << false;
    }

    void userNameRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        open();
        ui()->userNameEdit->setText(name);
        QTest::mouseClick(ui()->loginButton, Qt::LeftButton);
        if (accepted) {
            // Server 0 is the value in fresh settings.
            QCOMPARE(m_events, QStringList { "start 0" });
            QCOMPARE(m_settings->m_workbookLastUser.value(), name);
            // Nothing answers the login here, so the dialog stays in its waiting state, with the
            // inputs locked.
            QVERIFY(!ui()->loginButton->isEnabled());
            QVERIFY(!ui()->userNameEdit->isEnabled());
            QVERIFY(ui()->waitLabel->isVisible());
            QVERIFY(m_prompt->texts().isEmpty());
        } else {
            QVERIFY(m_events.isEmpty());
            QCOMPARE(m_prompt->texts(), QStringList { "User name can only contain letters and numbers." });
            QCOMPARE(m_prompt->m_requests.first().kind, CPrompt::Warning);
            QVERIFY(m_prompt->m_requests.first().title.isEmpty());
            // A refused name must not replace the remembered one, and the dialog stays usable for
            // another try.
            QVERIFY(m_settings->m_workbookLastUser.value().isEmpty());
            QVERIFY(ui()->loginButton->isEnabled());
        }
    }

    void passwordHashedOnceKeptUntilEdited()
    {
        m_settings->m_workbookLastUser = QString("anna");
        m_settings->m_workbookLPH = md5("geheim12");
        m_settings->m_workbookLPL = 8;
        open();
        // The password cannot be got back from its digest, so the field shows as many asterisks as
        // the saved length says.
        QCOMPARE(ui()->passwordEdit->text(), QString(8, '*'));
        QVERIFY(ui()->savePasswordCheckBox->isChecked());
        QTest::mouseClick(ui()->loginButton, Qt::LeftButton);
        // An untouched field keeps the saved digest; hashing its text would have stored the digest
        // of eight asterisks instead.
        QCOMPARE(m_settings->m_workbookLPH.value(), md5("geheim12"));
        QCOMPARE(m_settings->m_workbookLPL.load(), 8);
        QCOMPARE(fileValue("WorbookLPH"), md5("geheim12"));

        open();
        ui()->passwordEdit->setFocus();
        // End moves the cursor behind the asterisks and drops a selection, so the x is appended
        // and does not replace them.
        QTest::keyClick(ui()->passwordEdit, Qt::Key_End);
        QTest::keyClick(ui()->passwordEdit, Qt::Key_X);
        // The first edit already drops the old digest, before the login button is pressed.
        QVERIFY(m_settings->m_workbookLPH.value().isEmpty());
        QTest::mouseClick(ui()->loginButton, Qt::LeftButton);
        // Once edited, the field is taken literally: eight asterisks and the x are hashed
        // together, giving length 9.
        QCOMPARE(m_settings->m_workbookLPH.value(), md5("********x"));
        QCOMPARE(m_settings->m_workbookLPL.load(), 9);
        // One entry from each of the two dialogs, as both report to the same hub.
        QCOMPARE(m_events, (QStringList { "start 0", "start 0" }));
    }

    void atMost43Asterisks()
    {
        m_settings->m_workbookLPH = md5("x");
        m_settings->m_workbookLPL = 60;
        open();
        // The stored length of 60 is cut to 43 for display.
        QCOMPARE(ui()->passwordEdit->text(), QString(43, '*'));
    }

    void uncheckedSaveKeepsTheHashInMemoryOnly()
    {
        m_settings->m_workbookLastUser = QString("anna");
        m_settings->m_workbookLPH = md5("geheim12");
        m_settings->m_workbookLPL = 8;
        // Puts the digest on disk first, so that its absence later proves it was removed and not
        // merely never written.
        m_settings->SaveSettings();
        QCOMPARE(fileValue("WorbookLPH"), md5("geheim12"));
        open();
        QTest::mouseClick(ui()->savePasswordCheckBox, Qt::LeftButton);
        QVERIFY(!ui()->savePasswordCheckBox->isChecked());
        QTest::mouseClick(ui()->loginButton, Qt::LeftButton);
        // The login goes on with the digest in memory; the file no longer holds it.
        QCOMPARE(m_settings->m_workbookLPH.value(), md5("geheim12"));
        // Length 0 marks a digest that is not saved, even while the digest itself is still in
        // memory.
        QCOMPARE(m_settings->m_workbookLPL.load(), 0);
        QVERIFY(fileValue("WorbookLPH").isEmpty());
        QCOMPARE(fileValue("WorbookLPL"), QString("0"));
        QVERIFY(QFile::permissions(m_settings->settingsFile()).testFlag(QFileDevice::WriteOwner));
        // Masks out the owner's bits: neither group nor others may read or write the file.
        QCOMPARE(QFileInfo(m_settings->settingsFile()).permissions()
                & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
            QFileDevice::Permissions());
        // A fresh login (no hash) with the box unchecked hashes but stores no length.
        open();
        // The digest of the last login is still in memory, but with length 0 the field shows no
        // asterisks for it.
        QVERIFY(ui()->passwordEdit->text().isEmpty());
        ui()->passwordEdit->setFocus();
        QTest::keyClicks(ui()->passwordEdit, "neu");
        QTest::mouseClick(ui()->loginButton, Qt::LeftButton);
        QCOMPARE(m_settings->m_workbookLPH.value(), md5("neu"));
        QCOMPARE(m_settings->m_workbookLPL.load(), 0);
        QVERIFY(fileValue("WorbookLPH").isEmpty());
    }

    // A digest left in memory by an earlier login (the previous teacher's) is never sent for a
    // field left empty or for another name; only the saved password of the same name is.
    void earlierDigestOnlyForItsSavedName_data()
    {
        QTest::addColumn<int>("savedLength");
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<QString>("sent");
        // The field is empty, so the digest of an empty text is expected, not the one in memory.
        QTest::newRow("unsaved, same name, empty field") << 0 << "anna" << md5("");
        QTest::newRow("unsaved, another name, empty field") << 0 << "bert" << md5("");
        // The eight asterisks stand for anna's password; typing bert clears them, which leaves an
        // empty field to hash.
        QTest::newRow("saved, another name over the asterisks") << 8 << "bert" << md5("");
        QTest::newRow("saved, same name, asterisks untouched") << 8 << "anna" << md5("geheim12");
    }
    void earlierDigestOnlyForItsSavedName()
    {
        QFETCH(int, savedLength);
        QFETCH(QString, typedName);
        QFETCH(QString, sent);
        m_settings->m_workbookLastUser = QString("anna");
        m_settings->m_workbookLPH = md5("geheim12");
        m_settings->m_workbookLPL = savedLength;
        open();
        QCOMPARE(ui()->passwordEdit->text(), QString(savedLength, '*'));
        // For the same name nothing is typed, since editing the name is what the other rows test.
        if (typedName != m_dialog->getUserName()) {
            ui()->userNameEdit->setFocus();
            ui()->userNameEdit->selectAll();
            QTest::keyClicks(ui()->userNameEdit, typedName);
            // The asterisks were the other name's: the field is empty again.
            QVERIFY(ui()->passwordEdit->text().isEmpty());
        }
        QTest::mouseClick(ui()->loginButton, Qt::LeftButton);
        QCOMPARE(m_events, QStringList { "start 0" });
        QCOMPARE(m_settings->m_workbookLastUser.value(), typedName);
        // The start signal carries only the server number, so the digest used for the login is
        // read from the settings.
        QCOMPARE(m_settings->m_workbookLPH.value(), sent);
    }

    void landingPageHashesTheSameWay()
    {
        // The umlaut takes two bytes in UTF-8, so a hash over another encoding would differ.
        QCOMPARE(workbookPasswordHash(QString::fromUtf8("p\xc3\xa4ss")), md5(QString::fromUtf8("p\xc3\xa4ss")));
        QCOMPARE(workbookPasswordHash(QString()), QString("d47674ac2c7e54972b55dccb0338e717"));
    }

    void workgroupChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("empty") << "" << QStringList { "Workgroup cannot be empty." };
        // The checks do not stop at the first failure: 256 blanks are both too long and blank, and
        // give two messages in this order. An empty text gets just its own message.
        QTest::newRow("256 blanks") << QString(256, ' ')
                                    << QStringList { "Workgroup is too long.", "Workgroup cannot contain only spaces." };
        QTest::newRow("256 letters") << QString(256, 'a') << QStringList { "Workgroup is too long." };
        QTest::newRow("blanks") << "   " << QStringList { "Workgroup cannot contain only spaces." };
        QTest::newRow("fine") << "Klasse 7b" << QStringList();
    }

    void workgroupChecks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, messages);
        // Differs from the default 0, so the "connect 1" event proves that the stored server is
        // used.
        m_settings->m_workbookServer = 1;
        open();
        // Clicks the real tab, as the default button has to follow a change of page made by the
        // user.
        QTest::mouseClick(ui()->tabWidget->tabBar(), Qt::LeftButton, {},
            ui()->tabWidget->tabBar()->tabRect(1).center());
        QCOMPARE(ui()->tabWidget->currentIndex(), 1);
        QVERIFY(ui()->workgroupConnectButton->isDefault());
        ui()->workgroupLineEdit->setText(text);
        QTest::mouseClick(ui()->workgroupConnectButton, Qt::LeftButton);
        QCOMPARE(m_prompt->texts(), messages);
        // Runs for every message, so a second one must have the same kind and title; for the valid
        // name the list is empty.
        for (const auto &request : m_prompt->m_requests) {
            QCOMPARE(request.kind, CPrompt::Critical);
            QCOMPARE(request.title, QString("Quvarin"));
        }
        if (messages.isEmpty()) {
            QCOMPARE(m_events, QStringList { "connect 1 Klasse 7b" });
            QVERIFY(!ui()->workgroupConnectButton->isEnabled());
            QVERIFY(!ui()->loginButton->isEnabled());
            QVERIFY(ui()->waitLabelWorkgroup->isVisible());
            // Connecting writes the server choice to the file, as a login does.
            QCOMPARE(fileValue("WorbookServer"), QString("1"));
        } else {
            QVERIFY(m_events.isEmpty());
            QVERIFY(ui()->workgroupConnectButton->isEnabled());
        }
        // The default button moves back with the page, even after a connect has disabled the login
        // button.
        ui()->tabWidget->setCurrentIndex(0);
        QVERIFY(ui()->loginButton->isDefault());
    }

    void altDoubleClickShowsTheServerChoice()
    {
        open();
        // A plain double click at the same spot comes first, to show that the Alt key makes the
        // difference. The point lies just inside the 395 pixel high dialog, at its lower left.
        QTest::mouseDClick(m_dialog.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 390));
        QVERIFY(!ui()->serverComboBox->isVisible());
        QTest::mouseDClick(m_dialog.get(), Qt::LeftButton, Qt::AltModifier, QPoint(5, 390));
        QVERIFY(ui()->serverComboBox->isVisible());
        ui()->serverComboBox->setCurrentIndex(1);
        // Choosing a server changes nothing in the settings until the login button is pressed.
        QCOMPARE(m_settings->m_workbookServer.load(), 0);
        ui()->userNameEdit->setText("anna");
        QTest::mouseClick(ui()->loginButton, Qt::LeftButton);
        QCOMPARE(m_settings->m_workbookServer.load(), 1);
        QCOMPARE(fileValue("WorbookServer"), QString("1"));
        QCOMPARE(m_events, QStringList { "start 1" });
    }

    void accountPages_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("forgot");
        QTest::addColumn<QString>("expected");
        // This root ends in a slash and the next one does not; both must give exactly one slash
        // before "en".
        QTest::newRow("forgot") << "https://accounts.example.test/" << true
                                << "https://accounts.example.test/en/login/view/?retrievepassword=email";
        QTest::newRow("register") << "https://accounts.example.test" << false
                                  << "https://accounts.example.test/en/signup/um";
        QTest::newRow("plain http root refused") << "http://accounts.example.test/" << false << "";
    }

    void accountPages()
    {
        QFETCH(QString, root);
        QFETCH(bool, forgot);
        QFETCH(QString, expected);
        UrlRecorder recorder;
        // Both schemes go to the recorder, so no browser opens and an address wrongly opened over
        // http would be noticed.
        QDesktopServices::setUrlHandler("https", &recorder, "handle");
        QDesktopServices::setUrlHandler("http", &recorder, "handle");
        m_settings->m_accountSiteRoot = root;
        open();
        QLabel *label = forgot ? ui()->forgotLabel : ui()->registerLabel;
        // Emits the label's signal directly, which spares the test from finding the link's
        // position in the text.
        emit label->linkActivated("on_forgotLabel_linkActivated");
        // Undone before the checks, because a failing check returns at once and would leave
        // handlers pointing at the destroyed local recorder.
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
        if (expected.isEmpty())
            QVERIFY(recorder.m_urls.isEmpty());
        else
            QCOMPARE(recorder.m_urls, QList<QUrl> { QUrl(expected) });
        // The dialog closes in every case, also when the root was refused and no page opened.
        QVERIFY(!m_dialog->isVisible());
    }

    void cancelRaisesTheAbort()
    {
        open();
        QTest::mouseClick(ui()->cancelButton, Qt::LeftButton);
        // Exactly one abort, although the button both raises the signal and closes the dialog.
        QCOMPARE(m_events, QStringList { "abort" });
        QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
        QVERIFY(!m_dialog->isVisible());
    }

    void offlineNeedsAUserName()
    {
        open();
        // The slot is called directly because the offline button is hidden in a freshly opened
        // dialog.
        m_dialog->on_offlineButton_clicked();
        QCOMPARE(m_prompt->texts(), QStringList { "Please provide a user name." });
        ui()->userNameEdit->setText("anna");
        m_dialog->on_offlineButton_clicked();
        // A single entry: the first attempt, without a name, raised only the prompt and no status.
        QCOMPARE(m_events, QStringList { "status 4" });
    }

    void passwordDialog()
    {
        CPasswordDialog dialog;
        QCOMPARE(dialog.size(), QSize(461, 146));
        QCOMPARE(dialog.windowTitle(), QString("Password"));
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        QCOMPARE(dialog.m_pPasswordEdit->echoMode(), QLineEdit::Password);
        // Shown without exec(), so the test keeps control and reads the outcome from result()
        // afterwards.
        dialog.show();
        dialog.init();
        QTest::keyClicks(dialog.m_pPasswordEdit, "abc");
        auto *box = dialog.findChild<QDialogButtonBox *>();
        QVERIFY(box);
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(dialog.password(), QString("abc"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Second round on the same dialog: Cancel must also discard the "abc" accepted before, so
        // that password() never hands out an earlier entry.
        dialog.show();
        QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        QVERIFY(dialog.password().isEmpty());
    }
};

QUVARIN_TEST_MAIN(TestWorkbookLoginDialog)
#include "tst_workbooklogindialog.moc"
