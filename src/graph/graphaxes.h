#pragma once

#include "logger/globaltable.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QTime>

// Value-to-pixel arithmetic of the graph's axes, shared by the scale drawing, the plot painting,
// the cursors and the mouse tools. Pixel results are clamped to the painter's 16-bit range.

namespace graphcolors
{
const QColor gridBlue(168, 211, 231);
const QColor gridOrange(233, 211, 135);
const QColor xScaleTextColor(48, 48, 48);
const QColor xScaleColor(255, 255, 255);
const QColor toolbarBackColor(255, 255, 255);
const QColor topBarColor(255, 255, 255);
const QColor plotFrame(0, 124, 194);
const QColor zoomBand(128, 128, 164, 128);
const QColor compareLine(255, 165, 0, 180);
const QColor errorBar(107, 190, 206);
const QColor compareCaption(100, 100, 100);
} // namespace graphcolors

// Largest pixel coordinate handed to a painter.
constexpr int kPixelLimit = 32000;

// Clamps in floating point before converting, so inf and values beyond int stay defined;
// NaN (a zero span meeting a zero offset) counts as 0.
int clampPixel(double value);

double XPtToRealX(int px, double min, double max, const QRect &r, double zoom = 1.0);
double YPtToRealY(int py, double min, double max, const QRect &r);
int RealXToPtX(double v, double min, double max, const QRect &r);
int RealYToPtY(double v, double min, double max, const QRect &r);

// Decimals of time values of a series sampled at the rate code.
int getDecimalDigits(int rateCode);

// How many labels of height `size` fit between pixel rows a and b; 0 for a non-finite answer.
int CalcNumTicks(double a, double b, int size, double step);

// A time label: sample position x in seconds, at most 5 decimals.
QString GetValueString(const QTime &time, const ExperimentInterval &interval, double x);

// The ticks of one axis: from `first` by `step` while the value is not beyond `last`.
struct TickStep {
    double first = 0.0;
    double last = 0.0;
    double step = 1.0;
};

// The shared tick rule over lo ... hi with at most maxTicks labels and the first rounding
// step s0 (kDecadeStep: the decade step of the range). The Y axis swaps the rounded ends when a zero-width
// rounding turned negative. False for an empty, inverted or non-finite range, or one whose ticks cannot be
// placed.
constexpr double kDecadeStep = 0.0;
bool calcTickStep(double lo, double hi, int maxTicks, double s0, bool yAxis, TickStep *ticks);

// Bounds every tick walk, also when adding the step no longer moves the value.
int maxTickWalk(int maxTicks);

// How far a tick may sit from its exact value: the ends are rounded in single precision.
double tickRounding(const TickStep &ticks);
// Tick `index` of a walk, the first plus index steps; one within rounding of 0 is 0 itself, so
// its label never reads as a residue such as -2.384E-08.
double tickAt(const TickStep &ticks, int index);
