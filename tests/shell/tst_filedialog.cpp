/*
 * Checks what CFileDialog::getSaveFileName() makes of a name the user gives: the extension it
 * adds, the question before a file is replaced and the refusal of a name with nothing in it. Some
 * tests let SaveDialogUser type into the real dialog; others put ScriptedFileDialog and a scripted
 * prompt in its place and read back the requests these recorded. The tests that touch files fill a
 * temporary folder with make() first and run the call through askSaveName(). The scripted objects
 * have to exist before that call, since it returns only once a name is chosen or given up.
 */
#include "savedialoguser.h"
#include "scriptedfiledialog.h"
#include "scriptedprompt.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The answer columns below carry this enum through QVariant, which needs it known to the meta type
// system. The macro has to stand at global scope, before the first use in addColumn() and QFETCH.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

using namespace quvarin::test;

namespace
{
// Takes the bare file name, not the path. The real dialog's box and the one raised for other
// backends are both compared with this whole text, so the two have to read the same.
QString replaceQuestion(const QString &fileName)
{
    return fileName + QStringLiteral(" already exists.\nDo you want to replace it?");
}

// Files, and folders for names ending in "/", in `dir`.
bool make(const QTemporaryDir &dir, const QStringList &names)
{
    for (const QString &name : names) {
        if (name.endsWith(QLatin1Char('/'))) {
            // The slash marks the folder and is no part of its name: "f.swk/" makes a folder
            // "f.swk".
            if (!QDir(dir.path()).mkpath(name))
                return false;
            continue;
        }
        // The file is closed, and so flushed, when it goes out of scope at the end of each round.
        // Checking for 4 written bytes, the length of "kept", makes a failed set-up fail the test
        // at its QVERIFY instead of leaving a missing file.
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write("kept") != 4)
            return false;
    }
    return true;
}

// The box a name of blanks and dots alone gets.
QString refusal(const QString &fileName)
{
    // The box text is HTML, so the name is escaped before it goes between the tags. Blanks stay as
    // typed: for " " the quotes hold one blank.
    return QStringLiteral("<b>The name \"") + fileName.toHtmlEscaped()
        + QStringLiteral("\" cannot be used.</b><p>Try using another name, with fewer characters or no "
                         "punctuation marks.");
}

// Each dialog opened through here first proposes "proposed.swk", which is why that name comes
// first in the startNames columns below.
QString askSaveName(const QTemporaryDir &dir)
{
    return CFileDialog::getSaveFileName(nullptr, QStringLiteral("Save File"),
        dir.filePath(QStringLiteral("proposed.swk")), QStringLiteral("swk Files (*.swk)"),
        QStringLiteral("swk"));
}
} // namespace

