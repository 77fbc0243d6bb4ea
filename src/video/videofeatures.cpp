// Feature trackers of the video window and the converters between images and matrices.
#include "video/videofeatures.h"

#include "video/videoanlysiswindow.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/flann.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace
{

// The working matrix (red, green, blue) of a frame or template; empty for a null image. The
// conversion reads four bytes per pixel, so other depths are converted first.
cv::Mat colourMatrix(const QImage &image)
{
    if (image.isNull())
        return cv::Mat();
    if (image.depth() != 32)
        return qimage_to_mat_cpy(image.convertToFormat(QImage::Format_ARGB32), CV_8UC4);
    return qimage_to_mat_cpy(image, CV_8UC4);
}

// An empty matrix comes back empty instead of reaching cvtColor, which throws on one, so callers
// can test the grey result alone to learn that an image was null.
cv::Mat greyOf(const cv::Mat &colour)
{
    cv::Mat grey;
    if (!colour.empty())
        cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

} // namespace

// The image borrows the matrix's pixels, so the matrix must outlive it and keep its buffer.
// Passing step as the row length lets rows with padding, or a view into a wider matrix, read
// correctly.
QImage mat_to_qimage_ref(cv::Mat &mat, QImage::Format format)
{
    return QImage(mat.data, mat.cols, mat.rows, int(mat.step), format);
}

// copy() gives the result its own pixels, so it may outlive the matrix. The const_cast just
// satisfies the borrowing converter's signature; nothing is written through it.
QImage mat_to_qimage_cpy(const cv::Mat &mat, QImage::Format format)
{
    return mat_to_qimage_ref(const_cast<cv::Mat &>(mat), format).copy();
}

cv::Mat qimage_to_mat_ref(QImage &image, int type)
{
    // bits() detaches, so the matrix never writes into pixels another image shares.
    return cv::Mat(image.height(), image.width(), type, image.bits(), size_t(image.bytesPerLine()));
}

cv::Mat QImage2Mat(const QImage &image)
{
    return colourMatrix(image);
}

QImage Mat2QImage(const cv::Mat &mat)
{
    // RGB888 holds three bytes per pixel, so another layout would be misread. An empty matrix, as
    // left by a failed drawing, becomes a null image.
    if (mat.empty() || mat.type() != CV_8UC3)
        return QImage();
    return mat_to_qimage_cpy(mat, QImage::Format_RGB888);
}

namespace videofeatures
{

// Keeps the matches closer than three times the smallest distance among the first n. With start
// 100 and distances 40, 90 and 130, the limit is 120 and the first two stay. If all distances
// exceed start, start itself sets the limit, here 300.
std::vector<cv::DMatch> goodMatches(const std::vector<cv::DMatch> &matches, int n, float start)
{
    // A negative n is raised to 0 before the cast, which would otherwise turn it into a huge
    // count.
    const size_t count = std::min(matches.size(), size_t(std::max(n, 0)));
    float smallest = start;
    for (size_t i = 0; i < count; ++i)
        smallest = std::min(smallest, matches[i].distance);
    std::vector<cv::DMatch> good;
    for (size_t i = 0; i < count; ++i) {
        if (matches[i].distance < 3 * smallest)
            good.push_back(matches[i]);
    }
    return good;
}

// Fits a homography to the matched pairs and sends the template's corners through it into frame
// coordinates. The matches must have been made with the template as query and the frame as train.
// On false, corners is left as it was.
bool mapTemplateCorners(const std::vector<cv::KeyPoint> &templatePoints,
    const std::vector<cv::KeyPoint> &framePoints, const std::vector<cv::DMatch> &good, QSize templateSize,
    double reprojectionThreshold, std::array<cv::Point2f, 4> &corners)
{
    // A homography needs four pairs; one drawn from fewer would show an invented position.
    if (good.size() < 4)
        return false;
    std::vector<cv::Point2f> from;
    std::vector<cv::Point2f> to;
    for (const cv::DMatch &match : good) {
        // One index outside its list fails the whole mapping; the pair is not skipped.
        if (match.queryIdx < 0 || size_t(match.queryIdx) >= templatePoints.size() || match.trainIdx < 0
            || size_t(match.trainIdx) >= framePoints.size())
            return false;
        from.push_back(templatePoints[size_t(match.queryIdx)].pt);
        to.push_back(framePoints[size_t(match.trainIdx)].pt);
    }
    cv::Mat homography;
    try {
        // RANSAC counts a pair as an outlier when its mapped point lands farther than the
        // threshold, in pixels, from its match, so some wrong matches are tolerated.
        homography = cv::findHomography(from, to, cv::RANSAC, reprojectionThreshold);
    } catch (const cv::Exception &) {
        return false;
    }
    if (homography.empty())
        return false;
    const float w = float(templateSize.width());
    const float h = float(templateSize.height());
    // The corners run round the outline from the top left, so joining neighbours draws a
    // quadrilateral without crossing lines.
    const std::vector<cv::Point2f> source { { 0, 0 }, { w, 0 }, { w, h }, { 0, h } };
    std::vector<cv::Point2f> mapped;
    cv::perspectiveTransform(source, mapped, homography);
    std::copy(mapped.begin(), mapped.end(), corners.begin());
    return true;
}

// Writes the object's outline to quad and the top left of its bounding box to point. Both keep
// their earlier values when no position is found.
bool placePlanarObject(const std::vector<cv::KeyPoint> &templatePoints, const std::vector<cv::KeyPoint> &framePoints,
    const std::vector<cv::DMatch> &matches, int n, QSize templateSize, std::array<QPoint, 4> &quad, QPoint &point)
{
    const std::vector<cv::DMatch> good = goodMatches(matches, n, 4000);
    std::array<cv::Point2f, 4> corners;
    if (!mapTemplateCorners(templatePoints, framePoints, good, templateSize, 20, corners))
        return false;
    int left = 0;
    int top = 0;
    for (size_t i = 0; i < corners.size(); ++i) {
        quad[i] = QPoint(int(corners[i].x), int(corners[i].y));
        // The first corner seeds the minimum; starting from the initial 0 would hide an object
        // lying wholly at positive coordinates.
        left = i == 0 ? quad[i].x() : std::min(left, quad[i].x());
        top = i == 0 ? quad[i].y() : std::min(top, quad[i].y());
    }
    // Limits just the upper side: a left edge of 7200 gives 5000, while negative values pass. The
    // quad is not limited.
    point = QPoint(std::min(left, 5000), std::min(top, 5000));
    return true;
}

} // namespace videofeatures

// Returns a picture of the template beside the frame with their matches and, if found, the
// object's outline. Detection and description both use SIFT, and the window's tracked position is
// not changed.
QImage CVideoAnlysisWindow::TrackObjectSURF(QImage &frame, QImage &objectTemplate)
{
    const cv::Mat image = greyOf(colourMatrix(frame));
    const cv::Mat templ = greyOf(colourMatrix(objectTemplate));
    if (image.empty() || templ.empty())
        return QImage();

    const cv::Ptr<cv::SIFT> sift = cv::SIFT::create();
    std::vector<cv::KeyPoint> templatePoints;
    std::vector<cv::KeyPoint> framePoints;
    sift->detect(templ, templatePoints);
    sift->detect(image, framePoints);
    cv::Mat templateDescriptors;
    cv::Mat frameDescriptors;
    // compute may drop keypoints it cannot describe, so match indexes fit the lists as they stand
    // after this call.
    sift->compute(templ, templatePoints, templateDescriptors);
    sift->compute(image, framePoints, frameDescriptors);

    std::vector<cv::DMatch> matches;
    try {
        cv::FlannBasedMatcher matcher(
            cv::makePtr<cv::flann::KDTreeIndexParams>(4), cv::makePtr<cv::flann::SearchParams>(32, 0, true));
        matcher.match(templateDescriptors, frameDescriptors, matches);
    } catch (const cv::Exception &) {
        // No descriptors on one side: nothing matched, the picture shows the two images.
    }
    // The matcher gives at most one match per template descriptor, so the row count takes in all
    // of them.
    const std::vector<cv::DMatch> good = videofeatures::goodMatches(matches, templateDescriptors.rows, 100);

    cv::Mat picture;
    cv::drawMatches(templ, templatePoints, image, framePoints, good, picture, cv::Scalar::all(-1),
        cv::Scalar::all(-1), std::vector<char>(), cv::DrawMatchesFlags::NOT_DRAW_SINGLE_POINTS);

    std::array<cv::Point2f, 4> corners;
    if (videofeatures::mapTemplateCorners(
            templatePoints, framePoints, good, QSize(templ.cols, templ.rows), 3, corners)) {
        // drawMatches puts the template on the left, so frame coordinates move right by its width:
        // with a template 120 wide, x 35 is drawn at 155.
        const cv::Point2f shift(float(templ.cols), 0);
        for (size_t i = 0; i < corners.size(); ++i) {
            const cv::Point2f a = corners[i] + shift;
            // The remainder joins the last corner back to the first, closing the outline.
            const cv::Point2f b = corners[(i + 1) % corners.size()] + shift;
            cv::line(picture, cv::Point(cvRound(a.x), cvRound(a.y)), cv::Point(cvRound(b.x), cvRound(b.y)),
                cv::Scalar(0, 255, 0), 4, cv::LINE_8);
        }
    }
    return Mat2QImage(picture);
}

// Returns the frame without drawing on it; the result goes into m_objectQuad and m_trackedPoint,
// which keep their previous values when the object is not found.
QImage CVideoAnlysisWindow::TrackObjectPlanar(QImage &frame, QImage &objectTemplate)
{
    const cv::Mat colour = colourMatrix(frame);
    const cv::Mat image = greyOf(colour);
    const cv::Mat templ = greyOf(colourMatrix(objectTemplate));
    if (image.empty() || templ.empty())
        return QImage();

    const cv::Ptr<cv::FastFeatureDetector> fast = cv::FastFeatureDetector::create(15, true);
    std::vector<cv::KeyPoint> templatePoints;
    std::vector<cv::KeyPoint> framePoints;
    fast->detect(templ, templatePoints);
    fast->detect(image, framePoints);
    if (templatePoints.empty() || framePoints.empty())
        return Mat2QImage(colour);

    const cv::Ptr<cv::SIFT> sift = cv::SIFT::create();
    cv::Mat templateDescriptors;
    cv::Mat frameDescriptors;
    sift->compute(templ, templatePoints, templateDescriptors);
    sift->compute(image, framePoints, frameDescriptors);
    // Keypoints found by FAST can all be dropped by SIFT's compute, so the descriptors need their
    // own check.
    if (templateDescriptors.empty() || frameDescriptors.empty())
        return Mat2QImage(colour);

    std::vector<cv::DMatch> matches;
    // Without the cross check, every template descriptor gets its nearest frame descriptor,
    // however far. Weeding out poor pairs is left to placePlanarObject.
    cv::BFMatcher(cv::NORM_L2, false).match(templateDescriptors, frameDescriptors, matches);
    videofeatures::placePlanarObject(templatePoints, framePoints, matches, templateDescriptors.rows,
        QSize(templ.cols, templ.rows), m_objectQuad, m_trackedPoint);
    return Mat2QImage(colour);
}

QImage CVideoAnlysisWindow::DetectPoints(QImage &frame)
{
    const cv::Mat colour = colourMatrix(frame);
    if (colour.empty())
        return QImage();
    std::vector<cv::KeyPoint> points;
    cv::SIFT::create()->detect(colour, points);
    cv::Mat drawn;
    try {
        cv::drawKeypoints(colour, points, drawn);
        cv::cvtColor(drawn, drawn, cv::COLOR_BGR2RGB);
    } catch (const cv::Exception &) {
        // Nothing drawn: the picture stays empty.
    }
    return Mat2QImage(drawn);
}
