/*
 * Converts between numbers and their grouped text, and decides which typed characters a size box
 * turns away. Writing, reading and key checks all use the group separator of the default locale,
 * so text from FormatNumber can be read back by ReadNumber if it fits in an int.
 */
#include "Numbers.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>

int DialogUnit(const QFont& font)
{
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QFontMetrics(font).horizontalAdvance(letters) / 52;
}

QString FormatNumber(qint64 number)
{
    const QString separator = QLocale().groupSeparator();
    const QString digits = QString::number(number < 0 ? -number : number);
    QString text;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes wherever a multiple of three digits remains: 1234567 gets one before
        // index 1 (6 left) and index 4 (3 left).
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += separator;
        text += digits.at(i);
    }
    return number < 0 ? QLatin1Char('-') + text : text;
}

QString NumberText(const QString& text)
{
    QString clean = text;
    const QString separator = QLocale().groupSeparator();
    if (!separator.isEmpty())
        clean.remove(separator);
    clean.removeIf([](QChar c) { return c.isSpace(); });
    return clean;
}

// Leaves number unchanged on failure, which includes empty text and values beyond 2147483647.
bool ReadNumber(const QString& text, int& number)
{
    bool ok = false;
    const int value = NumberText(text).toInt(&ok, 10);
    if (ok)
        number = value;
    return ok;
}

QString trimText(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

bool IsRefusedSizeKey(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;   // editing keys and shortcuts keep working
    const QChar c = text.at(0);
    return c != QLatin1Char(' ') && (c < QLatin1Char('0') || c > QLatin1Char('9'))
        && text != QLocale().groupSeparator();
}

bool IsRefusedBlockSizeKey(const QKeyEvent& event)
{
    const QString text = event.text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return false;
    const QChar c = text.at(0);
    // Units, names and "pieces:" are ASCII; "." and "," reach the reader, which says that
    // 1.5G is better written 1536M.
    const bool sizeChar = c.isLetterOrNumber() && c.unicode() < 128;
    return !sizeChar && c != QLatin1Char(':') && c != QLatin1Char('.') && c != QLatin1Char(',') && IsRefusedSizeKey(event);
}
