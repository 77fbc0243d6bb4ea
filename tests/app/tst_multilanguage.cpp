/*
 * Drives the language object through its three entrances: loading the settings file, picking from
 * the menu group, and a direct selection by index. The outcome is checked in memory, through the
 * static queries, and on disk through a separate QSettings. LoadSelectedLanguage comes before init
 * wherever both are used, because init ticks and saves the index that the load settled on. The
 * settings file is shared by the tests, so it is removed after each one. Helpers that record boxes
 * or make the disk fail live only as long as their scope, so their position in a test decides
 * which calls they cover.
 */
#include "testmain.h"

#include "boxcloser.h"
#include "failingsync.h"
#include "filesizelimit.h"
#include "scriptedprompt.h"

#include "app/multilanguage.h"
#include "shell/settingsboxes.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>

#include <cerrno>

namespace
{

using quvarin::test::BoxCloser;
using quvarin::test::readAll;

// Compared as a whole string, so any change of wording in the program has to be made here too.
const QString kRestartText = QStringLiteral("Changes will take effect after restarting Quvarin.");

// Reads the index with a QSettings of its own, so the answer does not come from the language
// object. The default of -100 lies outside the table and differs from the -1 used as bad input, so
// a missing file or key cannot pass for English, which is 0.
int storedIndex(const QString &file)
{
    QSettings settings(file, QSettings::IniFormat);
    return settings.value(QStringLiteral("Language/Selected"), -100).toInt();
}

// The language object as the main window holds it: what it has to say comes up as the shell's boxes.
struct ShellLanguage : MultiLanguage {
    ShellLanguage()
        : MultiLanguage(nullptr)
    {
        // Connected in the constructor, so that boxes raised by a later load, init or selection
        // are already covered. A plain MultiLanguage lacks this connection and only emits its
        // signals.
        settingsboxes::showLanguageBoxes(*this, nullptr);
    }
};

} // namespace

// Qt Test runs the private slots as tests, and runs a slot once per row where a slot of the same
// name with _data exists. cleanup follows each test and each row, so a row does not see the choice
// saved by the one before.
class TestMultiLanguage : public QObject
{
    Q_OBJECT
private slots:
    // The temporary object exists only to supply the path and is gone at the end of the statement.
    // The result of the removal is ignored, since a test may leave no file behind.
    void cleanup() { QFile::remove(MultiLanguage(nullptr).m_languageFile); }

    void withoutFileEnglishIsSelectedAndSaved()
    {
        ShellLanguage language;
        QVERIFY(language.m_languageFile.endsWith(QLatin1String("//SorvantaLangSettings.ini")));
        // Guards the premise of the test: a file left from elsewhere would make the load read a
        // choice instead of falling back to index 0.
        QVERIFY(!QFile::exists(language.m_languageFile));
        language.LoadSelectedLanguage();
        QCOMPARE(language.m_selectedLanguage, 0);
        QVERIFY(!MultiLanguage::isRTL());
        QCOMPARE(MultiLanguage::selectedLocale(), QStringLiteral("en"));

        // Created before init, so that a box raised during init would be recorded and fail the
        // emptiness check below.
        BoxCloser boxes;
        language.init();
        const QList<QAction *> actions = language.languageGroup()->actions();
        // The position of an action is the index that gets stored, so valid indexes run from 0 to
        // 21. Reordering the table would change the meaning of choices already saved.
        QCOMPARE(actions.size(), 22);
        QVERIFY(language.languageGroup()->isExclusive());
        QCOMPARE(language.languageGroup()->checkedAction(), actions[0]);
        QCOMPARE(actions[0]->text(), QStringLiteral("English"));
        QCOMPARE(actions[17]->text(), QStringLiteral("Vietnamese"));
        QVERIFY(boxes.m_texts.isEmpty());
        QCOMPARE(storedIndex(language.m_languageFile), 0); // init saves
    }

