#pragma once

#include <QString>

// The workspace reader. For now it carries what the run records need while a file is
// read: the path of that file, against which stored video paths are resolved.
class CWorkspaceLoader
{
public:
    static CWorkspaceLoader *getInstance();

    // Path of the workspace file being read.
    QString m_CurrentFilePath;

private:
    CWorkspaceLoader() = default;
};
