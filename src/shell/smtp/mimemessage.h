#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// An address with an optional display name, as a header or the SMTP envelope uses it.
struct CMailAddress {
    QString m_address;
    QString m_name;

    // Usable in the envelope and in a header: not empty and no CR, LF, "<" or ">".
    bool isValid() const;
};

// One body part: its content type, its bytes (always sent base64) and, for an attachment, the
// file name and an optional Content-ID.
class CMimePart
{
public:
    static CMimePart html(const QString &html);
    // False when the file cannot be read; the part is then left empty.
    static bool attachmentFromFile(const QString &path, CMimePart *part);
    static CMimePart attachment(const QByteArray &content, const QString &fileName);

    void setContentId(const QString &id) { m_contentId = id; }
    QString contentId() const { return m_contentId; }
    QString fileName() const { return m_fileName; }
    const QByteArray &content() const { return m_content; }

    // The part's header lines and its base64 body, lines ending in CR LF.
    void appendTo(QByteArray &out) const;

private:
    QByteArray m_contentType;
    QByteArray m_content;
    QString m_fileName;
    QString m_contentId;
};

// A multipart/mixed body: the parts in the order they are added.
class CMimeMultiPart
{
public:
    void addPart(const CMimePart &part) { m_parts << part; }
    const QList<CMimePart> &parts() const { return m_parts; }
    void appendTo(QByteArray &out, const QByteArray &boundary) const;

private:
    QList<CMimePart> m_parts;
};

// A whole message: sender, To recipients, custom header lines, subject and one multipart body.
// Header texts from users are made safe here: CR and LF are removed, non-ASCII text becomes
// RFC 2047 encoded words and display names are quoted.
class CMimeMessage
{
public:
    void setSender(const CMailAddress &sender) { m_sender = sender; }
    void addRecipient(const CMailAddress &to) { m_recipients << to; }
    // A line "Name: value"; CR and LF in it are removed.
    void addCustomHeader(const QString &line) { m_customHeaders << line; }
    void setSubject(const QString &subject) { m_subject = subject; }
    void addPart(const CMimeMultiPart &body) { m_body = body; }

    const CMailAddress &sender() const { return m_sender; }
    const QList<CMailAddress> &recipients() const { return m_recipients; }
    const CMimeMultiPart &body() const { return m_body; }
    // The sender and every recipient can go into the envelope.
    bool hasValidEnvelope() const;

    // The message as the DATA command carries it, before dot-stuffing, every line ending in
    // CR LF. The date and the Message-ID are taken now.
    QByteArray toByteArray() const;

    // Helpers of the encoder, public for the tests.
    static QByteArray encodeHeaderText(const QString &text, int firstLineUsed);
    static QByteArray encodeAddress(const CMailAddress &address, int firstLineUsed);
    // Base64 in lines of 76 characters, each ending in CR LF, appended to `out`.
    static void appendBase64Lines(QByteArray &out, const QByteArray &data);

private:
    CMailAddress m_sender;
    QList<CMailAddress> m_recipients;
    QStringList m_customHeaders;
    QString m_subject;
    CMimeMultiPart m_body;
};

// A DATA payload made safe for the SMTP dialogue: every line that begins with "." gets a
// second one, and the payload ends in CR LF.
QByteArray dotStuffed(const QByteArray &message);
