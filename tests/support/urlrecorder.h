#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop's handler of a URL scheme: registered with
// QDesktopServices::setUrlHandler(scheme, &recorder, "handle"), it keeps every URL the program
// asks the desktop to open, in order.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> m_urls;

public slots:
    void handle(const QUrl &url) { m_urls << url; }
};
