// The research PDF report, read back from real PDF files with poppler's command-line tools.
#include "testmain.h"

#include "app/desktopopener.h"
#include "app/paths.h"
#include "app/settings.h"
#include "research/researchpdf.h"
#include "research/researchprojectwindow.h"

#include "filesizelimit.h"
#include "scriptedfiledialog.h"
#include "scriptedprompt.h"
#include "standinopener.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace
{
// A4 in points and the places the layout gives them: 5 mm printer margin, the page rectangle's
// origin added once more, 10 points inside that.
constexpr double PaperWidth = 595.276;
// 5 mm is 5 / 25.4 * 72 = 14.173 points. The reservesDecideTheBreak test sets the same 5 mm on its
// own printer.
constexpr double Margin = 14.173;
// 2 * 14.173 + 10 = 38.346 points from the paper's left edge.
constexpr double ContentLeft = 2 * Margin + 10;
// The origin counted twice cancels the two margins taken off the page width, so the right texts
// end 10 points from the paper's edge, at 585.276.
constexpr double ContentRight = PaperWidth - 10;
// The margins cancel here too: 841.89 - 54 = 787.89 points from the top. Content has to end above
// this line, while the page number is drawn below it.
constexpr double BottomLimit = 2 * Margin + (841.89 - 2 * Margin) - 54;

// Takes the pages that experimentPages renders as pictures. It sits beside the folder of the test
// binary, and initTestCase creates it, so it outlives the temporary folders.
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Blocks until the tool ends and returns just its standard output; the exit code and the error
// output are dropped. A tool that cannot be started, or runs longer than 60 seconds, gives the
// marker text, which no parser below accepts, so the calling test fails on its own comparison.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return QStringLiteral("<%1 did not finish>").arg(program);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The research file is an SQLite database in spite of its suffix. A separate process reads it, so
// a test sees what has really reached the file and not what the window holds in memory. Trimming
// takes off the line end sqlite3 prints after a row.
QString sqlite(const QString &sql)
{
    return run(QStringLiteral("sqlite3"), { configFolder() + QStringLiteral("/Research/research.md"), sql })
        .trimmed();
}

// Gives -1 when pdfinfo prints no page count, for example for a missing or damaged file. Loops
// from page 1 up to this count then run zero times, and comparisons with an expected count fail.
int pageCount(const QString &pdf)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(run(QStringLiteral("pdfinfo"), { pdf }));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The trimmed, non-empty text lines of one page.
QStringList pageLines(const QString &pdf, int page)
{
    const QString number = QString::number(page);
    // The same number as first and last page limits the output to one page, and the closing dash
    // sends the text to standard output instead of a file.
    const QString text = run(QStringLiteral("pdftotext"),
        { QStringLiteral("-f"), number, QStringLiteral("-l"), number, pdf, QStringLiteral("-") });
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Ligatures ("fi") read back as their letters.
        const QString trimmed
            = line.normalized(QString::NormalizationForm_KC).trimmed().remove(QLatin1Char('\f'));
        // pdftotext ends a page with a form feed. Dropping what is empty after trimming keeps it
        // from becoming a line, so the last line of a page is its footer number.
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines;
}

// Joins the pages in order, so the header texts and page numbers of each page stand between the
// content lines. Tests that look for a sequence must allow for them, as inOrder does.
QStringList allLines(const QString &pdf)
{
    QStringList lines;
    for (int page = 1; page <= pageCount(pdf); ++page)
        lines << pageLines(pdf, page);
    return lines;
}

// The origin is the top left corner of the paper and y grows downwards, so yMin is the upper edge
// of the word and a larger yMin is further down.
struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};

// The words of one page with their boxes in points.
// The first page that has this whole line, or -1.
int pageOf(const QString &pdf, const QString &line)
{
    for (int page = 1; page <= pageCount(pdf); ++page) {
        if (pageLines(pdf, page).contains(line))
            return page;
    }
    return -1;
}

// Reads the word boxes from pdftotext's HTML output. The text is taken as it stands there: unlike
// in pageLines, ligatures are not split and HTML escapes are not resolved, so look for words that
// contain neither.
QList<Word> pageWords(const QString &pdf, int page)
{
    const QString number = QString::number(page);
    const QString html = run(QStringLiteral("pdftotext"),
        { QStringLiteral("-bbox"), QStringLiteral("-f"), number, QStringLiteral("-l"), number, pdf,
            QStringLiteral("-") });
    QList<Word> words;
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    auto it = word.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The text is the fifth capture but the first member of Word; the four numbers follow in
        // the order of the attributes.
        words << Word { m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
            m.captured(3).toDouble(), m.captured(4).toDouble() };
    }
    return words;
}

// The lowest word of this text on the page.
Word findWord(const QList<Word> &words, const QString &text)
{
    // The start value lies above the page, so the first match replaces it. Without a match the box
    // stays at -1, which fails the position checks. Taking the lowest match matters for page
    // numbers: a 2 in the body text stands above the 2 in the footer.
    Word found { QString(), -1, -1, -1, -1 };
    for (const Word &w : words) {
        if (w.text == text && w.yMin > found.yMin)
            found = w;
    }
    return found;
}

// The highest word that starts below the given y.
Word firstWordBelow(const QList<Word> &words, double y)
{
    // The start value lies below any page. The strict comparison keeps the first listed word when
    // several share the same top edge, so for a line of text this is the word pdftotext names
    // first. With nothing below y, the text is empty and yMin stays 1e9.
    Word found { QString(), -1, 1e9, -1, -1 };
    for (const Word &w : words) {
        if (w.yMin > y && w.yMin < found.yMin)
            found = w;
    }
    return found;
}

