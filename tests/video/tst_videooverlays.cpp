/*
 * Drives the video window with synthetic mouse events and direct writes to its members, then
 * checks the drag state, the cursors, the cut-out template and the pixels of the displayed
 * picture. openWindow() gives the tests a common start: a plain dark frame as large as the label,
 * with the axis origin at (30, 400) and no rotation. Pointer tests press, move and release in that
 * order, and m_drag tells which drag is running: 0 none, 1 the origin, 2 the axis angle, 3 the
 * selection. Overlay tests call updateVideoDisplay() and read the label's pixmap. Caption checks
 * rely on the font substitution made in initTestCase().
 */
#include "scriptedprompt.h"
#include "videoworkspace.h"
#include "testmain.h"

#include "app/settings.h"
#include "app/sorvantasignals.h"
#include "core/datamanager.h"
#include "shell/windowsmanager.h"
#include "video/videoanlysiswindow.h"

#include <QDir>
#include <QFontInfo>
#include <QPainter>

#include <memory>

namespace
{

QString reviewFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// A pointer move with the left button held, straight to the window.
void dragTo(QWidget *w, QPoint pos)
{
    // A move has no button of its own, so the first button argument is NoButton and the held one
    // goes in the second. sendEvent() delivers at once, so callers can check the window on the
    // next line.
    QMouseEvent event(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Some pixel of the 3 x 3 square around p passes: antialiased lines spread over neighbours.
template <typename Test>
bool near(const QImage &image, QPoint p, Test test)
{
    // The point must lie at least one pixel inside the image, since all nine positions may be
    // read.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (test(image.pixelColor(p + QPoint(dx, dy))))
                return true;
    return false;
}

// The caption's pixels with nothing else drawn: the background of `shown` in `area`, then the
// text in the overlay font and colour at `baseline`.
QImage captionOnly(const QImage &shown, QRect area, QPoint baseline, const QString &text, QColor colour)
{
    QImage expected = shown.copy();
    QPainter painter(&expected);
    // The fill colour is taken from the area's top-left pixel, so that pixel must be free of text
    // and the background of the area must be one plain colour.
    painter.fillRect(area, shown.pixelColor(area.topLeft()));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipRect(area);
    QFont font(QStringLiteral("DejaVu Sans"), 9);
    font.setWeight(75);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(baseline, text);
    return expected.copy(area);
}

} // namespace

// Overlays and pointer tools of the video window. The frame is given the label's size, so video
// pixels and display pixels are the same unless a test scales.
class TestVideoOverlays : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Captions are painted in Helvetica; the pixel checks pin what it resolves to.
        QFont::insertSubstitution(QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans"));
        // QFontInfo reports the font really used, not the one asked for. If the substitution does
        // not take hold, the run stops here instead of in a puzzling pixel comparison later.
        QCOMPARE(QFontInfo(QFont(QStringLiteral("Helvetica"), 9)).family(), QStringLiteral("DejaVu Sans"));
    }
    void init()
    {
        m_ws.open(QSize(1200, 900));
    }
    void cleanup()
    {
        m_ws.close();
    }

    void mappings()
    {
        CVideoAnlysisWindow *w = openWindow();
        // Without a frame there is no scale, and both mappings return the point unchanged.
        w->m_currentFrame = QImage();
        QCOMPARE(w->PointToVideoView(QPoint(101, 51)), QPoint(101, 51));
        QCOMPARE(w->VideoViewPointToView(QPoint(50, 25)), QPoint(50, 25));
        w->m_currentFrame = QImage(w->m_pLabel->size() * 2, QImage::Format_RGB32);
        // PointToVideoView goes from video to display pixels. The frame is twice the label, so 101
        // and 51 are halved and lose their fraction, giving 50 and 25; the way back gives 100 and
        // 50, not the odd values.
        QCOMPARE(w->PointToVideoView(QPoint(101, 51)), QPoint(50, 25));
        QCOMPARE(w->VideoViewPointToView(QPoint(50, 25)), QPoint(100, 50));
        w->m_currentFrame = QImage(640, 480, QImage::Format_RGB32);
        // The height follows the frame's proportions: 100 * 480 / 640 = 75.
        QCOMPARE(w->heightForWidth(100), 75);
        w->m_currentFrame = QImage(400, 100, QImage::Format_RGB32);
        QCOMPARE(w->heightForWidth(100), 25);
    }

    void hitTests_data()
    {
        QTest::addColumn<QPoint>("video");
        QTest::addColumn<bool>("origin");
        QTest::addColumn<bool>("axis");
        // Points are measured against the origin (30, 400) from openWindow(): 5 pixels off in both
        // directions still hits it, 6 does not.
        QTest::newRow("5 right, 5 below") << QPoint(35, 405) << true << false;
        QTest::newRow("6 right, 6 below") << QPoint(36, 406) << false << false;
        QTest::newRow("5 left, 5 above") << QPoint(25, 395) << true << false;
        // The axis band is narrower than the origin's reach: 4 pixels off counts, 5 does not. The
        // last row shows that the axis can also be grabbed to the left of the origin.
        QTest::newRow("axis 4 above") << QPoint(300, 396) << false << true;
        QTest::newRow("axis 5 above") << QPoint(300, 395) << false << false;
        QTest::newRow("axis left of origin") << QPoint(0, 404) << false << true;
    }
    void hitTests()
    {
        QFETCH(QPoint, video);
        QFETCH(bool, origin);
        QFETCH(bool, axis);
        CVideoAnlysisWindow *w = openWindow();
        QCOMPARE(w->isOnOrigin(video), origin);
        QCOMPARE(w->isOnAxis(video), axis);
    }

    void angleDrag_data()
    {
        QTest::addColumn<QPoint>("offset"); // pointer from the origin, video pixels, y down
        QTest::addColumn<double>("angle");
        QTest::newRow("45") << QPoint(100, -100) << 45.00004;
        // The angle is held between -45 and 80 degrees. This offset points up at about 88.6
        // degrees and gives 80; the next one points down at about -63.4 and gives -45.
        QTest::newRow("above 80") << QPoint(5, -200) << 80.0;
        QTest::newRow("below -45") << QPoint(50, 100) << -45.0;
        QTest::newRow("vertical above") << QPoint(0, -50) << -45.0;
        QTest::newRow("vertical below") << QPoint(0, 50) << 80.0;
        QTest::newRow("on the origin") << QPoint(0, 0) << 0.0;
    }
    void angleDrag()
    {
        QFETCH(QPoint, offset);
        QFETCH(double, angle);
        CVideoAnlysisWindow *w = openWindow();
        w->m_axisOrigin = QPoint(100, 200);
        // Press on the axis, 40 pixels right of the origin.
        QTest::mousePress(w, Qt::LeftButton, {}, w->m_pLabel->pos() + QPoint(140, 200));
        QCOMPARE(w->m_drag, 2);
        const QMargins m = w->contentsMargins();
        dragTo(w, QPoint(m.left(), m.top()) + w->m_axisOrigin + offset);
        QVERIFY2(qAbs(w->m_axisAngle - angle) < 1e-4, qPrintable(QString::number(w->m_axisAngle, 'g', 10)));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(m.left(), m.top()) + w->m_axisOrigin + offset);
        QCOMPARE(w->m_drag, 0);
    }

