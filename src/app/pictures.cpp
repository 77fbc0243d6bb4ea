// The image plugin is linked in, not loaded from a folder: it is a static plugin of this library.
#define QT_STATICPLUGIN
#include "app/pictures.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QPainter>
#include <QSvgRenderer>
#include <QtPlugin>

namespace quvarin::pictures {

namespace {

// The landing page's palette.
QColor paletteColour(const QString &name)
{
    // An unknown name yields an invalid QColor, which makes parseTable() refuse a breeze row.
    static const QHash<QString, QColor> colours = {
        { QStringLiteral("blue"), QColor(0x00, 0x7D, 0xC3) },
        { QStringLiteral("green"), QColor(0x7B, 0xC1, 0x43) },
        { QStringLiteral("magenta"), QColor(0xB3, 0x51, 0x9F) },
        { QStringLiteral("teal"), QColor(0x14, 0xA5, 0xA5) },
        { QStringLiteral("dark"), QColor(0x1F, 0x2D, 0x3A) },
        { QStringLiteral("grey"), QColor(0x4A, 0x5B, 0x6A) },
    };
    return colours.value(name);
}

bool parseState(const QString &text, State *state)
{
    static const QHash<QString, State> states = {
        { QStringLiteral("normal"), State::Normal },
        { QStringLiteral("hover"), State::Hover },
        { QStringLiteral("pressed"), State::Pressed },
        { QStringLiteral("disabled"), State::Disabled },
        { QStringLiteral("blank"), State::Blank },
    };
    const auto it = states.constFind(text);
    if (it == states.constEnd())
        return false;
    *state = *it;
    return true;
}

QSize parseSize(const QString &text)
{
    // "24x16" gives QSize(24, 16); "24", "24x16x2" and "0x16" give an invalid QSize. value()
    // returns an empty string for a missing part, so toInt() fails instead of reading past the
    // list. The 4096 limit bounds the image a row can ask for.
    const QStringList parts = text.split(QLatin1Char('x'));
    bool okW = false, okH = false;
    const int w = parts.value(0).toInt(&okW), h = parts.value(1).toInt(&okH);
    return (parts.size() == 2 && okW && okH && w > 0 && h > 0 && w <= 4096 && h <= 4096) ? QSize(w, h) : QSize();
}

// The theme draws its glyphs in the colour scheme's text colour; our rows name a palette colour.
QByteArray recoloured(QByteArray svg, const QColor &colour)
{
    // name() gives "#rrggbb", so blue turns #232629 into #007dc3. An invalid colour leaves the
    // drawing as it is.
    if (colour.isValid())
        svg.replace("#232629", colour.name().toLatin1());
    return svg;
}

} // namespace

QHash<QString, Row> parseTable(const QByteArray &text, QStringList *errors)
{
    QHash<QString, Row> rows;
    int lineNo = 0;
    for (const QByteArray &raw : text.split('\n')) {
        ++lineNo;
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = line.split(QLatin1Char('|'));
        Row row;
        QString colour;
        // Five cells are needed: path, source, state, size and colour, as in "a/b.png |
        // breeze:actions/x | hover | 24x24 | blue". The count is checked before at() is used,
        // which must not go past the end.
        bool ok = cells.size() == 5;
        if (ok) {
            row.path = cells.at(0).trimmed();
            row.source = cells.at(1).trimmed();
            row.size = parseSize(cells.at(3).trimmed());
            colour = cells.at(4).trimmed();
            row.colour = paletteColour(colour);
            // A breeze source needs a palette colour, an own source needs "-", and any other
            // source is refused. When a path occurs twice the first row stays and the later one is
            // listed as an error.
            ok = !row.path.isEmpty() && parseState(cells.at(2).trimmed(), &row.state) && row.size.isValid()
                && (row.source.startsWith(QLatin1String("breeze:")) ? row.colour.isValid()
                                                                     : row.source.startsWith(QLatin1String("own:"))
                                                                         && colour == QLatin1String("-"))
                && !rows.contains(row.path);
        }
        if (!ok) {
            if (errors)
                errors->append(QStringLiteral("line %1: %2").arg(lineNo).arg(line));
            continue;
        }
        rows.insert(row.path, row);
    }
    return rows;
}

const QHash<QString, Row> &table()
{
    // Filled on the first call and unchanged afterwards, so rowOf() can hand out pointers into it.
    // If the resource cannot be opened the table is empty and no path is claimed.
    static const QHash<QString, Row> rows = [] {
        QFile file(QStringLiteral(":/pictures/pictures.table"));
        return file.open(QIODevice::ReadOnly) ? parseTable(file.readAll()) : QHash<QString, Row>();
    }();
    return rows;
}

const Row *rowOf(const QString &path)
{
    // A colon and one or two slashes (Qt accepts both), or QML's "qrc:", lead to one resource.
    QString key = path;
    if (key.startsWith(QLatin1String("qrc:")))
        key.remove(0, 4);
    else if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    while (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    const auto &rows = table();
    const auto it = rows.constFind(key);
    return it == rows.constEnd() ? nullptr : &*it;
}

QImage derive(const QImage &normal, State state)
{
    if (state == State::Normal || state == State::Blank)
        return normal;
    // render() paints premultiplied pixels. Here the channels must be independent of alpha, or
    // lightening a half-transparent pixel could push a channel above its alpha.
    QImage out = normal.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            int r = qRed(p), g = qGreen(p), b = qBlue(p), a = qAlpha(p);
            switch (state) {
            case State::Hover: // a third of the way to white
                // A channel of 100 becomes 100 + 155 / 3 = 151; 255 stays 255, so nothing
                // overflows.
                r += (255 - r) / 3, g += (255 - g) / 3, b += (255 - b) / 3;
                break;
            case State::Pressed:
                r = r * 2 / 3, g = g * 2 / 3, b = b * 2 / 3;
                break;
            default: { // disabled: grey, faded
                // Halving and adding 80 squeezes the grey into 80 to 207, so black and white both
                // end up mid-toned; an alpha of 255 becomes 127.
                const int grey = qGray(r, g, b) / 2 + 80;
                r = g = b = grey;
                a = a / 2;
                break;
            }
            }
            line[x] = qRgba(r, g, b, a);
        }
    }
    return out;
}

