#pragma once

#include "shell/prompt.h"

#include <QList>
#include <QStringList>

#include <functional>

// A prompt backend that answers from a script (then with a fixed answer) and keeps every request.
class ScriptedPrompt : public CPrompt
{
public:
    explicit ScriptedPrompt(QMessageBox::StandardButton whenScriptEnds = QMessageBox::Ok)
        : m_whenScriptEnds(whenScriptEnds)
    {
    }
    QMessageBox::StandardButton ask(QWidget *, const Request &request) override
    {
        m_requests << request;
        return m_answers.isEmpty() ? m_whenScriptEnds : m_answers.takeFirst();
    }
    QColor askColor(QWidget *, const QColor &initial) override
    {
        m_colorRequests << initial;
        return m_colors.isEmpty() ? QColor() : m_colors.takeFirst();
    }
    QStringList texts() const
    {
        QStringList all;
        for (const Request &request : m_requests)
            all << request.text;
        return all;
    }
    void reset()
    {
        m_answers.clear();
        m_requests.clear();
    }

    QList<QMessageBox::StandardButton> m_answers;
    // Colour answers in order, then an invalid colour; the initial colour of every request.
    QList<QColor> m_colors;
    QList<QColor> m_colorRequests;
    QList<Request> m_requests;
    QMessageBox::StandardButton m_whenScriptEnds;
};

// Also keeps each box's parent; a hook sees the program at the moment the box comes up (the
// boxes of network and device slots come up inside them).
class RecordingPrompt : public ScriptedPrompt
{
public:
    QMessageBox::StandardButton ask(QWidget *parent, const Request &request) override
    {
        m_parents << parent;
        if (m_onAsk)
            m_onAsk();
        return ScriptedPrompt::ask(parent, request);
    }
    QStringList titles() const
    {
        QStringList out;
        for (const Request &request : m_requests)
            out << request.title;
        return out;
    }
    QList<QWidget *> m_parents;
    std::function<void()> m_onAsk;
};

// A scripted prompt installed for one scope, the previous backend put back at its end.
struct ScopedScriptedPrompt {
    ScriptedPrompt prompt;
    CPrompt *const previous = CPrompt::setBackend(&prompt);
    ~ScopedScriptedPrompt() { CPrompt::setBackend(previous); }
};
