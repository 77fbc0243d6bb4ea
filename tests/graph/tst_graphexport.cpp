// The graph's CSV export: the bytes under a decimal-point and a decimal-comma locale (read back
// by python3's csv module), the header rules, the cells of late, fractional and missing series,
// the chosen file name, and what the user is told when writing or launching fails.
#include "filesizelimit.h"
#include "fitequation.h"
#include "graphfixture.h"
#include "scriptedfiledialog.h"
#include "standinopener.h"
#include "testmain.h"

#include "analysis/functions.h"
#include "app/desktopopener.h"
#include "app/helpers.h"
#include "graph/graphexport.h"
#include "graph/graphwindow.h"

#include <QBuffer>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

#include <limits>

using namespace quvarin::test;

namespace
{

// The comma inside the name is deliberate: with a comma separator it must turn into a space,
// giving "Temp  inside", and with a semicolon it must stay as it is.
const QString kSeries1Name = QStringLiteral("Temp, inside");

// A plot of a series as the graph lists it.
CGraphPlot namedPlot(int key, const QString &name, const QString &unit, int prefix = 0)
{
    // The key is not checked, so a test can list a plot whose series does not exist. The prefix
    // scales cells as well as the unit: 2 turns V into mV and 0.001 into 1, 3 turns V into µV and
    // 1 into 1000000.
    CGraphPlot plot = GraphFixture::plot(key);
    plot.m_name = name;
    plot.m_unit = unit;
    plot.m_unitPrefix = prefix;
    return plot;
}

// Writes to memory, without the file dialog or launch. The default C locale gives comma separators
// and decimal points. A failed write returns a readable text, so the comparison shows the cause
// instead of an empty result.
QByteArray csvOf(const CGraphWindow *graph, const QLocale &locale = QLocale::c())
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!graphexport::writeCsv(&buffer, *graph, locale))
        return "write failed";
    return buffer.data();
}

// Splits at the line feed alone, so the carriage return stays on the line and the expected rows
// end in "\r". The one empty piece after the final line feed is dropped; a surplus blank row would
// still show up.
QList<QByteArray> lines(const QByteArray &csv)
{
    QList<QByteArray> out = csv.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// A file that cannot be opened reads as "missing", which keeps it distinct from an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

// The rows as python3's csv module reads the file.
QJsonArray pythonRows(const QString &path, const QString &separator)
{
    QProcess python;
    // Path and separator travel as separate arguments, so spaces or a semicolon in them need no
    // shell quoting.
    python.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import csv, json, sys\n"
                           "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                           "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))\n"),
            path, separator });
    // A failed start, a timeout after 60 seconds or a script error gives an empty array, which the
    // caller's row count then rejects.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return QJsonArray();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// Changes the application-wide default locale for one scope. The destructor puts it back even when
// a failed QCOMPARE returns early, so later tests do not inherit the German format.
class LocaleGuard
{
public:
    explicit LocaleGuard(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(m_previous); }

private:
    // A default-constructed QLocale copies the current default. Members are built before the
    // constructor body runs, so this holds the old locale; filling it after setDefault would
    // restore the wrong one.
    QLocale m_previous;
};

} // namespace

class TestGraphExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_desktop.isValid()); }
    // Qt Test calls this before each test function and data row. Replacing the pointer deletes the
    // previous folder with its files, so the checks for an empty folder see no leftovers.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { QVERIFY(m_desktop.settle()); }

    void exactBytes_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QByteArray>("expected");
        // The literal is split after \xB0 because a hex escape takes in following hex digits, and
        // the C would become part of it. The second series has two samples, so its third cell is
        // empty.
        QTest::newRow("decimal point") << QLocale(QLocale::English, QLocale::UnitedStates) << ","
                                       << QByteArray("Time,Temp  inside(\xC2\xB0" "C),Volt(mV)\r\n"
                                                     "0,1.5,1\r\n"
                                                     "0.5,2.25,-4000\r\n"
                                                     "1,3,\r\n");
        // The comma is now the decimal sign, so the separator becomes a semicolon and the comma in
        // the series name no longer needs replacing.
        QTest::newRow("decimal comma") << QLocale(QLocale::German, QLocale::Germany) << ";"
                                       << QByteArray("Time;Temp, inside(\xC2\xB0" "C);Volt(mV)\r\n"
                                                     "0;1,5;1\r\n"
                                                     "0,5;2,25;-4000\r\n"
                                                     "1;3;\r\n");
    }
    // The whole command: the proposed name, the bytes, python's reading and the launch.
    void exactBytes()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, separator);
        QFETCH(QByteArray, expected);
        // OnExportGraph takes no locale argument, so the default has to be in place before it is
        // called.
        LocaleGuard guard(locale);
        GraphFixture f;
        // Three samples 0.5 apart give the time cells 0, 0.5 and 1.
        const int a = f.series(5, { 1.5, 2.25, 3.0 }, 0.5);
        // Held in volts, shown in millivolts: the cells follow the header's prefix.
        const int b = f.series(5, { 0.001, -4.0 }, 0.5);
        CGraphWindow *graph = f.graph();
        graph->AddPlot(namedPlot(a, kSeries1Name, QStringLiteral("°C")));
        graph->AddPlot(namedPlot(b, QStringLiteral("Volt"), QStringLiteral("V"), 2));

        ScriptedFileDialog dialogs;
        const QString path = m_dir->filePath(QStringLiteral("out.CSV"));
        // The answer must be queued before the export, which asks for the name during the call.
        dialogs.answer(path);
        graph->OnExportGraph();

        QCOMPARE(dialogs.m_requests.size(), 1);
        const CFileDialog::Request &request = dialogs.m_requests.first();
        QCOMPARE(request.kind, CFileDialog::SaveName);
        QCOMPARE(request.caption, QStringLiteral("Save CSV File"));
        QCOMPARE(request.filter, QStringLiteral("Quvarin Files (*.CSV)"));
        const QString documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).first();
        // The proposal is the dated name in the Quvarin folder under Documents, whatever name the
        // script then answers with.
        QCOMPARE(request.startPath,
            documents + QStringLiteral("/Quvarin/Quvarin data ")
                + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".CSV"));
        // The folder has to exist after the export even though the file was saved elsewhere.
        QVERIFY(QFileInfo(documents + QStringLiteral("/Quvarin")).isDir());

        // The bytes are compared before waiting for the desktop: the file must be complete when
        // OnExportGraph returns.
        QCOMPARE(readFile(path), expected);
        // The launch finishes later, so this runs the event loop until the window's opener objects
        // are gone. Reading the opened list sooner could find it empty.
        QTRY_VERIFY(answered(graph));
        QCOMPARE(
            m_desktop.opened(), QStringList { QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()) });
        QVERIFY(f.prompt.m_requests.isEmpty());

        const QJsonArray rows = pythonRows(path, separator);
        // One header row and three samples.
        QCOMPARE(rows.size(), 4);
        const QString name = locale.decimalPoint() == QLatin1Char('.') ? QStringLiteral("Temp  inside")
                                                                        : kSeries1Name;
        QCOMPARE(rows.at(0).toArray(),
            QJsonArray({ "Time", name + QStringLiteral("(°C)"), QStringLiteral("Volt(mV)") }));
        // This row has no decimals, so one expectation serves both locales; the last cell is empty
        // because the second series ended a row earlier.
        QCOMPARE(rows.at(3).toArray(), QJsonArray({ "1", "3", "" }));
    }

    void headerCells_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cell");
        QTest::newRow("plain") << "Voltage" << "Voltage";
        // A spreadsheet would take a cell starting with =, +, -, @, a tab or a carriage return as
        // a formula or might strip its first character; the leading apostrophe makes it text.
        QTest::newRow("formula") << "=HYPERLINK(\"http://x\")" << "'=HYPERLINK(\"http://x\")";
        QTest::newRow("plus") << "+1" << "'+1";
        QTest::newRow("minus") << "-2+3" << "'-2+3";
        QTest::newRow("at") << "@SUM(A1)" << "'@SUM(A1)";
        QTest::newRow("tab") << "\t=1" << "'\t=1";
        // The first character is judged before line breaks are replaced. In the other order "\r=1"
        // would become " =1" and get no apostrophe.
        QTest::newRow("carriage return") << "\r=1" << "' =1";
        // Each line break character becomes one space, so "\r\n" leaves two and "\n" one.
        QTest::newRow("line breaks inside") << "a\r\nb\nc" << "a  b c";
        QTest::newRow("inner equals") << "a=b" << "a=b";
        QTest::newRow("empty") << "" << "";
    }
    void headerCells()
    {
        QFETCH(QString, title);
        QFETCH(QString, cell);
        // headerCell is given no separator, so replacing the separator inside a title is tested
        // through writeCsv instead.
        QCOMPARE(graphexport::headerCell(title), cell);
    }

    // Description texts, a neutralised name with its unit, and a plot whose series is gone.
    void headerLine()
    {
        GraphFixture f;
        const int a = f.series(5, { 1.0 }, 1.0);
        const int fit = f.series(CGraphWindow::FitCode, { 2.0 }, 1.0);
        // The description is joined to the plot's name by a space. Its commas become spaces, which
        // with the space already there makes two, and ² is written as ^2.
        f.branch(fit)->m_Description = QStringLiteral("y=ax+b, a=2, R²=0.99");
        CGraphWindow *graph = f.graph();
        // The apostrophe goes before the whole title, and the unit follows the name: '=1+1(µV).
        graph->AddPlot(namedPlot(a, QStringLiteral("=1+1"), QStringLiteral("V"), 3));
        graph->AddPlot(namedPlot(fit, QStringLiteral("Fit"), QString()));
        // No series has this key. The column keeps its header and gets empty cells, so the columns
        // still line up with their titles.
        graph->AddPlot(namedPlot(4711, QStringLiteral("Gone"), QString()));
        QCOMPARE(lines(csvOf(graph)),
            (QList<QByteArray> { "Time,'=1+1(\xCE\xBCV),Fit y=ax+b  a=2  R^2=0.99,Gone\r", "0,1000000,2,\r" }));
    }

    // A fit's equation in the header gives its column: read back from the text and evaluated at
    // each row's time it matches the cell to the five decimals written (order 5, a coefficient
    // of 0.00312, pressures up to 10,085 kPa).
    void fitEquationGivesItsColumn()
    {
        GraphFixture f;
        QVector<double> y;
        // 201 samples from 0 to 20 seconds. At t = 10 the value is 312 - 22.4 + 101.3 = 390.9.
        for (int s = 0; s <= 200; ++s) {
            const double t = s * 0.1;
            y << 0.00312 * std::pow(t, 5) - 0.0224 * std::pow(t, 3) + 101.3;
        }
        const int pressure = f.series(5, y, 0.1);
        CDataBranch *fit = f.host.m_functions.QuickFunctions(CFunctions::KindPolynomialRegression, pressure, false, 0,
            -1, -1, false, -1, 1, 1, 0, QString(), QString(), 6);
        // The result is dereferenced below, so a null pointer has to stop the test here.
        QVERIFY(fit);
        CGraphWindow *graph = f.graph();
        graph->AddPlot(namedPlot(pressure, QStringLiteral("Pressure"), QStringLiteral("kPa")));
        graph->AddPlot(namedPlot(fit->m_Key, fit->m_Name, QStringLiteral("kPa")));
        const QList<QByteArray> rows = lines(csvOf(graph));
        QCOMPARE(rows.size(), 202);
        // Splitting at commas works because those inside the title were already replaced; index 2
        // is the fit's column, after the time and the pressure.
        const QString title = QString::fromUtf8(rows.first().trimmed().split(',').value(2));
        FitEquation equation;
        QVERIFY2(equation.read(title), qPrintable(title));
        // Starts at 1 to pass over the header. Time and value are both taken from the text, so the
        // check uses just what a reader of the file has.
        for (int r = 1; r < rows.size(); ++r) {
            const QList<QByteArray> cells = rows.at(r).trimmed().split(',');
            const double t = cells.value(0).toDouble();
            const double cell = cells.value(2).toDouble();
            // Rounding to five decimals moves a cell by up to 0.000005; the tolerance of 0.00001
            // leaves as much again for the coefficients printed in the title.
            QVERIFY2(std::fabs(equation.at(t) - cell) <= 1e-5,
                qPrintable(QStringLiteral("%1: at %2 s it gives %3, the cell holds %4")
                               .arg(title, cells.value(0))
                               .arg(equation.at(t), 0, 'f', 6)
                               .arg(QString::fromUtf8(cells.value(2)))));
        }
    }

    // A derived series (a derivative) keeps its result name as its description: the column is
    // named once, with its unit, as a sensor's column is.
    void derivedSeriesNamedOnce()
    {
        GraphFixture f;
        const int pressure = f.series(5, { 100.0, 101.0 }, 1.0);
        const int rate = f.series(CGraphWindow::DerivedCode, { 1.0, 1.0 }, 1.0);
        const QString name = QStringLiteral("d(Pressure) / dt");
        // With name and description equal, appending the description as for a fit would give the
        // name twice.
        f.branch(rate)->m_Name = name;
        f.branch(rate)->m_Description = name;
        f.branch(rate)->m_FunctionName = name;
        CGraphWindow *graph = f.graph();
        graph->AddPlot(namedPlot(pressure, QStringLiteral("Pressure"), QStringLiteral("kPa")));
        graph->AddPlot(namedPlot(rate, name, QStringLiteral("kPa/s")));
        QCOMPARE(lines(csvOf(graph)).value(0), QByteArray("Time,Pressure(kPa),d(Pressure) / dt(kPa/s)\r"));
    }

    // Rows stand for sample numbers: late, short, fractional, marked and missing series.
    void cells_data()
    {
        // The code and interval belong to the first series; the second has code 5 and the same
        // interval. The first one's values are 10, 11, 12 and so on, which makes its cells easy to
        // tell apart.
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("interval");
        QTest::addColumn<QVector<double>>("firstX");
        QTest::addColumn<QVector<double>>("secondX");
        QTest::addColumn<QVector<double>>("secondY");
        QTest::addColumn<QList<QByteArray>>("expected");
        // Rows go on until the longer series ends, and the time is the row number times the
        // interval: row 3 gives 3 × 0.25 = 0.75.
        QTest::newRow("first plot shorter") << 5 << 0.25 << QVector<double> { 0, 1 }
                                            << QVector<double> { 0, 1, 2, 3 } << QVector<double> { 5, 6, 7, 8 }
                                            << QList<QByteArray> { "Time,A,B\r", "0,10,5\r", "0.25,11,6\r",
                                                   "0.5,,7\r", "0.75,,8\r" };
        QTest::newRow("late start") << 5 << 1.0 << QVector<double> { 0, 1, 2, 3 } << QVector<double> { 2, 3 }
                                    << QVector<double> { 7, 8 }
                                    << QList<QByteArray> { "Time,A,B\r", "0,10,\r", "1,11,\r", "2,12,7\r",
                                           "3,13,8\r" };
        // A cell is filled where X equals the row number, so the values at 0.5 and 1.5 are left
        // out. The second series has five samples, which gives five rows although its last X is 2.
        QTest::newRow("fractional X") << 5 << 1.0 << QVector<double> { 0, 1, 2 }
                                      << QVector<double> { 0, 0.5, 1, 1.5, 2 } << QVector<double> { 1, 2, 3, 4, 5 }
                                      << QList<QByteArray> { "Time,A,B\r", "0,10,1\r", "1,11,3\r", "2,12,5\r",
                                             "3,,\r", "4,,\r" };
        QTest::newRow("no-value marker") << 5 << 1.0 << QVector<double> { 0, 1 } << QVector<double> { 0, 1 }
                                         << QVector<double> { CDataBranch::NoValue, 4 }
                                         << QList<QByteArray> { "Time,A,B\r", "0,10,\r", "1,11,4\r" };
        // A sample that never came is an empty cell at its own time.
        QTest::newRow("gap") << 5 << 0.5 << QVector<double> { 0, 1, 2, 3 } << QVector<double> { 0, 1, 2, 3 }
                             << QVector<double> { 5, std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::quiet_NaN(), 8 }
                             << QList<QByteArray> { "Time,A,B\r", "0,10,5\r", "0.5,11,\r", "1,12,\r",
                                    "1.5,13,8\r" };
        // A series that skips some X ends at its last X, past its count.
        QTest::newRow("skipped X") << 5 << 1.0 << QVector<double> { 0, 1 } << QVector<double> { 0, 3 }
                                   << QVector<double> { 5, 8 }
                                   << QList<QByteArray> { "Time,A,B\r", "0,10,5\r", "1,11,\r", "2,,\r",
                                          "3,,8\r" };
        // An interval of 0 gives no time, so the first column counts samples. The last X is 4,
        // hence five rows with the first three empty for A.
        QTest::newRow("sample numbers") << 5 << 0.0 << QVector<double> { 3, 4 } << QVector<double> { 0 }
                                        << QVector<double> { 9 }
                                        << QList<QByteArray> { "Samples,A,B\r", "0,,9\r", "1,,\r", "2,,\r",
                                               "3,10,\r", "4,11,\r" };
        // The timer code changes the heading to Samples and keeps row numbers, even though the
        // interval is 1.0.
        QTest::newRow("timer") << int(CGraphWindow::TimerCode) << 1.0 << QVector<double> { 0, 1 }
                               << QVector<double> {} << QVector<double> {}
                               << QList<QByteArray> { "Samples,A,B\r", "0,10,\r", "1,11,\r" };
        QTest::newRow("video tracking keeps time cells")
            << int(CGraphWindow::VideoCode) << 0.5 << QVector<double> { 0, 1 } << QVector<double> {}
            << QVector<double> {} << QList<QByteArray> { "Samples,A,B\r", "0,10,\r", "0.5,11,\r" };
        QTest::newRow("all empty") << 5 << 1.0 << QVector<double> {} << QVector<double> {} << QVector<double> {}
                                   << QList<QByteArray> { "Time,A,B\r" };
    }
    void cells()
    {
        QFETCH(int, code);
        QFETCH(double, interval);
        QFETCH(QVector<double>, firstX);
        QFETCH(QVector<double>, secondX);
        QFETCH(QVector<double>, secondY);
        QFETCH(QList<QByteArray>, expected);
        GraphFixture f;
        // Created without values so that the samples below can be added with their own X,
        // including gaps and fractions.
        const int a = f.series(code, {}, interval);
        for (int i = 0; i < firstX.size(); ++i)
            f.branch(a)->AddSample(firstX.at(i), 10 + i);
        const int b = f.series(5, {}, interval);
        for (int i = 0; i < secondX.size(); ++i)
            f.branch(b)->AddSample(secondX.at(i), secondY.at(i));
        CGraphWindow *graph = f.graph();
        graph->AddPlot(namedPlot(a, QStringLiteral("A"), QString()));
        graph->AddPlot(namedPlot(b, QStringLiteral("B"), QString()));
        QCOMPARE(lines(csvOf(graph)), expected);
    }

    void scientificCells()
    {
        GraphFixture f;
        const int a = f.series(5, { 12345.678 }, 1.0);
        CGraphWindow *graph = f.graph();
        CGraphPlot plot = namedPlot(a, QStringLiteral("A"), QString());
        plot.m_bScientific = true;
        graph->AddPlot(plot);
        // The expected cell comes from the helper, which writes a decimal point, and is then
        // changed to the German comma.
        const QString cell = Double2String(12345.678, 5, false, true).replace(QLatin1Char('.'), QLatin1Char(','));
        // Makes sure the expected text really has an exponent; otherwise a plainly written number
        // could pass.
        QVERIFY(cell.contains(QLatin1Char('E')));
        QCOMPARE(lines(csvOf(graph, QLocale(QLocale::German, QLocale::Germany))).last(),
            QByteArray("0;") + cell.toUtf8() + "\r");
    }

    // A graph without a series has nothing to export: the user is told so, asked for no file
    // name, and no file is written or launched.
    void emptyGraphIsToldAndWritesNothing()
    {
        GraphFixture f;
        CGraphWindow *graph = f.graph();
        ScriptedFileDialog dialogs;
        // A valid answer is ready although no question is expected: if the export did ask, a file
        // would appear and the checks below would fail.
        dialogs.answer(m_dir->filePath(QStringLiteral("empty.CSV")));
        graph->OnExportGraph();
        QCOMPARE(f.prompt.texts(), QStringList { "The graph has no series to export." });
        QCOMPARE(f.prompt.m_requests.first().kind, CPrompt::Information);
        QVERIFY(dialogs.m_requests.isEmpty());
        QVERIFY(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(nothingHandedOver(graph));
    }

    void chosenName()
    {
        GraphFixture f;
        const int a = f.series(5, { 1.0 }, 1.0);
        CGraphWindow *graph = f.graph();
        graph->AddPlot(namedPlot(a, QStringLiteral("A"), QString()));
        ScriptedFileDialog dialogs;
        // A cancelled choice writes nothing at all.
        dialogs.answer(QString());
        graph->OnExportGraph();
        // Hidden files are listed too, so that a temporary file left behind would be noticed.
        QVERIFY(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(nothingHandedOver(graph));
        // A name typed without the extension gets it.
        dialogs.answer(m_dir->filePath(QStringLiteral("typed")));
        graph->OnExportGraph();
        QTRY_VERIFY(answered(graph));
        QCOMPARE(readFile(m_dir->filePath(QStringLiteral("typed.CSV"))), QByteArray("Time,A\r\n0,1\r\n"));
        // The extension is added to the name, not to a second copy beside it.
        QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("typed"))));
        // One question per export: adding the extension must not ask again.
        QCOMPARE(dialogs.m_requests.size(), 2);
        QVERIFY(f.prompt.m_requests.isEmpty());
    }

    void failures()
    {
        GraphFixture f;
        const int a = f.series(5, { 1.0, 2.0 }, 1.0);
        CGraphWindow *graph = f.graph();
        graph->AddPlot(namedPlot(a, QStringLiteral("A"), QString()));
        ScriptedFileDialog dialogs;

        // A folder that does not exist: nothing written, nothing launched.
        dialogs.answer(m_dir->filePath(QStringLiteral("missing/out.CSV")));
        graph->OnExportGraph();
        // The second line is the system's own reason for the failure.
        QCOMPARE(f.prompt.texts(), QStringList { "Saving file failed.\nNo such file or directory" });
        QVERIFY(nothingHandedOver(graph));

        // The desktop has no program that can open the file: it stays written.
        f.prompt.reset();
        m_desktop.setExitStatus(3);
        const QString name = m_dir->filePath(QStringLiteral("kept.CSV"));
        dialogs.answer(name);
        graph->OnExportGraph();
        // The message depends on the desktop's answer, so reading the texts before this wait could
        // find none.
        QTRY_VERIFY(answered(graph));
        QCOMPARE(f.prompt.texts(),
            QStringList { "The file was saved as " + name
                + ".\nCannot launch spreadsheet. No program to open it was found." });
        QCOMPARE(f.prompt.m_requests.first().kind, CPrompt::Information);
        QCOMPARE(readFile(name), QByteArray("Time,A\r\n0,1\r\n1,2\r\n"));

        // A device that refuses writes.
        QBuffer readOnly;
        // A buffer opened for reading refuses writes, and writeCsv has to report that through its
        // result.
        readOnly.open(QIODevice::ReadOnly);
        QVERIFY(!graphexport::writeCsv(&readOnly, *graph, QLocale::c()));
    }

    // The disk fills while the last block of the file is written out, which Qt's save file does
    // only as it commits: the export says it failed and why, launches nothing, and the file there
    // before keeps its bytes.
    void diskFullInTheLastBlock_data()
    {
        QTest::addColumn<int>("samples");
        // The header takes 8 bytes, rows 0 to 9 take 7 each and rows 10 to 39 take 8 each: 318
        // bytes in all, written at the commit.
        QTest::newRow("file smaller than a write block") << 40;
        // The rows gathered after the first large write fill less than a block.
        QTest::newRow("file larger than a write block") << 25600;
    }
    void diskFullInTheLastBlock()
    {
        QFETCH(int, samples);
        GraphFixture f;
        const int a = f.series(5, QVector<double>(samples, 2.5), 1.0);
        CGraphWindow *graph = f.graph();
        graph->AddPlot(namedPlot(a, QStringLiteral("A"), QString()));
        ScriptedFileDialog dialogs;
        // A first export without a limit measures the exact file size, which the limit below
        // depends on.
        const QString probe = m_dir->filePath(QStringLiteral("probe.CSV"));
        dialogs.answer(probe);
        graph->OnExportGraph();
        const qint64 size = QFileInfo(probe).size();
        // Keeps the two data rows on their own sides of 16 KiB; if the format changed enough to
        // move one across, the case would no longer test what its name says.
        QVERIFY(samples < 1000 ? size < 16 * 1024 : size > 16 * 1024);
        QTRY_VERIFY(answered(graph));
        // The first export did launch its file. Settling here clears that record, so the final
        // check sees the second export alone.
        QVERIFY(m_desktop.settle());

        const QString path = m_dir->filePath(QStringLiteral("lesson.CSV"));
        const QByteArray old("Time,A\r\n0,1\r\n");
        QVERIFY(writeAll(path, old));
        dialogs.answer(path);
        {
            // One byte less than the file needs, for example 317 of 318, so that the write fails
            // at the very end. The braces confine the limit to the export and keep it off the
            // checks.
            FileSizeLimit disk(rlim_t(size - 1));
            // Without a working limit the export would succeed and the test would prove nothing.
            QVERIFY(disk.isActive());
            graph->OnExportGraph();
        }
        QCOMPARE(f.prompt.texts(), QStringList { "Saving file failed.\nFile too large" });
        QCOMPARE(f.prompt.m_requests.first().kind, CPrompt::Warning);
        QCOMPARE(readFile(path), old);
        // The pattern also matches a temporary file named after the target, so a leftover from the
        // failed save would appear in the list.
        QCOMPARE(QDir(m_dir->path()).entryList({ QStringLiteral("lesson*") }, QDir::Files),
            QStringList { QStringLiteral("lesson.CSV") });
        QVERIFY(nothingHandedOver(graph));
    }

private:
    // The desktop has answered for every file the window gave it.
    static bool answered(const CGraphWindow *graph)
    {
        // Relies on the openers being children of the window and disappearing once the desktop has
        // answered. It is also true before any launch, so call it after the export.
        return graph->findChildren<CDesktopOpener *>().isEmpty();
    }
    // No file went to the desktop, nor is one on its way.
    bool nothingHandedOver(const CGraphWindow *graph) const
    {
        // Both halves are needed: an opener still waiting may not be recorded yet, and a finished
        // one is no longer a child of the window.
        return answered(graph) && m_desktop.opened().isEmpty();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    StandInOpener m_desktop;
};

// The include after this line is needed because the Q_OBJECT class is defined in a source file,
// not a header.
QUVARIN_TEST_MAIN(TestGraphExport)
#include "tst_graphexport.moc"
