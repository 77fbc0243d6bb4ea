#pragma once
// A user at the real save dialog: in a folder, types a name into its name field and presses
// Enter, answers every box that comes up with one button, and cancels the dialog when it stays
// open or comes up again. Needs the real file dialogs and message boxes, not scripted backends.

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

namespace quvarin::test
{

class SaveDialogUser : public QObject
{
public:
    SaveDialogUser(const QString &folder, const QString &typed, QMessageBox::StandardButton answer)
        : m_folder(folder)
        , m_typed(typed)
        , m_answer(answer)
    {
        connect(&m_timer, &QTimer::timeout, this, &SaveDialogUser::look);
        m_timer.start(10);
    }

    // The texts of the boxes, in order.
    QStringList m_questions;
    // How often a file dialog came up.
    int m_fileDialogs = 0;

private:
    void look()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog == m_last || !dialog->isVisible())
            return;
        m_last = dialog;
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            m_questions << box->text();
            if (QAbstractButton *button = box->button(m_answer))
                button->click();
            else
                box->reject();
            return;
        }
        auto *files = qobject_cast<QFileDialog *>(dialog);
        if (!files || ++m_fileDialogs > 1) {
            dialog->reject();
            return;
        }
        // Typed once this slot has returned: a timer does not fire inside its own slot, and the
        // dialog's question comes up inside the key press.
        QTimer::singleShot(0, files, [this, files]() { type(files); });
    }

    void type(QFileDialog *files)
    {
        files->setDirectory(m_folder);
        auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY2(name, "the dialog has no name field");
        // Typed into the field that has the focus, as a user does: the dialog then follows the
        // typing with its selection instead of keeping a file it selected on the way.
        QApplication::setActiveWindow(files);
        name->setFocus(Qt::OtherFocusReason);
        QVERIFY2(name->hasFocus(), "the name field has no focus");
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, m_typed);
        QTest::keyClick(name, Qt::Key_Return);
        // Still open after No, or in a folder of that name: the user gives up.
        if (files->isVisible())
            files->reject();
    }

    const QString m_folder;
    const QString m_typed;
    const QMessageBox::StandardButton m_answer;
    QPointer<QDialog> m_last;
    QTimer m_timer;
};

} // namespace quvarin::test
