/*
 * Tests the sensor tree model, the video row with its muted preview and the clickable label,
 * without a real media player. The video row gets its player from the IVideoPlayer factory, which
 * init() points at FakePlayer before each test and cleanup() resets. A test sets the duration on
 * the fake, triggers preview ticks or button clicks on the row, then reads back the position and
 * volume the row wrote. The tree model tests all start from one small tree and pick their checks
 * by the name in the data row.
 */
#include "testmain.h"

#include "workbooks/ui/clicklabel.h"
#include "workbooks/ui/sensorstreemodel.h"
#include "workbooks/ui/videowidgetitem.h"

#include "ui_videowidgetitem.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

namespace
{

// Stands in for the media player: positions, volume and play state as the row set them.
class FakePlayer : public IVideoPlayer
{
public:
    void setMedia(const QUrl &url) override { m_url = url; }
    qint64 duration() const override { return m_duration; }
    qint64 position() const override { return m_position; }
    void setPosition(qint64 ms) override { m_position = ms; }
    int volume() const override { return m_volume; }
    void setVolume(int volume) override { m_volume = volume; }
    bool isPlaying() const override { return m_playing; }
    // No method sets the flag back, so a true m_playing means that play() was called at least
    // once.
    void play() override { m_playing = true; }

    // Public, so that a test can play the part of the media (m_duration) and read what the row
    // asked for (the rest).
    QUrl m_url;
    qint64 m_duration = 0;
    qint64 m_position = 0;
    int m_volume = 100;
    bool m_playing = false;
};

} // namespace

// m_player is a borrowed pointer: the row under test owns the fake through a unique_ptr, so the
// pointer may be used only while that row lives.
class TestWorkbookEditorWidgets : public QObject
{
    Q_OBJECT

    FakePlayer *m_player = nullptr;

private slots:
    void init()
    {
        // Clears the pointer to the last test's destroyed player, so that a non-null value proves
        // the factory ran in this test.
        m_player = nullptr;
        IVideoPlayer::setFactory([this](QVideoWidget *) {
            auto player = std::make_unique<FakePlayer>();
            // The raw pointer has to be taken before the return, which hands the ownership over.
            m_player = player.get();
            return player;
        });
    }
    // The factory captures this test object, so it is not left installed once a test has ended.
    void cleanup() { IVideoPlayer::setFactory(nullptr); }

    void treeModel_data()
    {
        QTest::addColumn<QString>("check");
        QTest::newRow("children out of range") << "child";
        QTest::newRow("data outside the columns") << "data";
        QTest::newRow("insert positions") << "insert";
        QTest::newRow("column-1 parent") << "column1";
        QTest::newRow("top-level parent") << "parent";
        QTest::newRow("header and flags") << "header";
    }

    // Every data row builds its own model, so the rows inserted by one check cannot shift the
    // counts another relies on.
    void treeModel()
    {
        QFETCH(QString, check);
        CSensorsTreeModel model(QStringLiteral("ignored"), nullptr);
        QVERIFY(model.insertRows(0, 3));
        QCOMPARE(model.rowCount(), 3);
        CSensorsTreeItem *root = model.getItem(QModelIndex());
        // The tree is now a root with three children, of which the middle one has two of its own;
        // top is the index of that middle one.
        QVERIFY(root->child(1)->insertChildren(0, 2));
        const QModelIndex top = model.index(1, 0);
        if (check == "child") {
            QVERIFY(!root->child(-1));
            // childCount() is one past the last valid position, here 3.
            QVERIFY(!root->child(root->childCount()));
            QCOMPARE(root->child(2)->childNumber(), 2);
            QCOMPARE(root->childNumber(), 0);
        } else if (check == "data") {
            QCOMPARE(root->data(0), QVariant(QStringLiteral("Sensors")));
            QVERIFY(!root->data(1).isValid());
            QVERIFY(!root->data(-1).isValid());
            // Freshly inserted rows hold no value. The invalid index gives none either, although
            // getItem() maps it to the root, whose column 0 reads "Sensors".
            QVERIFY(!model.data(top, Qt::DisplayRole).isValid());
            QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
        } else if (check == "insert") {
            CSensorsTreeItem *item = root->child(0);
            // Valid insert positions run from 0 to childCount() inclusive. The item is empty, so 1
            // is refused here, while the same position is accepted further down once there is one
            // child.
            QVERIFY(!item->insertChildren(1, 1));
            QVERIFY(!item->insertChildren(-1, 1));
            QCOMPARE(item->childCount(), 0);
            QVERIFY(item->insertChildren(0, 1));
            QVERIFY(item->insertChildren(item->childCount(), 1));
            QCOMPARE(item->childCount(), 2);
            QCOMPARE(item->child(1)->parentItem(), item);
            QCOMPARE(item->child(1)->row(), 1);
            // Created after the setup insertions, so it counts from zero. Position 5 in three rows
            // must fail without announcing rows to a view; position 3 appends two rows under a
            // single signal.
            QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
            QVERIFY(!model.insertRows(5, 1));
            QCOMPARE(inserted.size(), 0);
            QVERIFY(model.insertRows(3, 2));
            QCOMPARE(model.rowCount(), 5);
            QCOMPARE(inserted.size(), 1);
        } else if (check == "column1") {
            // Only column 0 carries children. The item behind this index has two, yet through
            // column 1 the model must report none, or a view would show them twice.
            const QModelIndex columnOne = model.getIndex(1, 1, root->child(1));
            QVERIFY(columnOne.isValid());
            QVERIFY(!model.index(0, 0, columnOne).isValid());
            QCOMPARE(model.rowCount(columnOne), 0);
            QCOMPARE(model.rowCount(top), 2);
            QVERIFY(model.index(1, 0, top).isValid());
            QVERIFY(!model.index(2, 0, top).isValid());
            QVERIFY(!model.getIndex(0, 0, nullptr).isValid());
        } else if (check == "parent") {
            // The root is never exposed as an index, so a top-level row reports an invalid parent,
            // the same as the invalid index does.
            QVERIFY(!model.parent(top).isValid());
            QVERIFY(!model.parent(QModelIndex()).isValid());
            const QModelIndex grandChild = model.index(1, 0, top);
            // Index equality covers row, column, internal pointer and model, so parent() has to
            // rebuild exactly what index() returned.
            QCOMPARE(model.parent(grandChild), top);
            QCOMPARE(model.getItem(grandChild)->parentItem(), root->child(1));
        } else if (check == "header") {
            QCOMPARE(
                model.headerData(0, Qt::Horizontal, Qt::DisplayRole), QVariant(QStringLiteral("Sensors")));
            QVERIFY(!model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
            QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
            QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
            QVERIFY(model.flags(top) & Qt::ItemIsEnabled);
            QCOMPARE(model.columnCount(), 1);
            QCOMPARE(root->columnCount(), 1);
        }
    }

    void videoPreview_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<QList<qint64>>("positions");
        // Each tick seeks to the next quarter, rounded down: 10001 / 4 gives 2500, then 5000 and
        // 7500, and the fifth tick wraps to 0.
        QTest::newRow("quarters") << qint64(10001) << QList<qint64> { 0, 2500, 5000, 7500, 0, 2500 };
        // With no duration every quarter is 0, so the preview stays at the start.
        QTest::newRow("duration not known") << qint64(0) << QList<qint64> { 0, 0, 0, 0, 0 };
    }