QImage render(const QByteArray &svg, const Row &row, const QSize &size)
{
    // Without a requested size the row's own size is used. The fill is needed because a new QImage
    // holds uninitialised pixels.
    QImage image(size.isValid() ? size : row.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(recoloured(svg, row.colour));
    // The null image makes PictureHandler::read() report failure.
    if (!renderer.isValid())
        return QImage();
    QPainter painter(&image);
    // Keep the drawing's proportions, centred in the size the widget asks for.
    QSizeF drawn = renderer.viewBoxF().size();
    // A 48x24 drawing in a 32x32 image becomes 32x16 and starts 8 pixels down.
    drawn.scale(image.size(), Qt::KeepAspectRatio);
    renderer.render(&painter,
        QRectF(QPointF((image.width() - drawn.width()) / 2, (image.height() - drawn.height()) / 2), drawn));
    // The painter has to let go of the image before derive() reads or shares its pixels.
    painter.end();
    return derive(image, row.state);
}

namespace {

// Reads one picture for one image reader: the row supplies the look, the device the SVG bytes, and
// a scaled size set before read() replaces the row's size.
class PictureHandler : public QImageIOHandler
{
public:
    explicit PictureHandler(const Row &row)
        : m_row(row)
    {
    }

    bool canRead() const override { return device() != nullptr; }

    bool read(QImage *image) override
    {
        // A handler gives one image; its device has been read to the end by then, so a second call
        // has nothing to draw.
        if (m_done)
            return false;
        m_done = true;
        *image = render(device()->readAll(), m_row, m_scaledSize);
        return !image->isNull();
    }

    // Claiming ScaledSize makes QImageReader leave the scaling to this handler, so the SVG is
    // drawn at the requested size instead of being stretched as a bitmap.
    bool supportsOption(ImageOption option) const override { return option == Size || option == ScaledSize; }
    QVariant option(ImageOption option) const override
    {
        return option == Size ? QVariant(m_row.size) : option == ScaledSize ? QVariant(m_scaledSize) : QVariant();
    }
    void setOption(ImageOption option, const QVariant &value) override
    {
        if (option == ScaledSize)
            m_scaledSize = value.toSize();
    }

private:
    Row m_row;
    QSize m_scaledSize;
    bool m_done = false;
};

} // namespace

} // namespace quvarin::pictures

// Claims exactly the resource paths of the table; any other file goes to Qt's own readers.
class PictureImagePlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "pictures.json")

public:
    // The file name decides, not the format or the content, so only a QFile can match; the same
    // bytes in a buffer are left to other readers.
    Capabilities capabilities(QIODevice *device, const QByteArray &) const override
    {
        const auto *file = qobject_cast<QFile *>(device);
        return file && quvarin::pictures::rowOf(file->fileName()) ? CanRead : Capabilities();
    }

    // Looks the row up again, since nothing is kept from capabilities(). The caller owns the
    // returned handler, which has its own copy of the row.
    QImageIOHandler *create(QIODevice *device, const QByteArray &format) const override
    {
        const auto *file = qobject_cast<QFile *>(device);
        const quvarin::pictures::Row *row = file ? quvarin::pictures::rowOf(file->fileName()) : nullptr;
        if (!row)
            return nullptr;
        auto *handler = new quvarin::pictures::PictureHandler(*row);
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

// Registers the plugin with Qt during static initialisation, since no plugin folder is searched
// for it.
Q_IMPORT_PLUGIN(PictureImagePlugin)

#include "pictures.moc"
