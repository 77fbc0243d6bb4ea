// The three share dialogs, driven through their own widgets: forms, texts, focus, the group
// name and e-mail checks with their warnings, the two share choices; review pictures.

#include "testmain.h"

#include "scriptedprompt.h"

#include "files/sharedialog.h"
#include "files/shareemaildialog.h"
#include "files/sharegroupdialog.h"
#include "ui_sharedialog.h"
#include "ui_shareemaildialog.h"
#include "ui_sharegroupdialog.h"

#include <QBoxLayout>
#include <QDir>

namespace
{
// The tests compare this text and the two warnings below exactly, so a change of even one full
// stop in a dialog has to be made here as well.
const QString kTitle = QStringLiteral("Share to Compare");
const QString kEmptyGroup = QStringLiteral("Group name cannot be empty.");
const QString kBadAddress = QStringLiteral("EMail address is not valid.");

// The path starts from the test program's own folder, so the pictures land in the same place
// whatever directory the test is started from. initTestCase() must have made the folder before a
// form test saves into it.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Shows the dialog as the command does (without a nested loop) and waits until it has the focus.
void showActive(QDialog &dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // A failing QVERIFY returns from this helper alone: the calling test is marked as failed but
    // goes on with its next line.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
}

// The widgets a layout holds, in order.
QList<QWidget *> widgetsOf(QLayout *layout)
{
    QList<QWidget *> widgets;
    // itemAt(i)->widget() is null for spacers and nested layouts, so those are left out. A nested
    // layout has to be checked through itemAt(i)->layout(), as shareDialogForm() does.
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget *widget = layout->itemAt(i)->widget())
            widgets << widget;
    return widgets;
}

// Callers run this before showActive(), so the size compared is the one the form sets, before a
// window system can change it.
void checkFrame(QDialog &dialog, const char *objectName, QSize size)
{
    QCOMPARE(dialog.objectName(), QLatin1String(objectName));
    QCOMPARE(dialog.windowTitle(), kTitle);
    QCOMPARE(dialog.size(), size);
    // This hint asks for a "?" button in the title bar, which the dialogs must go without.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
    // The program's dialog look: a white background.
    QVERIFY(dialog.autoFillBackground());
    // The palette colour alone proves little: it is painted behind the dialog because
    // autoFillBackground is on, hence the two checks together.
    QCOMPARE(dialog.palette().color(QPalette::Window), QColor(Qt::white));
}
} // namespace

// Each test builds its own dialog without a parent, shows it, and drives it with simulated keys
// and clicks through the dialog's ui pointer. It then reads the result, the visibility and the
// dialog's stored value. The prompt backend is the one object shared between tests: warnings
// raised by the dialogs are recorded in it, where the tests count them and compare their texts.
class TestShareDialogs : public QObject
{
    Q_OBJECT

    ScriptedPrompt m_prompt;