    void videoPreview()
    {
        QFETCH(qint64, duration);
        QFETCH(QList<qint64>, positions);
        CVideoWidgetItem row;
        // The constructor already asks the factory for a player, but the timer does not exist
        // until setUrl().
        QVERIFY(m_player);
        QVERIFY(!row.previewTimer());
        row.setUrl(QUrl::fromLocalFile(QStringLiteral("/tmp/some dir/clip.mp4")));
        QCOMPARE(row.filePath(), QStringLiteral("/tmp/some dir/clip.mp4"));
        QVERIFY(row.previewTimer() && row.previewTimer()->isActive());
        QCOMPARE(row.previewTimer()->interval(), CVideoWidgetItem::PreviewIntervalMs);
        QVERIFY(m_player->m_playing);
        QCOMPARE(m_player->m_volume, 0);
        // Set after setUrl(), so the row has to read the duration at each tick and not keep an
        // early value.
        m_player->m_duration = duration;
        for (const qint64 expected : positions) {
            // Called directly, so the test need not wait for the interval; no event loop runs in
            // between to add a tick.
            row.onPreviewTimer();
            QCOMPARE(m_player->m_position, expected);
        }
        row.setTitle(QStringLiteral("Falling ball"));
        QCOMPARE(row.title(), QStringLiteral("Falling ball"));
        QCOMPARE(row.ui->titleLabel->text(), QStringLiteral("Falling ball"));
    }

    void playThenStop()
    {
        CVideoWidgetItem row;
        row.setUrl(QUrl::fromLocalFile(QStringLiteral("/tmp/clip.mp4")));
        m_player->m_duration = 8000;
        row.onPreviewTimer();
        row.onPreviewTimer();
        // Quarters of 8000 are 2000 apart. The second tick leaves the position off zero, so the
        // rewind done by the play button can be seen.
        QCOMPARE(m_player->m_position, 2000);
        QTest::mouseClick(row.ui->playButton, Qt::LeftButton);
        QVERIFY(!row.previewTimer()->isActive());
        QCOMPARE(m_player->m_volume, 100);
        QCOMPARE(m_player->m_position, 0);
        QVERIFY(m_player->m_playing);
        // Stop returns to the muted preview from its first step: the next ticks go to 0 and 2000
        // again, not on from where the earlier preview was.
        QTest::mouseClick(row.ui->stopButton, Qt::LeftButton);
        QVERIFY(row.previewTimer()->isActive());
        QCOMPARE(m_player->m_volume, 0);
        QCOMPARE(row.previewStep(), 0);
        row.onPreviewTimer();
        QCOMPARE(m_player->m_position, 0);
        row.onPreviewTimer();
        QCOMPARE(m_player->m_position, 2000);
        row.startPreview(false);
        QVERIFY(!row.previewTimer()->isActive());
    }

    void clickLabel()
    {
        CClickLabel label;
        label.resize(50, 20);
        QSignalSpy clicked(&label, &CClickLabel::clicked);
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        QTest::mouseClick(&label, Qt::RightButton);
        QTest::mouseClick(&label, Qt::MiddleButton);
        // The right and middle buttons count like the left one: 1 + 2 clicks make 3 signals.
        QCOMPARE(clicked.size(), 3);
    }
};

QUVARIN_TEST_MAIN(TestWorkbookEditorWidgets)
#include "tst_workbookeditorwidgets.moc"
