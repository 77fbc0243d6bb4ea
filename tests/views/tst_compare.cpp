/*
 * Fills a data manager with runs, lets the compare window build its list from them and checks the
 * rows, their colours and the visibility flags that the row buttons set. A run is a data folder
 * with a share name and series linked by key; rows appear only after updateList(), so tests add
 * runs first and call it afterwards. Settings, data manager, window manager and compare window are
 * built anew for every test function.
 */
#include "testmain.h"

#include "app/settings.h"
#include "core/databranch.h"
#include "core/datafolder.h"
#include "core/datamanager.h"
#include "shell/windowsmanager.h"
#include "views/comparewindow.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <memory>

namespace
{
QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}
} // namespace

// The share-to-compare list against the real data model, in a workspace of its own.
class TestCompare : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A fixed font and size keep row widths and the saved picture from depending on the
        // desktop's settings.
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        QDir().mkpath(reviewFolder());
    }
    void init()
    {
        m_settings = std::make_unique<CSettings>();
        m_data = std::make_unique<CDataManager>();
        m_manager = std::make_unique<CWindowsManager>(nullptr);
        m_manager->init();
        m_manager->resize(800, 600);
        m_window = new CCompareWindow(m_manager.get(), Qt::SubWindow);
        m_manager->addSubWindow(m_window);
        m_window->initWindow();
    }
    void cleanup()
    {
        // Taken down in the reverse of the order in init(), so the windows are gone before the
        // data and settings they may still use.
        m_manager.reset();
        m_data.reset();
        m_settings.reset();
    }

    // Despite its name this is a test of its own, run once like the others; the preparation before
    // each test is init().
    void setUp()
    {
        QCOMPARE(m_window->m_pManager, m_manager.get());
        QVERIFY(m_window->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Share to Compare"));
        QCOMPARE(m_window->label->text(), QStringLiteral("Groups view"));
        QVERIFY(m_window->windowFlags() & Qt::CustomizeWindowHint);
    }

    void oneRowPerRunInOrder()
    {
        addRun("My experiment", QColor(255, 0, 0));
        addRun("Anna's run", QColor(0, 128, 255));
        addRun("Ben", QColor(10, 200, 10));
        m_window->updateList();
        QCOMPARE(m_window->compareListWidget->count(), 3);
        const QStringList names { "My experiment", "Anna's run", "Ben" };
        const QList<QColor> colours { QColor(255, 0, 0), QColor(0, 128, 255), QColor(10, 200, 10) };
        for (int i = 0; i < 3; ++i) {
            CCompareItem *row = rowAt(i);
            QCOMPARE(row->m_index, i);
            QCOMPARE(row->nameLabel->text(), names.at(i));
            QVERIFY(row->viewPushButton->isChecked());
            QVERIFY(row->viewPushButton->isEnabled());
            // The style sheet is compared as a whole string, with the colour in the form name()
            // gives, such as #ff0000 for the first run.
            QCOMPARE(row->colorlabel->styleSheet(),
                QStringLiteral("QLabel { background-color :") + colours.at(i).name() + QStringLiteral(" ; color : blue; }"));
            QCOMPARE(row->colorlabel->size(), QSize(20, 20));
        }
        // The compare window sits inside the manager, so it cannot appear on screen until the
        // manager is shown too.
        m_manager->show();
        m_window->resize(380, 300);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_manager.get()));
        // The layout may settle only after the window is exposed; waiting until the button ends
        // inside the viewport also proves that the row is not cut off.
        QTRY_VERIFY(rowAt(2)->viewPushButton->geometry().right() < m_window->compareListWidget->viewport()->width());
        const QImage image = m_window->widget()->grab().toImage();
        // Samples the middle of the 20 by 20 label, which shows that the colour is really painted
        // and not just present in the style sheet.
        QCOMPARE(rowAt(1)->colorlabel->grab().toImage().pixelColor(10, 10), colours.at(1));
        QVERIFY(image.save(reviewFolder() + QStringLiteral("/compare_list.png")));
    }

    void togglingSetsTheFirstSeriesFlag()
    {
        CDataFolder *run = addRun("My experiment", Qt::red);
        // A second series in the same run shows that the button changes the first series only.
        CDataBranch *second = makeSeries(Qt::blue);
        run->AddBranchKey(second->m_Key);
        addRun("Anna", Qt::green);
        m_window->updateList();
        m_window->show();
        CDataBranch *first = m_data->GetDataBranch(run->getFirstDataBranchKey());
        QSignalSpy toggles(rowAt(0), &CCompareItem::visibiltyChanged);
        QTest::mouseClick(rowAt(0)->viewPushButton, Qt::LeftButton);
        QCOMPARE(toggles.count(), 1);
        // The signal carries the row index and the new state, here row 0 switched to hidden.
        QCOMPARE(toggles.first(), (QList<QVariant> { 0, false }));
        QVERIFY(!first->m_bCompareVisible);
        QVERIFY(second->m_bCompareVisible);
        QTest::mouseClick(rowAt(0)->viewPushButton, Qt::LeftButton);
        QVERIFY(first->m_bCompareVisible);

        // A rebuild keeps the flags the series carry.
        QTest::mouseClick(rowAt(1)->viewPushButton, Qt::LeftButton);
        addRun("Ben", Qt::black);
        // Rows are looked up again through rowAt() after this call, since a rebuild may replace
        // the row widgets.
        m_window->updateList();
        QCOMPARE(m_window->compareListWidget->count(), 3);
        QVERIFY(rowAt(0)->viewPushButton->isChecked());
        QVERIFY(!rowAt(1)->viewPushButton->isChecked());
        QVERIFY(rowAt(2)->viewPushButton->isChecked());
    }

    void runWithoutSeriesGetsTheGreyRow()
    {
        CDataFolder *empty = m_data->CreateDataFolder();
        empty->m_ShareName = QStringLiteral("Nothing recorded");
        m_window->updateList();
        CCompareItem *row = rowAt(0);
        QCOMPARE(row->nameLabel->text(), QStringLiteral("Nothing recorded"));
        QVERIFY(row->colorlabel->styleSheet().contains(QColor(Qt::gray).name()));
        QVERIFY(!row->viewPushButton->isEnabled());
        // Both calls must return without harm: row 0 exists but its run has no series to flag, and
        // index 5 lies beyond the single row.
        m_window->onItemVisibilityChanged(0, false);
        m_window->onItemVisibilityChanged(5, false);
    }

    void markupInNamesShowsAsText()
    {
        addRun("<b>bold</b><img src='file:///etc/passwd'>", Qt::red);
        m_window->updateList();
        QLabel *name = rowAt(0)->nameLabel;
        // This is the check that matters: text() returns the raw string in any format, but with
        // automatic detection the label would render the tags and try to load the image.
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QCOMPARE(name->text(), QStringLiteral("<b>bold</b><img src='file:///etc/passwd'>"));
    }