// How many images of the given pixel width the report embeds (icons are 400 pixels wide).
int imagesOfWidth(const QString &pdf, int width)
{
    int count = 0;
    // The columns of the list begin with page, number, type and width, so cells[2] is the type and
    // cells[3] the width.
    const QStringList rows = run(QStringLiteral("pdfimages"), { QStringLiteral("-list"), pdf }).split('\n');
    for (const QString &row : rows) {
        const QStringList cells = row.simplified().split(QLatin1Char(' '));
        // Asking for the type image leaves out the table's heading and the soft masks, which have
        // rows of their own and would count a transparent picture twice.
        if (cells.size() > 4 && cells[2] == QLatin1String("image") && cells[3].toInt() == width)
            ++count;
    }
    return count;
}

// True when `expected` appear in `lines` in this order (each as a whole line).
bool inOrder(const QStringList &lines, const QStringList &expected, QString *missing)
{
    // Other lines may stand between the expected ones. The search goes on after each match, so two
    // equal entries in a row, such as two dashes, need two separate lines in the report. On
    // failure, missing names the first entry that was not found after its predecessor.
    int from = 0;
    for (const QString &line : expected) {
        const int at = lines.indexOf(line, from);
        if (at < 0) {
            *missing = line;
            return false;
        }
        from = at + 1;
    }
    return true;
}

// Makes a picture of one plain colour, creating its folder when needed. The suffix of the path
// selects the image format. A failed save gives an empty path.
QString pictureFile(const QString &path, int width, int height, QColor colour = Qt::red)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path) ? path : QString();
}

} // namespace

class TestResearchPdf : public QObject
{
    Q_OBJECT

    std::unique_ptr<CSettings> m_settings;
    // Records each message box and answers it with Ok. It is installed for the whole run, and init
    // clears its record before each test.
    ScriptedPrompt m_prompt { QMessageBox::Ok };
    quvarin::test::StandInOpener m_desktop;
    // Holds the empty QML page for the whole run.
    QTemporaryDir m_pages;
    // Takes the reports and the test pictures. It is not emptied between tests, so a file written
    // by one test is still there for the next.
    QTemporaryDir m_out;
    QUrl m_emptyPage;
    // A measurement name and its id, taken from the window's own list in initTestCase, so the
    // tests depend on no fixed id. An id of 0 stands for no measurement, as the entries with
    // measurementId 0 show.
    QString m_heightName;
    int m_heightId = 0;

    std::unique_ptr<CResearchWindow> window(const ResearchValues &values = ResearchValues())
    {
        // The window gets the empty page instead of a real one; the tests work on its values and
        // its export, not on its user interface.
        auto w = std::make_unique<CResearchWindow>(nullptr, Qt::WindowFlags(), m_emptyPage);
        // The values go straight into the member and the name is set afterwards, because the name
        // is not taken from ResearchValues. It is the text every report page starts with.
        w->m_values = values;
        w->setResearchName(QStringLiteral("Cress and light"));
        return w;
    }

    // A research with every printed part filled in, which gives a report of exactly two pages.
    // Tests change single fields and rely on that count. It needs m_heightId, so it is of use only
    // after initTestCase.
    ResearchValues full() const
    {
        ResearchValues v;
        v.school = QStringLiteral("Hill School");
        // The blanks around this and some later values are deliberate: the report has to show 7B,
        // Light hours and Every hour without them.
        v.class_ = QStringLiteral(" 7B ");
        v.student_name = QStringLiteral("Ana Lee");
        v.research_question = QStringLiteral("Does light make cress grow faster?");
        v.scientific_background = QStringLiteral("Plants use light for photosynthesis.");
        v.hypothesis = QStringLiteral("More light gives taller cress.");
        // Marks a field that must stay out of the report; blocksInTheirOrder looks for this text
        // and expects not to find it.
        v.research_title = QStringLiteral("Never printed");
        // The second entry has only a blank name. It has to disappear without leaving a dash.
        v.independant_variable
            = QStringLiteral("[{\"type\":0,\"variable\":\" Light hours "
                             "\",\"measurementId\":0,\"explanation\":null},{\"variable\":\" \"}]");
        v.num_treatments = 3;
        v.treatments_detail = QStringLiteral("4, 8 and 12 hours");
        v.dependant_variable = QStringLiteral(
            "[{\"type\":1,\"variable\":\"Height\",\"measurementId\":%1,\"explanation\":\"measured daily\"}]")
                                   .arg(m_heightId);
        v.constant_factors = QStringLiteral("[{\"variable\":\"Water\"},{\"variable\":\"Soil\"}]");
        v.num_controls = 2;
        v.controls = QStringLiteral("A dark box");
        v.duration = QStringLiteral("07:00:00:00");
        v.sampling_rate = QStringLiteral(" Every hour ");
        v.repetitions = 4;
        // One item has a name and the other only a materialText, so both ways of naming a material
        // appear in the report.
        v.materials
            = QStringLiteral("[{\"isChecked\":false,\"name\":\"Cress seeds\"},{\"materialText\":\"Ruler\"}]");
        v.protocol = QStringLiteral("Sow the seeds and measure every day.");
        v.conclusions = QStringLiteral("Light helps.");
        // An empty list keeps the experiments page out, which would otherwise be a third page.
        v.experiments = QStringLiteral("[]");
        return v;
    }

    // Exports without the file dialog and returns the path of the report. Calls with the default
    // name write to the same file, so read one report before writing the next. If the desktop has
    // not answered within 30 seconds the path is empty, and the checks on the report then fail.
    QString write(const ResearchValues &values, const QString &name = QStringLiteral("report.pdf"))
    {
        auto w = window(values);
        const QString path = m_out.filePath(name);
        w->exportToPDFFile(path);
        // The window stays until the desktop has answered for the report: a box is the window's.
        if (!QTest::qWaitFor([&w] { return answered(w.get()); }, 30000))
            return QString();
        return path;
    }

