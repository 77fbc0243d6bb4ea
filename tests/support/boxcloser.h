#pragma once
// Accepts every message box that comes up while it lives and remembers its title and text,
// so a test can run code that shows a modal box.

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace quvarin::test
{

class BoxCloser : public QObject
{
public:
    BoxCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_titles << box->windowTitle();
                m_texts << box->text();
                box->accept();
            }
        });
        m_timer.start(10);
    }
    QStringList m_titles;
    QStringList m_texts;

private:
    QTimer m_timer;
};

} // namespace quvarin::test
