/*
 * Checks that questions and messages go to the backend that is set, and that without one a real
 * message box appears. The scripted backend is used for the first case and taken out again before
 * it ends; the other two let the box open and answer it from a timer.
 */
#include "testmain.h"

#include "app/busycursor.h"
#include "shell/prompt.h"

namespace
{
// Answers from a script and keeps every request.
class ScriptedPrompt : public CPrompt
{
public:
    QMessageBox::StandardButton ask(QWidget *, const Request &request) override
    {
        // The request is kept even when the answers have run out; the caller then gets NoButton.
        m_requests << request;
        return m_answers.isEmpty() ? QMessageBox::NoButton : m_answers.takeFirst();
    }
    QList<QMessageBox::StandardButton> m_answers;
    QList<Request> m_requests;
};
}

class TestPrompt : public QObject
{
    Q_OBJECT
private slots:
    void scriptedBackendAnswers()
    {
        ScriptedPrompt script;
        script.m_answers = { QMessageBox::Cancel, QMessageBox::Ok };
        QCOMPARE(CPrompt::setBackend(&script), nullptr);
        // The answer is Cancel although the default button is Yes, so it must come from the
        // script.
        QCOMPARE(CPrompt::question(nullptr, QStringLiteral("Quvarin"), QStringLiteral("Save?"),
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes),
            QMessageBox::Cancel);
        QCOMPARE(CPrompt::critical(nullptr, QStringLiteral("Error"), QStringLiteral("Please select plot.")),
            QMessageBox::Ok);
        // setBackend returns the backend it replaces. The script lives on the stack, so it has to
        // be taken out before the function ends.
        QCOMPARE(CPrompt::setBackend(nullptr), &script);

        QCOMPARE(script.m_requests.size(), 2);
        QCOMPARE(script.m_requests[0].kind, CPrompt::Question);
        QCOMPARE(script.m_requests[0].text, QStringLiteral("Save?"));
        QCOMPARE(script.m_requests[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(script.m_requests[0].defaultButton, QMessageBox::Yes);
        QCOMPARE(script.m_requests[1].kind, CPrompt::Critical);
        QCOMPARE(script.m_requests[1].title, QStringLiteral("Error"));
        QCOMPARE(script.m_requests[1].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

    void defaultShowsAMessageBox()
    {
        QString seen;
        // question() blocks while its box is open. The timer fires in the box's own event loop,
        // notes the texts and clicks Yes; otherwise the call would wait for a user.
        QTimer::singleShot(0, [&seen]() {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seen = box->windowTitle() + QLatin1Char('|') + box->text();
                box->button(QMessageBox::Yes)->click();
            }
        });
        QCOMPARE(
            CPrompt::question(nullptr, QStringLiteral("Quvarin"), QStringLiteral("Stop?")), QMessageBox::Yes);
        QCOMPARE(seen, QStringLiteral("Quvarin|Stop?"));
    }

    // A box asked inside a busy step shows the ordinary pointer; the step's cursors come back.
    void boxInsideABusyStep()
    {
        const CBusyCursor outer;
        // Qt keeps override cursors as a stack, here wait below cross. While the box is open the
        // stack must be empty. Afterwards both must be back in the same order, which is why cross
        // is checked first, then removed to find wait.
        QApplication::setOverrideCursor(Qt::CrossCursor);
        bool pointer = false;
        QTimer::singleShot(0, [&pointer]() {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                pointer = !QApplication::overrideCursor();
                box->accept();
            }
        });
        CPrompt::information(nullptr, QStringLiteral("Quvarin"), QStringLiteral("Saved."));
        QVERIFY(pointer);
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
        QApplication::restoreOverrideCursor();
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
};

QUVARIN_TEST_MAIN(TestPrompt)
#include "tst_prompt.moc"
