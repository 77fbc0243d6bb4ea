#pragma once

#include <QObject>
#include <QString>

// The program's own version. Stateless: made on the stack where needed.
class CVersions : public QObject
{
    Q_OBJECT
public:
    explicit CVersions(QObject *parent = nullptr);

    // "major.minor.build suffix"; the blank before the (empty) suffix stays.
    QString GetQuvarVersionString() const;
    // A logger firmware version as one number: major + minor / 100.
    static double getFWVersionNumber(int major, int minor);

    static constexpr int kMajor = 4;
    static constexpr int kMinor = 24;
    static constexpr int kBuild = 7;
};
