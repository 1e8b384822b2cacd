/*
 * Reads a typed time by splitting the letters at its end from the clock part, then the clock into
 * hour and minute digits, and gives none as soon as a part can't belong to a time.
 */
#include "TypedTimeOfDay.h"

#include <algorithm>

namespace tavlen::ui {

namespace {

enum class Half
{
    none,
    am,
    pm
};

// Letters after the digits: the beginning of the locale's am or pm text, or of "am" or "pm".
std::optional<Half> halfOf(const QString& letters, const QLocale& locale)
{
    if (letters.isEmpty()) {
        return Half::none;
    }
    const auto begins = [&letters](const QString& text) {
        return !text.isEmpty() && text.toLower().startsWith(letters);
    };
    // Letters that begin both texts or neither leave the half undecided, so the whole text is
    // refused.
    const bool am = begins(locale.amText()) || begins(QStringLiteral("am"));
    const bool pm = begins(locale.pmText()) || begins(QStringLiteral("pm"));
    if (am == pm) {
        return std::nullopt;
    }
    return am ? Half::am : Half::pm;
}

bool isSeparator(QChar character)
{
    return character == QLatin1Char(':') || character == QLatin1Char('.');
}

bool isDigits(const QString& text)
{
    // An empty text passes, which lets "14:" through with no minutes yet; the caller checks for
    // missing hours itself.
    return std::all_of(text.begin(), text.end(), [](QChar character) {
        return character >= QLatin1Char('0') && character <= QLatin1Char('9');
    });
}

} // namespace

std::optional<QTime> typedTimeOfDay(const QString& text, const QLocale& locale)
{
    const QString typed = text.trimmed().toLower();
    qsizetype end = typed.size();
    while (end > 0 && typed.at(end - 1).isLetter()) {
        --end;
    }
    const std::optional<Half> half = halfOf(typed.mid(end), locale);
    const QString clock = typed.left(end).trimmed();
    if (!half || clock.isEmpty()) {
        return std::nullopt;
    }
    QString hourDigits;
    QString minuteDigits;
    if (const auto separator = std::find_if(clock.begin(), clock.end(), isSeparator); separator != clock.end()) {
        const qsizetype at = separator - clock.begin();
        hourDigits = clock.left(at);
        minuteDigits = clock.mid(at + 1);
    } else if (clock.size() <= 2) {
        hourDigits = clock;
    } else {
        // Without a separator the last two digits are the minutes: "230" is 2:30 and "1430" is
        // 14:30. On the way to "1430" the text "143" reads as 1:43 for one key.
        hourDigits = clock.left(clock.size() - 2);
        minuteDigits = clock.right(2);
    }
    if (hourDigits.isEmpty() || hourDigits.size() > 2 || minuteDigits.size() > 2 || !isDigits(hourDigits) ||
        !isDigits(minuteDigits)) {
        return std::nullopt;
    }
    int hour = hourDigits.toInt();
    const int minute = minuteDigits.isEmpty() ? 0 : minuteDigits.toInt();
    if (*half != Half::none) {
        if (hour < 1 || hour > 12) {
            return std::nullopt;
        }
        // The remainder turns 12 into 0 before the half is added: 12 am gives 0, 12 pm gives 12
        // and 2 pm gives 14.
        hour = hour % 12 + (*half == Half::pm ? 12 : 0);
    }
    if (hour > 23 || minute > 59) {
        return std::nullopt;
    }
    return QTime(hour, minute);
}

} // namespace tavlen::ui
