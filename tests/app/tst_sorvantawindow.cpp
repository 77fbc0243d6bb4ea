/*
 * Tests how CSorvantaWindow saves and loads its title and geometry as a tagged binary block, snaps
 * to a grid, raises the save signal and restyles dialogs. Before each test function and each data
 * row, init builds a fresh 1000 by 800 main window, and cleanup destroys it. Saving is checked
 * against bytes from handBlock or a Python decoder; loading is fed streams from blockBody, which
 * leave out the begin tag because loadFromFile expects it to be consumed already. The clamping
 * numbers depend on the main window's size and on the title bar height fixed by FixedTitleStyle,
 * so these have to change together.
 */
#include "testmain.h"

#include "app/sorvantasignals.h"
#include "app/sorvantawindow.h"
#include "shell/mainwindow.h"
#include "shell/windowsmanager.h"

#include <QComboBox>
#include <QDataStream>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleHintReturnMask>
#include <QTemporaryFile>

#include <limits>
#include <memory>

namespace
{

// Both the style and the expected sizes use this value, so they stay in step. With a working area
// ending at row 789, the greatest height a window at the top can get is 789 - 27 = 762.
constexpr int kTitleBar = 27;

// A fixed title-bar height, and a frame mask that follows the window's size, so that a resize
// reaching the sub-window's own handler shows in the mask.
class FixedTitleStyle : public QProxyStyle
{
public:
    FixedTitleStyle()
        : QProxyStyle(QStringLiteral("Fusion"))
    {
    }
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_TitleBarHeight)
            return kTitleBar;
        // Every other metric comes from Fusion, which keeps the layout independent of the
        // desktop's own style.
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
        QStyleHintReturn *returnData) const override
    {
        if (hint == SH_WindowFrame_Mask && option) {
            // The cast gives null when the caller passes no return data or data of another kind,
            // so the region is written only into a real mask object. A 380 by 200 rectangle gives
            // a 379 by 199 region, which gridResizes relies on.
            if (auto *mask = qstyleoption_cast<QStyleHintReturnMask *>(returnData))
                mask->region = QRegion(option->rect.adjusted(0, 0, -1, -1));
            // A non-zero answer tells the caller that a mask applies; with 0 the sub-window would
            // not take the region.
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// A QPushButton subclass with its own meta-object, and so its own class name. setWindowLook is
// expected to restyle plain push buttons but to leave the sheet of this one as it was.
class FancyButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
};

// Big-endian bytes written by hand, without QDataStream.
void put16(QByteArray &out, int value)
{
    // High byte first: 1113 is 0x0459 and becomes 04 59.
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
}

// The parameter is 64 bits wide so that both the null marker 0xFFFFFFFF and negative coordinates
// fit. Only the low 32 bits are written, so -5 comes out as its two's complement FF FF FF FB.
void put32(QByteArray &out, qint64 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

// Builds the expected form of a whole block: begin tag, title, x, y, width, height, end tag. It
// must not share code with the writer under test, or an error in the encoding would show on both
// sides and go unnoticed.
QByteArray handBlock(const QString &title, int x, int y, int w, int h)
{
    QByteArray out;
    put16(out, 1113);
    put16(out, 1100);
    if (title.isNull()) {
        // A null string is marked by a count of all ones and has no characters after it, as
        // QDataStream writes it.
        put32(out, 0xFFFFFFFF);
    } else {
        // The count is in bytes, not characters, and each UTF-16 unit takes two: a title of 10
        // characters has the count 20.
        put32(out, title.size() * 2);
        for (const QChar c : title)
            put16(out, c.unicode());
    }
    put16(out, 1101);
    put32(out, x);
    put16(out, 1102);
    put32(out, y);
    put16(out, 1103);
    put32(out, w);
    put16(out, 1104);
    put32(out, h);
    put16(out, 1114);
    return out;
}

// Returns the saved block including its begin tag, or an empty array when saveToFile reports
// anything but 0, so that a failed save makes the caller's later comparisons fail.
QByteArray blockFromWindow(CSorvantaWindow &window)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    const int result = window.saveToFile(&out);
    return result == 0 ? bytes : QByteArray();
}

// Runs the decoder script on the bytes in a separate process and parses the JSON it prints.
// Failure to open the file, a timeout or unreadable output all give an empty object, so callers
// must check for values that an empty object cannot supply.
QJsonObject decodeWithPython(const QByteArray &bytes)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    file.write(bytes);
    // The other process reads the file by name, so the buffered bytes have to reach it before the
    // script starts.
    file.flush();
    QProcess python;
    python.start(quvarin::test::python(),
        { quvarin::test::supportFile(QStringLiteral("window_block.py")), file.fileName() });
    if (!python.waitForFinished(30000))
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Unknown writes its value as a bare 16-bit tag with no data. Raw writes its text byte for byte,
// which allows streams that break off in the middle of a tag or a value.
enum class Item { Title, X, Y, Width, Height, Unknown, End, Raw };

// Title and Raw take their content from text, the coordinates, sizes and Unknown take it from
// value, and End uses neither. The defaults let a row give just the members it needs, such as {
// Item::X, 40 }.
struct BlockItem {
    Item item;
    qint64 value = 0;
    QString text = QString();
};

// The part of a block after its begin tag, as the loader sees it.
QByteArray blockBody(const QVector<BlockItem> &items)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (const BlockItem &it : items) {
        switch (it.item) {
        case Item::Title:
            // The casts set the width on the stream: without qint16 the tag would go out as a
            // four-byte int and the loader would lose its place.
            out << qint16(1100) << it.text;
            break;
        case Item::X:
            out << qint16(1101) << qint32(it.value);
            break;
        case Item::Y:
            out << qint16(1102) << qint32(it.value);
            break;
        case Item::Width:
            out << qint16(1103) << qint32(it.value);
            break;
        case Item::Height:
            out << qint16(1104) << qint32(it.value);
            break;
        case Item::Unknown:
            out << qint16(it.value);
            break;
        case Item::End:
            out << qint16(1114);
            break;
        case Item::Raw:
            // writeRawData adds no length prefix. Latin-1 gives one byte per character, so the
            // text's size is also the byte count, zero bytes included.
            out.writeRawData(it.text.toLatin1().constData(), it.text.size());
            break;
        }
    }
    return bytes;
}

} // namespace

