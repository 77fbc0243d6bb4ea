/*
 * Checks how table columns are stored in binary form, how the table model answers its roles, and
 * how the delegate turns series samples into cell texts and edits back into samples. Every test
 * gets its own settings, data manager, delegate and prompt from init(). addSeries() then creates a
 * series in the data manager and a column in the delegate that refers to it by key. From there a
 * test asks the delegate for texts by row and column, so a cell always goes through column, key
 * and series. The binary records to compare with come from a Python helper script.
 */
#include "testmain.h"

#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "scriptedprompt.h"
#include "views/tablecolumn.h"
#include "views/tabledelegate.h"
#include "views/tablemodel.h"

#include <QDataStream>
#include <QDateTime>
#include <QLineEdit>
#include <QProcess>

#include <limits>
#include <memory>

namespace
{
// Runs the helper script with the kind as its argument and returns what it wrote to standard
// output. A start that fails, a run over 60 seconds or a non-zero exit code all give an empty
// array, so callers check for that before they use the bytes.
QByteArray fixture(const QString &kind)
{
    QProcess python;
    python.start(quvarin::test::python(), { quvarin::test::supportFile(QStringLiteral("table_block.py")), kind });
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return QByteArray();
    return python.readAllStandardOutput();
}
} // namespace

// The column record, the models and the cell texts, against a real data model.
class TestTableCells : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_settings = std::make_unique<CSettings>();
        m_data = std::make_unique<CDataManager>();
        m_delegate = std::make_unique<CTableDelegate>();
        m_delegate->initIndexColumn();
        m_delegate->initTimeColumn();
        // The delegate gets a plain pointer while m_data keeps ownership, which is why cleanup()
        // drops the delegate before the data manager.
        m_delegate->m_pDataManager = m_data.get();
        m_prompt = std::make_unique<ScriptedPrompt>();
        CPrompt::setBackend(m_prompt.get());
    }
    void cleanup()
    {
        // The backend is a raw pointer to m_prompt. Clearing it here means that nothing points to
        // the old prompt when the next init() replaces it.
        CPrompt::setBackend(nullptr);
        // The columns were allocated with new by the tests and are reached through the delegate,
        // so they must be deleted while the delegate still exists.
        qDeleteAll(*m_delegate->m_pColumns);
        m_delegate.reset();
        m_data.reset();
        m_settings.reset();
    }

    void columnRecordIsByteExact()
    {
        CTableColumn column;
        column.m_Color = QColor(10, 20, 30);
        column.m_Key = 7;
        column.m_DecimalPlaces = 2;
        column.m_Name = QStringLiteral("Temperature");
        column.m_RunName = QStringLiteral("Run 1");
        column.m_Unit = QStringLiteral("C");
        QFont font(QStringLiteral("DejaVu Sans"), 12);
        font.setWeight(QFont::Bold);
        font.setItalic(true);
        font.setOverline(true);
        column.setColumnFont(font);
        column.m_ErrorBarKind = -1;
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        QCOMPARE(column.saveToFile(&out), 0);
        const QByteArray expected = fixture(QStringLiteral("column"));
        QVERIFY(!expected.isEmpty());
        // Both sides are turned into hex so that a mismatch prints as readable digits.
        QCOMPARE(bytes.toHex(), expected.toHex());
    }

    void columnRecordReadsTagsInAnyOrderWithTheKeyOffset()
    {
        QByteArray bytes = fixture(QStringLiteral("shuffled"));
        QVERIFY(!bytes.isEmpty());
        QDataStream in(bytes);
        CTableColumn column;
        // The second argument is a key offset: with 100 the column must come out with key 107,
        // that is 7 + 100.
        QCOMPARE(column.loadFromFile(&in, 100), 0);
        QCOMPARE(column.m_Key, 107);
        QCOMPARE(column.m_Color, QColor(10, 20, 30, 255));
        QCOMPARE(column.m_DecimalPlaces, 2);
        QCOMPARE(column.m_Name, QStringLiteral("Temperature"));
        QCOMPARE(column.m_RunName, QStringLiteral("Run 1"));
        QCOMPARE(column.m_Unit, QStringLiteral("C"));
        const QFont font = column.getColumnFont();
        QCOMPARE(font.family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(font.pointSize(), 12);
        QCOMPARE(font.weight(), int(QFont::Bold));
        QCOMPARE(font.style(), QFont::StyleItalic);
        QVERIFY(font.overline());
        QVERIFY(!font.underline());
        // The record must be consumed to its last byte, otherwise whatever follows it in a stream
        // would be read from the wrong position.
        QVERIFY(in.atEnd());
    }

    void columnRecordCutShortGivesAnError()
    {
        const QByteArray whole = fixture(QStringLiteral("column"));
        QVERIFY(!whole.isEmpty());
        // Tries every proper prefix, from no bytes at all to one byte short of the whole. Each
        // must report truncation, wherever in a tag or value the cut falls.
        for (int cut = 0; cut < whole.size(); ++cut) {
            QDataStream in(whole.left(cut));
            CTableColumn column;
            QCOMPARE(column.loadFromFile(&in, 0), CTableColumn::LoadTruncated);
        }
    }

    // A column font keeps only normal or bold and upright or italic. Weight 57 must fall back to
    // Normal and 63 must rise to Bold, so the dividing line lies between them; oblique is stored
    // as italic.
    void fontsKeepTwoWeightsAndTwoStyles_data()
    {
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("wantWeight");
        QTest::addColumn<int>("wantStyle");
        QTest::newRow("57 normal") << 57 << int(QFont::StyleNormal) << int(QFont::Normal) << int(QFont::StyleNormal);
        QTest::newRow("63 bold") << 63 << int(QFont::StyleNormal) << int(QFont::Bold) << int(QFont::StyleNormal);
        QTest::newRow("oblique italic") << 50 << int(QFont::StyleOblique) << int(QFont::Normal)
                                        << int(QFont::StyleItalic);
    }
    void fontsKeepTwoWeightsAndTwoStyles()
    {
        QFETCH(int, weight);
        QFETCH(int, style);
        QFont font(QStringLiteral("DejaVu Sans"), 11);
        font.setWeight(weight);
        font.setStyle(QFont::Style(style));
        CTableColumn column;
        column.copyFontSettings(font);
        QTEST(column.getColumnFont().weight(), "wantWeight");
        QTEST(int(column.getColumnFont().style()), "wantStyle");
        QCOMPARE(column.getColumnFont().pointSize(), 11);
    }

    void modelRoles()
    {
        CTableModel model;
        QCOMPARE(model.rowCount(), 100);
        QCOMPARE(model.columnCount(), 50);
        // Columns come first in this call. The 0 for rows does not empty the table: the 100 rows
        // stay.
        model.resizeTable(60, 0);
        QCOMPARE(model.columnCount(), 60);
        QCOMPARE(model.rowCount(), 100);
        // Without the painting delegate's text source a cell says nothing.
        QVERIFY(!model.data(model.index(3, 0)).isValid());
        QVERIFY(!model.data(model.index(1, 1), Qt::AccessibleTextRole).isValid());
        model.setCellText([](const QModelIndex &index) { return QStringLiteral("%1/%2").arg(index.row()).arg(index.column()); });
        QCOMPARE(model.data(model.index(3, 4)).toString(), QStringLiteral("3/4"));
        QCOMPARE(model.data(model.index(3, 4), Qt::AccessibleTextRole).toString(), QStringLiteral("3/4"));
        // 132 is Qt::AlignCenter, 128 for the vertical centre plus 4 for the horizontal one.
        QCOMPARE(model.data(model.index(3, 4), Qt::TextAlignmentRole).toInt(), 132);
        QVERIFY(model.flags(model.index(3, 4)) & Qt::ItemIsEditable);
        QCOMPARE(model.flags(QModelIndex()), Qt::ItemIsEnabled);
    }

    void emptyTable()
    {
        // With no columns there is no sampling interval to multiply the row by, and the time text
        // is -1 instead.
        QCOMPARE(m_delegate->getTimeColumnTextByRow(0), QStringLiteral("-1"));
        QCOMPARE(m_delegate->getMaxSizeDataColumn(), 0);
        QCOMPARE(m_delegate->getDataText(0, 0), QString());
    }

    void cellTexts()
    {
        // X is the row number, so the samples stand on rows 5, 6 and 7 and the table needs 7 + 1 =
        // 8 rows. Times come from row and interval: row 3 gives 3 * 0.5 = 1.5, even though no
        // sample stands there. The index column counts from 1, so row 5 shows 6.
        const int key = addSeries({ 5, 6, 7 }, { 1.5, CDataBranch::NoValue, -2.25 }, 0.5);
        QCOMPARE(m_delegate->getMaxSizeDataColumn(), 8);
        QCOMPARE(m_delegate->getDataText(4, 0), QString());
        QCOMPARE(m_delegate->getDataText(5, 0), QStringLiteral("1.5"));
        QCOMPARE(m_delegate->getDataText(6, 0), QString()); // the no-value marker
        QCOMPARE(m_delegate->getDataText(7, 0), QStringLiteral("-2.25"));
        QCOMPARE(m_delegate->getDataText(8, 0), QString());
        QCOMPARE(m_delegate->getIndexColumnTextByRow(5), QStringLiteral("6"));
        QCOMPARE(m_delegate->getTimeColumnTextByRow(3), QStringLiteral("1.5"));
        QCOMPARE(m_delegate->getColumnIndexByKey(key), 0);
        QCOMPARE(m_delegate->getColumnIndexByKey(key + 100), -1);

        // The column stays in the delegate's list after its series is gone. A key that no longer
        // resolves must count as an empty column with no rows.
        m_data->DeleteDataBranch(key);
        QCOMPARE(m_delegate->getDataText(5, 0), QString());
        QCOMPARE(m_delegate->getMaxSizeDataColumn(), 0);
    }

    // A sample that never came (NaN) is an empty cell in its own row; a series that skips some
    // X shows each sample in the row of its X and the rows it skips empty, up to its last X.
    void samplesInTheirOwnRows_data()
    {
        QTest::addColumn<QList<double>>("xs");
        QTest::addColumn<QList<double>>("ys");
        QTest::addColumn<QStringList>("cells");
        const double gap = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("gap") << QList<double> { 0, 1, 2, 3, 4 } << QList<double> { 1, gap, gap, 4, 5 }
                             << QStringList { "1", "", "", "4", "5" };
        QTest::newRow("skipped X") << QList<double> { 0, 3, 4 } << QList<double> { 1, 4, 5 }
                                   << QStringList { "1", "", "", "4", "5" };
        QTest::newRow("late start and skipped X") << QList<double> { 2, 5 } << QList<double> { 3, 6 }
                                                  << QStringList { "", "", "3", "", "", "6" };
    }
    void samplesInTheirOwnRows()
    {
        QFETCH(QList<double>, xs);
        QFETCH(QList<double>, ys);
        QFETCH(QStringList, cells);
        addSeries(xs, ys, 0.1);
        QCOMPARE(m_delegate->getMaxSizeDataColumn(), cells.size());
        QStringList shown;
        // Runs one row past the expected cells on purpose; that extra row must be empty too, hence
        // the additional empty string in the comparison.
        for (int row = 0; row <= cells.size(); ++row)
            shown << m_delegate->getDataText(row, 0);
        QCOMPARE(shown, cells + QStringList { QString() });
        QCOMPARE(m_delegate->getTimeColumnTextByRow(cells.size() - 1), QString::number((cells.size() - 1) * 0.1));
    }

    // The first X of a series places its first sample on that row, as far as MaxLeadingRows
    // from 0; a first X further out (a damaged or foreign file) or without a value puts it on
    // row 0, so no X makes the table longer than its samples and that bound.
    void firstXFromAFile_data()
    {
        QTest::addColumn<double>("firstX");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("firstRow");
        const double bound = double(CTableDelegate::MaxLeadingRows);
        QTest::newRow("at the bound") << bound << int(bound) + 3 << int(bound);
        // The first sample falls on row -1, so the three samples take rows -1, 0 and 1 and only
        // two rows are visible.
        QTest::newRow("a little negative") << -1.5 << 2 << -1;
        QTest::newRow("past the bound") << bound + 1 << 3 << 0;
        QTest::newRow("1e8") << 1e8 << 3 << 0;
        // Still fits in an int, unlike the 3e9 below, so the bound itself has to reject it and not
        // just a range check on the conversion.
        QTest::newRow("2e9") << 2e9 << 3 << 0;
        QTest::newRow("past the int range") << 3e9 << 3 << 0;
        QTest::newRow("far negative") << -3e9 << 3 << 0;
        // Adding 1 to a double this large changes nothing, so all three X are equal. The samples
        // must still take rows 0, 1 and 2, as they must for infinity and NaN.
        QTest::newRow("huge") << 1e300 << 3 << 0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 3 << 0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 3 << 0;
    }
    void firstXFromAFile()
    {
        QFETCH(double, firstX);
        QFETCH(int, rows);
        QFETCH(int, firstRow);
        addSeries({ firstX, firstX + 1, firstX + 2 }, { 1.5, 2.5, 3.5 }, 1);
        QCOMPARE(m_delegate->getMaxSizeDataColumn(), rows);
        // The row count must be the same between beginPaint() and endPaint() as outside them.
        m_delegate->beginPaint();
        QCOMPARE(m_delegate->getMaxSizeDataColumn(), rows);
        m_delegate->endPaint();
        if (firstRow >= 0) {
            QCOMPARE(m_delegate->getDataText(firstRow, 0), QStringLiteral("1.5"));
            QCOMPARE(m_delegate->getDataText(firstRow + 2, 0), QStringLiteral("3.5"));
            QCOMPARE(m_delegate->getDataText(firstRow + 3, 0), QString());
        } else {
            // One row before the table: the second sample is on row 0.
            QCOMPARE(m_delegate->getDataText(0, 0), QStringLiteral("2.5"));
        }
        // The largest row number must give an empty text too, so row arithmetic in the lookup may
        // not overflow.
        QCOMPARE(m_delegate->getDataText(std::numeric_limits<int>::max(), 0), QString());

        CTableModel model;
        model.setRowCount(m_delegate->getMaxSizeDataColumn());
        QCOMPARE(model.rowCount(), rows);
        // The model caps its row count at MaxRows. The comparison before this one also needs that
        // cap to leave room for a series starting at the leading-row bound.
        model.setRowCount(std::numeric_limits<int>::max());
        QCOMPARE(model.rowCount(), CTableModel::MaxRows);
    }

    void errorBarCells()
    {
        // Three samples but only two error-bar pairs. Both columns share one key, and
        // m_ErrorBarKind picks the value: 0 the first of the pair, 1 the second, so row 1 shows 22
        // and 18. Row 2 has a sample, yet its error-bar cells are empty and cannot be edited.
        const int key = addSeries({ 0, 1, 2 }, { 10, 20, 30 }, 1);
        CDataBranch *series = m_data->GetDataBranch(key);
        series->addErrorBarValues(11, 9);
        series->addErrorBarValues(22, 18);
        m_delegate->m_pColumns->first()->m_ErrorBarKind = 0;
        auto *lower = new CTableColumn;
        lower->m_Key = key;
        lower->m_ErrorBarKind = 1;
        m_delegate->m_pColumns->append(lower);
        QCOMPARE(m_delegate->getDataText(1, 0), QStringLiteral("22"));
        QCOMPARE(m_delegate->getDataText(1, 1), QStringLiteral("18"));
        QCOMPARE(m_delegate->getDataText(2, 0), QString()); // past the error-bar arrays
        QVERIFY(!m_delegate->isCellEditable(2, 0));
    }

    void manualAndWeatherTimes()
    {
        addSeries({ 0, 1 }, { 1, 2 }, 60);
        CDataBranch *series = m_data->GetDataBranch(m_delegate->m_pColumns->first()->m_Key);
        const QDateTime when(QDate(2024, 3, 1), QTime(10, 20, 30));
        // The stamp is made from local time and the expected text shows the same clock time, so
        // the result does not depend on the machine's time zone.
        series->addTimeStamp(int(when.toSecsSinceEpoch()));
        m_settings->m_weatherData = 1; // weather data opened in lab mode
        QCOMPARE(m_delegate->getTimeColumnTextByRow(0), QStringLiteral("01-03-2024 10:20:30"));
        // There is a single stamp, and a row beyond it repeats that stamp instead of going blank.
        QCOMPARE(m_delegate->getTimeColumnTextByRow(5), QStringLiteral("01-03-2024 10:20:30"));
        m_settings->m_weatherData = 0;
        // Without weather data the time is computed again: row 2 * 60 = 120.
        QCOMPARE(m_delegate->getTimeColumnTextByRow(2), QStringLiteral("120"));

        CDataFolder *run = m_data->GetLastDataFolder();
        const int manualKey = m_data->CreateDataBranch(CDataManager::ManualXSensor, 1, -1, -1, run->m_Key);
        run->m_BranchKeys.Add(manualKey);
        // The manual value goes in as the X of the sample. Once such a series exists it replaces
        // the computed times: 2.25 shows with one decimal as 2.3, and row 1, which has no manual
        // value, is empty rather than 60.
        m_data->GetDataBranch(manualKey)->AddSample(2.25, 0);
        QVERIFY(m_data->GetXManualBranch());
        QCOMPARE(m_delegate->getTimeColumnTextByRow(0), QStringLiteral("2.3"));
        QCOMPARE(m_delegate->getTimeColumnTextByRow(1), QString());
    }

    void editing()
    {
        const int key = addSeries({ 5, 6 }, { 1.0, 2.0 }, 1);
        QSignalSpy changed(m_delegate.get(), &CTableDelegate::cellValChanged);
        QWidget parent;
        // Model columns 0 and 1 hold index and time, so column 2 is the first data column. Row 6
        // is the X of the second sample.
        const QModelIndex cell = m_model.index(6, 2);
        QWidget *editor = m_delegate->createEditor(&parent, QStyleOptionViewItem(), cell);
        QVERIFY(editor);
        m_delegate->setEditorData(editor, cell);
        auto *line = qobject_cast<QLineEdit *>(editor);
        QCOMPARE(line->text(), QStringLiteral("2"));

        // Text that is not a number must raise the prompt and leave without emitting
        // cellValChanged.
        line->setText(QStringLiteral("abc"));
        m_delegate->setModelData(editor, &m_model, cell);
        QCOMPARE(m_prompt->texts(), QStringList { QStringLiteral("Only real numbers can be inserted to table") });
        QCOMPARE(changed.count(), 0);

        line->setText(QStringLiteral("2.5"));
        m_delegate->setModelData(editor, &m_model, cell);
        // The row has to be translated into a sample index: row 6 minus the first X 5 gives sample
        // 1. The signal carries that index after the series key, not the row.
        QCOMPARE(m_data->GetDataBranch(key)->m_Y.GetAt(1), 2.5);
        QCOMPARE(m_data->GetDataBranch(key)->m_Y.GetAt(0), 1.0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), key);
        QCOMPARE(changed.at(0).at(1).toInt(), 1);

        // No editor opens on the time column, nor on row 7, which lies past the last X.
        QVERIFY(!m_delegate->createEditor(&parent, QStyleOptionViewItem(), m_model.index(1, 1)));
        QVERIFY(!m_delegate->createEditor(&parent, QStyleOptionViewItem(), m_model.index(7, 2)));
    }

private:
    // Adds a series to the last run, creating the run on first use, and appends a column for it;
    // returns the series key. Both lists must be equally long, because y is read with the indexes
    // of x. The column is released in cleanup().
    int addSeries(const QList<double> &x, const QList<double> &y, double interval)
    {
        CDataFolder *run = m_data->GetLastDataFolder();
        if (!run) {
            run = m_data->CreateDataFolder();
            run->m_Name = QStringLiteral("Run 1");
        }
        const int key = m_data->CreateDataBranch(-1, interval, 0, 0, run->m_Key);
        run->m_BranchKeys.Add(key);
        CDataBranch *series = m_data->GetDataBranch(key);
        for (int i = 0; i < x.size(); ++i)
            series->AddSample(x.at(i), y.at(i));
        auto *column = new CTableColumn;
        column->m_Key = key;
        m_delegate->m_pColumns->append(column);
        return key;
    }

    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CTableDelegate> m_delegate;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    // Keeps its default 100 by 50 size and serves only to supply indexes and the model argument in
    // editing().
    CTableModel m_model;
};

QUVARIN_TEST_MAIN(TestTableCells)
#include "tst_tablecells.moc"
