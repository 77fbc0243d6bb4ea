/*
 * Finds text that has no room, by walking the tree of a shown window or a Qt Quick page and
 * comparing the pixels a text needs with the pixels it gets. For widgets, walk sends each one to
 * the check for its kind, which asks the widget's style for the room left to the text, and then
 * looks for cut and overlapping widgets. Each fault becomes one readable string in a list handed
 * down through the whole walk, so an empty list means nothing was found. Two further functions
 * store pictures of windows for people to look at.
 */
#include "layoutcheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFocusFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QQuickItem>
#include <QRegularExpression>
#include <QRadioButton>
#include <QRubberBand>
#include <QSizeGrip>
#include <QStackedWidget>
#include <QTabBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace quvarin::test
{

namespace
{

// The widgets' own style options, as they paint them: initStyleOption is protected, but a
// pointer to it, taken through a subclass, is a member pointer of the widget class itself.
struct ComboAccess : QComboBox {
    static constexpr auto init = &ComboAccess::initStyleOption;
};
struct PushAccess : QPushButton {
    static constexpr auto init = &PushAccess::initStyleOption;
};
struct EditAccess : QLineEdit {
    static constexpr auto init = &EditAccess::initStyleOption;
};

// A widget or item opts out by a property named "elides". Where it isn't set, the invalid QVariant
// reads as false, so everything is checked by default.
bool elidesOnPurpose(const QObject *object)
{
    return object->property("elides").toBool();
}

// A button's or label's text as painted: "&&" is one ampersand, a single "&" marks a mnemonic.
QString shownText(QString text, bool mnemonics)
{
    // A label without a buddy paints its ampersands as they are.
    if (!mnemonics)
        return text;
    // The pairs are hidden behind a control character first, or the removal of single ampersands
    // would take them as well: "Save && &Close" becomes "Save \x01 &Close", then "Save \x01
    // Close", then "Save & Close".
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Line breaks in the text start new painted lines, so the longest single line sets the width, not
// the sum of them.
int widestLine(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Word wrap can't break inside a word, so the widest word is the least width a wrapped text can
// live with.
int widestWord(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    return widest;
}

// Builds the fault's text; what names the unit and direction of both numbers, so height faults
// hand in "px high".
QString describe(const QString &window, const QWidget *widget, const QString &text, int needed, int has,
                 const char *what = "px wide")
{
    // Widgets made inside another often have no name of their own; the parent's name then helps to
    // find them.
    QString name = widget->objectName();
    if (name.isEmpty() && widget->parentWidget())
        name = QStringLiteral("child of ") + widget->parentWidget()->objectName();
    return QStringLiteral("%1: %2 (%3) \"%4\" needs %5 %6, has %7")
        .arg(window, name, QString::fromLatin1(widget->metaObject()->className()),
             text.left(80).replace(QLatin1Char('\n'), QLatin1Char(' ')))
        .arg(needed)
        .arg(QString::fromLatin1(what))
        .arg(has);
}

// Works out the width left inside margin and indent, then measures rich text through a
// QTextDocument and plain text through font metrics. Wrapped text is tested twice, for height and
// for its widest unbreakable piece; unwrapped text for width alone.
void checkLabel(const QLabel *label, const QString &window, QStringList &faults)
{
    if (label->text().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull() || label->movie())
        return;
    // The margin is taken off on all four sides. With contents 200 px wide, a margin of 4 and,
    // below, an indent of 10 on left-aligned text, 200 - 8 - 10 = 182 px are left.
    const QRect area = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                      -label->margin());
    int width = area.width();
    // As QLabel lays out: the indent counts on the side the text is aligned to, if any.
    if (label->alignment() & (Qt::AlignLeft | Qt::AlignRight)) {
        // A negative indent means QLabel picks one itself: half the width of an "x", and only when
        // the label has a frame.
        if (label->indent() > 0)
            width -= label->indent();
        else if (label->indent() < 0 && label->frameWidth() > 0)
            width -= label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    }
    // Automatic format is decided by the same guess Qt makes, so markup is not measured as if its
    // tags were painted.
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        // The document's default margin would otherwise be counted as room the text needs.
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        const QString plain = document.toPlainText();
        if (label->wordWrap()) {
            // The width has to be set before the size is read, since the height depends on where
            // the lines break.
            document.setTextWidth(width);
            const int needed = int(std::ceil(document.size().height()));
            if (needed > area.height())
                faults << describe(window, label, plain, needed, area.height(), "px high");
            // After wrapping, the ideal width goes beyond the width set only if something in the
            // text could not be broken.
            const int word = int(std::ceil(document.idealWidth()));
            if (word > width)
                faults << describe(window, label, plain, word, width);
        } else {
            // No text width is set here, so this is the width of the longest unwrapped line.
            const int needed = int(std::ceil(document.idealWidth()));
            if (needed > width)
                faults << describe(window, label, plain, needed, width);
        }
        return;
    }
    const QString text = shownText(label->text(), label->buddy() != nullptr);
    const QFontMetrics metrics = label->fontMetrics();
    if (label->wordWrap()) {
        // heightForWidth takes and returns sizes of the whole label, margins included, so it is
        // compared with the label's full height and not with the inner area.
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height())
            faults << describe(window, label, text, needed, label->height(), "px high");
        // A long word can stick out sideways while the height is still enough, so it needs its own
        // test.
        const int word = widestWord(metrics, text);
        if (word > width)
            faults << describe(window, label, text, word, width);
        return;
    }
    const int needed = widestLine(metrics, text);
    if (needed > width)
        faults << describe(window, label, text, needed, width);
}

// Tests first for a picture without explanation, then compares text and icon with the room the
// style leaves in this kind of button. A push button with 70 px of text and a 16 px icon needs 70
// + 16 + 4 = 90 px; with 84 px of contents it is a fault.
void checkButton(const QAbstractButton *button, const QString &window, QStringList &faults)
{
    const QString text = shownText(button->text(), true);
    // A picture alone says nothing to a newcomer or a screen reader. (A tool bar's overflow
    // button is Qt's own, with its own arrow.)
    if (text.isEmpty() && !button->icon().isNull() && button->toolTip().isEmpty() && button->accessibleName().isEmpty()
        && !button->inherits("QToolBarExtension"))
        faults << QStringLiteral("%1: %2 (%3) shows a picture with no tip or name")
                      .arg(window, button->objectName(), QString::fromLatin1(button->metaObject()->className()));
    if (text.isEmpty())
        return;
    // Four pixels are counted as the gap between icon and text.
    const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    const QFontMetrics metrics = button->fontMetrics();
    int needed = widestLine(metrics, text);
    int has = button->contentsRect().width();
    // Filled by hand for check boxes and radio buttons; a push button fills it again through its
    // own initStyleOption below.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle *style = button->style();
    if (auto *push = qobject_cast<const QPushButton *>(button)) {
        (push->*PushAccess::init)(&option);
        needed += icon;
        has = style->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
        // The menu arrow is painted inside the contents, so its width is lost to the text.
        if (static_cast<const QPushButton *>(button)->menu())
            has -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
    } else if (qobject_cast<const QCheckBox *>(button)) {
        // The style's contents area leaves out the box that is ticked, so only icon and text are
        // to be counted.
        needed += icon;
        has = style->subElementRect(QStyle::SE_CheckBoxContents, &option, button).width();
    } else if (qobject_cast<const QRadioButton *>(button)) {
        needed += icon;
        has = style->subElementRect(QStyle::SE_RadioButtonContents, &option, button).width();
    } else if (auto *tool = qobject_cast<const QToolButton *>(button)) {
        // The icon adds to the width only when it stands beside the text. A button that follows
        // the style and has an icon is taken as showing the icon alone, so its text isn't
        // measured.
        switch (tool->toolButtonStyle()) {
        case Qt::ToolButtonIconOnly:
            return;
        case Qt::ToolButtonFollowStyle:
            if (!button->icon().isNull())
                return;
            break;
        case Qt::ToolButtonTextBesideIcon:
            needed += icon;
            break;
        default:
            break;
        }
        // The frame takes its width on the left and on the right.
        has -= 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        if (tool->popupMode() == QToolButton::MenuButtonPopup)
            has -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, button);
    } else {
        // Other button classes are measured against their whole contents rectangle, since no style
        // area is known for them here.
        needed += icon;
    }
    if (needed > has)
        faults << describe(window, button, text, needed, has);
}