    // The desktop has answered for every file the window gave it.
    static bool answered(const CResearchWindow *w) { return w->findChildren<CDesktopOpener *>().isEmpty(); }
    // No file went to the desktop, nor is one on its way.
    bool nothingHandedOver(const CResearchWindow *w) const
    {
        return answered(w) && m_desktop.opened().isEmpty();
    }

private slots:
    void initTestCase()
    {
        m_settings = std::make_unique<CSettings>();
        // Installed before the first window exists, so no real message box can stop the run.
        CPrompt::setBackend(&m_prompt);
        QVERIFY(m_desktop.isValid());
        QFile page(m_pages.filePath(QStringLiteral("Empty.qml")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("import QtQuick 2.12\nItem {}\n");
        m_emptyPage = QUrl::fromLocalFile(page.fileName());
        QVERIFY(QDir().mkpath(reviewFolder()));
        // This window serves only to read the measurement list. Without a usable measurement the
        // dependent variable tests would mean nothing, so the whole run stops here.
        auto w = window();
        QVERIFY(!w->workbookMeasurementNames().isEmpty());
        m_heightName = w->workbookMeasurementNames().first();
        m_heightId = w->workbookMeasurementIdForDisplayName(m_heightName);
        QVERIFY(m_heightId != 0);
    }
    void cleanupTestCase()
    {
        // The prompt is a member of this object, so it must no longer be the backend when the
        // object goes away.
        CPrompt::setBackend(nullptr);
        m_settings.reset();
    }
    // Runs before each test and each data row. Removing the research folder gives every row an
    // empty database: some tests check that the folder was not created, and
    // openFailureSaysWhereTheFileIs reads the table without naming a research.
    void init()
    {
        QDir(configFolder() + QStringLiteral("/Research")).removeRecursively();
        m_prompt.reset();
        // Tests that expect nothing to be opened rely on the desktop's record being empty from
        // here on.
        QVERIFY(m_desktop.settle());
    }

    void blocksInTheirOrder()
    {
        const QString pdf = write(full());
        QVERIFY(run(QStringLiteral("pdfinfo"), { pdf }).contains(QLatin1String("595 x 842 pts (A4)")));
        // The count shows that the empty experiments list adds no page.
        QCOMPARE(pageCount(pdf), 2);
        const QStringList lines = allLines(pdf);
        QString missing;
        // The closing 2 is the footer number of the second page, which is why it follows the
        // conclusions. The header lines of page 2 fall somewhere in between and are skipped by the
        // search.
        QVERIFY2(
            inOrder(lines,
                { "Cress and light", "Hill School 7B Ana Lee", "Does light make cress grow faster?",
                    "Scientific background", "Plants use light for photosynthesis.", "Your Hypothesis",
                    "More light gives taller cress.", "Independent Variable", "Variables", "Light hours",
                    "Number of treatments 3", "4, 8 and 12 hours", "Dependent Variable", "I measure: Height",
                    "The measurement is: " + m_heightName, "measured daily", "Constant factors", "Water",
                    "Soil", "Controls", "The research has 2 controls.", "A dark box", "Duration",
                    "duration of the experiment", "07:00:00:00", "and the sample rate is: Every hour",
                    "Repetitions", "The experiment will be repeated: 4", "Materials and peripheral equipment",
                    "Cress seeds", "Ruler", "Protocol", "Sow the seeds and measure every day.", "Conclusions",
                    "Light helps.", "2" },
                &missing),
            qPrintable(missing + QStringLiteral(" not in order in:\n") + lines.join('\n')));
        QVERIFY(!lines.join('\n').contains(QLatin1String("Never printed")));
        // The dash stands for an empty text, and here no text is empty.
        QVERIFY(!lines.contains(QStringLiteral("—")));
        QVERIFY(!lines.contains(QStringLiteral("My experiments")));
    }

    void emptyTextsShowADash()
    {
        // Default values leave all texts empty and all counts at zero; only the research name is
        // set by window().
        const QString pdf = write(ResearchValues());
        const QStringList lines = allLines(pdf);
        QString missing;
        QVERIFY2(inOrder(lines,
                     { "Cress and light", "—", "Scientific background", "—", "Your Hypothesis", "—",
                         "Independent Variable", "Variables", "—", "—", "Dependent Variable",
                         "I measure:", "Constant factors", "—", "Controls", "—", "Duration",
                         "duration of the experiment", "—", "Materials and peripheral equipment", "—",
                         "Protocol", "—", "Conclusions", "—" },
                     &missing),
            qPrintable(missing + QStringLiteral(" not in order in:\n") + lines.join('\n')));
        QCOMPARE(lines.count(QStringLiteral("—")), 11);
        QVERIFY(!lines.join('\n').contains(QLatin1String("The measurement is:")));
    }

    void countLinesOnlyAboveZero_data()
    {
        QTest::addColumn<int>("treatments");
        QTest::addColumn<int>("controls");
        QTest::addColumn<int>("repetitions");
        // The rows use 0 and 1 because the change lies between them; 1 is the smallest count that
        // is printed.
        QTest::newRow("all zero") << 0 << 0 << 0;
        QTest::newRow("all set") << 20 << 1 << 2;
        QTest::newRow("repetitions only") << 0 << 0 << 1;
    }
    void countLinesOnlyAboveZero()
    {
        QFETCH(int, treatments);
        QFETCH(int, controls);
        QFETCH(int, repetitions);
        ResearchValues v = full();
        v.num_treatments = treatments;
        v.num_controls = controls;
        v.repetitions = repetitions;
        const QString pdf = write(v);
        const QStringList lines = allLines(pdf);
        // With a count of 0 this looks for the line ending in 0 and expects it to be absent; with
        // 20 it looks for Number of treatments 20 and expects it. The next checks work the same
        // way.
        QCOMPARE(lines.contains(QStringLiteral("Number of treatments %1").arg(treatments)), treatments > 0);
        QCOMPARE(lines.contains(QStringLiteral("The research has %1 controls.").arg(controls)), controls > 0);
        QCOMPARE(lines.contains(QStringLiteral("Repetitions")), repetitions > 0);
        QCOMPARE(lines.contains(QStringLiteral("The experiment will be repeated: %1").arg(repetitions)),
            repetitions > 0);
        // Finds a zero count after a colon in whatever line it might stand. The duration
        // 07:00:00:00 does not match, as no blank follows its colons.
        QVERIFY(!lines.join('\n').contains(QLatin1String(": 0")));
        // Five plan icons, the sixth only with repetitions.
        QCOMPARE(imagesOfWidth(pdf, 400), repetitions > 0 ? 6 : 5);
    }

    void dependentEntries_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        const QStringList single { "Dependent Variable", "I measure:", "Constant factors" };
        const QStringList noEntries { "The measurement is: —", "I measure: —" };
        QTest::newRow("none") << "[]" << single << noEntries;
        // Text that cannot be parsed as JSON counts as an empty list.
        QTest::newRow("malformed") << "{oops" << single << noEntries;
        // A number, a string and an object with neither a name nor a measurement are all passed
        // over.
        QTest::newRow("nothing usable")
            << "[5, \"x\", {\"variable\":\" \",\"measurementId\":0}]" << single << noEntries;
        // One filled part is enough to keep an entry. The first has just a measurement and the
        // second just a name; each prints both lines, with a dash for the part it lacks. The blank
        // explanation prints nothing.
        QTest::newRow("empty parts") << QStringLiteral(
            "[{\"variable\":\"\",\"measurementId\":%1},"
            "{\"variable\":\" Mass \",\"measurementId\":0,\"explanation\":\"  \"}]")
                                            .arg(m_heightId)
                                     << QStringList { "I measure: —", "The measurement is: " + m_heightName,
                                            "I measure: Mass", "The measurement is: —", "Constant factors" }
                                     << QStringList { "I measure:" };
        // An id the workbook does not know prints a dash, while the entry's name and its trimmed
        // explanation still appear.
        QTest::newRow("unknown measurement")
            << "[{\"variable\":\"Height\",\"measurementId\":999999,\"explanation\":\" daily \"}]"
            << QStringList { "I measure: Height", "The measurement is: —", "daily", "Constant factors" }
            << QStringList { "I measure:" };
    }
    void dependentEntries()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        ResearchValues v = full();
        v.dependant_variable = json;
        const QStringList lines = allLines(write(v));
        QString missing;
        QVERIFY2(inOrder(lines, expected, &missing),
            qPrintable(missing + QStringLiteral(" missing in:\n") + lines.join('\n')));
        for (const QString &line : absent)
            QVERIFY2(!lines.contains(line), qPrintable(line));
    }

