/*
 * Parses the text of a Wine registry file to find one value of one key, or to list key names. The
 * bytes are decoded as UTF-8, joined into logical lines, checked for the version 2 header, then
 * scanned section by section. ReadEscaped decodes quoted names and texts, and ParseData sorts the
 * part after '=' into strings and other types. Each matching value line overwrites the result, so
 * the last one in the file wins.
 */
#include "xp_projects/user_reg.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace {

constexpr QLatin1StringView kHeader("WINE REGISTRY Version 2");

// Returns -1 for a non-hex character, which the \x loop uses to stop reading digits.
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Reads an escaped text from `line` starting at `pos` up to the unescaped `terminator`, and
// leaves `pos` just after the terminator. Returns nothing when the terminator is missing.
std::optional<QString> ReadEscaped(QStringView line, qsizetype& pos, QChar terminator) {
    QString out;
    while (pos < line.size()) {
        const QChar c = line[pos++];
        if (c == terminator) return out;
        // A backslash at the very end of the line is kept literally, like any ordinary character.
        if (c != u'\\' || pos >= line.size()) {
            out += c;
            continue;
        }
        const QChar e = line[pos++];
        switch (e.unicode()) {
        case 'a':
            out += QChar(0x07);
            break;
        case 'b':
            out += QChar(0x08);
            break;
        case 't':
            out += QChar(0x09);
            break;
        case 'n':
            out += QChar(0x0A);
            break;
        case 'v':
            out += QChar(0x0B);
            break;
        case 'f':
            out += QChar(0x0C);
            break;
        case 'r':
            out += QChar(0x0D);
            break;
        case 'e':
            out += QChar(0x1B);
            break;
        case 'x': {
            char16_t unit = 0;
            int digits = 0;
            while (digits < 4 && pos < line.size() && HexDigit(line[pos]) >= 0) {
                unit = char16_t(unit * 16 + HexDigit(line[pos++]));
                ++digits;
            }
            // "\x" without digits stands for the letter itself.
            out += digits > 0 ? QChar(unit) : e;
            break;
        }
        default:
            // Octal takes one to three digits; the result is not limited to a byte, so \777 gives
            // 511.
            if (e >= u'0' && e <= u'7') {
                char16_t unit = char16_t(e.unicode() - '0');
                for (int digits = 1;
                     digits < 3 && pos < line.size() && line[pos] >= u'0' && line[pos] <= u'7';
                     ++digits)
                    unit = char16_t(unit * 8 + (line[pos++].unicode() - '0'));
                out += QChar(unit);
            } else {
                out += e; // \\, \", \[, \] and any other character stand for themselves
            }
        }
    }
    // Reaching the end without the terminator invalidates the whole text, so callers skip that
    // line.
    return std::nullopt;
}

// Decodes the byte list of a hex(1)/hex(2) value as a UTF-16LE string ending at its first NUL.
std::optional<QString> HexUtf16(QStringView bytesText) {
    QByteArray bytes;
    // Empty items are skipped, so a trailing comma before a joined continuation is harmless.
    for (QStringView item : bytesText.split(u',')) {
        item = item.trimmed();
        if (item.isEmpty()) continue;
        bool ok = false;
        const uint byte = item.toUInt(&ok, 16);
        if (!ok || byte > 0xFF) return std::nullopt;
        bytes += char(byte);
    }
    QString out;
    // Bytes pair low byte first: 43,00 gives 0x0043. An odd trailing byte is dropped.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8));
        if (unit == 0) break;
        out += QChar(unit);
    }
    return out;
}

// What the data part of a value line (after '=') holds.
struct ValueData {
    bool IsString = false;
    QString Text;
};