    void originDragInEveryToolButSelect()
    {
        CVideoAnlysisWindow *w = openWindow();
        for (int tool : { 0, 1, 2 }) {
            w->m_toolMode = tool;
            // Set again on each pass, because the previous tool's drag has moved the origin away.
            w->m_axisOrigin = QPoint(100, 200);
            const QPoint label = w->m_pLabel->pos();
            // The press is 3 pixels off the origin, within reach. The drag then puts the origin
            // exactly under the pointer: it ends at (150, 120), not at (147, 117) as it would if
            // that gap were kept.
            QTest::mousePress(w, Qt::LeftButton, {}, label + QPoint(103, 203));
            QCOMPARE(w->m_drag, 1);
            dragTo(w, label + QPoint(150, 120));
            QCOMPARE(w->m_axisOrigin, QPoint(150, 120));
            QTest::mouseRelease(w, Qt::LeftButton, {}, label + QPoint(150, 120));
            QCOMPARE(w->m_drag, 0);
        }
    }

    // The selection ends at the pointer plus its last step; release cuts the template.
    void selectionAndTemplate()
    {
        CVideoAnlysisWindow *w = openWindow();
        w->m_currentFrame.fill(Qt::blue);
        w->OnSetObject();
        const QMargins m = w->contentsMargins();
        const QPoint origin(m.left(), m.top());
        QTest::mousePress(w, Qt::LeftButton, {}, origin + QPoint(200, 100));
        QCOMPARE(w->m_drag, 3);
        // Two moves are needed to see the last step: it is (20, 20), from (220, 110) to (240,
        // 130), so the selection ends at (260, 150).
        dragTo(w, origin + QPoint(220, 110));
        dragTo(w, origin + QPoint(240, 130));
        QCOMPARE(w->m_objectRect, QRect(origin + QPoint(200, 100), origin + QPoint(260, 150)));
        w->updateVideoDisplay();
        QImage shown = w->m_pLabel->pixmap(Qt::ReturnByValue).toImage();
        QCOMPARE(near(shown, QPoint(200, 120), [](QColor c) { return c.red() > 100 && c.green() < 80; }), true);
        QTest::mouseRelease(w, Qt::LeftButton, {}, origin + QPoint(240, 130));
        QCOMPARE(w->m_drag, 0);
        // While dragging, the rectangle is in window coordinates and includes the margins; release
        // takes them off. Both corners belong to a QRect, hence the template size 61 x 51 and not
        // 60 x 50.
        QCOMPARE(w->m_objectRect, QRect(QPoint(200, 100), QPoint(260, 150)));
        QVERIFY(w->m_objectSelected);
        QCOMPARE(w->m_objectTemplate.size(), QSize(61, 51));
        shown = w->m_pLabel->pixmap(Qt::ReturnByValue).toImage();
        QCOMPARE(shown.pixelColor(60, 50), QColor(Qt::blue));
    }

