/*
 * Builds a mail as the bytes that the DATA phase of SMTP carries. CMimeMessage::toByteArray writes
 * the headers and then has the multipart body append its parts between boundaries, each part
 * ending in base64 lines. One output array is handed down by reference through all of these steps.
 * Header text from callers loses its line breaks first and is then written plain, quoted or
 * encoded, depending on its characters and length. dotStuffed is a separate last step on the
 * finished bytes, and the closing dot line is left to the sender.
 */
#include "shell/smtp/mimemessage.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <cstring>

namespace
{

// Lines of encoded words stay within the 76 characters RFC 2047 allows; 39 bytes of text make
// 52 characters of base64.
constexpr int kEncodedWordBytes = 39;
// Display names go in one longer word: common parsers (Python's among them) put a space between
// adjacent encoded words of a phrase, which would change the name. The line stays far below 998.
constexpr int kPhraseWordBytes = 600;
constexpr int kHeaderLineLimit = 78;
constexpr int kBase64LineBytes = 57; // 76 characters of base64

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Keeps a value inside its own header: a CR or LF left in it would end the line and let the rest
// be read as another header.
QString withoutLineBreaks(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

bool isPrintableAscii(const QString &text)
{
    for (const QChar c : text) {
        // Control characters, DEL and everything above it fail; an empty text passes.
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// Encoded words of at most `wordBytes` bytes of text each, never splitting a character, folded
// onto lines of their own.
QByteArray encodedWords(const QString &text, int wordBytes)
{
    QByteArray out;
    QByteArray chunk;
    // Closes the pending chunk as one encoded word. The CR LF and space between two words fold the
    // header, so both still belong to the same field.
    const auto flush = [&out, &chunk] {
        if (chunk.isEmpty())
            return;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (int i = 0; i < text.size();) {
        // A surrogate pair is taken as one character, so its four UTF-8 bytes land in the same
        // word. With a limit of 39, nineteen two-byte characters fill 38 bytes and the twentieth
        // starts a new word.
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        if (chunk.size() + character.size() > wordBytes)
            flush();
        chunk += character;
        i += length;
    }
    flush();
    return out;
}

// Writes one byte per character, so the text must have passed isPrintableAscii before. A quote or
// backslash inside gets a backslash in front, since it would otherwise end or alter the string.
QByteArray quoted(const QString &text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += '\\';
        out += char(c.unicode());
    }
    return out + '"';
}

// A header parameter: a quoted string when it is plain ASCII, otherwise RFC 2231's UTF-8 form.
QByteArray parameter(const char *name, const QString &value)
{
    const QString clean = withoutLineBreaks(value);
    if (isPrintableAscii(clean))
        return QByteArray(name) + '=' + quoted(clean);
    // The star after the name marks the extended form: a file name "é.txt" is written as
    // filename*=UTF-8''%C3%A9.txt.
    return QByteArray(name) + "*=UTF-8''" + QUrl::toPercentEncoding(clean);
}

QByteArray messageIdDomain(const QString &address)
{
    QByteArray domain;
    // Without an "@" lastIndexOf gives -1, so the copy starts at 0 and the whole address is
    // filtered. ASCII letters, digits, dots and hyphens survive; if nothing does, a fixed domain
    // keeps the Message-ID well formed.
    for (const QChar c : address.mid(address.lastIndexOf(QLatin1Char('@')) + 1)) {
        if (c.isLetterOrNumber() && c.unicode() < 0x80)
            domain += char(c.unicode());
        else if (c == QLatin1Char('.') || c == QLatin1Char('-'))
            domain += char(c.unicode());
    }
    return domain.isEmpty() ? QByteArray("quvarin.invalid") : domain;
}

} // namespace

bool CMailAddress::isValid() const
{
    // Text of spaces alone counts as empty. Angle brackets are refused below because the address
    // is itself placed between a pair of them.
    if (m_address.trimmed().isEmpty())
        return false;
    for (const QChar c : m_address) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return false;
    }
    return true;
}

CMimePart CMimePart::html(const QString &html)
{
    CMimePart part;
    part.m_contentType = "text/html; charset=\"utf-8\"";
    part.m_content = html.toUtf8();
    return part;
}

CMimePart CMimePart::attachment(const QByteArray &content, const QString &fileName)
{
    CMimePart part;
    part.m_contentType = "application/octet-stream";
    part.m_content = content;
    part.m_fileName = fileName;
    return part;
}

bool CMimePart::attachmentFromFile(const QString &path, CMimePart *part)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *part = CMimePart();
        return false;
    }
    *part = attachment(file.readAll(), QFileInfo(path).fileName());
    // readAll has no failure result of its own, so the file's error state is what tells a complete
    // read from a broken one.
    return file.error() == QFileDevice::NoError;
}