    void materialItems_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("items");
        // The name wins over materialText, which is used only when the name is blank. An object
        // with neither and a plain number give no item.
        QTest::newRow("name before text") << "[{\"name\":\" Beaker \",\"materialText\":\"no\"},{\"name\":\" "
                                             "\",\"materialText\":\" Lamp \"},"
                                             "{\"isChecked\":true},7]"
                                          << QStringList { "Beaker", "Lamp" };
        // In this and the next two rows nothing usable is left, and the block shows a single dash.
        QTest::newRow("empty list") << "[]" << QStringList { "—" };
        QTest::newRow("not an array") << "{\"name\":\"x\"}" << QStringList { "—" };
        QTest::newRow("only blank items") << "[{\"name\":\"\"}]" << QStringList { "—" };
    }
    void materialItems()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, items);
        ResearchValues v = full();
        v.materials = json;
        const QStringList lines = allLines(write(v));
        const int from = lines.indexOf(QStringLiteral("Materials and peripheral equipment"));
        const int to = lines.indexOf(QStringLiteral("Protocol"));
        QVERIFY(from >= 0 && to > from);
        QCOMPARE(lines.mid(from + 1, to - from - 1), items);
    }

    // Every page carries the header's two texts and its number; content starts 38 points from the
    // paper's left edge, the right texts end 10 points from its right edge, and the first page
    // leaves 8 points more under its header.
    void pagesHeadersAndPositions()
    {
        ResearchValues v = full();
        QStringList steps;
        // Forty lines fit on a page of their own but not in what is left of page 2, so the block
        // moves to page 3 as a whole. The 120 lines of longBlockRunsOnAcrossPages are the other
        // case, where no page is tall enough.
        for (int i = 1; i <= 40; ++i)
            steps << QStringLiteral("Step%1 water the tray and write down the height.").arg(i);
        v.protocol = steps.join('\n');
        const QString pdf = write(v);
        const int pages = pageCount(pdf);
        QCOMPARE(pages, 3);
        // The protocol is one block: all of it on the page after the one its heading would start.
        QVERIFY(!pageLines(pdf, 2).join('\n').contains(QLatin1String("Step1 ")));
        // Joining with line ends shows that the 40 steps follow each other directly, with no step
        // wrapped and nothing between them.
        QVERIFY(pageLines(pdf, 3).join('\n').contains(steps.join('\n')));

        QVector<double> gaps(pages);
        for (int page = 1; page <= pages; ++page) {
            const QStringList lines = pageLines(pdf, page);
            // value(0) gives an empty string for a page without text, so the comparison fails and
            // returns before last() is called on an empty list.
            QCOMPARE(lines.value(0), QStringLiteral("Cress and light"));
            QVERIFY(lines.contains(QStringLiteral("Hill School 7B Ana Lee")));
            QCOMPARE(lines.last(), QString::number(page));

            const QList<Word> words = pageWords(pdf, page);
            const Word name = findWord(words, QStringLiteral("Cress"));
            QVERIFY(qAbs(name.xMin - ContentLeft) < 2);
            const Word student = findWord(words, QStringLiteral("Lee"));
            QVERIFY2(qAbs(student.xMax - ContentRight) < 2, qPrintable(QString::number(student.xMax)));
            const Word number = findWord(words, QString::number(page));
            QVERIFY2(qAbs(number.xMax - ContentRight) < 2, qPrintable(QString::number(number.xMax)));
            QVERIFY(number.yMin > BottomLimit);
            // The distance from the lower edge of the name to the next word under the header. Only
            // the gaps of pages 1 and 3 are compared below.
            gaps[page - 1] = firstWordBelow(words, name.yMax).yMin - name.yMax;
        }
        // Pages 1 and 3 start with a text block at the content's start (page 2 with a gap).
        QCOMPARE(firstWordBelow(pageWords(pdf, 1), 60).text, QStringLiteral("Does"));
        QCOMPARE(firstWordBelow(pageWords(pdf, 3), 50).text, QStringLiteral("Step1"));
        QVERIFY(qAbs(firstWordBelow(pageWords(pdf, 3), 50).xMin - ContentLeft) < 2);
        // Both pages begin with a text block, so the block's own offset cancels out and the
        // difference is the 8 extra points of page 1, with 2 points of tolerance.
        QVERIFY2(gaps[0] - gaps[2] > 6 && gaps[0] - gaps[2] < 10,
            qPrintable(QStringLiteral("%1 %2").arg(gaps[0]).arg(gaps[2])));
    }

    // A block taller than a page runs on from under its heading across the pages it needs; every
    // line arrives, in order, and none is drawn into the footer.
    void longBlockRunsOnAcrossPages()
    {
        ResearchValues v = full();
        QStringList steps;
        // 120 lines are more than one page can hold, so moving the block to a new page would not
        // make it fit.
        for (int i = 0; i < 120; ++i)
            steps << QStringLiteral("Step%1 water the tray and write down the height.").arg(i);
        v.protocol = steps.join('\n');
        const QString pdf = write(v);
        const QStringList lines = allLines(pdf);
        QString missing;
        QVERIFY2(
            inOrder(lines, QStringList { "Protocol" } + steps + QStringList { "Conclusions", "Light helps." },
                &missing),
            qPrintable(missing + QStringLiteral(" not in order in:\n") + lines.join('\n')));
        // The block starts directly under its heading instead of leaving the heading alone on the
        // page.
        QCOMPARE(pageOf(pdf, steps.first()), pageOf(pdf, QStringLiteral("Protocol")));
        const int last = pageOf(pdf, steps.last());
        // The steps reach at least two pages beyond the one they start on, so at least one page in
        // between carries nothing but steps.
        QVERIFY(last > pageOf(pdf, steps.first()) + 1);
        // The conclusions still fit under the last step, so they add no page.
        QCOMPARE(pageCount(pdf), last);
        for (int page = 1; page <= last; ++page) {
            QCOMPARE(pageLines(pdf, page).last(), QString::number(page));
            for (const Word &word : pageWords(pdf, page)) {
                // Only the step lines are measured, because the footer number lies below the limit
                // on purpose.
                if (word.text.startsWith(QLatin1String("Step")))
                    QVERIFY2(word.yMax < BottomLimit,
                        qPrintable(QStringLiteral("%1 on page %2 ends at %3")
                                       .arg(word.text)
                                       .arg(page)
                                       .arg(word.yMax)));
            }
        }
    }

    // The reserves, placed just inside and just outside the room they need.
    void reservesDecideTheBreak_data()
    {
        QTest::addColumn<QString>("what");
        // Room is the space in points beyond what the item itself needs. A negative value means
        // that the item is that much too tall.
        QTest::addColumn<double>("room");
        QTest::addColumn<bool>("newPage");
        // A heading asks for 36 points under itself, so 35 moves it to a new page and 37 keeps it.
        QTest::newRow("heading without its reserve") << "heading" << 35.0 << true;
        QTest::newRow("heading with its reserve") << "heading" << 37.0 << false;
        QTest::newRow("body block just fits") << "block" << 1.0 << false;
        QTest::newRow("body block just too tall") << "block" << -1.0 << true;
        QTest::newRow("plan title without its 68") << "title" << 67.0 << true;
        QTest::newRow("plan title with its 68") << "title" << 69.0 << false;
        // 9 points are too few for a rule and 11 are enough.
        QTest::newRow("rule") << "rule" << 9.0 << true;
        QTest::newRow("rule fits") << "rule" << 11.0 << false;
        // The gap added is 24 points: with 23 left it passes the limit, with 25 it does not.
        QTest::newRow("gap passing the limit") << "gap" << 23.0 << true;
        QTest::newRow("gap within") << "gap" << 25.0 << false;
    }
    // Drives the layout functions directly, without an export. It puts the cursor at a computed
    // distance above the bottom limit, draws one item and looks at the page number to see whether
    // the page was changed.
    void reservesDecideTheBreak()
    {
        QFETCH(QString, what);
        QFETCH(double, room);
        QFETCH(bool, newPage);
        auto w = window();
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_out.filePath(QStringLiteral("layout.pdf")));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
        // Declared after the printer, so a check that fails and returns early still ends the
        // painter before the printer it paints on is gone.
        QPainter painter;
        QVERIFY(painter.begin(&printer));
        ResearchPdfLayout layout(w.get(), &painter, &printer);
        layout.drawPageHeader();
        // Content starts at headerBottom, and a new page puts the cursor there again, which the
        // last two checks build on.
        layout.cursor = layout.headerBottom;
        // Device units per point. At 1200 dpi this would be 1200 / 72 = 16.67. Lengths in points
        // have to be multiplied by it before they are compared with the cursor.
        const double s = layout.s;
        QCOMPARE(s, printer.resolution() / 72.0);

        const bool heading = what == QLatin1String("heading");
        const double reserve = heading ? 36 : 0;
        const int size = heading ? 14 : 12;
        // A block's own need: its height and its space after.
        const double need
            = layoutDrawWrappedBlock(layout, QStringLiteral("Protocol"), size, heading, Qt::black, 8)
            - layout.headerBottom;
        // For the title, the rule and the gap, room is already the whole distance from the cursor
        // to the limit, so their own need counts as 0.
        const QMap<QString, double> needs { { "heading", need }, { "block", need }, { "title", 0 },
            { "rule", 0 }, { "gap", 0 } };
        // For the gap row with 23 this puts the cursor 23 points above the limit. Only room is
        // scaled, as the needs are already in device units.
        layout.cursor = layout.bottomLimit - needs[what] - room * s;
        if (what == QLatin1String("heading") || what == QLatin1String("block"))
            layout.cursor = layoutDrawWrappedBlock(
                layout, QStringLiteral("Protocol"), size, heading, Qt::black, 8, reserve);
        else if (what == QLatin1String("title"))
            layoutDrawPlanTitleWithIcon(
                layout, QStringLiteral("Duration"), QStringLiteral(":/images/Research/duration.png"));
        else if (what == QLatin1String("rule"))
            layoutDrawHorizontalRule(layout);
        else
            layout.addGap(24);
        QCOMPARE(layout.pageNumber, newPage ? 2 : 1);
        // The gap is not swallowed or split by the page change: the new page begins with the full
        // 24 points.
        if (newPage && what == QLatin1String("gap"))
            QVERIFY(qAbs(layout.cursor - (layout.headerBottom + 24 * s)) < 0.01);
        // The block is drawn from the top of the new page. The cursor moves by the block's own
        // need alone, so the reserve is only asked for and never used up.
        if (newPage && (heading || what == QLatin1String("block")))
            QVERIFY(qAbs(layout.cursor - (layout.headerBottom + need)) < 1);
        painter.end();
    }

    // Entries of type 1 name a picture file themselves. Types 0 and 2 name a lab file, and their
    // picture is the one in LabImages with the same base name: /r/run.swk leads to run.PNG and
    // /r/data.csv to data.png. An entry without a readable picture leaves no name in the report.
    void experimentPages()
    {
        const QString labImages = configFolder() + QStringLiteral("/Research/LabImages");
        const QString shot
            = pictureFile(m_out.filePath(QStringLiteral("files/shot.png")), 400, 200, Qt::green);
        // Upper-case suffix first: the other picture must not be used.
        pictureFile(labImages + QStringLiteral("/run.PNG"), 300, 100);
        // Each lab picture has its own width, so the widths in the finished PDF tell which file
        // was used. The two run files differ only in case and need a file system that keeps them
        // apart.
        pictureFile(labImages + QStringLiteral("/run.png"), 200, 100);
        pictureFile(labImages + QStringLiteral("/data.png"), 320, 100);
        QFile broken(m_out.filePath(QStringLiteral("files/broken.png")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The file exists but cannot be decoded, which is a different case from gone.png, which
        // does not exist.
        broken.write("not a picture");
        broken.close();
        ResearchValues v = full();
        // The first path has blanks around it and no name, so shot.png has to come from the
        // trimmed path. The entry of type 7 points to a good picture and is still left out because
        // of its type.
        v.experiments = QStringLiteral("[{\"type\":1,\"path\":\" %1 \",\"name\":\"\"},"
                                       "{\"type\":0,\"path\":\"/r/run.swk\",\"name\":\"Run one\"},"
                                       "{\"type\":0,\"path\":\"/r/lone.qvd\",\"name\":\"lone.qvd\"},"
                                       "{\"type\":1,\"path\":\"%2\",\"name\":\"broken.png\"},"
                                       "{\"type\":1,\"path\":\"/r/gone.png\",\"name\":\"gone.png\"},"
                                       "{\"type\":7,\"path\":\"%1\",\"name\":\"odd\"},"
                                       "{\"type\":2,\"path\":\"/r/data.csv\",\"name\":\"data.csv\"}]")
                            .arg(shot, broken.fileName());
        // Has to be set before the export. The test also fails if this warning does not appear.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^exportToPDF: failed to load image: \".*broken.png\"")));
        const QString pdf = write(v);
        const int pages = pageCount(pdf);
        // The experiments start a page of their own after the conclusions.
        const int first = pageOf(pdf, QStringLiteral("My experiments"));
        QCOMPARE(first, pageOf(pdf, QStringLiteral("Light helps.")) + 1);
        QCOMPARE(pageLines(pdf, first).value(2), QStringLiteral("My experiments"));
        const QStringList lines = allLines(pdf);
        QString missing;
        QVERIFY2(inOrder(lines, { "My experiments", "shot.png", "Run one", "data.csv" }, &missing),
            qPrintable(missing));
        for (const char *left : { "lone.qvd", "broken.png", "gone.png", "odd" })
            QVERIFY2(!lines.contains(QLatin1String(left)), left);
        QCOMPARE(lines.last(), QString::number(pages));
        QCOMPARE(imagesOfWidth(pdf, 300), 1);
        QCOMPARE(imagesOfWidth(pdf, 200), 0);
        QCOMPARE(imagesOfWidth(pdf, 320), 1);

        // Renders the first and the last page into the review folder for looking at. The test
        // itself checks only that the files are there.
        for (int page : { 1, pages }) {
            const QString picture
                = reviewFolder() + QStringLiteral("/research_pdf_page%1").arg(page == 1 ? "1" : "last");
            // With -singlefile the picture gets the given name plus .png, without a page number,
            // which the check below depends on.
            run(QStringLiteral("pdftoppm"),
                { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"),
                    QString::number(page), QStringLiteral("-l"), QString::number(page),
                    QStringLiteral("-singlefile"), pdf, picture });
            QVERIFY(QFile::exists(picture + QStringLiteral(".png")));
        }
    }

    // An experiment's path and name are read without blanks around them, the name given or taken
    // from the path.
    void experimentEntryNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("readPath");
        QTest::addColumn<QString>("readName");
        QTest::newRow("given, blanks around") << "a/leaf.png"
                                              << "  Leaf  "
                                              << "a/leaf.png"
                                              << "Leaf";
        // Only the ends of the path are trimmed, so the blank inside it stays. The name cut from
        // it is trimmed once more and becomes tpn.
        QTest::newRow("from the path, blank after the folder") << "a/ tpn"
                                                               << ""
                                                               << "a/ tpn"
                                                               << "tpn";
        QTest::newRow("from the path, blanks around it") << " a/tpn "
                                                         << ""
                                                         << "a/tpn"
                                                         << "tpn";
        // A name of blanks counts as no name, so the path supplies it.
        QTest::newRow("blank given name") << "a/tpn "
                                          << "   "
                                          << "a/tpn"
                                          << "tpn";
    }
    void experimentEntryNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, readPath);
        QFETCH(QString, readName);
        // Calls the reader directly, without a window or a PDF. Both texts are filled in by one
        // arg call, so a percent sign in the path cannot be taken for a placeholder of the name.
        const QVector<PdfExperimentEntry> entries = readPdfExperimentEntries(
            QStringLiteral("[{\"type\":1,\"path\":\"%1\",\"name\":\"%2\"}]").arg(path, name));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().path, readPath);
        QCOMPARE(entries.first().name, readName);
    }

    void noExperimentsPageWithoutPictures()
    {
        ResearchValues v = full();
        v.experiments = QStringLiteral("[{\"type\":0,\"path\":\"/r/lone.qvd\",\"name\":\"lone.qvd\"}]");
        const QString withLab = write(v);
        // A non-empty list opens the page even when no entry has a picture.
        QCOMPARE(pageCount(withLab), 3);
        QCOMPARE(pageLines(withLab, 3).value(2), QStringLiteral("My experiments"));
        QVERIFY(!allLines(withLab).contains(QStringLiteral("lone.qvd")));
        // An empty array and an object in place of an array give no entries, so no page is opened
        // and the report stays at two pages.
        for (const QString &none :
            { QStringLiteral("[]"), QStringLiteral(""), QStringLiteral("{\"a\":1}") }) {
            v.experiments = none;
            const QString pdf = write(v);
            QCOMPARE(pageCount(pdf), 2);
            QVERIFY(!allLines(pdf).contains(QStringLiteral("My experiments")));
        }
    }

    // A picture taller than the rest of the page ends at the bottom limit, its aspect kept.
    void tallPictureEndsAtTheBottomLimit()
    {
        // Three times as high as wide, so a changed aspect shows up clearly in the measurement
        // below.
        const QString tall = pictureFile(m_out.filePath(QStringLiteral("files/tall.png")), 100, 300);
        ResearchValues v = full();
        v.experiments = QStringLiteral("[{\"type\":1,\"path\":\"%1\",\"name\":\"tall.png\"}]").arg(tall);
        const QString pdf = write(v);
        // Two pages of text, one with the My experiments heading, and a fourth for this picture,
        // which begins with its caption.
        QCOMPARE(pageCount(pdf), 4);
        QCOMPARE(pageLines(pdf, 4).value(2), QStringLiteral("tall.png"));
        const QString prefix = m_out.filePath(QStringLiteral("tall"));
        run(QStringLiteral("pdftoppm"),
            { QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-f"),
                QStringLiteral("4"), QStringLiteral("-l"), QStringLiteral("4"), QStringLiteral("-singlefile"),
                pdf, prefix });
        const QImage page(prefix + QStringLiteral(".png"));
        QVERIFY(!page.isNull());
        // Starts empty and grows with each red pixel into the box around all of them, which is the
        // picture as drawn.
        QRect red;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                // The thresholds let slightly blended pixels at the edge count as red, while black
                // text and white paper do not.
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                    red |= QRect(x, y, 1, 1);
            }
        }
        const double scale = 2.0; // pixels per point at 144 dpi
        // bottom() is the last red row, so adding 1 gives the lower edge. The limit of 787.89
        // points lies at 1575.8 pixels here, and the edge may be up to 2 pixels away.
        QVERIFY2(
            qAbs((red.bottom() + 1) / scale - BottomLimit) < 1.0, qPrintable(QString::number(red.bottom())));
        QVERIFY(qAbs(red.left() / scale - ContentLeft) < 1.0);
        // The picture is enlarged to use the height of the page; more than 600 points cannot come
        // from a small copy placed at the bottom.
        QVERIFY(red.height() > 600 * scale);
        QVERIFY2(qAbs(double(red.height()) / red.width() - 3.0) < 0.03,
            qPrintable(QStringLiteral("%1 x %2").arg(red.width()).arg(red.height())));
    }

    void proposedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::newRow("slash and colon") << "a/b:c"
                                         << "a_b_c";
        // Each of the nine characters becomes one underscore, and the blanks at both ends are
        // removed instead of replaced.
        QTest::newRow("all nine") << " \\/:*?\"<>|x "
                                  << "_________x";
        // A name with nothing left after trimming falls back to Research.
        QTest::newRow("blank") << "   "
                               << "Research";
        QTest::newRow("trimmed") << "  Plant growth  "
                                 << "Plant growth";
    }
    void proposedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, base);
        QCOMPARE(sanitizePdfBaseName(name), base);
        // No answer is scripted, so the dialog returns as if cancelled and only its request is
        // recorded.
        ScriptedFileDialog dialog;
        auto w = window(full());
        w->setResearchName(name);
        w->exportToPDF();
        QCOMPARE(dialog.m_requests.size(), 1);
        const CFileDialog::Request request = dialog.m_requests[0];
        QCOMPARE(request.kind, CFileDialog::SaveName);
        QCOMPARE(request.caption, QStringLiteral("Save Research PDF"));
        QCOMPARE(request.filter, QStringLiteral("PDF Files (*.pdf);;All Files (*)"));
        QCOMPARE(request.startPath,
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/') + base
                + QStringLiteral(".pdf"));
        // Cancelled: nothing written, saved, asked or opened.
        QVERIFY(!QFileInfo::exists(configFolder() + QStringLiteral("/Research")));
        QVERIFY(m_prompt.m_requests.isEmpty());
        QVERIFY(nothingHandedOver(w.get()));
        QCOMPARE(w->m_values.created_pdf, QString());
    }

    // The suffix .pdf is accepted in any mix of cases and then kept as typed. Otherwise it is
    // appended, never put in place of another one: notes.txt becomes notes.txt.pdf.
    void chosenPathIsWrittenSavedAndOpened_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix") << "report"
                                   << "report.pdf";
        QTest::newRow("upper case") << "report.PDF"
                                    << "report.PDF";
        QTest::newRow("mixed case") << "x.Pdf"
                                    << "x.Pdf";
        QTest::newRow("other suffix") << "notes.txt"
                                      << "notes.txt.pdf";
    }
    void chosenPathIsWrittenSavedAndOpened()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        const QString path = m_out.filePath(written);
        // A name not taken yet (other tests write report.pdf): a taken one is asked about first.
        QFile::remove(path);
        ScriptedFileDialog dialog;
        dialog.answer(m_out.filePath(chosen));
        auto w = window(full());
        w->exportToPDF();
        // The file is complete when exportToPDF returns; only the opening goes on afterwards, so
        // the test waits for it further down.
        QVERIFY(QFileInfo(path).size() > 0);
        QCOMPARE(pageCount(path), 2);
        // The path with the added suffix is kept, not the one chosen in the dialog, both in the
        // window and in the database.
        QCOMPARE(w->m_values.created_pdf, path);
        QCOMPARE(sqlite(QStringLiteral(
                     "SELECT created_pdf FROM researches WHERE research_name = 'Cress and light'")),
            path);
        QTRY_VERIFY(answered(w.get()));
        // The desktop gets an encoded file URL, not a plain path, and gets it exactly once.
        QCOMPARE(
            m_desktop.opened(), QStringList { QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()) });
        QVERIFY(m_prompt.m_requests.isEmpty());
        QFile::remove(path);
    }

    void unwritablePathWarnsAndSavesNothing()
    {
        ScriptedFileDialog dialog;
        // The missing folder is not created for the user; the export fails instead.
        dialog.answer(m_out.filePath(QStringLiteral("no-such-folder/report.pdf")));
        ResearchValues v = full();
        // An earlier path makes it visible that a failed export leaves the old value alone instead
        // of clearing it.
        v.created_pdf = QStringLiteral("/earlier/report.pdf");
        auto w = window(v);
        w->exportToPDF();
        QCOMPARE(m_prompt.m_requests.size(), 1);
        QCOMPARE(m_prompt.m_requests[0].kind, CPrompt::Warning);
        QCOMPARE(m_prompt.m_requests[0].title, QStringLiteral("Save Research PDF"));
        QCOMPARE(m_prompt.m_requests[0].text,
            QStringLiteral("Could not create the PDF file.\nNo such file or directory"));
        QCOMPARE(m_prompt.m_requests[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(w->m_values.created_pdf, QStringLiteral("/earlier/report.pdf"));
        QVERIFY(!QFileInfo::exists(configFolder() + QStringLiteral("/Research/research.md")));
        QVERIFY(nothingHandedOver(w.get()));
    }

    // The disk fills while the last block of the report is written out, which the printer does
    // without looking at the result: the report there before keeps its bytes, nothing is opened
    // and the research does not name the file.
    void fullDiskKeepsTheEarlierReport()
    {
        // A first export measures how large this report gets. The second has the same content, so
        // a limit one byte lower stops it at its very end.
        const qint64 size = QFileInfo(write(full(), QStringLiteral("probe.pdf"))).size();
        QVERIFY(size > 0);
        // The probe was opened like any other report, so the records are cleared before the export
        // that must open nothing.
        m_prompt.reset();
        QVERIFY(m_desktop.settle());
        const QString path = m_out.filePath(QStringLiteral("kept.pdf"));
        const QByteArray old("%PDF-1.4 an earlier report\n%%EOF\n");
        QVERIFY(quvarin::test::writeAll(path, old));
        ResearchValues v = full();
        v.created_pdf = QStringLiteral("/earlier/report.pdf");
        auto w = window(v);
        {
            // The limit holds as long as this object lives. The inner block ends it right after
            // the export, before the results are read.
            quvarin::test::FileSizeLimit disk(rlim_t(size - 1));
            QVERIFY(disk.isActive());
            w->exportToPDFFile(path);
        }
        QCOMPARE(quvarin::test::readAll(path), old);
        QCOMPARE(m_prompt.texts(),
            QStringList { QStringLiteral("Could not create the PDF file.\nFile too large") });
        QCOMPARE(w->m_values.created_pdf, QStringLiteral("/earlier/report.pdf"));
        QVERIFY(nothingHandedOver(w.get()));
        // Shows that the failed export leaves no partly written file next to the old one, as far
        // as its name begins with kept.
        QCOMPARE(QDir(m_out.path()).entryList({ QStringLiteral("kept*") }, QDir::Files),
            QStringList { "kept.pdf" });
    }

    void openFailureSaysWhereTheFileIs()
    {
        // No program can open the file; the file and the saved path stay.
        m_desktop.setExitStatus(3);
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^exportToPDF: failed to open")));
        const QString pdf = write(full(), QStringLiteral("unopened.pdf"));
        QVERIFY(QFileInfo::exists(pdf));
        // The file did go to the desktop; only the opening failed. The saved path in the next
        // check is therefore still right.
        QCOMPARE(m_desktop.opened(), QStringList { QString::fromUtf8(QUrl::fromLocalFile(pdf).toEncoded()) });
        QCOMPARE(sqlite(QStringLiteral("SELECT created_pdf FROM researches")), pdf);
        QCOMPARE(m_prompt.m_requests.size(), 1);
        // An information box, not a warning, because the report itself was saved.
        QCOMPARE(m_prompt.m_requests[0].kind, CPrompt::Information);
        QCOMPARE(m_prompt.m_requests[0].title, QStringLiteral("Save Research PDF"));
        QCOMPARE(m_prompt.m_requests[0].text,
            QStringLiteral("The PDF was saved as %1.\nNo program to open it was found.").arg(pdf));
    }
};

QUVARIN_TEST_MAIN(TestResearchPdf)
#include "tst_researchpdf.moc"
