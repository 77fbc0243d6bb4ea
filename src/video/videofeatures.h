#pragma once
// The steps the feature trackers share once the points are matched: picking the good matches
// and carrying the template's corners into the frame.

#include <QPoint>
#include <QSize>

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

#include <array>
#include <vector>

namespace videofeatures
{

// Of the first n matches (fewer when the list is shorter), those below three times their
// smallest distance, in order; the smallest distance starts at `start`.
std::vector<cv::DMatch> goodMatches(const std::vector<cv::DMatch> &matches, int n, float start);

// The template's corners (0,0), (w,0), (w,h), (0,h) in the frame, through the homography of the
// good matches (template keypoint of the query index, frame keypoint of the train index). False,
// with corners untouched, below four matches or without a homography.
bool mapTemplateCorners(const std::vector<cv::KeyPoint> &templatePoints,
    const std::vector<cv::KeyPoint> &framePoints, const std::vector<cv::DMatch> &good, QSize templateSize,
    double reprojectionThreshold, std::array<cv::Point2f, 4> &corners);

// The planar tracker's placing: good matches from start 4000, the homography at threshold 20,
// the quadrilateral truncated toward zero and the point at its top-left (each at most 5000).
// False, with quad and point untouched, when no quadrilateral is found.
bool placePlanarObject(const std::vector<cv::KeyPoint> &templatePoints, const std::vector<cv::KeyPoint> &framePoints,
    const std::vector<cv::DMatch> &matches, int n, QSize templateSize, std::array<QPoint, 4> &quad, QPoint &point);

} // namespace videofeatures
