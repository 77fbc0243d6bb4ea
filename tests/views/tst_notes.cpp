/*
 * Tests the notes window inside a real windows manager: its formatting tool bar, colour buttons,
 * close question, saved block, image loading and printing. Before each data row init builds
 * settings, data and manager, opens a note and swaps the message box for a scripted prompt;
 * cleanup undoes this in reverse. Colour and print dialogs are replaced through static function
 * members of the window, so a replaced function has to be put back before another test runs. The
 * saved format is checked against bytes written separately by a Python script, and then by loading
 * them into a second note.
 */
#include "testmain.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/datamanager.h"
#include "scriptedprompt.h"
#include "shell/windowsmanager.h"
#include "views/noteswindow.h"

#include "ui_noteswindow.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

namespace
{
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Has a Python script build the block for the given fields, so the C++ writer is compared with a
// second implementation and not with itself.
QByteArray pythonBlock(const QJsonObject &fields)
{
    QProcess python;
    python.start(quvarin::test::python(), { quvarin::test::supportFile(QStringLiteral("notes_block.py")) });
    python.write(QJsonDocument(fields).toJson());
    // Closing the channel gives the script its end of input; a script that reads to the end would
    // otherwise wait until the timeout.
    python.closeWriteChannel();
    // A script that does not start or finish within 30 seconds gives an empty block, which makes
    // the caller's comparison fail.
    if (!python.waitForFinished(30000))
        return {};
    return python.readAllStandardOutput();
}

// Returns the block the window writes for itself, without the surrounding workspace file.
QByteArray saved(cnoteswindow *notes)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    notes->saveToFile(&out);
    return bytes;
}

// Passes on the window's own status: 0 for success, otherwise a code such as LoadTruncated.
int load(cnoteswindow *notes, const QByteArray &bytes)
{
    QDataStream in(bytes);
    return notes->loadFromFile(&in);
}
} // namespace