private:
    // Makes a series with one sample and no folder; the caller links it to a run through
    // AddBranchKey().
    CDataBranch *makeSeries(QColor colour)
    {
        const int key = m_data->CreateDataBranch(20480, 1.0, 0, 0, -1);
        CDataBranch *series = m_data->GetDataBranch(key);
        series->m_Color = colour;
        series->AddSample(0, 1);
        return series;
    }
    // Runs appear in the list in the order of these calls, so the first one added is row 0.
    CDataFolder *addRun(const QString &share, QColor colour)
    {
        CDataFolder *run = m_data->CreateDataFolder();
        run->m_ShareName = share;
        run->AddBranchKey(makeSeries(colour)->m_Key);
        return run;
    }
    // Gives null if the row does not exist or holds another kind of widget, so callers must ask
    // only for rows that updateList() has built.
    CCompareItem *rowAt(int i)
    {
        return qobject_cast<CCompareItem *>(
            m_window->compareListWidget->itemWidget(m_window->compareListWidget->item(i)));
    }

    std::unique_ptr<CSettings> m_settings;
    std::unique_ptr<CDataManager> m_data;
    std::unique_ptr<CWindowsManager> m_manager;
    // A QPointer turns null when the window is destroyed, so it does not dangle after the manager
    // is reset.
    QPointer<CCompareWindow> m_window;
};

QUVARIN_TEST_MAIN(TestCompare)
#include "tst_compare.moc"
