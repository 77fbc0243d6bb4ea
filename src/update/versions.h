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
    // A firmware version to compare: major × 100 + minor, exact where the double is not.
    static int firmwareNumber(int major, int minor) { return major * 100 + minor; }
    // "major.minor" with two minor digits (3.05) of such a number.
    static QString firmwareText(int number);
    // Against the program's own version: 0 the same, 1 newer, 2 older. The parts are weighted
    // a * 100000 + b * 1000 + c and not bounded, so 4.23.1500 counts as newer than 4.24.7.
    int compareQuvarVersions(int a, int b, int c) const;
    static qint64 versionNumber(int a, int b, int c);

    static constexpr int kMajor = 4;
    static constexpr int kMinor = 24;
    static constexpr int kBuild = 7;
};
