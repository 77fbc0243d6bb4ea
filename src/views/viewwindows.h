#pragma once
// Table, meters, notes and share-to-compare work windows. Placeholders: the data views' work
// fills them; here they record the calls the workspace manager makes on them.

#include "app/sorvantawindow.h"
#include "files/windowblock.h"
#include "views/comparewindow.h"
#include "views/meterswindow.h"
#include "views/noteswindow.h"

#include <QStringList>

class CTableWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CTableWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    static constexpr qint16 TagBlockEnd = 1108;
    // The workspace file block: the base block, then the end tag.
    int saveToFile(QDataStream *stream) override
    {
        return windowblock::writeBare(this, *stream, TagBlockEnd);
    }
    int loadFromFile(QDataStream *stream) override { return windowblock::read(this, *stream, TagBlockEnd); }

    void StartRunning() { ++m_startRunningCalls; }
    void LoggerDownloadNewData(bool) { }
    void syncColumnsColor() { }

    int m_startRunningCalls = 0;

protected:
    void closeEvent(QCloseEvent *event) override;
};
