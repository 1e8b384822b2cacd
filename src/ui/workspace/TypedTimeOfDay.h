#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

namespace tavlen::ui {

// A time of day typed as a whole into a time field, read as far as it goes, so that every key can show the time
// typed so far: "14:30", "14.30", "1430", "9", "2:30 PM", "2:30p", "230pm" (am and pm as the locale writes them,
// or their first letters, in any case, make a 12-hour reading); minutes typed one digit so far read as that many
// minutes. None for a text no time begins with.
std::optional<QTime> typedTimeOfDay(const QString& text, const QLocale& locale);

} // namespace tavlen::ui