    // The codes are compared letter for letter, including the separator: zh_CN has an underscore
    // while vi-VN and hi-IN have a hyphen.
    void selectingALanguage_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("rtl");
        QTest::newRow("Chinese (Simplified)") << 11 << "zh_CN" << false;
        QTest::newRow("Hebrew") << 12 << "he" << true;
        QTest::newRow("Vietnamese") << 17 << "vi-VN" << false;
        QTest::newRow("Arabic") << 19 << "ar" << true;
        QTest::newRow("Hindi") << 20 << "hi-IN" << false;
        QTest::newRow("Bulgarian") << 21 << "bg" << false;
    }
    // init is not called here, so choosing, announcing and saving have to work before the menu has
    // been set up.
    void selectingALanguage()
    {
        QFETCH(int, index);
        QFETCH(QString, code);
        QFETCH(bool, rtl);
        ShellLanguage language;
        language.LoadSelectedLanguage();
        BoxCloser boxes;

        language.SelectLanguage(index);
        QCOMPARE(boxes.m_texts, QStringList { kRestartText });
        QCOMPARE(MultiLanguage::isRTL(), rtl); // at once, before any restart
        QCOMPARE(MultiLanguage::selectedLocale(), code);
        QCOMPARE(storedIndex(language.m_languageFile), index);

        // The same language again: no message, but the file is written again.
        QVERIFY(QFile::remove(language.m_languageFile));
        // With the file gone, storedIndex would give -100 if this call skipped the save. The box
        // count staying at 1 shows that the repeat was silent.
        language.SelectLanguage(index);
        QCOMPARE(boxes.m_texts.size(), 1);
        QCOMPARE(storedIndex(language.m_languageFile), index);

        // Back to a left-to-right language.
        language.SelectLanguage(2);
        // For the Hebrew and Arabic rows this shows that the right-to-left flag is cleared again,
        // not only set.
        QVERIFY(!MultiLanguage::isRTL());
        QCOMPARE(MultiLanguage::selectedLocale(), QStringLiteral("de"));
    }

    // The disk fills while the last block of the file is written out, which QSettings does without
    // looking at the result: the choice saved before stays whole.
    void fullDiskKeepsTheSavedChoice()
    {
        ShellLanguage language;
        language.LoadSelectedLanguage();
        BoxCloser boxes;
        language.SelectLanguage(19);
        // Measured while the two-digit index 19 is stored. The next save stores 4, which is one
        // digit shorter, and that is the state to be preserved.
        const qint64 size = QFileInfo(language.m_languageFile).size();
        language.SelectLanguage(4);
        const QByteArray before = readAll(language.m_languageFile);
        {
            // One byte less than the file for 19 needs. If the file holds just "[Language]" and
            // "Selected=19" with line ends, that is 23 bytes and the limit is 22: the file for 4
            // fits, and the one for 19 fails on its last byte.
            quvarin::test::FileSizeLimit disk(rlim_t(size - 1));
            QVERIFY(disk.isActive());
            language.SelectLanguage(19);
        }
        // Comparing the bytes also catches a file that was cut short but still yields a readable
        // index.
        QCOMPARE(readAll(language.m_languageFile), before);
        QCOMPARE(storedIndex(language.m_languageFile), 4);
    }

    // A choice that cannot be saved does not take effect at the next start: the user hears why,
    // not that it will, and the language that will be used stays selected and ticked.
    void choiceThatCannotBeSaved_data()
    {
        // The error is an errno value and the reason is the system's text for it, which the
        // warning has to quote. The last column picks the route, menu action or direct call, since
        // both must end in the same state.
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("full folder, menu") << ENOSPC << "No space left on device" << true;
        QTest::newRow("stick pulled, research window") << EIO << "Input/output error" << false;
    }
    void choiceThatCannotBeSaved()
    {
        QFETCH(int, error);
        QFETCH(QString, reason);
        QFETCH(bool, fromMenu);
        ShellLanguage language;
        language.LoadSelectedLanguage();
        // Saves English first, so there is a stored choice for the failed save to leave alone.
        language.init();
        const QList<QAction *> actions = language.languageGroup()->actions();
        const QString folder = QFileInfo(language.m_languageFile).absolutePath();
        // Records whole requests with their kind, not just texts, so the test can tell a warning
        // from an ordinary message.
        ScopedScriptedPrompt boxes;
        {
            quvarin::test::FailingSync disk(folder, error);
            // Triggering the action makes the exclusive group tick Arabic before the save is
            // tried, so on this route the tick has to be moved back to English after the failure.
            if (fromMenu)
                actions[19]->trigger(); // Arabic
            else
                language.SelectLanguage(19);
        }
        QCOMPARE(boxes.prompt.m_requests.size(), 1);
        const CPrompt::Request told = boxes.prompt.m_requests.at(0);
        QCOMPARE(told.kind, CPrompt::Warning);
        // Only fragments are checked: the failure, its cause, the folder and the language that
        // stays. The restart sentence must be absent, because it would promise a change that was
        // not saved.
        QVERIFY2(told.text.contains(QStringLiteral("could not")), qPrintable(told.text));
        QVERIFY2(told.text.contains(reason), qPrintable(told.text));
        QVERIFY2(told.text.contains(QDir::toNativeSeparators(folder)), qPrintable(told.text));
        QVERIFY2(told.text.contains(QStringLiteral("English")), qPrintable(told.text));
        QVERIFY2(!told.text.contains(QStringLiteral("after restarting")), qPrintable(told.text));
        // The member, the static queries, the tick and the file must all still agree on index 0.
        QCOMPARE(language.m_selectedLanguage, 0);
        QCOMPARE(MultiLanguage::selectedLocale(), QStringLiteral("en"));
        QVERIFY(!MultiLanguage::isRTL());
        QCOMPARE(language.languageGroup()->checkedAction(), actions[0]);
        QCOMPARE(storedIndex(language.m_languageFile), 0);

        // Once the folder takes it, the same choice is saved, ticked and announced.
        boxes.prompt.reset();
        // The retry is announced only if the failure really left 0 selected. Had 19 stayed in
        // memory, this would count as choosing the same language again and be silent.
        if (fromMenu)
            actions[19]->trigger();
        else
            language.SelectLanguage(19);
        QCOMPARE(boxes.prompt.texts(), QStringList { kRestartText });
        QCOMPARE(language.languageGroup()->checkedAction(), actions[19]);
        QVERIFY(MultiLanguage::isRTL());
        QCOMPARE(storedIndex(language.m_languageFile), 19);
    }

    // A save ended with the process leaves its scratch folder beside the file: the menu's set-up
    // at start removes exactly those.
    void leftScratchFoldersAreRemoved()
    {
        ShellLanguage language;
        const QDir folder = QFileInfo(language.m_languageFile).absoluteDir();
        // The two names differ only in their last three characters. The one ending in six letters
        // is to be removed, while the one with digits among them must survive.
        const QString left = QStringLiteral(".SorvantaLangSettings.ini-xYzabc");
        const QString other = QStringLiteral(".SorvantaLangSettings.ini-xYz12a");
        QVERIFY(folder.mkpath(left) && folder.mkpath(other));
        // Puts a file inside, so that removing the folder has to take its contents along; a plain
        // rmdir would fail on it.
        QVERIFY(quvarin::test::writeAll(
            folder.filePath(left + QStringLiteral("/draft.ini")), "[Language]\nSelected=4\n"));
        language.LoadSelectedLanguage();
        BoxCloser boxes;
        language.init();
        QVERIFY(!folder.exists(left));
        QVERIFY(folder.exists(other));
        // cleanup removes only the settings file, so the surviving folder has to be taken away
        // here.
        QVERIFY(folder.rmdir(other));
    }

    // Stored as text so that a value that is not a number can be tried as well. 21 is the last
    // valid index and 22 the first one past it; unusable values fall back to 0.
    void storedChoiceIsRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("rtl");
        QTest::newRow("Hebrew") << "12" << 12 << true;
        QTest::newRow("last entry") << "21" << 21 << false;
        QTest::newRow("one past the table") << "22" << 0 << false;
        QTest::newRow("negative") << "-1" << 0 << false;
        QTest::newRow("far out") << "99999" << 0 << false;
        QTest::newRow("not a number") << "abc" << 0 << false;
    }
    void storedChoiceIsRead()
    {
        QFETCH(QString, stored);
        QFETCH(int, index);
        QFETCH(bool, rtl);
        ShellLanguage language;
        {
            // The inner scope destroys this QSettings before the load, and its destructor writes
            // the value to disk.
            QSettings file(language.m_languageFile, QSettings::IniFormat);
            file.setValue(QStringLiteral("Language/Selected"), stored);
        }
        language.LoadSelectedLanguage();
        QCOMPARE(language.m_selectedLanguage, index);
        QCOMPARE(MultiLanguage::isRTL(), rtl);
        BoxCloser boxes;
        language.init();
        QCOMPARE(language.languageGroup()->checkedAction(), language.languageGroup()->actions().at(index));
        QVERIFY(boxes.m_texts.isEmpty());
        // init writes back the index in use, so a stored 22 or "abc" has become 0 in the file by
        // now, without a box.
        QCOMPARE(storedIndex(language.m_languageFile), index);
    }

    void pickingFromTheMenu()
    {
        ShellLanguage language;
        language.LoadSelectedLanguage();
        language.init();
        const QList<QAction *> actions = language.languageGroup()->actions();
        BoxCloser boxes;

        actions[4]->trigger(); // French
        QCOMPARE(boxes.m_texts, QStringList { kRestartText }); // once: unchecking English says nothing
        QVERIFY(!actions[0]->isChecked());
        QCOMPARE(language.m_selectedLanguage, 4);
        QCOMPARE(storedIndex(language.m_languageFile), 4);
        QCOMPARE(MultiLanguage::selectedLocale(), QStringLiteral("fr"));

        actions[19]->trigger(); // Arabic
        // The recorded texts add up, so 2 means exactly one more message for the second pick.
        QCOMPARE(boxes.m_texts.size(), 2);
        QVERIFY(MultiLanguage::isRTL());
        QCOMPARE(storedIndex(language.m_languageFile), 19);
    }

    void outOfTableSelectionIsIgnored()
    {
        ShellLanguage language;
        language.LoadSelectedLanguage();
        BoxCloser boxes;
        // 22 and -1 are the nearest values outside 0 to 21. Either must leave the selection alone
        // and say nothing.
        language.SelectLanguage(22);
        language.SelectLanguage(-1);
        QCOMPARE(language.m_selectedLanguage, 0);
        QCOMPARE(MultiLanguage::selectedLocale(), QStringLiteral("en"));
        QVERIFY(boxes.m_texts.isEmpty());
    }

    // The language object shows no box itself: it says what the user is to hear, saved or not,
    // and whoever holds it (the main window) shows it.
    void wordsAreSaidNotShown()
    {
        MultiLanguage language(nullptr);
        language.LoadSelectedLanguage();
        // Stands by to catch a box; the empty request list at the end proves that none was asked
        // for, even on failure.
        ScopedScriptedPrompt boxes;
        QSignalSpy saved(&language, &MultiLanguage::choiceSaved);
        QSignalSpy notSaved(&language, &MultiLanguage::choiceNotSaved);

        language.SelectLanguage(4);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toString(), kRestartText);
        {
            quvarin::test::FailingSync disk(QFileInfo(language.m_languageFile).absolutePath(), EIO);
            language.SelectLanguage(19);
        }
        QCOMPARE(notSaved.count(), 1);
        const QString told = notSaved.at(0).at(0).toString();
        QVERIFY2(told.contains(QStringLiteral("could not")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("Input/output error")), qPrintable(told));
        // French at index 4 was saved just before, so it is the language the message must name as
        // the one that stays.
        QVERIFY2(told.contains(QStringLiteral("French")), qPrintable(told));
        // Still 1: a failed save must not emit the success signal as well.
        QCOMPARE(saved.count(), 1);
        QVERIFY(boxes.prompt.m_requests.isEmpty());
    }

    void localeWithoutLanguageObjectIsEnglish()
    {
        // Holds only if each language object made earlier, including the temporary in cleanup,
        // reset this static pointer on destruction. The static query has to cope with the null
        // pointer.
        QVERIFY(!MultiLanguage::m_pMultiLanguage);
        QCOMPARE(MultiLanguage::selectedLocale(), QStringLiteral("en"));
    }
};

QUVARIN_TEST_MAIN(TestMultiLanguage)
#include "tst_multilanguage.moc"
