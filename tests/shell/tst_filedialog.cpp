#include "scriptedfiledialog.h"
#include "testmain.h"

// A save name gets "." and the extension unless it already ends with them: the open filters
// and the readers go by that ending.
class TestFileDialog : public QObject
{
    Q_OBJECT
private slots:
    void extensionOfATypedName_data()
    {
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
        QTest::newRow("it, then another") << "/w/my.swk.bak"
                                          << "swk"
                                          << "/w/my.swk.bak.swk";
        QTest::newRow("spaces and dots") << "/w/Lab 2. 5.3.2026"
                                         << "qvd"
                                         << "/w/Lab 2. 5.3.2026.qvd";
        QTest::newRow("spaces and it") << "/w/Lab 2 .qvd"
                                       << "qvd"
                                       << "/w/Lab 2 .qvd";
        QTest::newRow("a dot at the end") << "/w/lesson."
                                          << "pdf"
                                          << "/w/lesson.pdf";
        QTest::newRow("in a folder named with it") << "/w/x.swk/run"
                                                   << "swk"
                                                   << "/w/x.swk/run.swk";
    }
    void extensionOfATypedName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, extension);
        QFETCH(QString, saved);
        QCOMPARE(CFileDialog::withExtension(typed, extension), saved);

        ScriptedFileDialog dialogs;
        dialogs.answer(typed);
        QCOMPARE(CFileDialog::getSaveFileName(nullptr, QStringLiteral("Save"), QStringLiteral("/w"),
                     QStringLiteral("Files (*.x)"), extension),
            saved);
        // A cancelled dialog stays without a name.
        QCOMPARE(CFileDialog::getSaveFileName(nullptr, QStringLiteral("Save"), QStringLiteral("/w"),
                     QStringLiteral("Files (*.x)"), extension),
            QString());
    }
};

QUVARIN_TEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