void CMimePart::appendTo(QByteArray &out) const
{
    out += "Content-Type: " + m_contentType;
    if (!m_fileName.isEmpty())
        out += "; " + parameter("name", m_fileName);
    out += "\r\n";
    if (!m_fileName.isEmpty())
        out += "Content-Disposition: attachment; " + parameter("filename", m_fileName) + "\r\n";
    if (!m_contentId.isEmpty()) {
        // Brackets are stripped before the pair is added, so "<data_qvs>" and "data_qvs" give the
        // same header.
        QString id = withoutLineBreaks(m_contentId);
        id.remove(QLatin1Char('<'));
        id.remove(QLatin1Char('>'));
        out += "Content-ID: <" + id.toUtf8() + ">\r\n";
    }
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    CMimeMessage::appendBase64Lines(out, m_content);
}

void CMimeMultiPart::appendTo(QByteArray &out, const QByteArray &boundary) const
{
    // A delimiter must start a line. The CR LF before it comes from the part's last base64 line,
    // or from the blank line after its headers when the content is empty.
    for (const CMimePart &part : m_parts) {
        out += "--" + boundary + "\r\n";
        part.appendTo(out);
    }
    out += "--" + boundary + "--\r\n";
}

bool CMimeMessage::hasValidEnvelope() const
{
    if (!m_sender.isValid() || m_recipients.isEmpty())
        return false;
    for (const CMailAddress &to : m_recipients) {
        if (!to.isValid())
            return false;
    }
    return true;
}

QByteArray CMimeMessage::encodeHeaderText(const QString &text, int firstLineUsed)
{
    const QString clean = withoutLineBreaks(text);
    // firstLineUsed counts what the caller already put on the line: "Subject: " uses 9 of 78,
    // leaving 69 for plain text. Longer ASCII text is encoded too, because encoded words can be
    // folded. A "=?" also forces encoding, or a reader could take the text for an encoded word.
    if (isPrintableAscii(clean) && !clean.contains(QLatin1String("=?"))
        && firstLineUsed + clean.size() <= kHeaderLineLimit)
        return clean.toLatin1();
    return encodedWords(clean, kEncodedWordBytes);
}

QByteArray CMimeMessage::encodeAddress(const CMailAddress &address, int firstLineUsed)
{
    const QByteArray angle = '<' + withoutLineBreaks(address.m_address).toUtf8() + '>';
    const QString name = withoutLineBreaks(address.m_name);
    if (name.isEmpty())
        return angle;
    // The 3 stands for the two quotes and the space before the address.
    if (isPrintableAscii(name) && !name.contains(QLatin1String("=?"))
        && firstLineUsed + name.size() + 3 + angle.size() <= kHeaderLineLimit)
        return quoted(name) + ' ' + angle;
    return encodedWords(name, kPhraseWordBytes) + "\r\n " + angle;
}

