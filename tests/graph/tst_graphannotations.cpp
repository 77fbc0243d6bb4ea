// Graph text annotations: the text dialog, adding at cursor 1 and from analysis results, the box
// and pointer geometry and fill, the annotation tool driven through the window's own mouse events
// (remove, edit, drag), annotations whose sample is missing, and review pictures.
#include "dialoganswerer.h"
#include "graphfixture.h"
#include "paintrecorder.h"
#include "testmain.h"

#include "app/multiaction.h"
#include "graph/addannotationdialog.h"
#include "graph/graphaxes.h"
#include "graph/graphwindow.h"
#include "ui_addannotationdialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>

#include <cmath>

using namespace quvarin::test;

namespace
{

// Annotation angles are in radians: 0 is straight above the sample and they grow clockwise, so kPi
// / 2 is to the right, kPi below and 1.5 * kPi to the left.
constexpr double kPi = 3.14159265358979323846;

QString reviewFolder()
{
    // Taken from the program's own folder, so the pictures land in the same place whatever the
    // working directory is.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
}

// Rises from 0 by the step. With the default step, 100 samples run from 0 to 9.9 and so fit the
// bench's 0 … 10 scale, and sample 50 is 5.0, the middle of the plot's height.
QVector<double> ramp(int n, double step = 0.1)
{
    QVector<double> y;
    for (int i = 0; i < n; ++i)
        y << i * step;
    return y;
}

// A dialog step: types the text and presses OK, or Cancel when the text is null.
DialogAnswerer::Step answer(const QString &text)
{
    return [text](QDialog *dialog) {
        auto *edit = dialog->findChild<QTextEdit *>(QStringLiteral("annotEdit"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(edit && buttons);
        // Null and empty differ here: QString() presses Cancel, while QStringLiteral("") goes on
        // and presses OK with an empty text.
        if (text.isNull()) {
            buttons->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        edit->setPlainText(text);
        buttons->button(QDialogButtonBox::Ok)->click();
    };
}

// A shown time graph with fixed ranges: X 0 … 99, Y 0 … 10 on every plot and scale.
struct AnnotationBench {
    GraphFixture f;
    CGraphWindow *graph = nullptr;
    // Members are built in order, so the spy is already counting when the constructor body asks
    // for the graph. Several tests compare its absolute count, so a signal raised during set-up
    // would fail them.
    QSignalSpy unsaved { GraphFixture::hub(), &CSorvantaSignals::HasNewDataToSave };

    AnnotationBench() { graph = f.graph(); }
    // Returns the key of the series, which is not the plot's index: plots are numbered from 0 in
    // the order of these calls. Function annotations are addressed by the key, the bench's own
    // helpers by the index.
    int add(const QVector<double> &y, const QColor &color = Qt::blue)
    {
        const int key = f.series(1, y);
        CGraphPlot p = GraphFixture::plot(key, 0, 0.0, 10.0, false);
        p.m_color = color;
        graph->AddPlot(p);
        return key;
    }
    void show()
    {
        graph->resize(800, 560);
        graph->show();
        QVERIFY(QTest::qWaitForWindowExposed(graph));
        // The fixed ranges are written after the rebuild, so they replace whatever limits it left.
        // The layout update and the repaint follow, so that both see the final ranges.
        graph->RebuildScales();
        for (CGraphScale &s : graph->m_scales) {
            s.m_min = 0.0;
            s.m_max = 10.0;
        }
        graph->m_xMin = 0.0;
        graph->m_xMax = 99.0;
        graph->UpdateInternalrect();
        graph->RepaintGraph(0);
    }
    // Widget pixel of a data point. It repeats the ranges set in show(), so the two must change
    // together, and it is meaningful only after show(), when the plot rectangle has been laid out.
    QPoint at(double x, double y) const
    {
        const QRect &r = graph->m_plotRect;
        return QPoint(RealXToPtX(x, 0.0, 99.0, r), RealYToPtY(y, 0.0, 10.0, r));
    }
    // Puts an annotation straight into the plot without the dialog. Its box starts empty (width
    // and height -1) and gets a real rectangle only when the annotation is drawn, so a test that
    // needs the box must have it drawn first.
    void annotate(int plot, int sample, double angle, double distance, const QString &text = QStringLiteral("Note"))
    {
        CGraphTextAnnotation a(text, sample);
        a.m_angle = angle;
        a.m_distance = distance;
        a.m_boxRect = QRect(0, 0, -1, -1);
        graph->m_plots[plot].AddAnnotation(a);
    }
    // Refers to the entry in the plot's own list, so it shows what later drawing or dragging
    // changes. Take it again after adding or removing annotations.
    const CGraphTextAnnotation &annotation(int plot, int index) const
    {
        return graph->m_plots.at(plot).m_annotations.at(index);
    }
    // Draws the window into an image of the widget's size, so image pixels and widget coordinates
    // agree. Setting the flag asks for the plot itself to be painted again. Tests also call this
    // for its side effect, as drawing fills in each visible annotation's m_boxRect.
    QImage render()
    {
        QImage image(graph->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        graph->m_bPlotNeedsPaint = true;
        graph->DrawGraphWindow(&painter, nullptr);
        return image;
    }
    void move(QPoint to)
    {
        // A move changes no button, hence NoButton, but the left one is reported as held, as
        // during a drag. sendEvent delivers at once, so the annotation has been updated when this
        // returns.
        QMouseEvent event(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(graph, &event);
    }
};

// The box the drawing gives a text at the box point, as the window lays it out.
QRect expectedBox(const QString &text, QPoint at)
{
    // The image is never looked at; it only gives the painter a device for measuring text. The
    // font must be the one the drawing uses, or every expected box is off.
    QImage scratch(10, 10, QImage::Format_ARGB32);
    QPainter painter(&scratch);
    painter.setFont(QFont(QStringLiteral("Helvetica"), 10));
    // The point is the middle of the text rectangle's bottom edge. A text 60 pixels wide gives
    // half = (60 + 10) / 2 = 35, so the rectangle runs from x - 35 to x + 35 and from y - 12 to y.
    // The bounding rectangle is then fitted to the text, centred there, and grown by 2 pixels on
    // each side.
    const int half = (painter.fontMetrics().horizontalAdvance(text) + 10) / 2;
    const QRect textRect(QPoint(at.x() - half, at.y() - 12), QPoint(at.x() + half, at.y()));
    return painter.boundingRect(textRect, Qt::AlignCenter, text).adjusted(-2, -2, 2, 2);
}

// All three channels must be low, so black text and lines count while a pure blue plot, with its
// blue at 255, does not.
bool dark(const QImage &image, QPoint p)
{
    const QColor c = image.pixelColor(p);
    return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}

// Compares channel by channel and ignores alpha. A difference equal to the tolerance still passes.
bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

// Nearly every test builds its own AnnotationBench, so annotations and signal counts do not carry
// over from one test or data row to the next. The usual path is to add a series, fix the ranges
// with show(), add annotations, draw, and then compare boxes, pixels or hits. Hit tests and mouse
// clicks depend on the boxes left by the last drawing, so that order matters.
class TestGraphAnnotations : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the first test. Saving a picture does not create folders, so the folder must be
    // there first; mkpath also succeeds when it already exists.
    void initTestCase() { QVERIFY(QDir().mkpath(reviewFolder())); }

    void dialogForm()
    {
        GraphFixture f;
        CAddAnnotationDialog dialog(nullptr);
        QCOMPARE(dialog.objectName(), QStringLiteral("CAddAnnotationDialog"));
        QCOMPARE(dialog.size(), QSize(437, 190));
        QCOMPARE(dialog.font().family(), QStringLiteral("Arial"));
        QCOMPARE(dialog.font().pointSize(), 12);
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Annotation"));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowContextHelpButtonHint));
        // The geometry is compared to the pixel, so moving or resizing these parts of the form
        // means changing the numbers here as well.
        QCOMPARE(dialog.ui->buttonBox->geometry(), QRect(24, 146, 388, 32));
        QCOMPARE(dialog.ui->buttonBox->orientation(), Qt::Horizontal);
        QVERIFY(dialog.ui->buttonBox->standardButtons() == (QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
        QCOMPARE(dialog.ui->gridLayoutWidget->geometry(), QRect(22, 12, 387, 119));
        QCOMPARE(dialog.ui->gridLayout->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(dialog.ui->annotLabel->text(), QStringLiteral("Annotation Text"));
        QCOMPARE(dialog.ui->gridLayout->itemAtPosition(1, 0)->widget(), dialog.ui->annotEdit);
        QVERIFY(dialog.m_text.isEmpty());

        // A text from a shared file is shown as typed, markup and all.
        const QString markup = QStringLiteral("<b>bold</b><img src=\"file:///etc/x.png\">");
        // Had the text been read as rich text, toPlainText() would give it back without its tags,
        // so equality shows that the markup was taken literally.
        dialog.SetEditText(markup);
        QCOMPARE(dialog.ui->annotEdit->toPlainText(), markup);

        dialog.SetEditText(QStringLiteral("Boiling\npoint"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.grab().save(reviewFolder() + QStringLiteral("/graph_annotation_dialog.png")));
        dialog.hide();

        // The steps are queued before exec(), which blocks until the dialog closes, and are used
        // in order: the first accepts with a text, the second cancels.
        DialogAnswerer answers({ answer(QStringLiteral("two\nlines")), answer(QString()) });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.m_text, QStringLiteral("two\nlines"));
        // A new dialog, because the first still holds its accepted text; only here does an empty
        // m_text show that Cancel stored nothing.
        CAddAnnotationDialog cancelled(nullptr);
        QCOMPARE(cancelled.exec(), int(QDialog::Rejected));
        QVERIFY(cancelled.m_text.isEmpty());
        QCOMPARE(answers.m_titles, QStringList({ QStringLiteral("Annotation"), QStringLiteral("Annotation") }));
    }

    void addingAtCursor1()
    {
        AnnotationBench b;
        b.add(ramp(100));
        b.show();
        // Without cursor 1 nothing is added, though the text was given.
        DialogAnswerer answers({ answer(QStringLiteral("lost")) });
        // The dialog opens even without the cursor, which is why m_seen becomes 1 although no
        // annotation follows.
        b.graph->OnAddAnnotation();
        QCOMPARE(answers.m_seen, 1);
        QCOMPARE(b.graph->m_plots.at(0).GetNumAnnotations(), 0);
        QCOMPARE(b.unsaved.count(), 0);

        // Cursor 1 now stands on plot 0 at sample 30, the index the accepted annotation must
        // carry.
        b.graph->SelectCursorPlot(0, true, nullptr);
        b.graph->m_cursorIndex = 30;
        // One Cancel and one OK with an empty text. Both must leave the plot unchanged and raise
        // no unsaved-data signal.
        answers.add(answer(QString()));
        answers.add(answer(QStringLiteral("")));
        b.graph->OnAddAnnotation();
        b.graph->OnAddAnnotation();
        QCOMPARE(b.graph->m_plots.at(0).GetNumAnnotations(), 0);
        QCOMPARE(b.unsaved.count(), 0);

        answers.add(answer(QStringLiteral("Peak")));
        b.graph->OnAddAnnotation();
        // One dialog without the cursor, two that added nothing and this one make 4.
        QCOMPARE(answers.m_seen, 4);
        QCOMPARE(b.graph->m_plots.at(0).GetNumAnnotations(), 1);
        const CGraphTextAnnotation &a = b.annotation(0, 0);
        QCOMPARE(a.m_text, QStringLiteral("Peak"));
        QCOMPARE(a.m_sampleIndex, 30);
        QCOMPARE(a.m_angle, 45.0);
        QCOMPARE(a.m_distance, 60.0);
        QCOMPARE(a.m_color, QColor(Qt::yellow));
        QVERIFY(a.m_boxRect.isEmpty());
        QCOMPARE(b.unsaved.count(), 1);
    }

    void functionAnnotations()
    {
        AnnotationBench b;
        b.add(ramp(10));
        // With no sample given, or -1, the annotation goes to the middle of the series: 101 / 2
        // rounds down to 50. The key selects the second plot, and a key that no plot has, such as
        // 9999, adds nothing anywhere.
        const int key = b.add(ramp(101));
        // Through the hub, as the analysis functions raise it; both forms of the slot.
        GraphFixture::hub()->SignalAddFunctionAnnotation(key, QStringLiteral("given"), 7);
        b.graph->addFunctionAnnotation(key, QStringLiteral("middle"));
        GraphFixture::hub()->SignalAddFunctionAnnotation(9999, QStringLiteral("nowhere"), -1);
        QCOMPARE(b.graph->m_plots.at(0).GetNumAnnotations(), 0);
        QCOMPARE(b.graph->m_plots.at(1).GetNumAnnotations(), 2);
        QCOMPARE(b.annotation(1, 0).m_sampleIndex, 7);
        QCOMPARE(b.annotation(1, 1).m_sampleIndex, 50);
        QCOMPARE(b.annotation(1, 1).m_text, QStringLiteral("middle"));
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(b.annotation(1, i).m_angle, 45.0);
            QCOMPARE(b.annotation(1, i).m_distance, 160.0);
            QCOMPARE(b.annotation(1, i).m_color, QColor(220, 220, 255));
        }
        // Unlike adding at the cursor, these slots do not mark unsaved data themselves.
        QCOMPARE(b.unsaved.count(), 0);
    }

    void boxAndPointerGeometry_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<int>("pointer"); // pointer length in pixels
        // The pointer stops 3 pixels short of the box point when the box is above: 60 - 3 = 57.
        // Below the sample the text rectangle reaches 12 pixels back from that point towards the
        // sample, so the pointer ends 10 pixels sooner, at 47.
        QTest::newRow("above") << 0.0 << 57;
        QTest::newRow("below, pointer shortened") << kPi << 47;
    }
    void boxAndPointerGeometry()
    {
        QFETCH(double, angle);
        QFETCH(int, pointer);
        AnnotationBench b;
        b.add(ramp(100));
        b.show();
        b.annotate(0, 50, angle, 60.0, QStringLiteral("Turning point"));
        const QPoint anchor = b.at(50, 5.0);

        // The recorder keeps the lines as they are drawn, so the ends can be compared exactly
        // instead of being guessed from blended pixels.
        PaintRecorder recorder(b.graph->size());
        {
            QPainter painter(&recorder);
            b.graph->DrawAnnotations(&painter);
        }
        // Screen y grows downwards, so -1 points up.
        const int dir = angle == 0.0 ? -1 : 1;
        bool found = false;
        for (const PaintRecorder::Line &line : recorder.lines) {
            if (line.line.p1().toPoint() == anchor) {
                QCOMPARE(line.line.p2().toPoint(), anchor + QPoint(0, dir * pointer));
                QCOMPARE(line.color, QColor(Qt::black));
                found = true;
            }
        }
        // Without this the test would pass when no line starts at the sample, since the
        // comparisons in the loop would never run.
        QVERIFY(found);

        const QImage image = b.render();
        const QRect box = b.annotation(0, 0).m_boxRect;
        QCOMPARE(box, expectedBox(QStringLiteral("Turning point"), anchor + QPoint(0, dir * 60)));
        QVERIFY(angle == 0.0 ? box.bottom() < anchor.y() : box.top() > anchor.y());
        // Two points on the pointer, one near the sample and one 12 pixels before its end (45 or
        // 35 pixels out), show that the full drawing leaves it visible too.
        QVERIFY(dark(image, anchor + QPoint(0, dir * 20)));
        QVERIFY(dark(image, anchor + QPoint(0, dir * (pointer - 12))));
    }

    void boxFill_data()
    {
        QTest::addColumn<QColor>("plotColor");
        QTest::addColumn<QColor>("fill");
        const QColor blue(Qt::blue);
        // The fill is the plot's colour with the HSL saturation lowered by 10, not below 0, and
        // the lightness raised by 60, not above 220.
        QTest::newRow("blue") << blue
                              << QColor::fromHsl(blue.hslHue(), blue.hslSaturation() - 10,
                                     std::min(220, blue.lightness() + 60));
        // Qt::gray is (160, 160, 164), not quite neutral: its saturation is about 5, so taking 10
        // away would fall below 0. Its lightness of 162 would become 222 and is held at 220. The
        // hue of -1 means no hue.
        QTest::newRow("grey, saturation stops at 0")
            << QColor(Qt::gray) << QColor::fromHsl(-1, 0, std::min(220, QColor(Qt::gray).lightness() + 60));
        // The lightness here is (250 + 200) / 2 = 225, already over the limit, so the fill is
        // darker than the plot's own colour.
        QTest::newRow("light, lightness stops at 220") << QColor(250, 200, 200)
                                                       << QColor::fromHsl(QColor(250, 200, 200).hslHue(),
                                                              QColor(250, 200, 200).hslSaturation() - 10, 220);
    }
    void boxFill()
    {
        QFETCH(QColor, plotColor);
        QFETCH(QColor, fill);
        AnnotationBench b;
        b.add(ramp(100), plotColor);
        b.show();
        b.annotate(0, 50, 0.0, 80.0, QStringLiteral("Some words here"));
        const QImage image = b.render();
        const QRect box = b.annotation(0, 0).m_boxRect;
        QVERIFY(!box.isEmpty());
        // One pixel in from the left lies between the frame and the text, which starts 2 pixels
        // in, so only the fill is sampled. The frame itself is checked on the top edge.
        QVERIFY2(near(image.pixelColor(box.left() + 1, box.center().y()), fill),
            qPrintable(image.pixelColor(box.left() + 1, box.center().y()).name()));
        QVERIFY(near(image.pixelColor(box.center().x(), box.top()), QColor(Qt::lightGray)));
    }

    // A sample on the plot's top or right edge: the box, which would stand past the edge, is
    // drawn whole inside the plot, filled and with its text, and is hit where it is seen.
    void edgeSampleBoxIsDrawnInside_data()
    {
        QTest::addColumn<int>("sample");
        QTest::addColumn<double>("angle");
        QTest::newRow("top edge, straight up") << 50 << 0.0;
        // 45.0 is used as radians: its cosine is about 0.525 and its sine about 0.851, so at a
        // distance of 60 the box point is some 32 pixels above the sample and 51 to the right.
        QTest::newRow("top edge, the added angle") << 50 << 45.0;
        // Sample 99 is the last one and lies at X 99, the right end of the range, so a box placed
        // further right would leave the plot.
        QTest::newRow("right edge, to the right") << 99 << kPi / 2;
    }
    void edgeSampleBoxIsDrawnInside()
    {
        QFETCH(int, sample);
        QFETCH(double, angle);
        AnnotationBench b;
        QVector<double> y = ramp(100);
        y[50] = 10.0; // the scale's top
        const QColor blue(0, 0, 255);
        b.add(y, blue);
        b.show();
        b.annotate(0, sample, angle, 60.0, QStringLiteral("Edge"));
        const QImage image = b.render();
        const QRect box = b.annotation(0, 0).m_boxRect;
        QVERIFY(!box.isEmpty());
        QVERIFY2(b.graph->m_plotRect.contains(box),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        const QColor fill
            = QColor::fromHsl(blue.hslHue(), blue.hslSaturation() - 10, std::min(220, blue.lightness() + 60));
        QVERIFY(near(image.pixelColor(box.left() + 1, box.center().y()), fill));
        bool text = false;
        // Looks along two rows, the middle one and one 2 pixels higher, because a single row can
        // miss the strokes of the letters. The ends are left out so that the frame is not taken
        // for text.
        for (int x = box.left() + 2; x < box.right() - 1 && !text; ++x)
            text = dark(image, QPoint(x, box.center().y())) || dark(image, QPoint(x, box.center().y() - 2));
        QVERIFY(text);
        int index = -1;
        // The return value is the plot's index, and the second argument receives the annotation's
        // index within that plot.
        QCOMPARE(b.graph->PtInAnnotation(box.center(), index), 0);
        QCOMPARE(index, 0);
    }

    void multiLineResultIsOneBox()
    {
        AnnotationBench b;
        const int key = b.add(ramp(100));
        b.show();
        const QString text = QStringLiteral("Systolic: 120 mmHg\nDiastolic: 80 mmHg\nMAP: 93 mmHg\nPulse: 72 bpm");
        b.graph->addFunctionAnnotation(key, text, -1);
        b.render();
        const QRect box = b.annotation(0, 0).m_boxRect;
        const QPoint anchor = b.at(50, 5.0);
        // The same angle rule as the drawing: sin(45.0) is about 0.851 and cos(45.0) about 0.525,
        // so at 160 pixels the box point is about 136 to the right of the sample and 84 above it.
        const QPoint at(clampPixel(anchor.x() + 160.0 * std::sin(45.0)), clampPixel(anchor.y() - 160.0 * std::cos(45.0)));
        QCOMPARE(box, expectedBox(text, at));
        // As high as the four lines, as wide as the widest, centred on the 12-pixel text
        // rectangle so that it reaches above and below it.
        const QFontMetrics metrics(QFont(QStringLiteral("Helvetica"), 10));
        QVERIFY(box.height() > 3 * metrics.height());
        QVERIFY(box.width() < metrics.horizontalAdvance(QStringLiteral("Diastolic: 80 mmHg")) + 12);
        QVERIFY(box.top() < at.y() - 12);
        QVERIFY(box.bottom() > at.y());
        QVERIFY(std::abs(box.center().x() - at.x()) <= 1);
    }

    void boxesAndDeleteMarks()
    {
        AnnotationBench b;
        b.add(ramp(100));
        b.show();
        b.annotate(0, 50, 0.0, 80.0, QStringLiteral("Marked"));
        // Not hit before its first drawing: the box is still empty.
        int index = 7;
        // The index starts at 7 so that the next check shows a miss really writes -1 into it.
        QCOMPARE(b.graph->PtInAnnotation(b.at(50, 5.0) - QPoint(0, 80), index), -1);
        QCOMPARE(index, -1);

        QImage image = b.render();
        const QRect box = b.annotation(0, 0).m_boxRect;
        QVERIFY(!dark(image, box.topLeft() + QPoint(1, 7)));
        // The call is a switch: the first turns the annotation tool on (mode 10), the second
        // returns to mode 0. The delete mark in the box's top left corner is drawn only while the
        // tool is on.
        b.graph->OnMoveAnnotation();
        QCOMPARE(b.graph->m_toolMode, 10);
        image = b.render();
        QVERIFY(dark(image, box.topLeft() + QPoint(1, 7)));
        QVERIFY(near(image.pixelColor(box.topLeft() + QPoint(5, 5)), Qt::white, 60));
        b.graph->OnMoveAnnotation();
        QCOMPARE(b.graph->m_toolMode, 0);
    }

    void hitTestingOrder()
    {
        AnnotationBench b;
        b.add(ramp(100));
        b.add(ramp(100), Qt::red);
        b.show();
        b.annotate(0, 50, 0.0, 80.0, QStringLiteral("Same"));
        b.annotate(0, 50, 0.0, 80.0, QStringLiteral("Same"));
        b.annotate(1, 50, 0.0, 80.0, QStringLiteral("Same"));
        b.render();
        const QPoint inside = b.annotation(0, 0).m_boxRect.center();
        QCOMPARE(b.annotation(1, 0).m_boxRect, b.annotation(0, 0).m_boxRect);
        int index = -1;
        // All three boxes coincide. The hit goes to the lowest plot, and within it to the lowest
        // annotation, here plot 0, annotation 0.
        QCOMPARE(b.graph->PtInAnnotation(inside, index), 0);
        QCOMPARE(index, 0);
        // Edges count.
        QCOMPARE(b.graph->PtInAnnotation(b.annotation(0, 0).m_boxRect.bottomRight(), index), 0);
        // A hidden plot's annotations are neither drawn nor hit.
        b.graph->m_plots[0].m_bVisible = false;
        // With plot 0 hidden, the same point now falls through to the box of plot 1.
        QCOMPARE(b.graph->PtInAnnotation(inside, index), 1);
        QCOMPARE(index, 0);
    }

    void annotationToolByMouse()
    {
        AnnotationBench b;
        b.add(ramp(100));
        b.show();
        b.annotate(0, 50, 0.0, 80.0, QStringLiteral("Old"));
        b.annotate(0, 20, 0.0, 60.0, QStringLiteral("Second"));
        // The annotations were added behind the window's back, so the buttons are refreshed before
        // action 7, the annotation tool, is expected to be enabled.
        b.graph->UpdateButtons();
        QVERIFY(b.graph->m_actions.at(7)->isEnabled());
        b.graph->m_actions.at(7)->trigger();
        QCOMPARE(b.graph->m_toolMode, 10);
        const QRect box = b.annotation(0, 0).m_boxRect;
        QVERIFY(!box.isEmpty());

        // The delete mark: No keeps it, Yes removes it.
        b.f.prompt.m_answers = { QMessageBox::No };
        // A click is a press and a release. The press on the mark asks the question; the release
        // marks unsaved data even after No, hence the count of 1 below.
        QTest::mouseClick(b.graph, Qt::LeftButton, Qt::NoModifier, box.topLeft() + QPoint(7, 7));
        QCOMPARE(b.graph->m_plots.at(0).GetNumAnnotations(), 2);
        QCOMPARE(b.f.prompt.m_requests.size(), 1);
        QCOMPARE(b.f.prompt.m_requests.at(0).title, QStringLiteral("Quvarin"));
        QCOMPARE(b.f.prompt.m_requests.at(0).text, QStringLiteral("Are you sure you want to remove this annotation?"));
        QVERIFY(b.f.prompt.m_requests.at(0).buttons == (QMessageBox::Yes | QMessageBox::No));
        QVERIFY(!b.graph->m_bDraggingAnnotation);
        QCOMPARE(b.unsaved.count(), 1);

        // A double click edits: Cancel leaves the text, OK replaces it.
        QString shown;
        // The first step notes the text the dialog opened with and then rejects it, which shows
        // that editing starts from the present text.
        DialogAnswerer answers({ [&shown](QDialog *d) {
                                    shown = d->findChild<QTextEdit *>(QStringLiteral("annotEdit"))->toPlainText();
                                    d->reject();
                                },
            answer(QStringLiteral("New")) });
        // 8 pixels right of the centre keeps the double click away from the delete mark, where it
        // would ask about removal instead.
        QTest::mouseDClick(b.graph, Qt::LeftButton, Qt::NoModifier, box.center() + QPoint(8, 0));
        QCOMPARE(shown, QStringLiteral("Old"));
        QCOMPARE(b.annotation(0, 0).m_text, QStringLiteral("Old"));
        QCOMPARE(b.graph->m_annotationPlot, -1);
        QTest::mouseDClick(b.graph, Qt::LeftButton, Qt::NoModifier, box.center() + QPoint(8, 0));
        QCOMPARE(b.annotation(0, 0).m_text, QStringLiteral("New"));
        QCOMPARE(answers.m_seen, 2);

        const QRect second = b.annotation(0, 1).m_boxRect;
        b.f.prompt.m_answers = { QMessageBox::Yes };
        // Even the mark's outer corner, 1 pixel in from the box's corner, counts as the mark. The
        // box is read just before the click, and after Yes only the edited annotation is left.
        QTest::mouseClick(b.graph, Qt::LeftButton, Qt::NoModifier, second.topLeft() + QPoint(1, 1));
        QCOMPARE(b.graph->m_plots.at(0).GetNumAnnotations(), 1);
        QCOMPARE(b.annotation(0, 0).m_text, QStringLiteral("New"));

        // Every release in the tool marks unsaved data, also beside every box.
        const int before = b.unsaved.count();
        // Sample 80 has the value 8.0, so a point at height 1.0 is far from the curve and from the
        // remaining box.
        QTest::mouseClick(b.graph, Qt::LeftButton, Qt::NoModifier, b.at(80, 1.0));
        QCOMPARE(b.unsaved.count(), before + 1);
        QVERIFY(!b.graph->m_bDraggingAnnotation);
    }

    void dragging_data()
    {
        QTest::addColumn<QPoint>("shift");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("distance"); // -1: not checked
        // The box point starts 80 pixels straight above the sample, so the end offset is the shift
        // plus (0, -80). Up by 25 gives (0, -105), angle 0 and distance 105.
        QTest::newRow("straight up") << QPoint(0, -25) << 0.0 << 0.0 << 105.0;
        // The offset becomes (-80, 0). Exactly left is stored as 1.5 * kPi, not as -kPi / 2,
        // though both point the same way.
        QTest::newRow("straight left") << QPoint(-80, 80) << 1.5 * kPi << 1.5 * kPi << 80.0;
        // The offset is (-30, -80). Angles above and left of the sample are stored as negative,
        // between -kPi / 2 and 0, while the rows below it run on from kPi / 2 to 1.5 * kPi.
        QTest::newRow("up and left") << QPoint(-30, 0) << -kPi / 2 << 0.0 << -1.0;
        QTest::newRow("up and right") << QPoint(30, 0) << 0.0 << kPi / 2 << -1.0;
        QTest::newRow("down and right") << QPoint(30, 110) << kPi / 2 << kPi << -1.0;
        QTest::newRow("down and left") << QPoint(-30, 110) << kPi << 1.5 * kPi << -1.0;
    }
    void dragging()
    {
        QFETCH(QPoint, shift);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, distance);
        AnnotationBench b;
        b.add(ramp(100));
        b.show();
        b.annotate(0, 50, 0.0, 80.0, QStringLiteral("Drag me"));
        b.graph->OnMoveAnnotation();
        // Gripped 10 pixels beside the centre, so that a box which jumped to centre itself on the
        // mouse would fail the last check.
        const QPoint grip = b.annotation(0, 0).m_boxRect.center() + QPoint(10, 0);
        QTest::mousePress(b.graph, Qt::LeftButton, Qt::NoModifier, grip);
        QVERIFY(b.graph->m_bDraggingAnnotation);
        QCOMPARE(b.annotation(0, 0).m_dragDistance, 80.0);
        // Two moves, the first halfway. Each must be reckoned from the drag start; adding the
        // second to the first would overshoot.
        b.move(grip + shift / 2);
        b.move(grip + shift);
        QTest::mouseRelease(b.graph, Qt::LeftButton, Qt::NoModifier, grip + shift);
        QVERIFY(!b.graph->m_bDraggingAnnotation);
        // The moves raise no signal; only the release marks unsaved data.
        QCOMPARE(b.unsaved.count(), 1);
        const CGraphTextAnnotation &a = b.annotation(0, 0);
        if (low == high)
            QVERIFY2(std::abs(a.m_angle - low) < 1e-9, qPrintable(QString::number(a.m_angle)));
        else
            QVERIFY2(a.m_angle > low && a.m_angle < high, qPrintable(QString::number(a.m_angle)));
        if (distance >= 0)
            QCOMPARE(a.m_distance, distance);
        // The drag start stays as it was.
        QCOMPARE(a.m_dragAngle, 0.0);
        QCOMPARE(a.m_dragDistance, 80.0);
        // The box follows the mouse: drawn again where the drag left it.
        b.render();
        // The old centre (the grip less 10 pixels) plus the shift is where the box should now be.
        // Up to 4 pixels in all are allowed for rounding.
        QVERIFY((b.annotation(0, 0).m_boxRect.center() - (grip - QPoint(10, 0) + shift)).manhattanLength() <= 4);
    }

    void missingSamples()
    {
        AnnotationBench b;
        const int key = b.add(ramp(100));
        const int emptyKey = b.add({});
        b.show();
        // The series has samples 0 to 99, so both of these indices are outside it, one at each
        // end.
        b.annotate(0, 500, 0.0, 80.0, QStringLiteral("Beyond"));
        b.annotate(0, -3, 0.0, 80.0, QStringLiteral("Before"));
        b.graph->addFunctionAnnotation(emptyKey, QStringLiteral("On nothing"), -1);
        // The middle of an empty series comes out as index 0, which is still no sample, so this
        // annotation gets no box either.
        QCOMPARE(b.annotation(1, 0).m_sampleIndex, 0);
        b.render();
        QVERIFY(b.annotation(0, 0).m_boxRect.isEmpty());
        QVERIFY(b.annotation(0, 1).m_boxRect.isEmpty());
        QVERIFY(b.annotation(1, 0).m_boxRect.isEmpty());
        // A box drawn before its sample went away is not hit.
        b.graph->m_plots[0].m_annotations[0].m_boxRect = QRect(100, 100, 50, 20);
        // A real rectangle is set by hand, so only a check that the sample exists can make the hit
        // test miss.
        int index = -1;
        QCOMPARE(b.graph->PtInAnnotation(QPoint(120, 110), index), -1);

        // A plot whose series is gone draws nothing until the plot goes.
        b.annotate(0, 10, 0.0, 80.0);
        // The plot now names a series that does not exist, so even the annotation at the valid
        // index 10 cannot be placed.
        b.graph->m_plots[0].m_key = key + 1000;
        b.render();
        QVERIFY(b.annotation(0, 2).m_boxRect.isEmpty());

        // They stay in the list: a save and load keeps them.
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            b.graph->saveToFile(&out);
        }
        CGraphWindow *loaded = b.f.graph();
        QDataStream in(bytes);
        QCOMPARE(loaded->loadFromFile(&in), 0);
        QCOMPARE(loaded->m_plots.size(), 2);
        // The two without a sample and the one at index 10. The bad indices come back unchanged,
        // not moved into the series.
        QCOMPARE(loaded->m_plots.at(0).GetNumAnnotations(), 3);
        QCOMPARE(loaded->m_plots.at(0).m_annotations.at(0).m_sampleIndex, 500);
        QCOMPARE(loaded->m_plots.at(0).m_annotations.at(1).m_sampleIndex, -3);
        QCOMPARE(loaded->m_plots.at(1).m_annotations.at(0).m_text, QStringLiteral("On nothing"));
    }

    void barGraphsDrawNone()
    {
        AnnotationBench b;
        b.add(ramp(10));
        b.show();
        b.annotate(0, 5, 0.0, 80.0);
        // Sample 5 exists and the plot is visible, so the graph type alone is what keeps the box
        // empty.
        b.graph->m_graphType = CGraphWindow::BarGraph;
        b.render();
        QVERIFY(b.annotation(0, 0).m_boxRect.isEmpty());
    }

    // Only the saving of the pictures is checked; their looks are for a person to judge.
    void reviewPictures()
    {
        AnnotationBench b;
        b.add(ramp(100));
        QVector<double> wave;
        for (int i = 0; i < 100; ++i)
            wave << 5.0 + 3.0 * std::sin(i / 10.0);
        const int waveKey = b.add(wave, QColor(234, 117, 177));
        b.show();
        b.annotate(0, 15, 0.0, 70.0, QStringLiteral("Straight above"));
        b.annotate(0, 88, kPi, 60.0, QStringLiteral("Below its sample"));
        b.graph->m_plots[0].m_annotations[0].m_color = Qt::yellow;
        b.graph->addFunctionAnnotation(
            waveKey, QStringLiteral("Systolic: 120 mmHg\nDiastolic: 80 mmHg\nMAP: 93 mmHg\nPulse: 72 bpm"), 45);
        // Angle and distance are set by hand to spread the boxes: 0.45 is up and a little right,
        // and 3.7, just past kPi, is below and a little left.
        b.graph->m_plots[1].m_annotations[0].m_angle = 0.45;
        b.graph->m_plots[1].m_annotations[0].m_distance = 110.0;
        b.graph->addFunctionAnnotation(waveKey, QStringLiteral("Error bars: +5% / -5%"), 62);
        b.graph->m_plots[1].m_annotations[1].m_angle = 3.7;
        b.graph->m_plots[1].m_annotations[1].m_distance = 90.0;
        // Fields written directly do not repaint the window, so this is needed before the grab.
        b.graph->RepaintGraph(0);
        QVERIFY(b.graph->grab().save(reviewFolder() + QStringLiteral("/graph_annotations.png")));
        b.graph->OnMoveAnnotation();
        QVERIFY(b.graph->grab().save(reviewFolder() + QStringLiteral("/graph_annotation_tool.png")));

        // A note at a sample on the plot's top edge.
        AnnotationBench top;
        QVector<double> y = ramp(100);
        // Raises sample 40 from 4.0 to the scale's maximum, so that its box has no room above and
        // must be drawn inside the plot.
        y[40] = 10.0;
        top.add(y);
        top.show();
        top.annotate(0, 40, 45.0, 60.0, QStringLiteral("At the top"));
        top.graph->RepaintGraph(0);
        QVERIFY(top.graph->grab().save(reviewFolder() + QStringLiteral("/graph_annotation_top_edge.png")));
    }
};

QUVARIN_TEST_MAIN(TestGraphAnnotations)
#include "tst_graphannotations.moc"