    void checkWarning(const QString &text)
    {
        // The count comes first because first() must not be called on an empty list; a mismatch
        // returns here. Exactly one request also shows that a single click does not warn twice.
        QCOMPARE(m_prompt.m_requests.size(), 1);
        const CPrompt::Request &warning = m_prompt.m_requests.first();
        QCOMPARE(warning.kind, CPrompt::Warning);
        QCOMPARE(warning.title, QStringLiteral("Quvarin"));
        QCOMPARE(warning.text, text);
        // QCOMPARE needs the same type on both sides, so the single button is wrapped in the flags
        // type.
        QCOMPARE(warning.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

private slots:
    void initTestCase()
    {
        // mkpath() also succeeds when the folder is already there, so repeated runs pass. Saving a
        // picture would not create the folder.
        QVERIFY(QDir().mkpath(reviewFolder()));
        CPrompt::setBackend(&m_prompt);
    }
    // The backend is a member of this test object, so the pointer is taken back before the object
    // goes and cannot dangle.
    void cleanupTestCase() { CPrompt::setBackend(nullptr); }
    // Qt Test calls init() before every test function and every data row, so the requests counted
    // in a row are that row's own.
    void init() { m_prompt.reset(); }

    void groupDialogForm()
    {
        CShareGroupDialog dialog(nullptr);
        checkFrame(dialog, "CShareGroupDialog", QSize(470, 228));
        const auto *ui = dialog.ui;
        QCOMPARE(ui->label->text(), QStringLiteral("What is your groups’ name?"));
        QVERIFY(ui->groupNameEdit->text().isEmpty());
        QCOMPARE(ui->okButton->text(), QStringLiteral("Continue"));
        QCOMPARE(ui->cancelButton->text(), QStringLiteral("Cancel"));
        // The casts give the list one element type; without them the compiler cannot deduce it
        // from label, edit and button pointers.
        for (QWidget *widget : { static_cast<QWidget *>(ui->label), static_cast<QWidget *>(ui->groupNameEdit),
                 static_cast<QWidget *>(ui->okButton), static_cast<QWidget *>(ui->cancelButton) })
            QCOMPARE(widget->font().pointSize(), 12);
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(widgetsOf(ui->verticalLayout), (QList<QWidget *> { ui->label, ui->groupNameEdit }));
        QCOMPARE(ui->verticalLayout->parentWidget(), ui->layoutWidget1);
        QCOMPARE(widgetsOf(ui->horizontalLayout), (QList<QWidget *> { ui->okButton, ui->cancelButton }));
        QCOMPARE(ui->horizontalLayout->parentWidget(), ui->layoutWidget);

        showActive(dialog);
        // Nothing has been clicked yet, so the dialog itself must put the focus in the name field
        // for the user to type at once.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ui->groupNameEdit));
        // Typed only after the form checks, which need an empty field; the name is there to fill
        // the picture.
        QTest::keyClicks(ui->groupNameEdit, QStringLiteral("Table 3"));
        QVERIFY(dialog.grab().save(reviewFolder() + QStringLiteral("/share_group_dialog.png")));
    }

    void groupName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << QString() << false;
        // Only an empty name is refused. A single blank counts as a name and is not trimmed away.
        QTest::newRow("one blank") << QStringLiteral(" ") << true;
        QTest::newRow("name") << QStringLiteral("Table 3") << true;
        // The dialog passes on separators and dots unchanged, so code that builds a file name from
        // m_groupName cannot assume they were removed here.
        QTest::newRow("path characters kept") << QStringLiteral("../a/b") << true;
    }
    void groupName()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        CShareGroupDialog dialog(nullptr);
        showActive(dialog);
        QTest::keyClicks(dialog.ui->groupNameEdit, typed);
        // The simulated click runs the button's handler before it returns, so the result and any
        // warning can be checked straight away.
        QTest::mouseClick(dialog.ui->okButton, Qt::LeftButton);
        if (accepted) {
            QVERIFY(m_prompt.m_requests.isEmpty());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.m_groupName, typed);
            return;
        }
        checkWarning(kEmptyGroup);
        // The refusal must leave the dialog open, or the user could not correct the name.
        QVERIFY(dialog.isVisible());
        // A name typed after the warning goes through.
        QTest::keyClicks(dialog.ui->groupNameEdit, QStringLiteral("B"));
        // The one refused row types nothing, so the field now holds just "B". A refused row with
        // text in it would leave that text in front, and the last comparison would need to change.
        QTest::mouseClick(dialog.ui->okButton, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.m_groupName, QStringLiteral("B"));
    }

    void groupCancelRejects()
    {
        CShareGroupDialog dialog(nullptr);
        showActive(dialog);
        QTest::keyClicks(dialog.ui->groupNameEdit, QStringLiteral("Table 3"));
        QTest::mouseClick(dialog.ui->cancelButton, Qt::LeftButton);
        // A new QDialog already has the result Rejected, so the result alone would pass even if
        // the button did nothing. The closed window shows that Cancel worked.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(m_prompt.m_requests.isEmpty());
    }

    void shareDialogForm()
    {
        CShareDialog dialog(nullptr);
        checkFrame(dialog, "CShareDialog", QSize(446, 311));
        const auto *ui = dialog.ui;
        QCOMPARE(ui->label->text(), QStringLiteral("How would you like to share your files?"));
        QCOMPARE(ui->label->font().pointSize(), 12);
        QCOMPARE(ui->label_2->text(), QStringLiteral("e-mail"));
        QCOMPARE(ui->label_3->text(), QStringLiteral("Save"));
        // The alignment also carries a vertical flag, so the horizontal part is masked out before
        // comparing.
        for (QLabel *caption : { ui->label_2, ui->label_3 })
            QCOMPARE(caption->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        const QList<QPair<QPushButton *, QString>> buttons {
            { ui->emailButton, QStringLiteral(":/images/ShareToCompare/icon_e-mail.png") },
            { ui->exportButton, QStringLiteral(":/images/ShareToCompare/icon_save.png") },
        };
        for (const auto &[button, picture] : buttons) {
            QVERIFY(button->isFlat());
            QVERIFY(button->text().isEmpty());
            QCOMPARE(button->minimumSize(), QSize(100, 100));
            QCOMPARE(button->maximumSize(), QSize(100, 100));
            // The icon size is 105 while the button is fixed at 100, so the picture covers the
            // whole flat button.
            QCOMPARE(button->iconSize(), QSize(105, 105));
            // The button's icon is the picture at that path.
            QVERIFY(QFile::exists(picture));
            // Converted to images because these compare by pixels. The existence check above
            // matters here: with a missing file both sides could be empty images and still match.
            QCOMPARE(button->icon().pixmap(QSize(105, 105)).toImage(),
                QIcon(picture).pixmap(QSize(105, 105)).toImage());
        }
        QCOMPARE(widgetsOf(ui->verticalLayout), (QList<QWidget *> { ui->emailButton, ui->label_2 }));
        QCOMPARE(widgetsOf(ui->verticalLayout_2), (QList<QWidget *> { ui->exportButton, ui->label_3 }));
        QCOMPARE(ui->horizontalLayout->parentWidget(), ui->widget);
        // The two columns are nested layouts, which widgetsOf() skips, so their order, e-mail left
        // of save, is checked item by item.
        QCOMPARE(ui->horizontalLayout->itemAt(0)->layout(), ui->verticalLayout);
        QCOMPARE(ui->horizontalLayout->itemAt(1)->layout(), ui->verticalLayout_2);

        showActive(dialog);
        QVERIFY(dialog.grab().save(reviewFolder() + QStringLiteral("/share_choice_dialog.png")));
    }

    void shareChoice_data()
    {
        // The button is given by object name because the rows are built before any dialog exists;
        // shareChoice() looks it up in its own dialog.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("choice");
        QTest::newRow("e-mail") << QStringLiteral("emailButton") << int(CShareDialog::Email);
        QTest::newRow("save") << QStringLiteral("exportButton") << int(CShareDialog::Export);
    }
    void shareChoice()
    {
        QFETCH(QString, button);
        QFETCH(int, choice);
        CShareDialog dialog(nullptr);
        // A stale choice must not survive the click.
        dialog.m_choice = -1;
        showActive(dialog);
        QTest::mouseClick(dialog.findChild<QPushButton *>(button), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.m_choice, choice);
    }

    void shareWindowCloseRejects()
    {
        CShareDialog dialog(nullptr);
        showActive(dialog);
        // close() stands for the window's own close button: it returns true when the window
        // accepted the closing, and QDialog treats it as a rejection.
        QVERIFY(dialog.close());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void emailDialogForm()
    {
        CShareEmailDialog dialog(nullptr);
        checkFrame(dialog, "CShareEmailDialog", QSize(535, 252));
        const auto *ui = dialog.ui;
        QCOMPARE(ui->label->text(), QStringLiteral("To:"));
        QCOMPARE(ui->label_2->text(), QStringLiteral("The subject of the mail will be:"));
        QVERIFY(ui->subjectLabel->text().isEmpty());
        QCOMPARE(ui->sendPushButton->text(), QStringLiteral("Send"));
        for (QWidget *widget : { static_cast<QWidget *>(ui->label),
                 static_cast<QWidget *>(ui->recepientLineEdit), static_cast<QWidget *>(ui->label_2),
                 static_cast<QWidget *>(ui->subjectLabel), static_cast<QWidget *>(ui->sendPushButton) })
            QCOMPARE(widget->font().pointSize(), 10);
        QCOMPARE(widgetsOf(ui->horizontalLayout), (QList<QWidget *> { ui->label, ui->recepientLineEdit }));
        QCOMPARE(ui->horizontalLayout->parentWidget(), ui->layoutWidget);
        QCOMPARE(widgetsOf(ui->verticalLayout), (QList<QWidget *> { ui->label_2, ui->subjectLabel }));
        QCOMPARE(ui->verticalLayout->parentWidget(), ui->layoutWidget1);

        // The subject holds the group as typed: shown as text, never as markup.
        const QString subject = QStringLiteral("<b>Table 3</b> for Temperature on 2026-03-05 14.07.09");
        dialog.setSubject(subject);
        QCOMPARE(ui->subjectLabel->text(), subject);
        // text() returns the same string in any format, so the comparison above cannot tell
        // whether "<b>" would be drawn as bold. The format has to be checked on its own.
        QCOMPARE(ui->subjectLabel->textFormat(), Qt::PlainText);
        dialog.setEmail(QStringLiteral("teacher@school.org"));
        QCOMPARE(ui->recepientLineEdit->text(), QStringLiteral("teacher@school.org"));
        // setEmail() has to fill both the field and the stored address, so m_email is already set
        // before Send is clicked.
        QCOMPARE(dialog.m_email, QStringLiteral("teacher@school.org"));
        showActive(dialog);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ui->recepientLineEdit));
        QVERIFY(dialog.grab().save(reviewFolder() + QStringLiteral("/share_email_dialog.png")));
    }

    void emailAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        // Accepted rows must come back letter for letter, so capitals are to be matched without
        // being converted to lower case.
        QTest::newRow("plain") << QStringLiteral("teacher@school.org") << true;
        QTest::newRow("capitals") << QStringLiteral("Teacher@School.ORG") << true;
        QTest::newRow("mixed case") << QStringLiteral("tEaChEr@sChOoL.oRg") << true;
        QTest::newRow("two-letter domain") << QStringLiteral("lab@school.de") << true;
        QTest::newRow("four-letter domain") << QStringLiteral("lab@school.info") << true;
        QTest::newRow("sub-domains") << QStringLiteral("a.b_c%d+e-f@mail.school.co.uk") << true;
        QTest::newRow("no dot after the at sign") << QStringLiteral("teacher@school") << false;
        QTest::newRow("five-letter domain") << QStringLiteral("teacher@school.email") << true;
        QTest::newRow("six-letter domain") << QStringLiteral("teacher@school.school") << true;
        QTest::newRow("seven-letter domain") << QStringLiteral("head@lab.academy") << true;
        QTest::newRow("domain named example") << QStringLiteral("teacher@school.example") << true;
        // This last label holds a digit and hyphens and still passes, while "c0m" further down is
        // refused. A letters-only rule for the ending would break this row.
        QTest::newRow("punycode domain") << QStringLiteral("lab@schule.xn--p1ai") << true;
        QTest::newRow("other name characters") << QStringLiteral("o'neil&co=1@school.org") << true;
        QTest::newRow("hyphen inside a label") << QStringLiteral("lab@north-school.org") << true;
        QTest::newRow("dot first in the name") << QStringLiteral(".teacher@school.org") << false;
        QTest::newRow("two dots in the name") << QStringLiteral("tea..cher@school.org") << false;
        QTest::newRow("dot last in the name") << QStringLiteral("teacher.@school.org") << false;
        QTest::newRow("label starts with a hyphen") << QStringLiteral("lab@-school.org") << false;
        QTest::newRow("label ends with a hyphen") << QStringLiteral("lab@school-.org") << false;
        QTest::newRow("empty label") << QStringLiteral("lab@school..org") << false;
        QTest::newRow("dot last in the domain") << QStringLiteral("lab@school.org.") << false;
        QTest::newRow("two at signs") << QStringLiteral("lab@home@school.org") << false;
        // This row and the next fix the limit from both sides: 65 characters before the at sign
        // are refused, 64 are accepted.
        QTest::newRow("name over 64 characters") << QString(65, QLatin1Char('a')) + "@school.org" << false;
        QTest::newRow("name of 64 characters") << QString(64, QLatin1Char('a')) + "@school.org" << true;
        QTest::newRow("label over 63 characters") << "lab@" + QString(64, QLatin1Char('s')) + ".org" << false;
        // With "school.de" accepted above, this sets the shortest ending at two letters.
        QTest::newRow("one-letter domain") << QStringLiteral("teacher@school.o") << false;
        QTest::newRow("two addresses") << QStringLiteral("a@school.org;b@school.org") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("no name") << QStringLiteral("@school.org") << false;
        QTest::newRow("blank inside") << QStringLiteral("tea cher@school.org") << false;
        // The address is not trimmed before the check, so a pasted blank at the end brings up the
        // warning.
        QTest::newRow("trailing blank") << QStringLiteral("teacher@school.org ") << false;
        QTest::newRow("display name") << QStringLiteral("Teacher <teacher@school.org>") << false;
        QTest::newRow("digits in domain") << QStringLiteral("t@school.c0m") << false;
    }
    void emailAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        CShareEmailDialog dialog(nullptr);
        // Starting from another valid address shows that Send replaces m_email with the field's
        // text instead of leaving the earlier one.
        dialog.setEmail(QStringLiteral("old@school.org"));
        showActive(dialog);
        dialog.ui->recepientLineEdit->clear();
        QTest::keyClicks(dialog.ui->recepientLineEdit, address);
        QTest::mouseClick(dialog.ui->sendPushButton, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(accepted ? QDialog::Accepted : QDialog::Rejected));
        // For a refused address the result is merely the initial Rejected, so the window still
        // being open is what shows that Send did not end the dialog.
        QCOMPARE(dialog.isVisible(), !accepted);
        if (accepted) {
            QVERIFY(m_prompt.m_requests.isEmpty());
            QCOMPARE(dialog.m_email, address);
        } else {
            checkWarning(kBadAddress);
        }
        // The static check is called directly too, so the rule and what the dialog does with it
        // cannot drift apart for these rows.
        QCOMPARE(CShareEmailDialog::isValidAddress(address), accepted);
    }

    void emailWindowCloseRejects()
    {
        CShareEmailDialog dialog(nullptr);
        dialog.setEmail(QStringLiteral("teacher@school.org"));
        showActive(dialog);
        QVERIFY(dialog.close());
        // The field holds a valid address, yet closing the window still rejects. Callers have to
        // go by the result, since m_email is filled either way.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(m_prompt.m_requests.isEmpty());
    }
};

QUVARIN_TEST_MAIN(TestShareDialogs)
#include "tst_sharedialogs.moc"