// Tests every entry, not just the current one, as each can end up in the closed box. One combo box
// can therefore give several faults.
void checkCombo(const QComboBox *combo, const QString &window, QStringList &faults)
{
    QStyleOptionComboBox option;
    (combo->*ComboAccess::init)(&option);
    // The edit field is what remains of the box beside the arrow and the frame.
    const int has =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
    const QFontMetrics metrics = combo->fontMetrics();
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        if (text.isEmpty())
            continue;
        const int icon = combo->itemIcon(i).isNull() ? 0 : combo->iconSize().width() + 4;
        const int needed = metrics.horizontalAdvance(text) + icon;
        if (needed > has)
            faults << describe(window, combo, text, needed, has);
    }
}

// An empty field is judged by its placeholder, which is what it shows. Fields with another echo
// mode, such as passwords, are left out because they don't paint their text as it is.
void checkLineEdit(const QLineEdit *edit, const QString &window, QStringList &faults)
{
    const QString text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    if (text.isEmpty() || edit->echoMode() != QLineEdit::Normal)
        return;
    QStyleOptionFrame option;
    (edit->*EditAccess::init)(&option);
    QRect area = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    area = area.marginsRemoved(edit->textMargins());
    // QLineEdit keeps two pixels free on each side of its text.
    const int has = area.width() - 4;
    const int needed = edit->fontMetrics().horizontalAdvance(text);
    if (needed > has)
        faults << describe(window, edit, text, needed, has);
}

