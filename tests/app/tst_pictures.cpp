// The program's pictures: every path the code names is a resource, the picture table, the .qrc
// files and the source agree, and each picture draws something at its widget's size.

#include "testmain.h"

#include "app/pictures.h"

#include <QDirIterator>
#include <QIcon>
#include <QPainter>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

using namespace quvarin;

namespace {

// Ends several of the failure messages below, so that whoever breaks a picture reads the remedy in
// the test output.
const char *const kHowToFix = "give it a row in resources/pictures.table (a breeze icon or a drawing in "
                              "resources/pictures/) or list a real image file of its own in a resources/*.qrc";

// Judges by the suffix alone, in any letter case, and does not open anything. "a.PNG" counts; a
// folder such as "images/RunModes/" does not, which is how namedPathsAgree recognises a path that
// is only a beginning.
bool isImage(const QString &path)
{
    static const QRegularExpression suffix(QStringLiteral("\\.(png|gif|jpg|jpeg|svg|bmp)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return suffix.match(path).hasMatch();
}

// A file that cannot be opened gives an empty array, the same as an empty file, so callers have to
// check that they got something.
QByteArray readSource(const QString &relative)
{
    QFile file(test::sourceFile(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Resource path -> the .qrc file (of resources/) that lists it.
QHash<QString, QString> handListed()
{
    QHash<QString, QString> listed;
    QDirIterator it(test::sourceFile(QStringLiteral("resources")), { QStringLiteral("*.qrc") }, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&file);
        QString prefix;
        // readNextStartElement also returns false at a closing tag, so its result alone would end
        // the loop after the first one. The second condition carries the loop on until the
        // document ends.
        while (xml.readNextStartElement() || !xml.atEnd()) {
            if (xml.isStartElement() && xml.name() == QLatin1String("qresource"))
                prefix = xml.attributes().value(QLatin1String("prefix")).toString();
            if (xml.isStartElement() && xml.name() == QLatin1String("file")) {
                const QString alias = xml.attributes().value(QLatin1String("alias")).toString();
                // Read after the alias, because readElementText moves the reader on to the closing
                // tag, where the attributes are no longer available.
                const QString name = xml.readElementText();
                // An alias replaces the file name, as it does in the resource system. Prefix "/"
                // and name "images/a.png" give "//images/a.png", and stripping the leading slashes
                // leaves "images/a.png", the form used as key in the picture table.
                QString path = prefix + QLatin1Char('/') + (alias.isEmpty() ? name : alias);
                while (path.startsWith(QLatin1Char('/')))
                    path.remove(0, 1);
                listed.insert(path, QStringLiteral("resources/") + it.fileName());
            }
            if (xml.atEnd())
                break;
            if (!xml.isStartElement())
                xml.readNext();
        }
    }
    return listed;
}

// Every resource literal under images/, icons/ or img/ in src/ and the QML pages (Qt takes a
// colon with no, one or two slashes), with where it stands.
QList<QPair<QString, QString>> namedInSource()
{
    // The capture starts at the folder name and stops at a quote, an angle bracket, a closing
    // parenthesis or a line end. So both a string literal and a style sheet's url(://images/a.png)
    // yield "images/a.png". Spaces are allowed within a path.
    static const QRegularExpression literal(QStringLiteral(":/*((?:images|icons|img)/[^\"'<>)\\n]*)"));
    QList<QPair<QString, QString>> named;
    for (const QString &folder : { QStringLiteral("src"), QStringLiteral("resources/QML") }) {
        QDirIterator it(test::sourceFile(folder),
                        { QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui"), QStringLiteral("*.qml") },
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            // Swaps the absolute source root for the short folder name, so messages read like
            // src/app/x.cpp:12.
            const QString where = folder + it.filePath().mid(test::sourceFile(folder).size());
            auto matches = literal.globalMatch(text);
            while (matches.hasNext()) {
                const auto m = matches.next();
                // Counts the line breaks before the match and adds one, so a match on the first
                // line gives 1.
                const int line = text.left(m.capturedStart()).count(QLatin1Char('\n')) + 1;
                named.append({ m.captured(1), where + QLatin1Char(':') + QString::number(line) });
            }
        }
    }
    return named;
}

// Converts to ARGB32 first, so that pixels compare as plain values with alpha included, whatever
// format was loaded. The image must not be null, since pixel 0,0 is read unconditionally; a single
// differing pixel is enough for false.
bool isFlat(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = argb.pixel(0, 0);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (argb.pixel(x, y) != first)
                return false;
    return true;
}

// Lightness and saturation are averaged over pixels at least half opaque, alpha over the whole
// image. For one opaque white and one clear pixel the lightness is 1.0 and the alpha 0.5. With no
// pixel opaque enough, lightness and saturation are 0.
double meanLightness(const QImage &image, double *saturation = nullptr, double *alpha = nullptr)
{
    double light = 0, sat = 0, a = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            a += c.alphaF();
            // The alpha has been added already, so skipping here leaves faint edge pixels out of
            // the colour averages only.
            if (c.alpha() < 128)
                continue;
            light += c.lightnessF(), sat += c.hslSaturationF(), ++n;
        }
    if (saturation)
        *saturation = n ? sat / n : 0;
    if (alpha)
        *alpha = a / (image.width() * image.height());
    return n ? light / n : 0;
}

// The share of pixels that are neither clear nor opaque.
double softEdge(const QImage &image)
{
    // Each comparison adds 0 or 1. In an 80x80 picture, 320 partly transparent pixels give 320 /
    // 6400 = 0.05, so pictures of different sizes can be compared.
    int soft = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            soft += qAlpha(image.pixel(x, y)) > 0 && qAlpha(image.pixel(x, y)) < 255;
    return double(soft) / (image.width() * image.height());
}

} // namespace

// tableReads parses the table from the source tree, while the other picture tests work on the
// table built into the program, so its size comparison ties the two together. From there the tests
// go from names (each path resolves) to pixels (each picture draws, scales and derives its
// states). reviewSheet writes an image for people to look at, and the last test runs CMake's
// picture script instead of the built-in pictures.
class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void tableReads()
    {
        QStringList errors;
        const auto rows = pictures::parseTable(readSource(QStringLiteral("resources/pictures.table")), &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(QStringLiteral("resources/pictures.table has rows it cannot read "
                                                             "(path | source | state | WxH | colour):\n")
                                              + errors.join(QLatin1Char('\n'))));
        // An unreadable table arrives here as empty text, which need not produce any row errors,
        // so the absence of errors alone would not be enough.
        QVERIFY(!rows.isEmpty());
        // The built-in table is the same file (a stale build would disagree).
        QCOMPARE(pictures::table().size(), rows.size());
        // A row it refuses: an unknown colour, a bad size, a colour on our own drawing, a repeat.
        const QByteArray bad = "images/a.png | breeze:actions/configure | normal | 24x24 | red\n"
                               "images/b.png | breeze:actions/configure | normal | 0x24 | blue\n"
                               "images/c.png | own:blank.svg | normal | 24x24 | blue\n"
                               "images/d.png | own:blank.svg | sideways | 24x24 | -\n"
                               "images/e.png | own:blank.svg | normal | 24x24 | -\n"
                               "images/e.png | own:blank.svg | normal | 24x24 | -\n";
        errors.clear();
        // Of the six rows only the first for e.png is kept. The others give one error each: the
        // colour red, the width 0, a colour on an own drawing, the state "sideways" and the second
        // e.png.
        QCOMPARE(pictures::parseTable(bad, &errors).size(), 1);
        QCOMPARE(errors.size(), 5);
    }

    // The table, the .qrc files and the literals of the source agree: each named picture is
    // one resource, listed once.
    void namedPathsAgree()
    {
        // Faults are gathered and reported together at the end, so one run shows the whole list
        // instead of only the first.
        const auto listed = handListed();
        const auto &rows = pictures::table();
        QStringList faults;
        for (auto it = listed.constBegin(); it != listed.constEnd(); ++it) {
            if (rows.contains(it.key()))
                faults << QStringLiteral("%1 is both a row of resources/pictures.table and a file of %2: keep one")
                              .arg(it.key(), it.value());
            // The path may be relative to resources/ or to the source root, so it counts as
            // missing only when neither place has it.
            if (!QFile::exists(test::sourceFile(QStringLiteral("resources/") + it.key()))
                && !QFile::exists(test::sourceFile(it.key())))
                faults << QStringLiteral("%1 (listed in %2) has no file: %3").arg(it.key(), it.value(), kHowToFix);
        }
        // Asks the resource system itself: a row can be in the table and still have no picture
        // compiled in.
        for (auto it = rows.constBegin(); it != rows.constEnd(); ++it)
            if (!QFile::exists(QStringLiteral(":/") + it.key()))
                faults << QStringLiteral("%1: a row of resources/pictures.table that is not built in (re-run cmake)")
                              .arg(it.key());
        for (const auto &[path, where] : namedInSource()) {
            // Built from parts (a folder, a name pattern): some resource must start with it.
            const int cut = path.indexOf(QRegularExpression(QStringLiteral("%\\d|\\\\")));
            // For "images/RunModes/%1_normal.png" the cut falls at 16 and leaves
            // "images/RunModes/". Without a placeholder or backslash the cut is -1 and the path
            // stays whole.
            const QString stem = cut >= 0 ? path.left(cut) : path;
            // A path without an image suffix is treated as a beginning too, since the code adds
            // the rest at run time.
            const bool isPattern = cut >= 0 || !isImage(path);
            bool found = false;
            if (isPattern) {
                for (const QString &known : rows.keys() + listed.keys())
                    found = found || known.startsWith(stem);
            } else {
                // A complete path must be compiled in and also be known from the table or a .qrc
                // file. For a pattern, one known path with the same beginning is enough.
                found = QFile::exists(QStringLiteral(":/") + path) && (rows.contains(path) || listed.contains(path));
            }
            if (!found)
                faults << QStringLiteral("%1 names the picture \":/%2\", which no resource provides: %3")
                              .arg(where, path, QLatin1String(kHowToFix));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void everyPictureDraws_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("blank");
        const auto &rows = pictures::table();
        // A table row brings the size it is shown at and tells whether it is meant to be blank.
        // Hand-listed files have no such data and get an invalid QSize, which later means loading
        // them at their own size.
        for (auto it = rows.constBegin(); it != rows.constEnd(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key() << it->size << (it->state == pictures::State::Blank);
        const auto listed = handListed();
        // Leaves out listed files that are not pictures, and paths the table has supplied already,
        // so that a path does not get two test rows.
        for (auto it = listed.constBegin(); it != listed.constEnd(); ++it)
            if (isImage(it.key()) && !rows.contains(it.key()))
                QTest::newRow(qPrintable(it.key())) << it.key() << QSize() << false;
    }
    // Loaded as the widgets load it, at the size the widget shows it: not empty and not one
    // flat colour (a placeholder), except the picture that is meant to be empty.
    void everyPictureDraws()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(bool, blank);
        const QString resource = QStringLiteral(":/") + path;
        QImageReader reader(resource);
        // Has to be set before read, as it tells the image handler which size to deliver.
        if (size.isValid())
            reader.setScaledSize(size);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(QStringLiteral("%1 does not load (%2): %3")
                                                 .arg(resource, reader.errorString(), QLatin1String(kHowToFix))));
        if (size.isValid())
            QCOMPARE(image.size(), size);
        // A blank picture must be uniform and fully clear. It returns here because the check below
        // demands the opposite.
        if (blank) {
            QVERIFY(isFlat(image));
            QCOMPARE(qAlpha(image.convertToFormat(QImage::Format_ARGB32).pixel(0, 0)), 0);
            return;
        }
        QVERIFY2(!isFlat(image), qPrintable(QStringLiteral("%1 is one flat colour, a placeholder: %2")
                                                .arg(resource, QLatin1String(kHowToFix))));
        // The other ways in: an icon and a plain pixmap.
        QVERIFY(!QIcon(resource).pixmap(image.size()).isNull());
        QVERIFY(!QPixmap(resource).isNull());
    }

    // A table picture is drawn at the size asked for, not scaled from a small one: sharp at
    // any scale factor.
    void drawnAtAskedSize()
    {
        const QString path = QStringLiteral(":/images/BasicFunctionsBar/Save_Normal.png");
        QVERIFY(pictures::rowOf(path));
        // With no scaled size set, the reader must report the size given in the table row.
        QCOMPARE(QImageReader(path).size(), pictures::rowOf(path)->size);
        // Loaded at the row's own size, this is the small picture that gets enlarged for
        // comparison.
        const QImage small(path);
        for (const QSize size : { QSize(80, 80), QSize(160, 160) }) {
            QImageReader reader(path);
            reader.setScaledSize(size);
            const QImage image = reader.read();
            QCOMPARE(image.size(), size);
            // Drawn anew, its edges stay one pixel wide; a small picture scaled up has wide soft ones.
            const QImage scaled = small.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // The drawn picture may have less than half the soft share of the enlarged one. Shares
            // of 0.04 and 0.10 pass, as 0.08 is below 0.10; 0.06 and 0.10 fail.
            QVERIFY2(softEdge(image) * 2 < softEdge(scaled),
                     qPrintable(QStringLiteral("%1 vs %2").arg(softEdge(image)).arg(softEdge(scaled))));
        }
        // The leading "//" and QML's "qrc:" name the same row.
        QCOMPARE(pictures::rowOf(QStringLiteral("://images/BasicFunctionsBar/Save_Normal.png")), pictures::rowOf(path));
        // rowOf returns a pointer, so this compares addresses: the spellings must lead to the same
        // row, not to an equal copy.
        QCOMPARE(pictures::rowOf(QStringLiteral("qrc:/images/BasicFunctionsBar/Save_Normal.png")), pictures::rowOf(path));
        // A path that has no row gives a null pointer.
        QVERIFY(!pictures::rowOf(QStringLiteral(":/images/Landing/icon-Lab.png")));
    }

    void statesDerive_data()
    {
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("variant");
        // The state travels as an int, so the enum does not have to be registered as a metatype
        // for the data table.
        QTest::addColumn<int>("state");
        QTest::newRow("settings hover") << "images/RunModes/settings_normal.png"
                                        << "images/RunModes/settings_rollover.png" << int(pictures::State::Hover);
        QTest::newRow("settings pressed") << "images/RunModes/settings_normal.png"
                                          << "images/RunModes/settings_press.png" << int(pictures::State::Pressed);
        QTest::newRow("settings disabled") << "images/RunModes/settings_normal.png"
                                           << "images/RunModes/settings_disable.png" << int(pictures::State::Disabled);
        QTest::newRow("graph tool disabled") << "images/GraphToolbar/Graph_Normal/Pan_normal.png"
                                             << "images/GraphToolbar/Graph_Disable/Pan_disable.png"
                                             << int(pictures::State::Disabled);
    }
    // Hover is lighter, pressed darker, disabled grey and faded, each made from the normal one.
    void statesDerive()
    {
        QFETCH(QString, normal);
        QFETCH(QString, variant);
        QFETCH(int, state);
        const QImage base(QStringLiteral(":/") + normal);
        const QImage look(QStringLiteral(":/") + variant);
        // The path is given without ":/" here, which rowOf accepts as well. Checking the state
        // first makes sure the row is declared as the variant whose look is measured below.
        QCOMPARE(int(pictures::rowOf(variant)->state), state);
        // Equal sizes keep the averages comparable, as the alpha mean is taken over the whole
        // area.
        QCOMPARE(look.size(), base.size());
        double baseSat = 0, lookSat = 0, baseAlpha = 0, lookAlpha = 0;
        const double baseLight = meanLightness(base, &baseSat, &baseAlpha);
        const double lookLight = meanLightness(look, &lookSat, &lookAlpha);
        switch (pictures::State(state)) {
        // Lightness runs from 0 to 1 and the margin keeps rounding from deciding. With a normal
        // picture at 0.50, hover must exceed 0.55 and pressed must stay below 0.45.
        case pictures::State::Hover: QVERIFY(lookLight > baseLight + 0.05); break;
        case pictures::State::Pressed: QVERIFY(lookLight < baseLight - 0.05); break;
        default:
            // The normal picture must have clear colour to begin with, or a grey variant would
            // prove nothing. The fading is relative: an average alpha of 0.40 has to drop below
            // 0.30.
            QVERIFY(baseSat > 0.3);
            QVERIFY(lookSat < 0.05);
            QVERIFY(lookAlpha < baseAlpha * 0.75);
            break;
        }
    }

    // All table pictures on one sheet, in their states, for a reviewer.
    void reviewSheet()
    {
        // Lies next to the folder of the test program, not in the source tree, and is created if
        // absent.
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../review");
        QVERIFY(QDir().mkpath(folder));
        QStringList paths = pictures::table().keys();
        // Sorted by path, so that the states of one picture come close together and the order does
        // not depend on the container.
        paths.sort(Qt::CaseInsensitive);
        const int cell = 48, columns = 24;
        // The row count is rounded up: 50 pictures give (50 + 23) / 24 = 3 rows, so the sheet is
        // 1152 by 144 pixels.
        QImage sheet(columns * cell, int((paths.size() + columns - 1) / columns) * cell, QImage::Format_ARGB32);
        // A new QImage has undefined contents, so without this the gaps between the pictures would
        // show garbage.
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        for (int i = 0; i < paths.size(); ++i) {
            QImageReader reader(QStringLiteral(":/") + paths.at(i));
            QSize size = pictures::rowOf(paths.at(i))->size;
            // Fits the picture into 40 by 40 with its proportions kept, enlarging small ones:
            // 24x12 becomes 40x20. The 8 pixels left over separate neighbouring cells.
            size.scale(cell - 8, cell - 8, Qt::KeepAspectRatio);
            reader.setScaledSize(size);
            // Column and row come from the remainder and the quotient, and the picture is centred
            // in its cell. Number 25 at 40x20 lands in column 1, row 1, at x = 48 + 4 = 52 and y =
            // 48 + 14 = 62.
            painter.drawImage((i % columns) * cell + (cell - size.width()) / 2,
                              (i / columns) * cell + (cell - size.height()) / 2, reader.read());
        }
        // Ends painting before the image is saved, so that no drawing is still pending on it.
        painter.end();
        QVERIFY(sheet.save(folder + QStringLiteral("/pictures_table.png")));
    }

    // Without the icon theme, configuring stops with a message that names the package.
    void missingThemeStopsConfigure()
    {
        QProcess cmake;
        cmake.setWorkingDirectory(test::sourceFile(QString()));
        // With -P CMake runs the script alone, without configuring a build tree. The -D has to
        // stand before -P for the script to see the variable.
        cmake.start(QStringLiteral("cmake"), { QStringLiteral("-DQUVARIN_ICON_THEME_DIR=/nonexistent/breeze"),
                                               QStringLiteral("-P"), test::sourceFile(QStringLiteral("cmake/Pictures.cmake")) });
        // Also false when cmake could not be started, so a machine without it fails here and not
        // at the exit code. The limit is one minute.
        QVERIFY(cmake.waitForFinished(60000));
        QVERIFY(cmake.exitCode() != 0);
        QVERIFY2(cmake.readAllStandardError().contains("breeze-icon-theme"), "the message names the package");
    }
};

QUVARIN_TEST_MAIN(TestPictures)
#include "tst_pictures.moc"
