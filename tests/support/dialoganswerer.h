#pragma once
// Answers the modal dialogs that come up while it lives, in order, with scripted steps: each step
// gets the dialog, may fill it in, and closes it. A sibling of BoxCloser for dialogs built from
// forms, whose exec() a test cannot otherwise get past.

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace quvarin::test
{

class DialogAnswerer : public QObject
{
public:
    using Step = std::function<void(QDialog *)>;

    explicit DialogAnswerer(QList<Step> steps = {})
        : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || dialog == m_last || !dialog->isVisible())
                return;
            m_last = dialog;
            m_titles << dialog->windowTitle();
            ++m_seen;
            if (m_steps.isEmpty())
                dialog->reject();
            else
                m_steps.takeFirst()(dialog);
        });
        m_timer.start(10);
    }
    void add(const Step &step) { m_steps << step; }

    int m_seen = 0;
    QStringList m_titles;

private:
    QList<Step> m_steps;
    QPointer<QDialog> m_last;
    QTimer m_timer;
};

} // namespace quvarin::test