// Returns nothing for data that cannot be understood; Wine skips such a value when loading.
std::optional<ValueData> ParseData(QStringView data) {
    if (data.startsWith(u'"')) {
        qsizetype pos = 1;
        const auto text = ReadEscaped(data, pos, u'"');
        if (!text) return std::nullopt;
        return ValueData{true, *text};
    }
    if (data.startsWith(u"str(")) {
        // The type between "str(" and the first "):\"" is read as a hex number.
        const qsizetype close = data.indexOf(u"):\"");
        if (close < 0) return std::nullopt;
        bool ok = false;
        const int type = data.mid(4, close - 4).toInt(&ok, 16);
        if (!ok) return std::nullopt;
        qsizetype pos = close + 3;
        const auto text = ReadEscaped(data, pos, u'"');
        if (!text) return std::nullopt;
        // Other types, such as 7, are recognised but not strings, so they give NotAString rather
        // than being skipped.
        if (type == 1 || type == 2) return ValueData{true, *text};
        return ValueData{}; // str(7): a multi-string list
    }
    if (data.startsWith(u"hex(")) {
        const qsizetype close = data.indexOf(u"):");
        if (close < 0) return std::nullopt;
        bool ok = false;
        const int type = data.mid(4, close - 4).toInt(&ok, 16);
        if (!ok) return std::nullopt;
        if (type == 1 || type == 2) {
            const auto text = HexUtf16(data.mid(close + 2));
            if (!text) return std::nullopt;
            return ValueData{true, *text};
        }
        return ValueData{};
    }
    if (data.startsWith(u"hex:") || data.startsWith(u"dword:")) return ValueData{};
    // Any other form gives nothing, and the caller ignores the line, keeping the earlier result.
    return std::nullopt;
}

// Splits the file into logical lines: a value line ending in a backslash (long hex data)
// continues on the next line.
QStringList LogicalLines(const QString& text) {
    QStringList lines;
    QString pending;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        if (raw.endsWith(u'\r')) raw.chop(1);
        if (!pending.isEmpty()) {
            // Continued text is trimmed, which drops the indentation of continued hex lines.
            pending += raw.trimmed();
        } else {
            pending = raw.toString();
        }
        // Only value lines continue, so a section or comment ending in a backslash stays alone;
        // the joined text is tested again, so a chain of continued lines keeps joining.
        const bool isValue = pending.startsWith(u'"') || pending.startsWith(u'@');
        if (isValue && pending.endsWith(u'\\')) {
            pending.chop(1);
            continue;
        }
        lines += pending;
        pending.clear();
    }
    if (!pending.isEmpty()) lines += pending;
    return lines;
}

} // namespace

RegString ReadUserRegString(const QByteArray& fileText, const QString& keyPath,
                            const QString& valueName) {
    const QStringList lines = LogicalLines(QString::fromUtf8(fileText));
    // A missing or different first line means the text is not a registry file, and the default
    // result is KeyMissing.
    if (lines.isEmpty() || lines.front().trimmed() != kHeader) return {};

    RegString result;
    bool inKey = false;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QStringView line = QStringView(lines[n]).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;

        if (line.startsWith(u'[')) {
            qsizetype pos = 1;
            const auto name = ReadEscaped(line, pos, u']');
            // Every section header sets or clears inKey, so values under other keys, including
            // subkeys with longer names, are ignored; a header without its closing bracket clears
            // it too.
            inKey = name && name->compare(keyPath, Qt::CaseInsensitive) == 0;
            // Only raises KeyMissing, so meeting the key again later does not undo a Found or
            // NotAString result.
            if (inKey && result.Status == RegStatus::KeyMissing)
                result.Status = RegStatus::ValueMissing;
            continue;
        }
        if (!inKey) continue;

        QString name;
        qsizetype pos = 0;
        if (line.startsWith(u'@')) {
            pos = 1;
        } else if (line.startsWith(u'"')) {
            pos = 1;
            const auto quoted = ReadEscaped(line, pos, u'"');
            if (!quoted) continue;
            name = *quoted;
        } else {
            continue;
        }
        // The '=' must follow the name directly, with no space between.
        if (pos >= line.size() || line[pos] != u'=') continue;
        if (name.compare(valueName, Qt::CaseInsensitive) != 0) continue;

        const auto data = ParseData(line.mid(pos + 1).trimmed());
        // Unparsable data leaves the previous result untouched, so an unterminated string after a
        // valid one keeps the earlier value.
        if (!data) continue;
        result.Status = data->IsString ? RegStatus::Found : RegStatus::NotAString;
        result.Value = data->IsString ? data->Text : QString();
    }
    return result;
}

QStringList ReadRegKeyNames(const QByteArray& fileText) {
    const QStringList lines = LogicalLines(QString::fromUtf8(fileText));
    if (lines.isEmpty() || lines.front().trimmed() != kHeader) return {};
    QStringList names;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QStringView line = QStringView(lines[n]).trimmed();
        if (!line.startsWith(u'[')) continue;
        qsizetype pos = 1;
        // Sections without a closing bracket are left out, and repeated names are kept.
        if (const auto name = ReadEscaped(line, pos, u']')) names << *name;
    }
    return names;
}