// The notes window in a workspace of its own.
class TestNotes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Where Arial is missing, text asking for it is drawn in DejaVu Sans, while the family
        // name stays Arial. Set before the first window is made, so that it holds for all of them.
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"));
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        QDir().mkpath(reviewFolder());
    }
    // Order matters: the manager is built on settings and data that already exist, and the prompt
    // is in place before the note opens.
    void init()
    {
        m_settings = std::make_unique<CSettings>();
        m_data = std::make_unique<CDataManager>();
        m_manager = std::make_unique<CWindowsManager>(nullptr);
        m_manager->init();
        m_manager->resize(900, 700);
        // Tests start with nothing unsaved, so emptiedNoteTakesTheToolBarSettings can tell that
        // typing set the flag.
        m_manager->setHasDataToSave(false);
        // Questions are answered by this object, with Yes as its default, so no real message box
        // can block the run.
        m_prompt = std::make_unique<ScriptedPrompt>(QMessageBox::Yes);
        CPrompt::setBackend(m_prompt.get());
        m_manager->ShowNotesWindow();
        // The manager's pointer moves to the newest note when another is opened; m_notes keeps
        // hold of this first one.
        m_notes = m_manager->m_pNotesWindow;
        QVERIFY(m_notes);
    }
    void cleanup()
    {
        // The prompt is only lent to CPrompt. It is detached here, before the next init replaces
        // the object.
        CPrompt::setBackend(nullptr);
        // The chooser is static and may still hold a lambda that refers to a finished test's local
        // variables.
        cnoteswindow::s_chooseColor = m_defaultChooser;
        // The manager with its windows goes before the data and settings, the reverse of the order
        // in init.
        m_manager.reset();
        m_data.reset();
        m_settings.reset();
    }

    void toolBarSetUp()
    {
        QCOMPARE(m_notes->cb_fontSize->count(), 16);
        QCOMPARE(m_notes->cb_fontSize->itemText(0), QStringLiteral("8"));
        QCOMPARE(m_notes->cb_fontSize->itemText(15), QStringLiteral("72"));
        QCOMPARE(m_notes->cb_fontSize->currentText(), QStringLiteral("12"));
        QCOMPARE(m_notes->cb_textAlignment->count(), 3);
        QCOMPARE(m_notes->m_textColor, QColor(Qt::black));
        // An alpha of 0 stands for no background colour; transparentBackgroundSurvives checks that
        // this state can be saved.
        QCOMPARE(m_notes->m_backgroundColor.alpha(), 0);
        QCOMPARE(m_notes->m_alignment, int(Qt::AlignLeft));
        // closeQuestion depends on this: an accepted close deletes the window, and its QPointer
        // becomes null.
        QVERIFY(m_notes->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!m_notes->textEdit->acceptDrops());
        // The same clean family names on every machine, whatever fonts it has.
        QCOMPARE(m_notes->cb_fontFamilies->currentText(), QStringLiteral("Arial"));
        QVERIFY(m_notes->cb_fontFamilies->count() > 1);
        // Qt adds the foundry in brackets, as in "Name [foundry]", when several foundries supply
        // the same family. Such entries would differ from machine to machine.
        for (int i = 0; i < m_notes->cb_fontFamilies->count(); ++i)
            QVERIFY2(!m_notes->cb_fontFamilies->itemText(i).contains(QLatin1Char('[')),
                qPrintable(m_notes->cb_fontFamilies->itemText(i)));
    }

    // Every entry of the family and size boxes fits their text field, in the form's font and in
    // a larger one given to the boxes later.
    void fontBoxesShowTheirEntriesWhole_data()
    {
        QTest::addColumn<int>("points");
        // 0 is a marker for leaving the boxes in the form's font; it is not passed on as a point
        // size.
        QTest::newRow("form's font") << 0;
        QTest::newRow("larger font") << 20;
    }
    void fontBoxesShowTheirEntriesWhole()
    {
        QFETCH(int, points);
        m_manager->show();
        // Sizes are reliable only once the window is on screen and its layouts have run.
        QVERIFY(QTest::qWaitForWindowExposed(m_manager.get()));
        m_notes->resize(700, 300);
        if (points > 0) {
            for (QComboBox *box : { m_notes->cb_fontFamilies, m_notes->cb_fontSize }) {
                QFont larger = box->font();
                larger.setPointSize(points);
                box->setFont(larger);
            }
        }
        QCoreApplication::processEvents();
        // The layout's rectangle stays empty until it has been activated, and measuring before
        // that would give meaningless fields.
        QTRY_VERIFY(!m_notes->ui->groupBox_combos->layout()->geometry().isEmpty());
        for (QComboBox *box : { m_notes->cb_fontFamilies, m_notes->cb_fontSize }) {
            // Confirms that the larger font is in force; otherwise the row would measure the
            // form's font a second time.
            if (points > 0)
                QCOMPARE(box->font().pointSize(), points);
            // The style is asked for the text part of the box, so the arrow and frame are not
            // counted as room for text.
            QStyleOptionComboBox option;
            option.initFrom(box);
            const QRect field =
                box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
            const QFontMetrics metrics(box->font());
            for (int i = 0; i < box->count(); ++i) {
                // A text 40 px wide therefore needs a field of at least 42 px.
                const int needed = metrics.horizontalAdvance(box->itemText(i)) + 2; // drawn 1 px in
                QVERIFY2(needed <= field.width(),
                    qPrintable(QStringLiteral("%1: %2 px in a %3 px field").arg(box->itemText(i)).arg(needed).arg(field.width())));
            }
        }
    }

    // For size and align the index is a row of the combo box; the three buttons do not use it.
    void formattingHandlers_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("index");
        QTest::newRow("size 24") << "size" << 10;
        QTest::newRow("bold") << "bold" << 0;
        QTest::newRow("italic") << "italic" << 0;
        QTest::newRow("underline") << "underline" << 0;
        QTest::newRow("centre") << "align" << 1;
        QTest::newRow("right") << "align" << 2;
    }
    void formattingHandlers()
    {
        QFETCH(QString, control);
        QFETCH(int, index);
        // A hidden widget cannot hold the keyboard focus, which the last check looks at.
        m_notes->show();
        QTextEdit *edit = m_notes->textEdit;
        if (control == QLatin1String("size")) {
            m_notes->cb_fontSize->setCurrentIndex(index);
            // setCurrentIndex does not emit textActivated, which Qt keeps for choices made by the
            // user, so the signal is sent by hand.
            emit m_notes->cb_fontSize->textActivated(m_notes->cb_fontSize->currentText());
            QCOMPARE(edit->fontPointSize(), 24.0);
        } else if (control == QLatin1String("bold")) {
            QTest::mouseClick(m_notes->btn_bold, Qt::LeftButton);
            // On Qt 5's weight scale 75 is bold and 50 is normal, so the second click must return
            // the text to normal.
            QCOMPARE(edit->fontWeight(), 75);
            QTest::mouseClick(m_notes->btn_bold, Qt::LeftButton);
            QCOMPARE(edit->fontWeight(), 50);
        } else if (control == QLatin1String("italic")) {
            QTest::mouseClick(m_notes->btn_italic, Qt::LeftButton);
            QVERIFY(edit->fontItalic());
        } else if (control == QLatin1String("underline")) {
            QTest::mouseClick(m_notes->btn_underlined, Qt::LeftButton);
            QVERIFY(edit->fontUnderline());
        } else {
            m_notes->on_cb_textAlignment_activated(index);
            // 132 is Qt::AlignCenter, the horizontal flag 4 plus the vertical flag 128. 2 is
            // Qt::AlignRight.
            QCOMPARE(m_notes->m_alignment, index == 1 ? 132 : 2);
            QCOMPARE(int(edit->alignment()), m_notes->m_alignment);
            // The box has three rows, so 7 is out of range and must leave the alignment as it was.
            m_notes->on_cb_textAlignment_activated(7);
            QCOMPARE(m_notes->m_alignment, index == 1 ? 132 : 2);
        }
        // After a tool bar action the focus belongs back in the text. A window that is not active
        // cannot have it, so that case is accepted.
        QVERIFY(edit->hasFocus() || !m_notes->isActiveWindow());
    }

    // Once the text has been deleted, newly typed text must follow the tool bar and not the format
    // of what was there.
    void emptiedNoteTakesTheToolBarSettings()
    {
        m_notes->show();
        QTextEdit *edit = m_notes->textEdit;
        edit->setHtml(QStringLiteral("<p style='font-size:30pt'><i>old</i></p>"));
        // setChecked emits no clicked signal, and the old text is 30 point italic, so bold at 18
        // points can only come from the tool bar's state.
        m_notes->btn_bold->setChecked(true);
        m_notes->cb_fontSize->setCurrentText(QStringLiteral("18"));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QStringLiteral("new"));
        // The cursor stands after the last typed letter, and charFormat gives the format of the
        // character before it.
        const QTextCharFormat format = edit->textCursor().charFormat();
        QCOMPARE(format.fontPointSize(), 18.0);
        QCOMPARE(format.fontWeight(), 75);
        QVERIFY(!format.fontItalic());
        QVERIFY(m_manager->hasDataToSave());
    }

    // The corner is the top left pixel of the swatch, which lies at a different place in each of
    // the two icons.
    void colourButtonsDrawTheirSwatch_data()
    {
        QTest::addColumn<bool>("background");
        QTest::addColumn<QPoint>("corner");
        QTest::newRow("text") << false << QPoint(7, 7);
        QTest::newRow("background") << true << QPoint(12, 12);
    }
    void colourButtonsDrawTheirSwatch()
    {
        QFETCH(bool, background);
        QFETCH(QPoint, corner);
        const QColor chosen(10, 200, 30);
        // The lambda refers to a local variable. It is replaced further down, and cleanup replaces
        // it too if a failed check leaves the test early.
        cnoteswindow::s_chooseColor = [&](QWidget *, QColor) { return chosen; };
        QPushButton *button = background ? m_notes->btn_textBackgroundColor : m_notes->btn_textColor;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(background ? m_notes->m_backgroundColor : m_notes->m_textColor, chosen);
        const QImage icon = button->icon().pixmap(25, 25).toImage();
        QCOMPARE(icon.pixelColor(corner), chosen);
        // The swatch is 11 pixels square: for the text button it runs from (7, 7) to (17, 17). The
        // transparent pixels at (18, 18) and (6, 6) show that it ends there.
        QCOMPARE(icon.pixelColor(corner + QPoint(10, 10)), chosen);
        QCOMPARE(icon.pixelColor(corner + QPoint(11, 11)).alpha(), 0);
        QCOMPARE(icon.pixelColor(corner - QPoint(1, 1)).alpha(), 0);
        // A cancelled chooser changes nothing.
        cnoteswindow::s_chooseColor = [](QWidget *, QColor) { return QColor(); };
        // The chooser now returns an invalid QColor, which is also what QColorDialog gives on
        // cancel.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(background ? m_notes->m_backgroundColor : m_notes->m_textColor, chosen);
    }

    void closeQuestion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        // In the rows without a question the answer is No on purpose: a question asked by mistake
        // would keep the note open and fail the closed check as well.
        QTest::newRow("empty note") << "" << true << int(QMessageBox::No) << false << true;
        QTest::newRow("nothing unsaved") << "text" << false << int(QMessageBox::No) << false << true;
        // The question needs both conditions, some text and unsaved data; the two rows above each
        // lack one.
        QTest::newRow("no keeps it") << "text" << true << int(QMessageBox::No) << true << false;
        QTest::newRow("yes closes") << "text" << true << int(QMessageBox::Yes) << true << true;
    }
    void closeQuestion()
    {
        QFETCH(QString, text);
        QFETCH(bool, unsaved);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        m_notes->textEdit->setPlainText(text);
        m_manager->setHasDataToSave(unsaved);
        m_prompt->m_answers << QMessageBox::StandardButton(answer);
        // Turns null when the window is deleted, so the checks below can tell a closed note
        // without touching freed memory.
        QPointer<cnoteswindow> notes = m_notes;
        notes->close();
        // Closing merely schedules the deletion. Without this the pointer would still be set in
        // the rows that expect a closed note.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_prompt->m_requests.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(m_prompt->m_requests.first().text,
                QStringLiteral("Note is not saved. Are you sure you want to close this note now?"));
        QCOMPARE(notes.isNull(), closed);
        if (!closed)
            QCOMPARE(notes->textEdit->toPlainText(), text);
    }

    // The values differ from the tool bar's defaults where possible, so a field left out or
    // written in the wrong place shows up.
    void blockMatchesPythonAndRoundTrips()
    {
        m_notes->setGeometry(20, 40, 500, 300);
        m_notes->setWindowTitle(QStringLiteral("Lab note"));
        m_notes->textEdit->setHtml(QStringLiteral("<b>Pendulum</b> swings"));
        m_notes->cb_fontSize->setCurrentText(QStringLiteral("14"));
        m_notes->btn_italic->setChecked(true);
        m_notes->m_textColor = QColor(1, 2, 3);
        m_notes->m_backgroundColor = QColor(200, 100, 50);
        // Row 2 is right alignment. Loading must bring back both the row of the box and the
        // matching Qt::AlignRight.
        m_notes->cb_textAlignment->setCurrentIndex(2);
        const QByteArray bytes = saved(m_notes);
        // Position, size and html are read back from the window, because the manager or the text
        // editor may hold them in another form than the one set above.
        const QJsonObject fields { { "title", "Lab note" }, { "x", m_notes->x() }, { "y", m_notes->y() },
            { "width", m_notes->width() }, { "height", m_notes->height() }, { "html", m_notes->textEdit->toHtml() },
            { "family", m_notes->cb_fontFamilies->currentText() }, { "size", "14" }, { "bold", false },
            { "italic", true }, { "underline", false }, { "text", QJsonArray { 1, 2, 3 } },
            { "background", QJsonArray { 200, 100, 50 } }, { "alignment", 2 } };
        // A byte for byte comparison, so the order, width and encoding of the fields are covered
        // too.
        QCOMPARE(bytes, pythonBlock(fields));

        // The second note starts from defaults, so what matches afterwards came from the loaded
        // block.
        m_manager->ShowNotesWindow();
        cnoteswindow *copy = m_manager->m_pNotesWindow;
        QVERIFY(copy != m_notes);
        QCOMPARE(load(copy, bytes), 0);
        QCOMPARE(copy->textEdit->toPlainText(), QStringLiteral("Pendulum swings"));
        QCOMPARE(copy->cb_fontSize->currentText(), QStringLiteral("14"));
        QVERIFY(copy->btn_italic->isChecked());
        QVERIFY(!copy->btn_bold->isChecked());
        QCOMPARE(copy->m_textColor, QColor(1, 2, 3));
        QCOMPARE(copy->m_backgroundColor, QColor(200, 100, 50));
        QCOMPARE(copy->cb_textAlignment->currentIndex(), 2);
        QCOMPARE(copy->m_alignment, int(Qt::AlignRight));
        QCOMPARE(copy->windowTitle(), QStringLiteral("Lab note"));
    }

    // The cuts reach backwards from the end of the block: 2 touches the end tag, 3 the alignment
    // before it, and larger ones the colours and the html.
    void cutBlockGivesTruncated_data()
    {
        QTest::addColumn<int>("cut");
        QTest::newRow("end tag") << 2;
        QTest::newRow("inside the alignment") << 3;
        QTest::newRow("inside a colour") << 21;
        QTest::newRow("inside the html") << 200;
    }
    void cutBlockGivesTruncated()
    {
        QFETCH(int, cut);
        // The long html gives the deepest cut a place to fall within; apart from the cut the block
        // is an ordinary one.
        const QJsonObject fields { { "title", "t" }, { "x", 0 }, { "y", 0 }, { "width", 300 }, { "height", 200 },
            { "html", QString(200, QLatin1Char('x')) }, { "family", "DejaVu Sans" }, { "size", "12" },
            { "bold", false }, { "italic", false }, { "underline", false }, { "text", QJsonArray { 0, 0, 0 } },
            { "background", QJsonArray { 0, 0, 0 } }, { "alignment", 0 }, { "cut", cut } };
        QCOMPARE(load(m_notes, pythonBlock(fields)), int(CSorvantaWindow::LoadTruncated));
    }

    void transparentBackgroundSurvives()
    {
        QCOMPARE(m_notes->m_backgroundColor.alpha(), 0);
        const QByteArray bytes = saved(m_notes);
        // Red is set in between, so a load that skipped the background would leave it red and
        // fail.
        m_notes->m_backgroundColor = Qt::red;
        QCOMPARE(load(m_notes, bytes), 0);
        QCOMPARE(m_notes->m_backgroundColor.alpha(), 0);
    }

    // Notes may show images built into the program or embedded in the html, but must not read
    // files that the html names.
    void fileImagesLoadNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("secret.png"));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The file really exists and is readable, so an empty result below means a refusal and not
        // a missing file.
        QVERIFY(image.save(path));
        const QUrl file = QUrl::fromLocalFile(path);
        QVERIFY(!m_notes->textEdit->loadResource(QTextDocument::ImageResource, file).isValid());
        // A bare relative name has to be refused as well as a full file address.
        QVERIFY(!m_notes->textEdit->loadResource(QTextDocument::ImageResource, QUrl("secret.png")).isValid());
        const QUrl builtIn(QStringLiteral("qrc:/images/notes/Align-left_normal.png"));
        QVERIFY(m_notes->textEdit->loadResource(QTextDocument::ImageResource, builtIn).isValid());
        QString html = QStringLiteral("<p>x<img src=\"%1\"></p>").arg(file.toString());
        m_notes->SetText(html);
        QTextDocument *document = m_notes->textEdit->document();
        // The document is asked by address and by plain path, as the html could name the file
        // either way.
        QVERIFY(document->resource(QTextDocument::ImageResource, file).isNull());
        QVERIFY(document->resource(QTextDocument::ImageResource, QUrl(path)).isNull());
        QVERIFY(!document->resource(QTextDocument::ImageResource, builtIn).isNull());
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The same small picture, now carried inside the address itself as base64. This form needs
        // no file access and must load.
        const QUrl embedded(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
        QVERIFY(!document->resource(QTextDocument::ImageResource, embedded).isNull());
    }

    void printsToPdf()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("note.pdf"));
        m_notes->textEdit->setHtml(QStringLiteral("<h1>Titration</h1><p>Endpoint at <b>pH 8.2</b></p>"));
        QPrinter printer(QPrinter::HighResolution);
        // Printing goes to a file, so the test needs no printer.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        m_notes->printOn(&printer);
        QProcess pdftotext;
        // The dash makes pdftotext write to standard output. The tool must be installed, or the
        // wait below fails.
        pdftotext.start(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
        QVERIFY(pdftotext.waitForFinished(30000));
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("Titration")) && text.contains(QStringLiteral("pH 8.2")),
            qPrintable(text));
        // The print command goes through its dialog seam and prints nothing when cancelled.
        bool asked = false;
        const auto previous = cnoteswindow::s_acceptPrint;
        // The comma expression records the call and then returns false, which stands for a
        // cancelled dialog.
        cnoteswindow::s_acceptPrint = [&](QWidget *, QPrinter *) { return asked = true, false; };
        QTest::mouseClick(m_notes->btn_printPreview, Qt::LeftButton);
        // Put back before the check, because a failed QVERIFY leaves the function at once and the
        // lambda refers to the local asked.
        cnoteswindow::s_acceptPrint = previous;
        QVERIFY(asked);
    }

    // Compares nothing; it fails only if the picture cannot be saved, and judging the look is left
    // to a person.
    void reviewPicture()
    {
        m_notes->resize(600, 300);
        m_notes->show();
        m_notes->textEdit->setHtml(QStringLiteral(
            "<h2>Lab note</h2><p>The <b>pendulum</b> swung <i>twelve</i> times; <u>period</u> 1.4 s.</p>"
            "<p align='center' style='color:#c00'>Check the sensor cable</p>"));
        QVERIFY(m_notes->grab().save(reviewFolder() + QStringLiteral("/notes_formatted.png")));
    }

private:
    // Copied when the test object is built, before a test has replaced the static function, so
    // cleanup can restore the original.
    std::function<QColor(QWidget *, QColor)> m_defaultChooser = cnoteswindow::s_chooseColor;
    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CWindowsManager> m_manager;
    // Outlives cleanup and is replaced in the next init, at a time when CPrompt no longer points
    // at it.
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // A QPointer because the note deletes itself on closing, after which this reads as null.
    QPointer<cnoteswindow> m_notes;
};

QUVARIN_TEST_MAIN(TestNotes)
#include "tst_notes.moc"
