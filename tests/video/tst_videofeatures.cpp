/*
 * Checks the conversions between OpenCV matrices and Qt images, the match filter and planar
 * placement in videofeatures, and the trackers of the video window. The helpers build repeatable
 * inputs: a seeded texture full of corners, a noisy frame with a texture pasted at a known place,
 * a flat picture without features, and hand-made matches with a known shift. The tests compare
 * what comes back with the place or shift that went in. Tracker results are read both from the
 * returned picture and from the window's m_objectQuad and m_trackedPoint.
 */
#include "testmain.h"
#include "videoworkspace.h"

#include "video/videoanlysiswindow.h"
#include "video/videofeatures.h"

#include <QPainter>
#include <QRandomGenerator>

#include <opencv2/core.hpp>

#include <memory>

// Lets QImage::Format travel through QVariant, which addColumn and QFETCH use to carry test data.
Q_DECLARE_METATYPE(QImage::Format)

namespace
{

// Random coloured rectangles on grey from a fixed seed: corners and texture for the detectors.
QImage texture(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QRandomGenerator random(seed);
    QPainter painter(&image);
    // The number of blocks grows with the area, so pictures of different sizes are equally dense:
    // 160 x 120 gives 320 blocks, 320 x 240 gives 1280. Blocks are 3 to 12 pixels a side and may
    // overlap or run over the edge, where the painter clips them.
    const int count = size.width() * size.height() / 60;
    for (int i = 0; i < count; ++i) {
        const QRect block(random.bounded(size.width()), random.bounded(size.height()), 3 + random.bounded(10),
            3 + random.bounded(10));
        painter.fillRect(block, QColor::fromRgb(random.generate() | 0xff000000u));
    }
    return image;
}

// A frame of another texture with the template pasted at `at`, and a little sensor noise: two
// exactly equal patches would match at distance 0, which no camera gives.
QImage frameWith(const QImage &objectTemplate, QPoint at, QSize size = QSize(320, 240))
{
    QImage frame = texture(size, 99);
    // The temporary painter ends with this statement, so none is active on the frame when the loop
    // below writes to its scan lines.
    QPainter(&frame).drawImage(at, objectTemplate);
    QRandomGenerator random(5);
    for (int y = 0; y < frame.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            // bounded(-1, 2) excludes its upper end, so a channel moves by -1, 0 or 1. Without
            // qBound a 255 raised to 256 would wrap to 0 in qRgb.
            const auto wobble = [&](int value) { return qBound(0, value + random.bounded(-1, 2), 255); };
            line[x] = qRgb(wobble(qRed(line[x])), wobble(qGreen(line[x])), wobble(qBlue(line[x])));
        }
    }
    return frame;
}

// With one colour everywhere there are no corners to detect, so this serves as the template that
// cannot match and as a background with predictable pixels.
QImage flat(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Keypoints of a square and the same points moved by `shift`, matched one to one.
struct CraftedMatches {
    std::vector<cv::KeyPoint> templatePoints;
    std::vector<cv::KeyPoint> framePoints;
    std::vector<cv::DMatch> matches;
};
CraftedMatches crafted(int count, cv::Point2f shift)
{
    // The first four points are the corners of a 30 x 25 rectangle with no three on one line, as a
    // homography needs; the last two lie inside it. A count above 6 would read past the end.
    const std::vector<cv::Point2f> corners { { 5, 5 }, { 35, 5 }, { 35, 30 }, { 5, 30 }, { 20, 15 }, { 12, 22 } };
    CraftedMatches out;
    for (int i = 0; i < count; ++i) {
        out.templatePoints.emplace_back(corners[size_t(i)], 7.f);
        out.framePoints.emplace_back(corners[size_t(i)] + shift, 7.f);
        out.matches.emplace_back(i, i, 10.f);
    }
    return out;
}

} // namespace

