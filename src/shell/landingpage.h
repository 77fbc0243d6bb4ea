#pragma once

#include <QWidget>

class CWindowsManager;

// The landing page that chooses the mode. It has no page yet and stays hidden, so the
// program shows its main window.
class CLandingPage : public QWidget
{
    Q_OBJECT
public:
    explicit CLandingPage(QWidget *parent = nullptr);

    void showPage() { }
    void hidePage() { hide(); }

    CWindowsManager *m_pWindowsManager = nullptr;
};
