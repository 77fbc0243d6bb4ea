#pragma once
// Table, meters, notes and share-to-compare work windows. Placeholders: the data views' work
// fills them; here they record the calls the workspace manager makes on them.

#include "app/sorvantawindow.h"
#include "files/windowblock.h"
#include "views/tablewindow.h"

#include <QStringList>

class CMetersWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CMetersWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};

class cnoteswindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit cnoteswindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    static constexpr qint16 TagBlockEnd = 1110;
    // The workspace file block: the base block, then the end tag.
    int saveToFile(QDataStream *stream) override
    {
        return windowblock::writeBare(this, *stream, TagBlockEnd);
    }
    int loadFromFile(QDataStream *stream) override { return windowblock::read(this, *stream, TagBlockEnd); }

    void SetText(QString &html) { m_text = html; }
    void redo() { m_editCalls << QStringLiteral("redo"); }
    void undo() { m_editCalls << QStringLiteral("undo"); }
    void cut() { m_editCalls << QStringLiteral("cut"); }
    void copy() { m_editCalls << QStringLiteral("copy"); }
    void paste() { m_editCalls << QStringLiteral("paste"); }

    QString m_text;
    QStringList m_editCalls;
};

class CCompareWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CCompareWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void updateList() { }
    void onItemVisibilityChanged(int, bool) { }
};
