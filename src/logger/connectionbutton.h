#pragma once
// Connection-center button of the tool-tab row. Placeholder: the connection center's work
// fills it.

#include <QPushButton>

class MainWindow;

class CConnectionButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CConnectionButton(QWidget *parent = nullptr);
    void init();

    MainWindow *m_pMainWindow = nullptr;
};
