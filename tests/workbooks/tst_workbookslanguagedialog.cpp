/*
 * Checks the workbook language dialog and the translation overlay by reading their widgets, timers
 * and private state directly. The dialog tests compare what typing finds at once with what Apply
 * accepts afterwards, and a language code that stays empty means Apply was refused. The overlay
 * tests mostly call its timer slots by hand, so each fade step can be counted, while one test lets
 * the real timers run. Settings must exist before the manager, and the manager before a dialog or
 * an overlay, because the language table and the chosen language come from them.
 */
#include "testmain.h"

#include "app/settings.h"
#include "workbooks/ui/workbookslanguagedialog.h"
#include "workbooks/ui/workbookstranslationview.h"
#include "workbooks/workbooksmanager.h"
#include "workbookstorefixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>

#include <memory>

using namespace quvarin::test;

// The language dialog's typing and Apply rules, and the translation overlay's layout, timing
// and fades, driven directly.
class TestWorkbooksLanguageDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSettings> m_settings;
    // Kept alive for the table its constructor fills; the tests read that through the class and
    // never through this pointer.
    std::unique_ptr<CWorkbooksManager> m_manager;

    // The movie sits beside the test program. Only movieFromProgramFolder has it written, and
    // cleanup() takes it away, so other tests run without a movie.
    static QString movieFile() { return QCoreApplication::applicationDirPath() + QStringLiteral("/bot3.gif"); }