// A save name gets "." and the extension unless it already ends with them: the open filters
// and the readers go by that ending. The file of that final name is replaced only once the user
// said so, whoever completed the name.
class TestFileDialog : public QObject
{
    Q_OBJECT
private slots:
    void extensionOfATypedName_data()
    {
        // The typed and saved columns are full paths; the extension is given without its dot.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << "/w/lesson"
                                      << "swk"
                                      << "/w/lesson.swk";
        QTest::newRow("with it") << "/w/lesson.swk"
                                 << "swk"
                                 << "/w/lesson.swk";
        QTest::newRow("with it in capitals") << "/w/LESSON.SWK"
                                             << "swk"
                                             << "/w/LESSON.SWK";
        // The ending is compared without regard to capitals, and the typed spelling is kept:
        // ".csv" already satisfies "CSV", so nothing is added.
        QTest::newRow("extension given in capitals") << "/w/data.csv"
                                                     << "CSV"
                                                     << "/w/data.csv";
        QTest::newRow("its letters without the dot") << "/w/swkdemo"
                                                     << "swk"
                                                     << "/w/swkdemo.swk";
        QTest::newRow("its letters at the end") << "/w/lessonswk"
                                                << "swk"
                                                << "/w/lessonswk.swk";
        QTest::newRow("another extension") << "/w/a.b"
                                           << "swk"
                                           << "/w/a.b.swk";
        // Only the very end of the name counts. The ".swk" in the middle does not stop a second
        // one from being added.
        QTest::newRow("it, then another") << "/w/my.swk.bak"
                                          << "swk"
                                          << "/w/my.swk.bak.swk";
        QTest::newRow("spaces and dots") << "/w/Lab 2. 5.3.2026"
                                         << "qvd"
                                         << "/w/Lab 2. 5.3.2026.qvd";
        // The blank before ".qvd" is not at the end of the name, so it stays.
        QTest::newRow("spaces and it") << "/w/Lab 2 .qvd"
                                       << "qvd"
                                       << "/w/Lab 2 .qvd";
        // The dot goes before ".pdf" is added, so the result has one dot and not "lesson..pdf".
        QTest::newRow("a dot at the end") << "/w/lesson."
                                          << "pdf"
                                          << "/w/lesson.pdf";
        // Only the last part of the path is looked at; the folder's own ending does not count for
        // the file "run".
        QTest::newRow("in a folder named with it") << "/w/x.swk/run"
                                                   << "swk"
                                                   << "/w/x.swk/run.swk";
        // Blanks and dots at the end are dropped before the extension is added.
        QTest::newRow("a blank at the end") << "/w/good2 "
                                            << "swk"
                                            << "/w/good2.swk";
        QTest::newRow("with it and a blank") << "/w/good2.swk "
                                             << "swk"
                                             << "/w/good2.swk";
        QTest::newRow("with it and a dot") << "/w/good2.swk."
                                           << "swk"
                                           << "/w/good2.swk";
        // The tab counts as a blank. Tab, dot, blank, dot and blank are taken off the end in turn,
        // which leaves "Lab 2" with its inner blank.
        QTest::newRow("blanks, dots and a tab") << "/w/Lab 2 . .\t"
                                                << "qvd"
                                                << "/w/Lab 2.qvd";
    }
    void extensionOfATypedName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, extension);
        QFETCH(QString, saved);
        // The rule is checked on its own first, then through the dialog call, so a failure tells
        // which of the two is wrong.
        QCOMPARE(CFileDialog::withExtension(typed, extension), saved);

        ScriptedFileDialog dialogs;
        // One answer is queued for two calls: the second finds none left and counts as cancelled.
        // No files are made here, so the rows rely on their results not existing under "/w"; a
        // changed name that did exist would bring up the replace question.
        dialogs.answer(typed);
        QCOMPARE(CFileDialog::getSaveFileName(nullptr, QStringLiteral("Save"), QStringLiteral("/w"),
                     QStringLiteral("Files (*.x)"), extension),
            saved);
        // A cancelled dialog stays without a name.
        QCOMPARE(CFileDialog::getSaveFileName(nullptr, QStringLiteral("Save"), QStringLiteral("/w"),
                     QStringLiteral("Files (*.x)"), extension),
            QString());
    }

    // The real dialog, typed into as a user types.
    void realDialogAsksAboutTheFileWritten_data()
    {
        // The askedAbout column lists the files named in the replace questions, in order. An empty
        // saved column means that no name came back. With the answer No, a fileDialogs count of 1
        // means the same dialog stayed open, and 2 that another was opened to choose again.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QStringList>("askedAbout");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<int>("fileDialogs");
        const QStringList lesson { "a.swk" };
        QTest::newRow("without the extension, No")
            << "a" << lesson << QMessageBox::No << QStringList { "a.swk" } << "" << 1;
        QTest::newRow("without the extension, Yes")
            << "a" << lesson << QMessageBox::Yes << QStringList { "a.swk" } << "a.swk" << 1;
        // No goes back to choosing a name, as in the dialog.
        QTest::newRow("ending in a dot, No")
            << "a." << lesson << QMessageBox::No << QStringList { "a.swk" } << "" << 2;
        QTest::newRow("ending in a dot, Yes")
            << "a." << lesson << QMessageBox::Yes << QStringList { "a.swk" } << "a.swk" << 1;
        QTest::newRow("with it in capitals")
            << "A.SWK" << QStringList { "A.SWK" } << QMessageBox::No << QStringList { "A.SWK" } << "" << 1;
        // "b.txt" exists but "b.txt.swk" is what gets written, so a question about "b.txt" would
        // be about a file that is left alone.
        QTest::newRow("another extension: that file is not asked about")
            << "b.txt" << QStringList { "b.txt" } << QMessageBox::No << QStringList() << "b.txt.swk" << 1;
        QTest::newRow("another extension, the file written exists")
            << "b.txt" << QStringList { "b.txt", "b.txt.swk" } << QMessageBox::Yes
            << QStringList { "b.txt.swk" } << "b.txt.swk" << 1;
        // A folder cannot be replaced by a file, so there is no question, the Yes goes unused and
        // no name comes back.
        QTest::newRow("a folder of that name")
            << "f" << QStringList { "f.swk/" } << QMessageBox::Yes << QStringList() << "" << 1;
        QTest::newRow("nothing there")
            << "new" << lesson << QMessageBox::No << QStringList() << "new.swk" << 1;
        // Blanks and dots at the end are dropped: the name is asked about as it is written.
        QTest::newRow("a blank at the end, No")
            << "a " << lesson << QMessageBox::No << QStringList { "a.swk" } << "" << 2;
        QTest::newRow("a blank at the end, Yes")
            << "a " << lesson << QMessageBox::Yes << QStringList { "a.swk" } << "a.swk" << 1;
        QTest::newRow("with it and a blank")
            << "a.swk " << lesson << QMessageBox::Yes << QStringList { "a.swk" } << "a.swk" << 1;
        QTest::newRow("with it and a dot")
            << "a.swk." << lesson << QMessageBox::Yes << QStringList { "a.swk" } << "a.swk" << 1;
        QTest::newRow("blanks and dots, nothing there")
            << "new. ." << lesson << QMessageBox::No << QStringList() << "new.swk" << 1;
        // The file beside in other capitals of the extension is the one meant.
        const QStringList capitals { "a.SWK" };
        QTest::newRow("without the extension, it there in capitals, Yes")
            << "a" << capitals << QMessageBox::Yes << QStringList { "a.SWK" } << "a.SWK" << 1;
        QTest::newRow("without the extension, it there in capitals, No")
            << "a" << capitals << QMessageBox::No << QStringList { "a.SWK" } << "" << 2;
        QTest::newRow("with it, there in capitals, Yes")
            << "a.swk" << capitals << QMessageBox::Yes << QStringList { "a.SWK" } << "a.SWK" << 1;
        // With both spellings there, the one typed exactly wins over the other. The row needs a
        // file system that tells capitals apart, since make() has to leave two files.
        QTest::newRow("in capitals, there in both spellings")
            << "a.SWK" << QStringList { "a.SWK", "a.swk" } << QMessageBox::Yes << QStringList { "a.SWK" }
            << "a.SWK" << 1;
        // Other capitals in the name itself make another name.
        QTest::newRow("the name in other capitals")
            << "A" << capitals << QMessageBox::No << QStringList() << "A.swk" << 1;
        // Only a file in other capitals is taken as the one meant. The folder "f.SWK" is passed
        // over, so "f.swk" is a free name and is saved without a question.
        QTest::newRow("a folder in capitals")
            << "f" << QStringList { "f.SWK/" } << QMessageBox::No << QStringList() << "f.swk" << 1;
    }
    void realDialogAsksAboutTheFileWritten()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, existing);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QStringList, askedAbout);
        QFETCH(QString, saved);
        QFETCH(int, fileDialogs);
        QTemporaryDir dir;
        QVERIFY(make(dir, existing));

        // Has to be there before askSaveName(), which does not return until the dialog is done
        // with.
        SaveDialogUser user(dir.path(), typed, answer);
        const QString name = askSaveName(dir);

        QStringList questions;
        for (const QString &file : askedAbout)
            questions << replaceQuestion(file);
        // Comparing the whole lists checks the number and order of the questions along with their
        // text.
        QCOMPARE(user.m_questions, questions);
        // An empty file name would make filePath() return the folder itself, so the case without a
        // name is compared with an empty string.
        QCOMPARE(name, saved.isEmpty() ? QString() : dir.filePath(saved));
        QCOMPARE(user.m_fileDialogs, fileDialogs);
    }

    // Any backend: a final name other than the one it answered is asked about here.
    void otherBackendsAnswerAskedAboutTheFinalName_data()
    {
        // The answers are bare names, one for each dialog in turn, with "" for a cancelled one.
        // The startNames column holds the file name each of those dialogs was opened with, so its
        // length is also the number of dialogs.
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("startNames");
        // "a" becomes "a.swk", which exists, so the question comes. No opens a second dialog
        // starting at "a.swk", and cancelling that one ends without a name.
        QTest::newRow("No, then cancelled")
            << QStringList { "a", "" } << QStringList { "a.swk" } << QMessageBox::No << true << ""
            << QStringList { "proposed.swk", "a.swk" };
        // "b.swk" is free, so the second answer is taken without another question: the test
        // expects one in all.
        QTest::newRow("No, then another name")
            << QStringList { "a", "b" } << QStringList { "a.swk" } << QMessageBox::No << true << "b.swk"
            << QStringList { "proposed.swk", "a.swk" };
        QTest::newRow("Yes") << QStringList { "a" } << QStringList { "a.swk" } << QMessageBox::Yes << true
                             << "a.swk" << QStringList { "proposed.swk" };
        // Any other answer is not a Yes.
        QTest::newRow("box closed") << QStringList { "a", "" } << QStringList { "a.swk" }
                                    << QMessageBox::Cancel << true << ""
                                    << QStringList { "proposed.swk", "a.swk" };
        // The final name is the very one the backend answered, so it is not asked about again
        // here, although the file exists and the scripted answer would be No.
        QTest::newRow("answered with the extension")
            << QStringList { "a.swk" } << QStringList { "a.swk" } << QMessageBox::No << false << "a.swk"
            << QStringList { "proposed.swk" };
        QTest::newRow("a blank at the end")
            << QStringList { "a " } << QStringList { "a.swk" } << QMessageBox::Yes << true << "a.swk"
            << QStringList { "proposed.swk" };
        QTest::newRow("with it and a dot, No")
            << QStringList { "a.swk.", "" } << QStringList { "a.swk" } << QMessageBox::No << true << ""
            << QStringList { "proposed.swk", "a.swk" };
        // Unlike in the real dialog's row for a folder, a second dialog is opened, starting at
        // "f.swk".
        QTest::newRow("a folder of the final name: opened")
            << QStringList { "f", "" } << QStringList { "f.swk/" } << QMessageBox::Yes << false << ""
            << QStringList { "proposed.swk", "f.swk" };
    }
    void otherBackendsAnswerAskedAboutTheFinalName()
    {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, existing);
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, asked);
        QFETCH(QString, saved);
        QFETCH(QStringList, startNames);
        QTemporaryDir dir;
        QVERIFY(make(dir, existing));
        ScriptedFileDialog dialogs;
        for (const QString &name : answers)
            dialogs.answer(name.isEmpty() ? name : dir.filePath(name));
        ScopedScriptedPrompt prompt;
        // Queued in the rows without a question too, where it stays unused.
        prompt.prompt.m_answers << answer;

        QCOMPARE(askSaveName(dir), saved.isEmpty() ? QString() : dir.filePath(saved));

        QStringList starts;
        for (const CFileDialog::Request &request : qAsConst(dialogs.m_requests)) {
            QCOMPARE(request.extension, QStringLiteral("swk"));
            // The folder differs from run to run, so only the last part of the start path is
            // compared.
            starts << QFileInfo(request.startPath).fileName();
        }
        QCOMPARE(starts, startNames);
        // Checked before first() below, which must not be called on an empty list; a failed
        // QCOMPARE leaves the function here.
        QCOMPARE(prompt.prompt.m_requests.size(), asked ? 1 : 0);
        if (asked) {
            const CPrompt::Request &question = prompt.prompt.m_requests.first();
            QCOMPARE(question.kind, CPrompt::Warning);
            QCOMPARE(question.title, QStringLiteral("Save File"));
            QCOMPARE(question.text, replaceQuestion(QStringLiteral("a.swk")));
            QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
            // With No as the default, pressing Enter at once replaces nothing.
            QCOMPARE(question.defaultButton, QMessageBox::No);
        }
    }

    // Nothing but blanks and dots before the extension would make a hidden file of the
    // extension alone: the name is refused, in the file system model's words, and chosen again.
    void namesOfBlanksAndDotsAreRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("a blank") << " ";
        QTest::newRow("dots") << "...";
        QTest::newRow("blanks and dots") << " . . ";
        // Taking the extension off leaves nothing, so this is no name although it ends as asked.
        QTest::newRow("the extension alone") << ".swk";
        // The blank at the end goes first, then ".swk" is found at the end, and what is left in
        // front of it is a single dot.
        QTest::newRow("dots, the extension and a blank") << "..swk ";
    }
    void namesOfBlanksAndDotsAreRefused()
    {
        QFETCH(QString, typed);
        QTemporaryDir dir;
        // An empty result is how withExtension() reports a name it cannot use; it does not hand
        // back the bare folder.
        QCOMPARE(CFileDialog::withExtension(dir.filePath(typed), QStringLiteral("swk")), QString());
        {
            // The real dialog stays open; this user gives up.
            SaveDialogUser user(dir.path(), typed, QMessageBox::Ok);
            QCOMPARE(askSaveName(dir), QString());
            QCOMPARE(user.m_questions, QStringList { refusal(typed) });
            // One dialog only: the refusal did not close it and open another.
            QCOMPARE(user.m_fileDialogs, 1);
        }
        {
            // Another backend comes again, in the folder it answered.
            ScriptedFileDialog dialogs;
            // The first answer is refused and the second taken, so two dialogs are expected below.
            dialogs.answer(dir.filePath(typed));
            dialogs.answer(dir.filePath(QStringLiteral("lab")));
            ScopedScriptedPrompt prompt;
            QCOMPARE(askSaveName(dir), dir.filePath(QStringLiteral("lab.swk")));
            // The refusal is the only box: "lab.swk" does not exist, so no replace question
            // follows.
            QCOMPARE(prompt.prompt.texts(), QStringList { refusal(typed) });
            QCOMPARE(prompt.prompt.m_requests.first().title, QStringLiteral("Save File"));
            QCOMPARE(dialogs.m_requests.size(), 2);
            // The second dialog starts in the folder itself, as the refused name leaves no file
            // name to propose.
            QCOMPARE(dialogs.m_requests.at(1).startPath, dir.path());
        }
        // Hidden is needed in the filter: a file called ".swk" would not show in a plain listing.
        // Choosing "lab.swk" leaves no file either, as the call only returns a name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

QUVARIN_TEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