    // Set Object cuts the object's template for the tracking; the picture still shows the film as
    // it is: no copy of the object lies over its top-left corner.
    void objectIsNotCopiedOverTheFilm()
    {
        CVideoAnlysisWindow *w = openWindow();
        w->m_currentFrame.fill(Qt::blue);
        // Red covers exactly the area the drag below selects, so a copy of the template anywhere
        // else would stand out against the blue.
        QPainter(&w->m_currentFrame).fillRect(QRect(200, 100, 61, 51), Qt::red);
        w->OnSetObject();
        const QMargins m = w->contentsMargins();
        const QPoint origin(m.left(), m.top());
        QTest::mousePress(w, Qt::LeftButton, {}, origin + QPoint(200, 100));
        dragTo(w, origin + QPoint(220, 110));
        dragTo(w, origin + QPoint(240, 130));
        QTest::mouseRelease(w, Qt::LeftButton, {}, origin + QPoint(240, 130));
        QVERIFY(w->m_objectSelected);
        QCOMPARE(w->m_objectTemplate.pixelColor(5, 5), QColor(Qt::red));
        w->updateVideoDisplay();
        const QImage shown = w->m_pLabel->pixmap(Qt::ReturnByValue).toImage();
        // The probes all lie within the first 61 x 51 pixels, the size of the template, and none
        // is in column 30, where the axis origin is.
        for (const QPoint &p : { QPoint(0, 0), QPoint(10, 10), QPoint(45, 25), QPoint(58, 48) })
            QCOMPARE(shown.pixelColor(p), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(230, 125), QColor(Qt::red));
    }