// The title is held against the full width of the box, so a fault here means it is wider than the
// box itself.
void checkGroupBox(const QGroupBox *box, const QString &window, QStringList &faults)
{
    const QString title = shownText(box->title(), true);
    if (title.isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel;
    const int needed = box->fontMetrics().horizontalAdvance(title);
    const int has = box->width();
    if (needed > has)
        faults << describe(window, box, title, needed, has);
}

// Widgets meant to lie over others, and windows the user places.
bool layered(const QWidget *widget)
{
    return qobject_cast<const QFocusFrame *>(widget) || qobject_cast<const QRubberBand *>(widget)
        || qobject_cast<const QSizeGrip *>(widget) || qobject_cast<const QMdiSubWindow *>(widget);
}

// The part of a widget that shows something: a tab bar's tabs, not the bar's whole width.
QRect shownArea(const QWidget *widget)
{
    // tabRect counts from the bar's own corner, so the joined area is moved by the bar's position
    // to be comparable with geometry(), which counts from the parent's. A bar without tabs gives
    // an empty area that overlaps nothing.
    if (auto *bar = qobject_cast<const QTabBar *>(widget)) {
        QRect tabs;
        for (int i = 0; i < bar->count(); ++i)
            tabs |= bar->tabRect(i);
        return tabs.translated(bar->pos());
    }
    return widget->geometry();
}

// Gathers the children that really show something, then compares each pair. Both areas are in the
// parent's coordinates, so they can be intersected directly.
void checkSiblings(const QWidget *parent, const QString &window, QStringList &faults)
{
    auto *area = qobject_cast<const QAbstractScrollArea *>(parent);
    QList<const QWidget *> shown;
    for (const QObject *child : parent->children()) {
        auto *widget = qobject_cast<const QWidget *>(child);
        if (!widget || widget->isWindow() || !widget->isVisible() || layered(widget) || widget->size().isEmpty())
            continue;
        // A scroll area used as a plain window: its empty viewport lies under what it holds;
        // and a stack that shows no page shows nothing.
        if (area && widget == area->viewport() && widget->children().isEmpty())
            continue;
        if (auto *stack = qobject_cast<const QStackedWidget *>(widget);
            stack && (!stack->currentWidget() || stack->currentWidget()->isHidden()))
            continue;
        shown << widget;
    }
    // Starting j after i takes each pair once and never a widget with itself.
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j) {
            // Widgets that merely touch don't overlap: one at x 0, 100 px wide, and a neighbour at
            // x 100 share nothing, while a neighbour at x 95 shares 5 px.
            const QRect overlap = shownArea(shown[i]) & shownArea(shown[j]);
            if (overlap.isEmpty())
                continue;
            auto name = [](const QWidget *w) {
                return (w->objectName().isEmpty() ? QStringLiteral("?") : w->objectName()) + QStringLiteral(" (")
                    + QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(')');
            };
            faults << QStringLiteral("%1: %2 and %3 overlap by %4x%5 in %6")
                          .arg(window, name(shown[i]), name(shown[j]))
                          .arg(overlap.width())
                          .arg(overlap.height())
                          .arg(parent->objectName());
        }
}

