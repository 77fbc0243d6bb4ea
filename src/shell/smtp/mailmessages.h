#pragma once

#include "app/settings.h"
#include "shell/smtp/mimemessage.h"

// The two messages the program mails through its relay. User texts (group, sensor name) are
// escaped in the HTML; the headers are made safe by CMimeMessage.

// A shared run: from the support mailbox under the group's name to the recipient, the share
// file attached with the Content-ID "data_qvs".
CMimeMessage shareMailMessage(const MailRelayConfig &relay, const QString &recipient, const QString &subject,
    const QString &group, const QString &sensorName, const CMimePart &shareFile);

// A crash report left by an earlier run: from and to the support mailbox.
CMimeMessage crashMailMessage(const MailRelayConfig &relay, const CMimePart &report);