// QFETCH and addColumn need the type known to the meta-type system, and the macro has to stand at
// global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(QVector<BlockItem>)

class TestSorvantaWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<FixedTitleStyle> m_style;

    // Must not be called once a test has reset m_main, because it dereferences the pointer.
    CWindowsManager *manager() const { return m_main->windowsManager(); }

    // A shown work window in the workspace, with the fixed-title style.
    CSorvantaWindow *addWindow(const QRect &geometry)
    {
        // Built on the manager, which is what makes grid alignment apply to it;
        // windowInTheMainWindow shows the case without one. Callers do not delete the returned
        // window themselves.
        auto *window = new CSorvantaWindow(manager(), Qt::WindowFlags());
        window->setStyle(m_style.get());
        window->setGeometry(geometry);
        // Qt delivers move and resize events at once only to visible widgets and holds them back
        // for hidden ones, so tests that check a position right after move() need the window
        // shown.
        window->show();
        return window;
    }

private slots:
    void init()
    {
        // setStyle does not take ownership, so the style has to outlive the windows using it.
        // Replacing it here is possible because cleanup has already destroyed the previous main
        // window.
        m_style = std::make_unique<FixedTitleStyle>();
        m_main = std::make_unique<MainWindow>();
        // An empty tool strip: the working area loses the 10 px margin alone.
        m_main->m_pTopBarLayout->setContentsMargins(0, 0, 0, 0);
        m_main->setWindowState(Qt::WindowNoState);
        m_main->setGeometry(0, 0, 1000, 800);
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        // The window system may have placed the frame at the origin instead.
        m_main->setGeometry(0, 0, 1000, 800);
        // Waits until the geometry has settled, since the window system may answer late. The
        // clamping tests compute their numbers from exactly this size.
        QTRY_COMPARE(m_main->geometry(), QRect(0, 0, 1000, 800));
    }

    void cleanup()
    {
        // Tests that run without a main window have reset the pointer already, and resetting it
        // again does nothing. The check after it makes sure the global pointer does not outlive
        // the object, which would mislead the next test.
        m_main.reset();
        QCOMPARE(p_MainWindow, nullptr);
    }

    // The block against bytes built by hand: empty and null titles differ only in the count.
    void windowBlockIsByteExact_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("null title") << QString() << QRect(10, 20, 300, 200);
        QTest::newRow("empty title") << QString(QLatin1String("")) << QRect(0, 0, 1, 1);
        // The values need more than their low bytes: the euro sign is 0x20AC, and -70000 and 65536
        // do not fit in 16 bits, so a coordinate cut short or a lost sign would show.
        QTest::newRow("text and negatives")
            << QStringLiteral("Graph 1 \u00e9\u20ac") << QRect(-5, -70000, 65536, 7);
    }
    void windowBlockIsByteExact()
    {
        QFETCH(QString, title);
        QFETCH(QRect, geometry);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        CSorvantaWindow::writeWindowBlock(out, title, geometry);
        const QByteArray expected
            = handBlock(title, geometry.x(), geometry.y(), geometry.width(), geometry.height());
        QCOMPARE(bytes.toHex(), expected.toHex());
        // The fixed part is 34 bytes: 2 for the begin tag, 2 + 4 for the title's tag and count,
        // four times 2 + 4 for the geometry and 2 for the end tag. The ten-character title brings
        // it to 54.
        QCOMPARE(bytes.size(), 34 + 2 * title.size());
        if (title.isNull())
            QCOMPARE(bytes.mid(4, 4).toHex(), QByteArray("ffffffff"));
        else if (title.isEmpty())
            QCOMPARE(bytes.mid(4, 4).toHex(), QByteArray("00000000"));
    }

    // A real window's block, read back by an independent decoder.
    void saveToFileDecodesIndependently()
    {
        CSorvantaWindow *window = addWindow(QRect(40, 60, 400, 300));
        window->setWindowTitle(QStringLiteral("Table \u00fc"));
        const QJsonObject decoded = decodeWithPython(blockFromWindow(*window));
        // An empty object from a failed decoder run has no error key either and passes this check;
        // the title comparison on the next line catches it.
        QVERIFY2(!decoded.contains(QStringLiteral("error")), qPrintable(decoded.value("error").toString()));
        QCOMPARE(decoded.value("title").toString(), QStringLiteral("Table \u00fc"));
        QCOMPARE(decoded.value("x").toInt(), 40);
        QCOMPARE(decoded.value("y").toInt(), 60);
        QCOMPARE(decoded.value("width").toInt(), 400);
        QCOMPARE(decoded.value("height").toInt(), 300);
        QCOMPARE(decoded.value("trailing").toInt(), 0);
        const QVariantList tags = decoded.value("tags").toArray().toVariantList();
        QCOMPARE(tags, QVariantList({ 1113, 1100, 1101, 1102, 1103, 1104, 1114 }));

        // A window without a title writes a null one.
        CSorvantaWindow *untitled = addWindow(QRect(0, 0, 200, 100));
        // A missing key gives an undefined JSON value, for which isNull is false, so this passes
        // only if the decoder really reported a null title.
        QVERIFY(decodeWithPython(blockFromWindow(*untitled)).value("title").isNull());
    }

    void loadFromFile_data()
    {
        QTest::addColumn<QVector<BlockItem>>("items");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QRect>("geometry");
        // The same rectangle loadFromFile gives the window at the start. Rows that expect it state
        // that a failed load leaves the geometry untouched.
        const QRect before(100, 100, 200, 200);

        QTest::newRow("whole block") << QVector<BlockItem> { { Item::Title, 0, "Notes" }, { Item::X, 40 },
            { Item::Y, 20 }, { Item::Width, 300 }, { Item::Height, 240 }, { Item::End } }
                                     << 0 << "Notes" << QRect(40, 20, 300, 240);
        QTest::newRow("any tag order") << QVector<BlockItem> { { Item::Height, 240 }, { Item::Width, 300 },
            { Item::Y, 20 }, { Item::X, 40 }, { Item::End } }
                                       << 0 << "Before" << QRect(40, 20, 300, 240);
        // 0x044d is the x tag: after skipping the unknown tag's two bytes it is read as a tag.
        QTest::newRow("unknown tag skipped as two bytes")
            << QVector<BlockItem> { { Item::Unknown, 999 }, { Item::X, 60 }, { Item::Unknown, 1115 },
                   { Item::Y, 80 }, { Item::Width, 200 }, { Item::Height, 100 }, { Item::End } }
            << 0 << "Before" << QRect(60, 80, 200, 100);
        // Absent values do not keep the window's old ones: y, width and height become 0 here
        // although the window was at 100, 100 with size 200 by 200.
        QTest::newRow("missing tags count as 0")
            << QVector<BlockItem> { { Item::X, 30 }, { Item::End } } << 0 << "Before" << QRect(30, 0, 0, 0);
        QTest::newRow("empty stream") << QVector<BlockItem> {} << -4 << "Before" << before;
        // The title takes effect as soon as it is read, whereas the geometry is applied only once
        // the end tag has been reached. A cut block can therefore change the title and still
        // return -4.
        QTest::newRow("cut after title, title kept")
            << QVector<BlockItem> { { Item::Title, 0, "Kept" }, { Item::X, 40 } } << -4 << "Kept" << before;
        // The raw bytes are the y tag, 0x044E, followed by only one of the four bytes of its
        // value.
        QTest::newRow("cut inside a value")
            << QVector<BlockItem> { { Item::X, 40 }, { Item::Raw, 0, QStringLiteral("\x04\x4e\x00") } } << -4
            << "Before" << before;
        QTest::newRow("cut inside a tag")
            << QVector<BlockItem> { { Item::X, 40 }, { Item::Raw, 0, QStringLiteral("\x04") } } << -4
            << "Before" << before;
        QTest::newRow("bytes after the end tag stay unread")
            << QVector<BlockItem> { { Item::X, 10 }, { Item::End }, { Item::Unknown, 1234 } } << 0 << "Before"
            << QRect(10, 0, 0, 0);
    }
    void loadFromFile()
    {
        QFETCH(QVector<BlockItem>, items);
        QFETCH(int, result);
        QFETCH(QString, title);
        QFETCH(QRect, geometry);
        CSorvantaWindow *window = addWindow(QRect(100, 100, 200, 200));
        // Some rows expect a width and height of 0, which a minimum size would not allow.
        window->setMinimumSize(0, 0);
        window->setWindowTitle(QStringLiteral("Before"));
        const QByteArray bytes = blockBody(items);
        QDataStream in(bytes);
        QCOMPARE(window->loadFromFile(&in), result);
        QCOMPARE(window->windowTitle(), title);
        QCOMPARE(window->geometry(), geometry);
        // The extra tag takes two bytes, so the stream must stop two bytes before its end.
        // Otherwise a reader going on with the next item in the same file would start at the wrong
        // place.
        if (QByteArray(QTest::currentDataTag()) == "bytes after the end tag stay unread")
            QCOMPARE(in.device()->pos(), qint64(bytes.size() - 2));
    }

    // Blocks from other screens are brought into the main window's working area: whatever
    // position and size a file gives, the window lies within the area.
    void loadClampsToInternalRect_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("expectedPos");
        QTest::addColumn<QSize>("expected");
        // QRect's right() and bottom() are inclusive, so this area of 1000 by 790 ends at column
        // 999 and row 789.
        const QRect area = QRect(0, 0, 1000, 800).adjusted(0, 0, 0, -10);
        const int lastTop = area.bottom() - kTitleBar;
        QTest::newRow("fits") << QPoint(100, 50) << QSize(400, 300) << QPoint(100, 50) << QSize(400, 300);
        QTest::newRow("too wide") << QPoint(700, 50) << QSize(400, 300) << QPoint(700, 50)
                                  << QSize(area.right() - 700, 300);
        // The title bar height is counted on top of the window's own height: 600 + 162 + 27 = 789.
        // No such allowance is made for the width, where 700 + 299 = 999.
        QTest::newRow("too high") << QPoint(10, 600) << QSize(300, 400) << QPoint(10, 600)
                                  << QSize(300, area.bottom() - 600 - kTitleBar);
        QTest::newRow("both") << QPoint(900, 700) << QSize(400, 400) << QPoint(900, 700)
                              << QSize(area.right() - 900, area.bottom() - 700 - kTitleBar);
        QTest::newRow("exactly at the right edge")
            << QPoint(0, 0) << QSize(area.right(), 100) << QPoint(0, 0) << QSize(area.right(), 100);
        // A position inside the area is kept and only the size gives way: x stays 500 and the
        // width drops to 499.
        QTest::newRow("wider than any screen")
            << QPoint(500, 10) << QSize(0x11000258, 100) << QPoint(500, 10) << QSize(area.right() - 500, 100);
        QTest::newRow("far left, reaching into the area")
            << QPoint(-16000000, 50) << QSize(16500000, 300) << QPoint(0, 50) << QSize(area.right(), 300);
        QTest::newRow("left of the area")
            << QPoint(-300, 50) << QSize(200, 300) << QPoint(0, 50) << QSize(200, 300);
        // The bottom would lie at row 400, yet the expected height is 762 and not 400. The window
        // is moved to the top first and its full height is then limited by the area, rather than
        // being cut to the part that was visible.
        QTest::newRow("far above, reaching into the area")
            << QPoint(10, -16000000) << QSize(300, 16000400) << QPoint(10, 0) << QSize(300, lastTop);
        // A window starting outside is moved back by its own width, to 999 - 100 = 899, and keeps
        // its size.
        QTest::newRow("beyond the right edge")
            << QPoint(2000, 10) << QSize(100, 100) << QPoint(area.right() - 100, 10) << QSize(100, 100);
        QTest::newRow("below the bottom edge")
            << QPoint(10, 5000) << QSize(300, 200) << QPoint(10, lastTop - 200) << QSize(300, 200);
        // When the size is also too large, moving back would pass the origin, so the position
        // stops at 0, 0 and the size becomes 999 by 762.
        QTest::newRow("beyond both edges and larger than the area")
            << QPoint(5000, 5000) << QSize(3000, 2000) << QPoint(0, 0) << QSize(area.right(), lastTop);
    }

    // Positions come from a file: any value gives a rectangle whose corners fit in int.
    void loadExtremePositions_data()
    {
        QTest::addColumn<bool>("inMainWindow");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("expected");
        constexpr int kMax = std::numeric_limits<int>::max();
        constexpr int kMin = std::numeric_limits<int>::min();
        // x + width does not fit in 32 bits here, so a sum taken in int would overflow. The window
        // ends up at x = 999 - 10 = 989; its height is limited to 789 - 27 = 762.
        QTest::newRow("near the maximum, height at the maximum")
            << true << QPoint(kMax - 5, kMin) << QSize(10, kMax) << QRect(999 - 10, 0, 10, 789 - kTitleBar);
        QTest::newRow("minimum with width 0")
            << true << QPoint(kMin, kMin) << QSize(0, 0) << QRect(0, 0, 0, 0);
        // Without a working area, position and size are still held within QWIDGETSIZE_MAX,
        // 16777215. The far corner is then about 33.5 million, well inside the range of int.
        QTest::newRow("maximum, no main window") << false << QPoint(kMax, kMax) << QSize(kMax, kMax)
            << QRect(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QTest::newRow("minimum with width 0, no main window") << false << QPoint(kMin, kMin) << QSize(0, 0)
            << QRect(-QWIDGETSIZE_MAX, -QWIDGETSIZE_MAX, 0, 0);
    }
    void loadExtremePositions()
    {
        QFETCH(bool, inMainWindow);
        QFETCH(QPoint, pos);
        QFETCH(QSize, size);
        QFETCH(QRect, expected);
        std::unique_ptr<CSorvantaWindow> own;
        CSorvantaWindow *window = nullptr;
        if (inMainWindow) {
            window = addWindow(QRect(0, 0, 200, 200));
        } else {
            // The main window has to go before the load, since loadFromFile would otherwise clamp
            // to its working area. The window then has no parent, so own deletes it when the test
            // returns.
            m_main.reset();
            own = std::make_unique<CSorvantaWindow>(nullptr, Qt::WindowFlags());
            window = own.get();
        }
        window->setMinimumSize(0, 0);
        const QByteArray bytes = blockBody({ { Item::X, pos.x() }, { Item::Y, pos.y() },
            { Item::Width, size.width() }, { Item::Height, size.height() }, { Item::End } });
        QDataStream in(bytes);
        QCOMPARE(window->loadFromFile(&in), 0);
        QCOMPARE(window->geometry(), expected);
    }
    void loadClampsToInternalRect()
    {
        QFETCH(QPoint, pos);
        QFETCH(QSize, size);
        QFETCH(QPoint, expectedPos);
        QFETCH(QSize, expected);
        // Checks what the data rows assume, the area and then the title bar height. If either is
        // off, the failure shows here and not as a puzzling size further down.
        QCOMPARE(m_main->internalRect(), QRect(QPoint(0, 0), QPoint(999, 789)));
        CSorvantaWindow *window = addWindow(QRect(0, 0, 200, 200));
        window->setMinimumSize(0, 0);
        QCOMPARE(window->GetTitleBarHeight(), kTitleBar);
        const QByteArray bytes = blockBody({ { Item::X, pos.x() }, { Item::Y, pos.y() },
            { Item::Width, size.width() }, { Item::Height, size.height() }, { Item::End } });
        QDataStream in(bytes);
        QCOMPARE(window->loadFromFile(&in), 0);
        QCOMPARE(window->pos(), expectedPos);
        QCOMPARE(window->size(), expected);
        QVERIFY(m_main->internalRect().contains(window->geometry()));
    }

    void loadWithoutMainWindowClampsNothing()
    {
        m_main.reset();
        CSorvantaWindow window(nullptr, Qt::WindowFlags());
        window.setMinimumSize(0, 0);
        const QByteArray bytes = blockBody({ { Item::X, 5000 }, { Item::Y, 4000 }, { Item::Width, 3000 },
            { Item::Height, 2000 }, { Item::End } });
        QDataStream in(bytes);
        QCOMPARE(window.loadFromFile(&in), 0);
        // The far corner lies outside a 1000 by 800 window, but all four values are below
        // QWIDGETSIZE_MAX and come back unchanged.
        QCOMPARE(window.geometry(), QRect(5000, 4000, 3000, 2000));
    }

    // Saving and loading round-trips title and geometry.
    void roundTrip()
    {
        CSorvantaWindow *source = addWindow(QRect(40, 80, 360, 220));
        source->setWindowTitle(QStringLiteral("Graph"));
        QByteArray bytes = blockFromWindow(*source);
        QDataStream in(bytes);
        // loadFromFile starts after the begin tag, so the caller has to read these two bytes
        // first; left in the stream, they would be taken for an unknown tag.
        qint16 begin = 0;
        in >> begin;
        QCOMPARE(begin, qint16(1113));
        CSorvantaWindow *target = addWindow(QRect(0, 0, 100, 100));
        QCOMPARE(target->loadFromFile(&in), 0);
        QVERIFY(in.atEnd());
        QCOMPARE(target->windowTitle(), QStringLiteral("Graph"));
        QCOMPARE(target->geometry(), QRect(40, 80, 360, 220));
    }

    void gridMoves_data()
    {
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QPoint>("expected");
        // The grid step is 20 and values are rounded down, not to the nearest line: 25 becomes 20
        // and 47 becomes 40, just as 39 becomes 20 in the next row.
        QTest::newRow("both snap down") << QPoint(25, 47) << QPoint(20, 40);
        QTest::newRow("just before a line") << QPoint(39, 0) << QPoint(20, 0);
        QTest::newRow("on the grid") << QPoint(40, 60) << QPoint(40, 60);
        // One negative coordinate turns snapping off for both: y stays 30 here, and x stays 33 in
        // the next row, though each would otherwise snap to 20.
        QTest::newRow("negative x left alone") << QPoint(-5, 30) << QPoint(-5, 30);
        QTest::newRow("negative y left alone") << QPoint(33, -1) << QPoint(33, -1);
    }
    void gridMoves()
    {
        QFETCH(QPoint, to);
        QFETCH(QPoint, expected);
        CSorvantaWindow *window = addWindow(QRect(100, 100, 200, 200));
        manager()->onAlign2Grid(true);
        window->move(to);
        QCOMPARE(window->pos(), expected);
        QCOMPARE(window->size(), QSize(200, 200));

        // Switched off: taken as it comes, at the next move.
        manager()->onAlign2Grid(false);
        // The offset takes the window off the grid even in the row that started on it: 40, 60
        // becomes 43, 63, which would snap back if alignment were still on.
        window->move(to + QPoint(3, 3));
        QCOMPARE(window->pos(), to + QPoint(3, 3));
    }

    void gridResizes_data()
    {
        QTest::addColumn<bool>("align");
        QTest::addColumn<QSize>("to");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("snaps down") << true << QSize(395, 219) << QSize(380, 200);
        QTest::newRow("on the grid") << true << QSize(400, 220) << QSize(400, 220);
        QTest::newRow("off") << false << QSize(395, 219) << QSize(395, 219);
    }
    void gridResizes()
    {
        QFETCH(bool, align);
        QFETCH(QSize, to);
        QFETCH(QSize, expected);
        CSorvantaWindow *window = addWindow(QRect(40, 40, 200, 200));
        manager()->onAlign2Grid(align);
        window->resize(to);
        QCOMPARE(window->size(), expected);
        // Snapping the size from 395 by 219 to 380 by 200 must not shift the top left corner.
        QCOMPARE(window->pos(), QPoint(40, 40));
        // The sub-window's own resize handling ran: its frame mask follows the new size.
        QCOMPARE(window->mask().boundingRect(), QRect(QPoint(0, 0), expected - QSize(1, 1)));
    }

    // The research window lives in the main window, not in the workspace.
    void windowInTheMainWindow()
    {
        manager()->onAlign2Grid(true);
        auto *window = new CSorvantaWindow(m_main.get(), Qt::WindowFlags());
        // Having no manager, the window does not follow the grid even though alignment is switched
        // on: the position 25, 47 and the size 395 by 219 are kept.
        QCOMPARE(window->windowsManager(), nullptr);
        window->setStyle(m_style.get());
        window->setGeometry(100, 100, 200, 200);
        window->show();
        window->move(25, 47);
        QCOMPARE(window->pos(), QPoint(25, 47));
        window->resize(395, 219);
        QCOMPARE(window->size(), QSize(395, 219));

        // The hub is the global one, the main window is p_MainWindow.
        QSignalSpy saved(CSorvantaSignals::m_pGlobalSorvantaSignals, &CSorvantaSignals::HasNewDataToSave);
        window->notifyHasNewDataToSave();
        QCOMPARE(saved.count(), 1);
        const QByteArray bytes
            = blockBody({ { Item::X, 700 }, { Item::Width, 400 }, { Item::Height, 100 }, { Item::End } });
        QDataStream in(bytes);
        QCOMPARE(window->loadFromFile(&in), 0);
        // The working area limits this window as well: the width of 400 is cut to 999 - 700 = 299,
        // and the missing y tag counts as 0.
        QCOMPARE(window->geometry(), QRect(700, 0, 299, 100));
    }

    void initWindowEmptiesMenuAndSetsIcon()
    {
        CSorvantaWindow *window = addWindow(QRect(0, 0, 200, 200));
        QVERIFY(window->systemMenu());
        // The menu must hold something beforehand, or finding it empty after initWindow would
        // prove nothing.
        QVERIFY(!window->systemMenu()->actions().isEmpty());
        window->initWindow();
        QVERIFY(window->systemMenu()->actions().isEmpty());
        const QImage expected = QImage(QStringLiteral(":/images/transperentIcon.png"));
        QVERIFY(!expected.isNull());
        // QImage comparison also depends on the pixel format, and a pixmap may hand back another
        // one, so the icon is converted to the format of the expected image first.
        QCOMPARE(window->windowIcon().pixmap(expected.size()).toImage().convertToFormat(expected.format()),
            expected);
    }

    void titleBarAndInternalRect()
    {
        CSorvantaWindow *window = addWindow(QRect(0, 0, 300, 200));
        QCOMPARE(window->GetTitleBarHeight(), kTitleBar);
        // The title bar's 27 rows are left out at the top, and the corner is inclusive, which
        // gives 300 by 173 for a window of 300 by 200.
        QCOMPARE(window->getInternalRect(), QRect(QPoint(0, kTitleBar), QPoint(299, 199)));
    }

    void notifyRaisesTheHubSignalOnce()
    {
        CSorvantaWindow *window = addWindow(QRect(0, 0, 300, 200));
        QVERIFY(manager()->m_pSorvantaSignals);
        QSignalSpy saved(manager()->m_pSorvantaSignals, &CSorvantaSignals::HasNewDataToSave);
        window->notifyHasNewDataToSave();
        QCOMPARE(saved.count(), 1);
    }

    void setWindowLook_data()
    {
        QTest::addColumn<bool>("keepBackground");
        QTest::newRow("white background") << false;
        QTest::newRow("background kept") << true;
    }
    void setWindowLook()
    {
        QFETCH(bool, keepBackground);
        QWidget dialog;
        QPalette own = dialog.palette();
        // A colour that differs from white in every group, so that a kept background can be told
        // from a replaced one.
        own.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::darkGreen));
        dialog.setPalette(own);
        auto *inner = new QWidget(&dialog);
        // Placed one level down, inside inner, so the test passes only if setWindowLook reaches
        // nested children and not just direct ones. Its auto-fill is switched on next to show that
        // the call clears it.
        auto *button = new QPushButton(QStringLiteral("OK"), inner);
        button->setAutoFillBackground(true);
        auto *combo = new QComboBox(&dialog);
        auto *fancy = new FancyButton(QStringLiteral("Run"), &dialog);
        fancy->setStyleSheet(QStringLiteral("QPushButton { color: red }"));
        auto *label = new QLabel(&dialog);

        CSorvantaWindow::setWindowLook(&dialog, keepBackground);

        for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
            const QBrush brush = dialog.palette().brush(group, QPalette::Window);
            QCOMPARE(brush.color(), keepBackground ? QColor(Qt::darkGreen) : QColor(Qt::white));
            QCOMPARE(brush.style(), Qt::SolidPattern);
        }
        // The dialog starts with auto-fill off, so keeping the background leaves it off, while the
        // white one needs it on to be painted.
        QCOMPARE(dialog.autoFillBackground(), !keepBackground);

        const QString buttonSheet = QStringLiteral(
            "QPushButton:pressed {                        background-color:rgb(0,97,150);color: white"
            "                    }                    QPushButton {                        "
            "background-color:rgb(0,124,194);color: white;                    }                      "
            "QPushButton:hover {                          background-color:rgb(0,144,214);color: white"
            "                      }                                        QPushButton:disabled {"
            "                        background-color:rgb(170,170,170);color: white                    }"
            "                      QPushButton:checked {                          "
            "background-color:rgb(170,170,170);color: white                      }");
        const QString comboSheet = QStringLiteral(
            "QComboBox               {                                                                      "
            "border: 1px solid gray;;                                                   }"
            "                                                                  QComboBox::down-arrow"
            "                                              {                                          "
            "                        image: url(:/images/GraphToolbar/down_arrow.png);"
            "                      width: 12px;                                                           "
            "height: 12px;                                                          border: 0px;"
            "                                                                background: transparent"
            "                                           }                                              "
            "                        QComboBox::down-arrow:on {                                       "
            "           top: 1px;                                                                     "
            "left: 1px;                }               QComboBox::drop-down                             "
            "                      {                                                                    "
            "      border: 1px;                                                           "
            "border-width: 1px;                   width: 20px;                   "
            "background-color: rgb(255,255,255);               }");
        // The sheets are compared character by character, including the long runs of blanks. The
        // two length checks show when an edit to the literals above has changed their spacing.
        QCOMPARE(buttonSheet.size(), 657);
        QCOMPARE(comboSheet.size(), 1329);
        QCOMPARE(button->styleSheet(), buttonSheet);
        QVERIFY(!button->autoFillBackground());
        QCOMPARE(combo->styleSheet(), comboSheet);
        QCOMPARE(fancy->styleSheet(), QStringLiteral("QPushButton { color: red }"));
        QVERIFY(label->styleSheet().isEmpty());
        // Widgets that are neither push buttons nor combo boxes get no sheet, which matters
        // because a sheet set on a container would pass down to its children.
        QVERIFY(inner->styleSheet().isEmpty());
    }
};

// The .moc file has to be included after the classes because FancyButton and TestSorvantaWindow
// use Q_OBJECT in a .cpp file; without it their meta-object code is missing and linking fails.
QUVARIN_TEST_MAIN(TestSorvantaWindow)
#include "tst_sorvantawindow.moc"
