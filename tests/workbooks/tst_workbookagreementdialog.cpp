/*
 * Checks the terms-of-use dialog through its form: its fixed look, the text it shows for different
 * files, and the result it hands back. init() gives a test a new temporary folder, where the test
 * writes its own terms file and passes the path to loadText(). The dialog deletes itself on close,
 * so dialogs on the stack have that attribute switched off, while those made with new are watched
 * through a QPointer. One last test saves a picture to the review folder, which initTestCase()
 * creates beforehand.
 */
#include "testmain.h"

#include "app/sorvantawindow.h"
#include "workbooks/ui/workbookagreementdialog.h"

#include "ui_workbookagreementdialog.h"

#include <QPushButton>
#include <QTextEdit>

namespace
{

QString reviewFolder()
{
    // Built from the place of the test program, so the pictures land in the same folder whatever
    // the working directory is.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    // A short write counts as a failure too. The file is flushed and closed when the object goes
    // out of scope, so the dialog can read the full contents once this returns.
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

const QByteArray Terms
    = "<html><body><h2>Terms of use</h2><p>Workbooks you share with a workgroup stay yours."
      "</p><ul><li>Share only what you made.</li><li>No pupils' names.</li></ul></body></html>";

} // namespace

class TestWorkbookAgreementDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    // mkpath() also succeeds when the folder is already there, so repeated runs work.
    void initTestCase() { QVERIFY(QDir().mkpath(reviewFolder())); }
    void init()
    {
        // Assigning a new folder removes the previous one with its files, so a terms file of an
        // earlier row cannot be picked up by the next.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void form()
    {
        // The dialog is made with new because it has delete-on-close set; the QPointer turns null
        // when the object is gone.
        auto *dialog = new CWorkbookAgreementDialog(nullptr);
        QPointer<CWorkbookAgreementDialog> alive(dialog);
        Ui::CWorkbookAgreementDialog *ui = dialog->ui.get();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("  "));
        QCOMPARE(dialog->size(), QSize(572, 510));
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));

        QCOMPARE(ui->label->text(),
            QStringLiteral("Please read and accept the following terms of use before uploading"));
        QCOMPARE(ui->label->font().pointSize(), 10);
        QVERIFY(ui->label->font().bold());
        QVERIFY(ui->agreementTextEdit->isReadOnly());
        QVERIFY(!ui->agreementTextEdit->isUndoRedoEnabled());
        QCOMPARE(ui->agreementTextEdit->toolTip(), QStringLiteral("Terms Of Use"));
        QCOMPARE(ui->agreementTextEdit->whatsThis(), QStringLiteral("Terms Of Use"));
        QVERIFY(ui->agreementTextEdit->toPlainText().isEmpty());

        struct Button {
            QPushButton *button;
            const char *text;
            const char *tip;
        };
        // The tool tip and the What's This text of a button are the same string, so both are
        // compared with one field.
        for (const Button &b : { Button { ui->acceptButton, "I Agree", "Agree to the tems of use" },
                 Button { ui->declineButton, "Decline", "Decline the tems of use" } }) {
            QCOMPARE(b.button->text(), QString::fromLatin1(b.text));
            QCOMPARE(b.button->toolTip(), QString::fromLatin1(b.tip));
            QCOMPARE(b.button->whatsThis(), QString::fromLatin1(b.tip));
            QCOMPARE(b.button->styleSheet(), CSorvantaWindow::pushButtonStyleSheet());
        }
        // The buttons show the program's colours: white text on the blue.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QImage accept = ui->acceptButton->grab().toImage();
        // The pixel lies close to the left edge at half the height, to hit the button's face and
        // not its white caption. The check uses wide limits for blue and red, so small differences
        // in drawing do not matter.
        const QColor face = accept.pixelColor(4, accept.height() / 2);
        QVERIFY2(face.blue() > 150 && face.red() < 100, qPrintable(face.name()));
        // Nothing has closed the dialog, so delete-on-close has not acted and it must be deleted
        // by hand.
        delete dialog;
        QVERIFY(alive.isNull());
    }

    void loadText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("HTML terms") << Terms
                                    << QStringLiteral(
                                           "Terms of use\nWorkbooks you share with a workgroup stay yours.\n"
                                           "Share only what you made.\nNo pupils' names.");
        // Each byte becomes one character: 0xC3 0xBC, the UTF-8 form of one letter, shows as two.
        // The literal is broken before "cher" because "c" is a hexadecimal digit and would
        // otherwise be read as part of the escape.
        QTest::newRow("UTF-8 bytes read one by one") << QByteArray(
            "<p>Nutzungsbedingungen f\xc3\xbcr Arbeitsb\xc3\xbc"
            "cher</p>") << QString::fromUtf8("Nutzungsbedingungen fÃ¼r ArbeitsbÃ¼cher");
        // The explicit length is needed, as the constructor would otherwise stop at the zero byte
        // itself. It adds up as 19 bytes for the first paragraph, 1 for the zero and 13 for the
        // second, 33 in all.
        QTest::newRow("a zero byte ends the text")
            << QByteArray("<p>Accept these</p>\0<p>hidden</p>", 33) << QStringLiteral("Accept these");
        QTest::newRow("plain text") << QByteArray("Just text.") << QStringLiteral("Just text.");
    }
    void loadText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const QString path = m_dir->filePath(QStringLiteral("agreement_en.htm"));
        QVERIFY(writeBytes(path, bytes));
        CWorkbookAgreementDialog dialog(nullptr);
        // A dialog on the stack must not delete itself on close, so the attribute is cleared
        // before anything else happens.
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.loadText(path);
        QCOMPARE(dialog.ui->agreementTextEdit->toPlainText(), shown);
    }

    void unreadableTerms()
    {
        const QString path = m_dir->filePath(QStringLiteral("agreement_en.htm"));
        QVERIFY(writeBytes(path, Terms));
        CWorkbookAgreementDialog dialog(nullptr);
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.loadText(path);
        // Makes sure that text is showing first; otherwise the check after the missing file would
        // prove nothing.
        QVERIFY(!dialog.ui->agreementTextEdit->toPlainText().isEmpty());
        // A missing file changes nothing.
        dialog.loadText(m_dir->filePath(QStringLiteral("agreement_de.htm")));
        QVERIFY(dialog.ui->agreementTextEdit->toPlainText().startsWith(QStringLiteral("Terms of use")));
        // Something there that cannot be read as a file reads as empty terms.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("agreement_fr.htm")));
        // The path exists but is a folder, so it cannot be opened as a file. Unlike a missing
        // path, which keeps the earlier text, this clears it.
        dialog.loadText(m_dir->filePath(QStringLiteral("agreement_fr.htm")));
        QVERIFY(dialog.ui->agreementTextEdit->toPlainText().isEmpty());
        // A fresh dialog with no terms file stays empty.
        CWorkbookAgreementDialog fresh(nullptr);
        fresh.setAttribute(Qt::WA_DeleteOnClose, false);
        fresh.loadText(m_dir->filePath(QStringLiteral("agreement_de.htm")));
        QVERIFY(fresh.ui->agreementTextEdit->toPlainText().isEmpty());
    }

    void results_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        // These are the values of QDialog::Accepted (1) and QDialog::Rejected (0). Closing the
        // window counts as declining.
        QTest::newRow("I Agree") << "accept" << 1;
        QTest::newRow("Decline") << "decline" << 0;
        QTest::newRow("the window's close button") << "close" << 0;
    }
    void results()
    {
        QFETCH(QString, action);
        QFETCH(int, result);
        const QString path = m_dir->filePath(QStringLiteral("agreement_en.htm"));
        QVERIFY(writeBytes(path, Terms));
        auto *dialog = new CWorkbookAgreementDialog(nullptr);
        QPointer<CWorkbookAgreementDialog> alive(dialog);
        dialog->loadText(path);
        // exec() blocks in its own event loop, so the click has to be queued beforehand; the zero
        // timer fires once that loop runs. The dialog is the timer's context object, so the call
        // is dropped if the dialog is gone.
        QTimer::singleShot(0, dialog, [dialog, action] {
            if (action == QLatin1String("accept"))
                QTest::mouseClick(dialog->ui->acceptButton, Qt::LeftButton);
            else if (action == QLatin1String("decline"))
                QTest::mouseClick(dialog->ui->declineButton, Qt::LeftButton);
            else
                dialog->close();
        });
        // From here on the raw pointer must not be used, since the dialog may already have been
        // deleted; only the QPointer is asked.
        QCOMPARE(dialog->exec(), result);
        // The dialog goes with its close.
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 10000);
    }

    void reviewPicture()
    {
        const QString path = m_dir->filePath(QStringLiteral("agreement_en.htm"));
        QVERIFY(writeBytes(path, Terms));
        CWorkbookAgreementDialog dialog(nullptr);
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        dialog.loadText(path);
        dialog.show();
        // Waiting for the window to be exposed lets it be laid out before the picture is taken.
        // Only the saving is checked, not what the picture shows.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(
            dialog.grab().toImage().save(reviewFolder() + QStringLiteral("/workbookagreementdialog.png")));
    }
};

QUVARIN_TEST_MAIN(TestWorkbookAgreementDialog)
#include "tst_workbookagreementdialog.moc"