// A widget reaching out of its parent is cut at the parent's edge. Content that scrolls, windows
// the user places and Qt's own overflow controls may do so.
void checkInsideParent(const QWidget *widget, const QString &window, QStringList &faults)
{
    const QWidget *parent = widget->parentWidget();
    if (!parent || widget->isWindow() || layered(widget)
        || parent->objectName() == QLatin1String("qt_scrollarea_viewport") || qobject_cast<const QTabBar *>(parent))
        return;
    // Joining the two rectangles leaves the parent's unchanged exactly when the widget lies inside
    // it. In a parent of 200x100, a widget at x 150 and 80 px wide stretches the union to 230 px.
    const QRect outside = widget->geometry().united(parent->rect()) ;
    if (outside == parent->rect())
        return;
    // What is left to see, 50 of 80 px in that case; a widget wholly outside gives 0x0.
    const QRect shown = widget->geometry() & parent->rect();
    faults << QStringLiteral("%1: %2 (%3) is cut by %4 to %5x%6 of %7x%8")
                  .arg(window, widget->objectName().isEmpty() ? QStringLiteral("?") : widget->objectName(),
                       QString::fromLatin1(widget->metaObject()->className()),
                       parent->objectName().isEmpty() ? QStringLiteral("its parent") : parent->objectName())
                  .arg(shown.width())
                  .arg(shown.height())
                  .arg(widget->width())
                  .arg(widget->height());
}

// Visits a widget, then its visible children, depth first. An opted-out or empty widget ends the
// walk for its whole subtree. The window name is passed by value, so a subwindow's title is added
// only for what lies inside that subwindow.
void walk(const QWidget *widget, QString window, QStringList &faults)
{
    // A widget of no size shows nothing.
    if (elidesOnPurpose(widget) || widget->size().isEmpty())
        return;
    if (auto *sub = qobject_cast<const QMdiSubWindow *>(widget))
        window += QStringLiteral(" > ") + sub->windowTitle();
    checkInsideParent(widget, window, faults);
    // At most one of these checks runs for a widget; the checks on position around them run for
    // every kind.
    if (auto *label = qobject_cast<const QLabel *>(widget))
        checkLabel(label, window, faults);
    else if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        checkButton(button, window, faults);
    else if (auto *combo = qobject_cast<const QComboBox *>(widget))
        checkCombo(combo, window, faults);
    else if (auto *edit = qobject_cast<const QLineEdit *>(widget))
        checkLineEdit(edit, window, faults);
    else if (auto *box = qobject_cast<const QGroupBox *>(widget))
        checkGroupBox(box, window, faults);
    checkSiblings(widget, window, faults);
    for (const QObject *child : widget->children()) {
        auto *inner = qobject_cast<const QWidget *>(child);
        // The popup of a combo box is a window of its own.
        if (inner && !inner->isWindow() && inner->isVisible())
            walk(inner, window, faults);
    }
}

