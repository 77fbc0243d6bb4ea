#include "workbooks/ui/workbookwindow.h"

#include "files/windowblock.h"

#include <QDir>
#include <QFileInfo>

CWorkbookWindow::CWorkbookWindow(QWidget *parent, Qt::WindowFlags flags)
    : CSorvantaWindow(parent, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Workbook"));
}

CWorkbooksDialog::CWorkbooksDialog(QWidget *parent)
    : QDialog(parent)
{
}

int CWorkbookWindow::saveToFile(QDataStream *stream)
{
    if (const int result = CSorvantaWindow::saveToFile(stream))
        return result;
    *stream << TagDocumentPath << m_path << TagBlockEnd;
    return 0;
}

int CWorkbookWindow::loadFromFile(QDataStream *stream)
{
    return windowblock::read(this, *stream, TagBlockEnd, [this, stream](qint16 tag) {
        if (tag != TagDocumentPath)
            return windowblock::NotOwnTag;
        QString path;
        *stream >> path;
        if (stream->status() != QDataStream::Ok)
            return int(LoadTruncated);
        if (!path.isEmpty() && !QFileInfo::exists(path) && !m_workspacePath.isEmpty()) {
            // The file name alone, whichever separators the saving system used.
            const QString name = path.mid(
                std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
            const QString beside = QFileInfo(m_workspacePath).dir().filePath(name);
            if (!name.isEmpty() && QFileInfo(beside).isFile())
                path = beside;
        }
        loadPDF(path);
        return 0;
    });
}