// The feature trackers and the converters, on the video window of a bare workspace.
class TestVideoFeatures : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row, and cleanup() after it, so
    // the window pointer is fetched again every time.
    void init()
    {
        m_workspace.open();
        m_workspace.manager->ShowVideoWindow(true);
        m_window = m_workspace.manager->m_pVideoWindow;
        QVERIFY(m_window);
    }
    void cleanup() { m_workspace.close(); }

    void mat2QImageKeepsBytes()
    {
        cv::Mat mat(2, 2, CV_8UC3);
        // Bytes run 1, 11, 21 up to 111, all different, so a swapped channel or row would show.
        for (int i = 0; i < 12; ++i)
            mat.data[i] = uchar(10 * i + 1);
        const QImage image = Mat2QImage(mat);
        QCOMPARE(image.format(), QImage::Format_RGB888);
        QCOMPARE(image.size(), QSize(2, 2));
        // Rows are compared one at a time because QImage pads scan lines to 4 bytes: two RGB888
        // pixels take 6 bytes but the next line starts at 8, while the matrix rows lie 6 apart.
        for (int row = 0; row < 2; ++row)
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(image.constScanLine(row)), 6),
                QByteArray(reinterpret_cast<const char *>(mat.ptr(row)), 6));
        QVERIFY(Mat2QImage(cv::Mat(2, 2, CV_8UC1, cv::Scalar(0))).isNull());
    }

    void referencesShareMemory()
    {
        cv::Mat mat(3, 4, CV_8UC4, cv::Scalar(0, 0, 0, 255));
        QImage view = mat_to_qimage_ref(mat, QImage::Format_ARGB32);
        QCOMPARE(view.size(), QSize(4, 3));
        QCOMPARE(view.bytesPerLine(), int(mat.step));
        // Row 1, column 2 of the matrix is pixel x = 2, y = 1 of the image. The bytes are stored
        // blue, green, red, alpha, so 10, 20, 30 reads back as red 30, green 20, blue 10.
        mat.at<cv::Vec4b>(1, 2) = cv::Vec4b(10, 20, 30, 255);
        QCOMPARE(view.pixel(2, 1), qRgb(30, 20, 10));
        const QImage copy = mat_to_qimage_cpy(mat, QImage::Format_ARGB32);
        // Overwriting the matrix after the copy was made shows that the copy has pixels of its
        // own.
        mat.at<cv::Vec4b>(1, 2) = cv::Vec4b(0, 0, 0, 255);
        QCOMPARE(copy.pixel(2, 1), qRgb(30, 20, 10));

        QImage image = flat(QSize(5, 4), Qt::black);
        // Both images share one pixel buffer at this point; the write through the matrix below
        // must reach only the first.
        const QImage shared = image;
        cv::Mat over = qimage_to_mat_ref(image, CV_8UC4);
        QCOMPARE(over.rows, 4);
        QCOMPARE(over.cols, 5);
        over.at<cv::Vec4b>(3, 4) = cv::Vec4b(1, 2, 3, 255);
        QCOMPARE(image.pixel(4, 3), qRgb(3, 2, 1));
        // The image detached first: a copy that shared its pixels keeps them.
        QCOMPARE(shared.pixel(4, 3), qRgb(0, 0, 0));
    }

    void toMatrixGivesRedGreenBlue_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("RGB32") << QImage::Format_RGB32;
        QTest::newRow("ARGB32") << QImage::Format_ARGB32;
        QTest::newRow("RGB16") << QImage::Format_RGB16;
    }
    void toMatrixGivesRedGreenBlue()
    {
        QFETCH(QImage::Format, format);
        const QImage image = flat(QSize(3, 2), QColor(200, 96, 8)).convertToFormat(format);
        // The 16-bit format rounds the colour.
        const QColor colour = image.pixelColor(0, 0);
        const cv::Vec3b expected(uchar(colour.red()), uchar(colour.green()), uchar(colour.blue()));
        const cv::Mat viaQImage2Mat = QImage2Mat(image);
        QCOMPARE(viaQImage2Mat.type(), CV_8UC3);
        QCOMPARE(viaQImage2Mat.at<cv::Vec3b>(1, 2), expected);
        // Only the two 32-bit formats fit the four-channel type asked for here. The result still
        // has three channels, in the same red, green, blue order as QImage2Mat gives.
        if (image.depth() == 32) {
            const cv::Mat viaCopy = qimage_to_mat_cpy(image, CV_8UC4);
            QCOMPARE(viaCopy.type(), CV_8UC3);
            QCOMPARE(viaCopy.at<cv::Vec3b>(0, 0), expected);
        }
    }

    void goodMatchFilter_data()
    {
        QTest::addColumn<QList<float>>("distances");
        QTest::addColumn<int>("n");
        QTest::addColumn<float>("start");
        QTest::addColumn<QList<int>>("kept");
        // A match stays when its distance is below three times the smallest one, and the bound is
        // strict: the smallest is 10, so 29 stays while 30 and 31 go.
        QTest::newRow("threefold") << QList<float> { 50, 10, 29, 30, 31 } << 5 << 100.f << QList<int> { 1, 2 };
        // The search for the smallest begins at the start value: no distance is below 100, so the
        // limit is 300 and 299 still passes.
        QTest::newRow("start caps the smallest") << QList<float> { 150, 250, 299, 400 } << 4 << 100.f
                                                 << QList<int> { 0, 1, 2 };
        // Later entries must not lower the limit: from 40 it is 120, but counting the 1 would make
        // it 3 and drop both. In the next row n is larger than the list, and only the two entries
        // present are looked at.
        QTest::newRow("only the first n") << QList<float> { 40, 50, 1, 2 } << 2 << 100.f << QList<int> { 0, 1 };
        QTest::newRow("n beyond the list") << QList<float> { 40, 200 } << 9 << 4000.f << QList<int> { 0 };
        QTest::newRow("no matches") << QList<float> {} << 5 << 100.f << QList<int> {};
    }
    void goodMatchFilter()
    {
        QFETCH(QList<float>, distances);
        QFETCH(int, n);
        QFETCH(float, start);
        QFETCH(QList<int>, kept);
        std::vector<cv::DMatch> matches;
        for (int i = 0; i < distances.size(); ++i)
            matches.emplace_back(i, i, distances[i]);
        QList<int> got;
        for (const cv::DMatch &match : videofeatures::goodMatches(matches, n, start))
            got << match.queryIdx;
        QCOMPARE(got, kept);
    }

    void fourMatchesPlaceTheObject_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("placed");
        QTest::newRow("three") << 3 << false;
        QTest::newRow("four") << 4 << true;
        QTest::newRow("six") << 6 << true;
    }
    void fourMatchesPlaceTheObject()
    {
        QFETCH(int, count);
        QFETCH(bool, placed);
        const CraftedMatches m = crafted(count, cv::Point2f(100, 50));
        // Recognisable values that no correct placement gives, so the three-match case can prove
        // that a failed call leaves both outputs alone.
        std::array<QPoint, 4> quad { QPoint(1, 1), QPoint(1, 1), QPoint(1, 1), QPoint(1, 1) };
        QPoint point(-7, -7);
        QCOMPARE(videofeatures::placePlanarObject(
                     m.templatePoints, m.framePoints, m.matches, count, QSize(40, 30), quad, point),
            placed);
        if (!placed) {
            QCOMPARE(point, QPoint(-7, -7));
            QCOMPARE(quad[2], QPoint(1, 1));
            return;
        }
        // Truncation may land a pixel short of a corner computed in floats.
        QVERIFY2((point - QPoint(100, 50)).manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(point.x()).arg(point.y())));
        // The template's far corner (40, 30) moved by (100, 50) lands at (140, 80).
        QVERIFY((quad[2] - QPoint(140, 80)).manhattanLength() <= 2);
    }

    void planarFlatTemplateChangesNothing()
    {
        m_window->m_objectQuad = { QPoint(1, 2), QPoint(3, 4), QPoint(5, 6), QPoint(7, 8) };
        m_window->m_trackedPoint = QPoint(11, 12);
        const auto quadBefore = m_window->m_objectQuad;
        QImage frame = texture(QSize(200, 150), 7);
        QImage objectTemplate = flat(QSize(40, 40), QColor(90, 140, 30));
        const QImage shown = m_window->TrackObjectPlanar(frame, objectTemplate);
        // Without a match the frame still comes back, converted to RGB888, and the earlier quad
        // and point survive.
        QCOMPARE(shown, frame.convertToFormat(QImage::Format_RGB888));
        QVERIFY(m_window->m_objectQuad == quadBefore);
        QCOMPARE(m_window->m_trackedPoint, QPoint(11, 12));

        QImage none;
        QVERIFY(m_window->TrackObjectPlanar(none, objectTemplate).isNull());
    }

    void planarFindsThePastedTemplate()
    {
        QImage objectTemplate = texture(QSize(160, 120), 1);
        const QPoint at(110, 70);
        QImage frame = frameWith(objectTemplate, at);
        m_window->m_trackedPoint = QPoint(-1, -1);
        const QImage shown = m_window->TrackObjectPlanar(frame, objectTemplate);
        QCOMPARE(shown, frame.convertToFormat(QImage::Format_RGB888));
        const QPoint point = m_window->m_trackedPoint;
        QVERIFY2((point - at).manhattanLength() <= 4, qPrintable(QStringLiteral("%1,%2").arg(point.x()).arg(point.y())));
        const QPolygon quad(QVector<QPoint>(m_window->m_objectQuad.begin(), m_window->m_objectQuad.end()));
        // The quad is bounded from both sides: grown by 1 pixel it must cover the pasted area less
        // 2 pixels a side, and it may stick out of that area by at most 4.
        QVERIFY(quad.boundingRect().adjusted(-1, -1, 1, 1).contains(QRect(at + QPoint(2, 2), QSize(156, 116))));
        QVERIFY(QRect(at, objectTemplate.size()).adjusted(-4, -4, 4, 4).contains(quad.boundingRect()));
    }

    void surfMatchPictureOutlinesTheObject()
    {
        QImage objectTemplate = texture(QSize(80, 64), 1);
        const QPoint at(130, 90);
        QImage frame = frameWith(objectTemplate, at);
        const QImage picture = m_window->TrackObjectSURF(frame, objectTemplate);
        QCOMPARE(picture.format(), QImage::Format_RGB888);
        QCOMPARE(picture.size(), QSize(80 + 320, 240));
        // The top edge of the outline, in the frame half.
        QCOMPARE(picture.pixelColor(80 + at.x() + 40, at.y()), QColor(0, 255, 0));

        QImage none;
        QVERIFY(m_window->TrackObjectSURF(none, objectTemplate).isNull());
        // Nothing to match on a flat template: both images side by side, no outline.
        QImage plain = flat(QSize(40, 40), Qt::gray);
        const QImage unmatched = m_window->TrackObjectSURF(frame, plain);
        QCOMPARE(unmatched.size(), QSize(40 + 320, 240));
        QVERIFY(unmatched.pixelColor(40 + at.x() + 40, at.y()) != QColor(0, 255, 0));
    }

    void detectPointsSwapsRedAndBlue()
    {
        QImage frame = flat(QSize(120, 90), QColor(220, 60, 10));
        QPainter(&frame).drawImage(QPoint(0, 0), texture(QSize(40, 40), 3));
        const QImage drawn = m_window->DetectPoints(frame);
        QCOMPARE(drawn.size(), frame.size());
        // Away from the texture no point is drawn: the pixel with red and blue exchanged.
        QCOMPARE(drawn.pixelColor(100, 75), QColor(10, 60, 220));
    }

private:
    quvarin::test::VideoWorkspace m_workspace;
    // Borrowed from the workspace's manager and not deleted here; valid between init() and
    // cleanup().
    CVideoAnlysisWindow *m_window = nullptr;
};

QUVARIN_TEST_MAIN(TestVideoFeatures)
#include "tst_videofeatures.moc"
