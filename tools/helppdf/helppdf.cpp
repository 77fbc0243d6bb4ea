// Build-time tool: turns the user guide (Markdown, with pictures beside it) into the PDF that
// Help > Help opens. Each top-level heading starts a page; pictures are scaled down to fit
// beside the text. Usage: quvarin_helppdf <guide.md> <output.pdf>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <cstdio>

namespace
{

// Largest picture in 96-dpi pixels: the text width between the 2 cm margins of A4 is about
// 640; the height leaves room for a page of text beside it.
constexpr qreal kPictureWidth = 560;
constexpr qreal kPictureHeight = 380;

int fail(const QString &text)
{
    std::fprintf(stderr, "quvarin_helppdf: %s\n", qPrintable(text));
    return 1;
}

// Every picture within the largest size, at its own aspect; false when one cannot be read.
bool fitPictures(QTextDocument &document, QString *missing)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QVariant data = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
            QImage image = data.value<QImage>();
            if (image.isNull())
                image = QImage::fromData(data.toByteArray());
            if (image.isNull()) {
                *missing = format.name();
                return false;
            }
            // Printing lays out a copy of the document, which keeps added resources only.
            document.addResource(QTextDocument::ImageResource, QUrl(format.name()), image);
            const qreal scale
                = qMin<qreal>(1.0, qMin(kPictureWidth / image.width(), kPictureHeight / image.height()));
            format.setWidth(image.width() * scale);
            format.setHeight(image.height() * scale);
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
            QTextBlockFormat paragraph = block.blockFormat();
            paragraph.setAlignment(Qt::AlignHCenter);
            paragraph.setTopMargin(6);
            paragraph.setBottomMargin(6);
            cursor.setBlockFormat(paragraph);
        }
    }
    return true;
}

// A page per chapter: every top-level heading but the first starts a new page.
void breakBeforeChapters(QTextDocument &document)
{
    bool first = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() != 1)
            continue;
        if (!first) {
            QTextBlockFormat format = block.blockFormat();
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            QTextCursor(block).setBlockFormat(format);
        }
        first = false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // No display is needed, and none may be used on a build machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3)
        return fail(QStringLiteral("usage: quvarin_helppdf <guide.md> <output.pdf>"));
    const QString source = QFile::decodeName(argv[1]);
    const QString target = QFile::decodeName(argv[2]);

    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(source));
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    // Pictures are named relative to the guide.
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath()));
    document.setMarkdown(QString::fromUtf8(file.readAll()));
    QString missing;
    if (!fitPictures(document, &missing))
        return fail(QStringLiteral("cannot read the picture %1").arg(missing));
    breakBeforeChapters(document);

    // Written beside the target and moved over it only when complete.
    const QString partial = target + QStringLiteral(".part");
    {
        QPdfWriter writer(partial);
        writer.setTitle(QStringLiteral("Quvarin User Guide"));
        writer.setCreator(QStringLiteral("Quvarin"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        document.print(&writer);
    }
    QFile::remove(target);
    if (!QFile::rename(partial, target))
        return fail(QStringLiteral("cannot write %1").arg(target));
    return 0;
}