// The Qt Quick counterpart of walk: an invisible, fully transparent or opted-out item hides its
// children from the check as well. root stays the same through the recursion, as the page that
// positions are measured against.
void walkQuick(const QQuickItem *item, const QQuickItem *root, const QString &page, QStringList &faults)
{
    if (!item->isVisible() || item->opacity() == 0 || elidesOnPurpose(item))
        return;
    // Text items are known by class name and read through properties, without their C++ type.
    // inherits also catches types derived from it, whose own class name differs.
    if (qstrcmp(item->metaObject()->className(), "QQuickText") == 0
        || item->inherits("QQuickText")) {
        const QString text = item->property("text").toString();
        const QString name = item->objectName().isEmpty() ? QStringLiteral("Text") : item->objectName();
        if (!text.isEmpty()) {
            const bool wraps = item->property("wrapMode").toInt() != 0;
            const bool elides = item->property("elide").toInt() != 0;
            if (item->property("truncated").toBool())
                faults << QStringLiteral("%1: %2 \"%3\" is cut").arg(page, name, text.left(80));
            else if (!wraps && !elides && item->implicitWidth() > item->width() + 1 && item->clip())
                faults << QStringLiteral("%1: %2 \"%3\" needs %4 px wide, has %5")
                              .arg(page, name, text.left(80))
                              .arg(item->implicitWidth())
                              .arg(item->width());
            // Takes the text's own width where the item is wider, so empty space in a broad item
            // doesn't count. With 120 px of text in a 400 px item at x 300, the area ends at 420
            // and fits a page of 500, though the item ends at 700.
            const QRectF shown = item->mapRectToItem(root, QRectF(0, 0, std::min(item->width(), item->implicitWidth()),
                                                                  item->height()));
            // One pixel of tolerance absorbs fractional positions; the number reported is still
            // the full distance past the edge.
            if (shown.right() > root->width() + 1)
                faults << QStringLiteral("%1: %2 \"%3\" runs past the page's right edge by %4 px")
                              .arg(page, name, text.left(80))
                              .arg(shown.right() - root->width());
        }
    }
    // Every item's children are visited, text items included.
    for (const QQuickItem *child : item->childItems())
        walkQuick(child, root, page, faults);
}

} // namespace

// The window has to be shown first: a hidden one isn't walked and gives an empty list, just like
// one without faults.
QStringList layoutFaults(const QWidget *window, const QString &windowName)
{
    QStringList faults;
    if (window->isVisible())
        walk(window, windowName, faults);
    return faults;
}

// The item handed in is both where the walk starts and the page whose right edge counts, so it
// must not be null and should already have its final width.
QStringList quickLayoutFaults(const QQuickItem *root, const QString &pageName)
{
    QStringList faults;
    walkQuick(root, root, pageName, faults);
    return faults;
}

// Stores the picture in a folder next to the program's own, made when needed. The screen size goes
// only into the file name: "main" at 1280x720 becomes main-1280x720.png. False means that the
// folder or the picture could not be written.
bool saveSizeReview(const QImage &picture, const QString &name, const QSize &screen)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../review/sizes");
    if (!QDir().mkpath(folder))
        return false;
    return picture.save(QStringLiteral("%1/%2-%3x%4.png").arg(folder, name).arg(screen.width()).arg(screen.height()));
}

// Renders the widget with its children at its present size; screen does not resize it, so the
// caller sets the size beforehand.
bool saveSizeReview(QWidget *window, const QString &name, const QSize &screen)
{
    return saveSizeReview(window->grab().toImage(), name, screen);
}

} // namespace quvarin::test