void CMimeMessage::appendBase64Lines(QByteArray &out, const QByteArray &data)
{
    const int size = data.size();
    const int lines = (size + kBase64LineBytes - 1) / kBase64LineBytes;
    const int start = out.size();
    // The exact final size, because the loop below writes through a raw pointer without checks.
    // For 58 bytes there are 2 lines: 20 groups of 4 make 80 characters, plus 4 for the line ends,
    // 84 in all. Since 57 is a multiple of 3, padding can occur on the last line only.
    out.resize(start + (size + 2) / 3 * 4 + lines * 2);
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    char *o = out.data() + start;
    for (int line = 0; line < lines; ++line) {
        const int begin = line * kBase64LineBytes;
        const int end = qMin(size, begin + kBase64LineBytes);
        int i = begin;
        for (; i + 3 <= end; i += 3) {
            const unsigned v = unsigned(in[i]) << 16 | unsigned(in[i + 1]) << 8 | in[i + 2];
            *o++ = kBase64Alphabet[v >> 18];
            *o++ = kBase64Alphabet[(v >> 12) & 63];
            *o++ = kBase64Alphabet[(v >> 6) & 63];
            *o++ = kBase64Alphabet[v & 63];
        }
        // One byte left over gives two characters and "=="; two bytes give three characters and
        // "=".
        if (i < end) {
            const bool two = i + 1 < end;
            const unsigned v = unsigned(in[i]) << 16 | (two ? unsigned(in[i + 1]) << 8 : 0u);
            *o++ = kBase64Alphabet[v >> 18];
            *o++ = kBase64Alphabet[(v >> 12) & 63];
            *o++ = two ? kBase64Alphabet[(v >> 6) & 63] : '=';
            *o++ = '=';
        }
        *o++ = '\r';
        *o++ = '\n';
    }
}

QByteArray CMimeMessage::toByteArray() const
{
    int contentSize = 0;
    for (const CMimePart &part : m_body.parts())
        contentSize += part.content().size();
    QByteArray out;
    // An estimate to avoid regrowing: 57 bytes become 78 with their line end, one more line per
    // part covers the remainder, and 4096 is for headers.
    out.reserve(4096 + contentSize / 57 * 78 + 78 * m_body.parts().size());

    out += "From: " + encodeAddress(m_sender, 6) + "\r\n";
    out += "To: ";
    for (int i = 0; i < m_recipients.size(); ++i) {
        if (i > 0)
            out += ",\r\n ";
        // A later recipient has just one space before it on its folded line, so passing 4 merely
        // makes the length test a little stricter.
        out += encodeAddress(m_recipients.at(i), 4);
    }
    out += "\r\n";
    for (const QString &line : m_customHeaders)
        out += withoutLineBreaks(line).toUtf8() + "\r\n";
    out += "Subject: " + encodeHeaderText(m_subject, 9) + "\r\n";
    // Qt::RFC2822Date uses English day and month names in any locale, so Latin-1 can hold the
    // result.
    out += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    const QByteArray unique = QUuid::createUuid().toByteArray(QUuid::Id128);
    out += "Message-ID: <" + unique + '@' + messageIdDomain(m_sender.m_address) + ">\r\n";
    // The UUID makes the boundary unique to this message, and base64 has neither "-" nor "_", so
    // no body line can be mistaken for a delimiter.
    const QByteArray boundary = "=_quvarin_" + unique;
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    m_body.appendTo(out, boundary);
    return out;
}

namespace
{

// Where the next line that begins with "." starts, or -1. Looks for the dots, which base64 bodies
// never hold, rather than for every line end.
int nextDotLine(const QByteArray &message, int from)
{
    const char *begin = message.constData();
    const char *end = begin + message.size();
    for (const char *at = begin + from; at < end;) {
        const auto *dot = static_cast<const char *>(std::memchr(at, '.', size_t(end - at)));
        if (!dot)
            return -1;
        // The start of the message is tested first because there is no byte before it to look at.
        if (dot == begin || dot[-1] == '\n')
            return int(dot - begin);
        at = dot + 1;
    }
    return -1;
}

} // namespace

QByteArray dotStuffed(const QByteArray &message)
{
    int dot = nextDotLine(message, 0);
    // The usual case: nothing to stuff, and the bytes are shared, not copied.
    if (dot < 0 && message.endsWith("\r\n"))
        return message;
    QByteArray out;
    out.reserve(message.size() + 64);
    int from = 0;
    // Each round copies up to the dot, adds an extra one and leaves `from` on the original, which
    // the next copy brings along: a line ".b" becomes "..b".
    for (; dot >= 0; dot = nextDotLine(message, dot + 1)) {
        out.append(message.constData() + from, dot - from);
        out += '.';
        from = dot;
    }
    out.append(message.constData() + from, message.size() - from);
    // The client writes "." and CR LF straight after this payload, and that dot ends the mail only
    // if it stands alone on a line.
    if (!out.endsWith("\r\n"))
        out += "\r\n";
    return out;
}
