#pragma once
// Drives tests/support/dravion_sim.py: the simulated Dravion logger on pseudo-terminals
// under a fake device folder (QUVARIN_DEV_ROOT while the link lives).

#include "ptylink.h"

#include <QJsonObject>

namespace simdravion
{

class Link
{
public:
    Link() = default;
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;

    // Starts the simulator and plugs one USB logger port `name`.
    bool start(const QString &name);
    // One JSON request and its reply; "ok" false on any failure.
    QJsonObject call(QJsonObject request, int timeoutMs = 15000);

private:
    quvarin::test::PtyLink m_link;
    QString m_name;
};

} // namespace simdravion
