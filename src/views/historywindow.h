#pragma once
// History tree of runs and series. Placeholder: the data views' work fills it; here it keeps
// the visible flag and the calls the workspace manager makes.

#include "app/sorvantawindow.h"

class CHistoryWindow : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CHistoryWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void initWindow() override;
    // No block is written for the history window; one that is read holds nothing.
    int loadFromFile(QDataStream *) override { return 0; }
    // Removes all rows.
    void Clean() { ++m_cleanCalls; }
    void Restore(bool) { }
    bool isEmpty() const { return true; }
    void ExpandLastBranch() { }
    void insertChild(int, int, bool) { }

    // Checked state of "History Window".
    bool m_isVisible = true;
    int m_cleanCalls = 0;

protected:
    void closeEvent(QCloseEvent *event) override;
};