private slots:
    // Qt Test runs this before each test function and again before each data row, so no language
    // or debug flag carries over.
    void init()
    {
        m_settings = std::make_unique<CSettings>();
        m_settings->m_workbooksLanguage = QStringLiteral("en");
        // Fills the language table.
        m_manager = std::make_unique<CWorkbooksManager>();
    }
    void cleanup()
    {
        // Runs after failed tests too; for a test that wrote no movie, the call just returns
        // false.
        QFile::remove(movieFile());
        m_manager.reset();
        m_settings.reset();
    }

    // --- language dialog ----------------------------------------------------------------

    void form()
    {
        CWorkbooksLanguageDialog dialog;
        QCOMPARE(dialog.objectName(), QString("CWorkbooksLanguageDialog"));
        QCOMPARE(dialog.size(), QSize(311, 139));
        QCOMPARE(dialog.windowTitle(), QString("Select Language"));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog.ui->languageSelectLabel->text(), QString("What language would you like to use?"));
        QCOMPARE(dialog.ui->languageLineEdit->geometry(), QRect(40, 40, 191, 20));
        QCOMPARE(dialog.ui->languageComboBox->count(), CWorkbooksManager::languagesTable.size());
        // The combo box keeps the table's row order: English 0, Russian 1, Chinese 2, French 3,
        // German 4.
        QCOMPARE(dialog.ui->languageComboBox->itemText(4), QString("German"));
        // Hidden outside debug mode; cancelAndCombo() sets the flag first and finds the box shown.
        QVERIFY(dialog.ui->languageComboBox->isHidden());
        QCOMPARE(dialog.m_languageCode, QString());
    }

    void typingAndApply_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("code");

        // "E" would fit English, but a single character suggests nothing; the search begins at
        // two.
        QTest::newRow("one character") << "E" << "" << "";
        QTest::newRow("english name") << "En" << "English" << "en";
        // Matching ignores case and covers native names: "DEU" starts Deutsch, not German.
        QTest::newRow("capitals, native name") << "DEU" << "Deutsch" << "de";
        QTest::newRow("native script") << "Ру" << "Русский" << "ru";
        // Português (row 13) and Polski (row 14) both start with "Po", and the later row is the
        // one kept.
        QTest::newRow("later row wins") << "Po" << "Polski" << "pl";
        // The label shows the native name even when the English one was typed.
        QTest::newRow("whole english name") << "Hungarian" << "Magyar" << "hu";
        QTest::newRow("unknown") << "Klingon" << "" << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void typingAndApply()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, code);

        CWorkbooksLanguageDialog dialog;
        // A current language is set so that the unknown and empty rows show it is not taken as the
        // user's choice.
        dialog.setCurrentLanguage(QStringLiteral("fr"));
        dialog.show();
        // One character at a time; key clicks take ASCII only.
        for (const QChar c : typed)
            dialog.ui->languageLineEdit->insert(QString(c));
        QCOMPARE(dialog.ui->langCompletionLabel->text(), shown);
        QCOMPARE(dialog.m_languageCode, code);
        dialog.ui->applyPushButton->click();
        QCOMPARE(dialog.result(), code.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted));
        // Rejected is also the result of a dialog nobody has closed, so visibility is what tells a
        // refused Apply from a closed dialog.
        QCOMPARE(dialog.isVisible(), code.isEmpty());
        QCOMPARE(dialog.ui->languageSelectLabel->text(),
            code.isEmpty() ? QString("We may add this language in the future. Please type another language")
                           : QString("What language would you like to use?"));
    }

    void shorterTextForgets()
    {
        CWorkbooksLanguageDialog dialog;
        QTest::keyClicks(dialog.ui->languageLineEdit, "Fr");
        QCOMPARE(dialog.m_languageCode, QString("fr"));
        // "Fr" shrinks to "F", below the two-character minimum, so both the code and the
        // suggestion must go.
        QTest::keyClick(dialog.ui->languageLineEdit, Qt::Key_Backspace);
        QCOMPARE(dialog.m_languageCode, QString());
        QCOMPARE(dialog.ui->langCompletionLabel->text(), QString());
    }

    // Apply compares names exactly when typing found nothing.
    void applyExactNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::newRow("english name") << "German" << "de";
        QTest::newRow("native name") << "Deutsch" << "de";
        // The English name also passes when written all in lower case, but the native name does
        // not, and "GERMAN" fails, so this is not a general case-blind compare.
        QTest::newRow("english in lower case") << "german" << "de";
        QTest::newRow("native in lower case") << "deutsch" << "";
        QTest::newRow("capitals") << "GERMAN" << "";
    }
    void applyExactNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        CWorkbooksLanguageDialog dialog;
        {
            // Set without the typing rule, as a text the suggestion did not take.
            const QSignalBlocker quiet(dialog.ui->languageLineEdit);
            // The blocker holds back textChanged until the closing brace, so the code is still
            // empty when Apply is clicked and Apply has to search by itself.
            dialog.ui->languageLineEdit->setText(text);
        }
        dialog.ui->applyPushButton->click();
        QCOMPARE(dialog.m_languageCode, code);
        QCOMPARE(dialog.result(), code.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted));
    }

    void cancelAndCombo()
    {
        // Set before the dialog is built, as the combo box is checked right after construction.
        m_settings->m_debugMode = true;
        CWorkbooksLanguageDialog dialog;
        QVERIFY(!dialog.ui->languageComboBox->isHidden());
        // This only positions the combo box; text and code stay empty. The index change to 3 below
        // counts as a pick and fills in both.
        dialog.setCurrentLanguage(QStringLiteral("de"));
        QCOMPARE(dialog.ui->languageComboBox->currentIndex(), 4);
        QCOMPARE(dialog.ui->languageLineEdit->text(), QString());
        QCOMPARE(dialog.m_languageCode, QString());
        dialog.ui->languageComboBox->setCurrentIndex(3);
        QCOMPARE(dialog.ui->languageLineEdit->text(), QString("Français"));
        QCOMPARE(dialog.m_languageCode, QString("fr"));
        dialog.show();
        dialog.ui->cancelPushButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }

    // --- translation overlay ------------------------------------------------------------

    void pictureGeometry_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("picture");
        // The width is 80% of the view, 1600 of 2000, and the height of 663 stays under half of
        // 1400. Centring would give y = 368; the picture sits 100 pixels higher.
        QTest::newRow("1400 high") << QSize(2000, 1400) << QRect(200, 268, 1600, 663);
        // Here 80% of the width would need about 331 pixels of height, more than half of 600, so
        // the height is 300 and the width follows as 723. Then y = 150 - 100 = 50.
        QTest::newRow("600 high") << QSize(1000, 600) << QRect(138, 50, 723, 300);
    }
    void pictureGeometry()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, picture);
        CWorkbooksTranslationView view;
        view.resize(size);
        view.show();
        QCOMPARE(view.m_pMovieLabel->geometry(), picture);
        QCOMPARE(view.m_pMovie->scaledSize(), picture.size());
    }

    void progressAndFades()
    {
        CWorkbooksTranslationView view;
        QCOMPARE(view.m_progressTimer.interval(), 500);
        QCOMPARE(view.m_fadeTimer.interval(), 10);
        view.resize(800, 600);
        view.show();
        view.start();
        QCOMPARE(view.m_progressStep, 0);
        QVERIFY(view.m_fadingIn);
        QVERIFY(view.m_progressTimer.isActive());
        QVERIFY(view.m_fadeTimer.isActive());
        // Both timers are stopped so that the slots can be called by hand and a later isActive()
        // check means something.
        view.m_progressTimer.stop();
        view.m_fadeTimer.stop();

        // Twelve steps from 0.1 reach 1.06; the next tick stops the fade.
        for (int i = 0; i < 12; ++i)
            view.onFade();
        // One step is 0.08. After eleven steps the value is 0.98, still below 1, so a twelfth
        // runs. Rounding to hundredths hides the floating-point error of the sum.
        QCOMPARE(qRound(view.m_opacity * 100), 106);
        // Restarted only so that the next check proves onFade() itself stopped it, leaving the
        // opacity alone.
        view.m_fadeTimer.start();
        view.onFade();
        QVERIFY(!view.m_fadeTimer.isActive());
        QCOMPARE(qRound(view.m_opacity * 100), 106);

        view.onProgressTimer();
        QCOMPARE(view.m_progressStep, 1);
        for (int i = 0; i < 9; ++i)
            view.onProgressTimer();
        QCOMPARE(view.m_progressStep, 10);
        view.m_progressTimer.start();
        // The eleventh tick adds no step; it stops this timer and turns the fade round.
        view.onProgressTimer();
        QVERIFY(!view.m_progressTimer.isActive());
        QVERIFY(!view.m_fadingIn);
        QVERIFY(view.m_fadeTimer.isActive());
        view.m_fadeTimer.stop();

        // Fourteen steps down to -0.06, hidden at the next tick.
        for (int i = 0; i < 14; ++i)
            view.onFade();
        // 1.06 - 14 * 0.08 = -0.06; after thirteen steps 0.02 was left, so one more was due.
        QCOMPARE(qRound(view.m_opacity * 100), -6);
        QVERIFY(view.isVisible());
        view.onFade();
        QVERIFY(view.isHidden());

        // A second cycle starts from there; the veil stays valid.
        view.show();
        view.start();
        view.onFade();
        // The second cycle starts below zero, but the effect's opacity property is bounded to 0..1
        // and so reads 0.0.
        QCOMPARE(view.m_pMovieLabel->graphicsEffect()->property("opacity").toDouble(), 0.0);
        QVERIFY(!view.grab().isNull());
    }

    void realTimeCycle()
    {
        CWorkbooksTranslationView view;
        view.resize(800, 600);
        view.show();
        QElapsedTimer clock;
        clock.start();
        view.start();
        QTRY_VERIFY_WITH_TIMEOUT(view.isHidden(), 60000);
        // Eleven progress ticks of 500 ms take about 5.5 s before the fade-out; the lower bound
        // leaves room for timer tolerance.
        QVERIFY(clock.elapsed() >= 5000);
        QCOMPARE(view.m_progressStep, 10);
    }

    void phraseByFlag()
    {
        m_settings->m_workbooksLanguage = QStringLiteral("it");
        CWorkbooksTranslationView view;
        view.m_languageChanged = true;
        QCOMPARE(view.phrase(), QString("Goditi l'apprendimento nella tua lingua"));
        view.m_languageChanged = false;
        QCOMPARE(view.phrase(), QString("Ritorno alla tua lingua"));
        m_settings->m_workbooksLanguage = QString();
        // With no language set, the phrase comes from the English row.
        QCOMPARE(view.phrase(), QString("Returning to your language"));
    }

    void movieFromProgramFolder()
    {
        {
            // Without the file the overlay must still start and paint. The braces end this view
            // before the movie is written.
            CWorkbooksTranslationView missing;
            QVERIFY(!missing.m_pMovie->isValid());
            missing.resize(600, 400);
            missing.show();
            missing.start();
            QVERIFY(!missing.grab().isNull());
        }
        QCOMPARE(runPython("tiny_gif.py", { movieFile() }), QString());
        CWorkbooksTranslationView view;
        QVERIFY(view.m_pMovie->isValid());
        QCOMPARE(view.m_pMovie->frameCount(), 2);
        view.resize(600, 400);
        view.show();
        view.start();
        QCOMPARE(view.m_pMovie->state(), QMovie::Running);
        // No events were processed since start(), so the first frame is still the current one.
        QCOMPARE(view.m_pMovie->currentFrameNumber(), 0);
    }

    void blur()
    {
        QVERIFY(CWorkbooksTranslationView::applyBlur(QPixmap(), 10).isNull());
        QImage sharp(40, 40, QImage::Format_ARGB32);
        sharp.fill(Qt::white);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 20; ++x)
                sharp.setPixelColor(x, y, Qt::black);
        const QImage blurred = CWorkbooksTranslationView::applyBlur(QPixmap::fromImage(sharp), 10).toImage();
        QCOMPARE(blurred.size(), sharp.size());
        // The edge is softened: grey on both sides of it.
        const int left = qGray(blurred.pixel(18, 20));
        // Black fills x 0 to 19, so columns 18 and 21 lie at equal distances from the edge, and
        // row 20 is far from the picture's borders.
        const int right = qGray(blurred.pixel(21, 20));
        QVERIFY2(left > 10 && right < 245 && left < right, qPrintable(QString("%1 %2").arg(left).arg(right)));
    }
};

// The Q_OBJECT class is defined in a .cpp, so its .moc has to be included after it.
QUVARIN_TEST_MAIN(TestWorkbooksLanguageDialog)
#include "tst_workbookslanguagedialog.moc"
