#pragma once
// Finds cut-off texts and overlapping widgets in a shown window: every visible label, button,
// combo box item and line edit whose text (or placeholder) does not fit its widget, and every
// pair of visible sibling widgets that overlap. A widget that elides on purpose carries the
// dynamic property "elides" set to true and is passed over.

#include <QSize>
#include <QString>
#include <QStringList>

class QImage;
class QQuickItem;
class QWidget;

namespace quvarin::test
{

// One line per fault: "<window>: <object name> (<class>) \"<text>\" needs N px, has M".
QStringList layoutFaults(const QWidget *window, const QString &windowName);

// The same for a QML page: each visible Text item whose implicit width exceeds its width
// (when it neither wraps nor elides) and each one that extends past the page's right edge.
QStringList quickLayoutFaults(const QQuickItem *root, const QString &pageName);

// build/test/review/sizes/<name>-<w>x<h>.png; false when it could not be written.
bool saveSizeReview(QWidget *window, const QString &name, const QSize &screen);
bool saveSizeReview(const QImage &picture, const QString &name, const QSize &screen);

} // namespace quvarin::test
