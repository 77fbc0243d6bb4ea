#pragma once

#include <QString>

// Raw bytes as upper-case hex text ("BC 9E 0A "), for diagnostics about logger traffic.
class CBytes2String
{
public:
    QString Convert(const unsigned char *bytes, int count) const;
    QString Convert(const QString &prefix, const unsigned char *bytes, int count) const;
};