    void selectionBeyondFrameIsClipped()
    {
        CVideoAnlysisWindow *w = openWindow();
        const QSize frame = w->m_currentFrame.size();
        w->m_toolMode = 3;
        const QMargins m = w->contentsMargins();
        w->m_drag = 3;
        // Ten columns of the selection lie inside the frame and thirty beyond it, so 40 x 20 is
        // cut down to 10 x 20. The release happens elsewhere, which shows that the stored
        // rectangle counts and not the pointer.
        w->m_objectRect = QRect(QPoint(m.left() + frame.width() - 10, m.top() + 5), QSize(40, 20));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(m.left() + 5, m.top() + 5));
        QVERIFY(w->m_objectSelected);
        QCOMPARE(w->m_objectTemplate.size(), QSize(10, 20));

        // The first half has left a selection behind; it is cleared so that the checks below can
        // only see what the second release does. That rectangle lies wholly outside the frame, so
        // nothing is selected.
        w->m_objectSelected = false;
        w->m_objectTemplate = QImage();
        w->m_drag = 3;
        w->m_objectRect = QRect(QPoint(m.left() + frame.width() + 50, m.top() + 5), QSize(40, 20));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(m.left() + 5, m.top() + 5));
        QVERIFY(!w->m_objectSelected);
        QVERIFY(w->m_objectTemplate.isNull());
    }

    void pressesWhileTracking()
    {
        CVideoAnlysisWindow *w = openWindow();
        w->m_trackingInProgress = true;
        w->m_trackingMode = 0;
        const QPoint origin = w->m_axisOrigin;
        // This press would start an origin drag if no tracking were running.
        QTest::mousePress(w, Qt::LeftButton, {}, w->m_pLabel->pos() + origin);
        QCOMPARE(w->m_drag, 0);
        QCOMPARE(w->m_trail.size(), 0);
        QCOMPARE(w->m_axisOrigin, origin);
        w->m_trackingInProgress = false;
    }

    void cursors_data()
    {
        QTest::addColumn<QPoint>("video");
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("tracking");
        QTest::addColumn<int>("shape");
        // The select tool shows its cross even over the origin, while tracking turns both handles
        // back to the plain arrow. The axis rows point 2 pixels below the axis, inside its band.
        QTest::newRow("origin, select") << QPoint(100, 200) << 3 << false << int(Qt::CrossCursor);
        QTest::newRow("origin") << QPoint(100, 200) << 0 << false << int(Qt::SizeAllCursor);
        QTest::newRow("origin, tracking") << QPoint(100, 200) << 0 << true << int(Qt::ArrowCursor);
        QTest::newRow("elsewhere, select") << QPoint(300, 50) << 3 << false << int(Qt::CrossCursor);
        QTest::newRow("axis") << QPoint(300, 202) << 1 << false << int(Qt::OpenHandCursor);
        QTest::newRow("axis, tracking") << QPoint(300, 202) << 0 << true << int(Qt::ArrowCursor);
        QTest::newRow("elsewhere") << QPoint(300, 50) << 0 << false << int(Qt::ArrowCursor);
    }
    void cursors()
    {
        QFETCH(QPoint, video);
        QFETCH(int, tool);
        QFETCH(bool, tracking);
        QFETCH(int, shape);
        CVideoAnlysisWindow *w = openWindow();
        w->m_axisOrigin = QPoint(100, 200);
        w->m_toolMode = tool;
        w->m_trackingInProgress = tracking;
        w->AdjustCursor(w->m_pLabel->pos() + video);
        QCOMPARE(int(w->cursor().shape()), shape);
        // The label is checked too, because a child widget with a cursor of its own hides the one
        // of its parent.
        QCOMPARE(int(w->m_pLabel->cursor().shape()), shape);
        w->m_trackingInProgress = false;
    }

    // Axes, match box, cross and trail at known pixels; the picture goes to the review folder.
    void overlaysMidTracking()
    {
        CVideoAnlysisWindow *w = openWindow();
        w->m_axisOrigin = QPoint(30, 300);
        w->m_axisAngle = 0;
        w->m_trackingInProgress = true;
        w->m_trackingMode = 0;
        // Only the size matters for the match box: 40 x 30, placed with its corner at the tracked
        // point, so it spans x 200 to 239 and y 100 to 129 with its centre near (220, 115).
        w->m_objectRect = QRect(QPoint(0, 0), QPoint(39, 29));
        w->m_trackedPoint = QPoint(200, 100);
        // Must follow the origin and angle set above. Axis coordinates have y pointing up: 220 -
        // 30 = 190 and 300 - 115 = 185, the numbers in the position caption below.
        w->m_axisPosition = w->PointToAxisPoint(QPointF(220, 115));
        for (int i = 0; i < 10; ++i)
            w->m_trail << QPoint(60 + 15 * i, 200 - 10 * i);
        w->updateVideoDisplay();
        const QImage shown = w->m_pLabel->pixmap(Qt::ReturnByValue).toImage();
        QDir().mkpath(reviewFolder());
        QVERIFY(w->grab().save(reviewFolder() + QStringLiteral("/video_tracking_overlays.png")));
        // Cleared before the checks, since a failing QVERIFY returns from the function at once;
        // the picture has already been taken.
        w->m_trackingInProgress = false;

        auto isYellow = [](QColor c) { return c.red() > 100 && c.green() > 100 && c.blue() < c.red() - 30; };
        auto isGreen = [](QColor c) { return c.green() > 120 && c.red() < 100 && c.blue() < 100; };
        QVERIFY(near(shown, QPoint(150, 300), isYellow)); // x axis
        QVERIFY(near(shown, QPoint(30, 100), isYellow)); // y axis
        QVERIFY(near(shown, QPoint(200, 115), isGreen)); // left edge of the box
        QVERIFY(near(shown, QPoint(220, 115), isGreen)); // the cross
        QVERIFY(near(shown, QPoint(60, 200), isGreen)); // first trail dot
        QVERIFY(!near(shown, QPoint(120, 120), isGreen)); // background
        // The axes caption below the origin and the position caption below the box's corner,
        // pixel for pixel as the texts render in the pinned font.
        const QRect axisCaption(31, 302, 110, 16);
        QCOMPARE(shown.copy(axisCaption),
            captionOnly(shown, axisCaption, QPoint(30, 313), QStringLiteral("(0,0), 0") + QChar(0x00B0), Qt::yellow));
        const QRect positionCaption(241, 132, 90, 16);
        QCOMPARE(shown.copy(positionCaption),
            captionOnly(shown, positionCaption, QPoint(240, 143), QStringLiteral("(190,185)"), QColor(0, 220, 0)));
        int ink = 0;
        for (int y = axisCaption.top(); y <= axisCaption.bottom(); ++y)
            for (int x = axisCaption.left(); x <= axisCaption.right(); ++x)
                ink += isYellow(shown.pixelColor(x, y)) ? 1 : 0;
        // Equal pictures would also result if the font drew nothing on both sides, so the yellow
        // pixels are counted to prove that there is text.
        QVERIFY2(ink > 30, qPrintable(QString::number(ink)));
    }

private:
    CVideoAnlysisWindow *openWindow()
    {
        m_manager->ShowVideoWindow(true);
        CVideoAnlysisWindow *w = m_manager->m_pVideoWindow;
        Q_ASSERT(w);
        w->resize(700, 560);
        // Must come after the resize, which decides the label's size. Tests that want another
        // origin, angle or frame set it after this call.
        w->m_currentFrame = QImage(w->m_pLabel->size(), QImage::Format_RGB32);
        w->m_currentFrame.fill(QColor(20, 20, 60));
        w->m_axisOrigin = QPoint(30, 400);
        w->m_axisAngle = 0;
        return w;
    }

    quvarin::test::VideoWorkspace m_ws;
    // Refers to the smart pointer itself, not to the object it holds, so it follows whenever the
    // workspace's manager is replaced. It must stay declared after m_ws.
    std::unique_ptr<CWindowsManager> &m_manager = m_ws.manager;
};

QUVARIN_TEST_MAIN(TestVideoOverlays)
#include "tst_videooverlays.moc"
