#pragma once

#include "shell/filedialog.h"

#include <QList>
#include <QStringList>

// A file-dialog backend that answers from a script (then as cancelled) and keeps every request.
class ScriptedFileDialog : public CFileDialog
{
public:
    ScriptedFileDialog() { m_previous = CFileDialog::setBackend(this); }
    ~ScriptedFileDialog() override { CFileDialog::setBackend(m_previous); }
    ScriptedFileDialog(const ScriptedFileDialog &) = delete;
    ScriptedFileDialog &operator=(const ScriptedFileDialog &) = delete;

    QStringList ask(const Request &request) override
    {
        m_requests << request;
        return m_answers.isEmpty() ? QStringList() : m_answers.takeFirst();
    }
    // Queues one answer of a single name; an empty name is a cancel.
    void answer(const QString &name) { m_answers << (name.isEmpty() ? QStringList() : QStringList { name }); }

    QList<QStringList> m_answers;
    QList<Request> m_requests;

private:
    CFileDialog *m_previous = nullptr;
};
