#include "ChartTextInterval.h"

#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <array>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace tavlen {

namespace {

// Making a measure format loads its locale's unit patterns; a chart asks for a duration per bar, so each thread
// keeps one per locale (ICU's formats are not safe to share between threads). The default locale is looked up on
// each call, so a changed default gets a format of its own. None when the locale's data cannot be loaded.
const icu::MeasureFormat* narrowFormat(const std::string& localeID)
{
    thread_local std::map<std::string, std::unique_ptr<const icu::MeasureFormat>, std::less<>> formats;
    const icu::Locale* defaultLocale = localeID.empty() ? &icu::Locale::getDefault() : nullptr;
    const std::string_view key = defaultLocale ? std::string_view(defaultLocale->getName()) : localeID;
    auto found = formats.find(key);
    if (found == formats.end()) {
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<const icu::MeasureFormat>(
            defaultLocale ? *defaultLocale : icu::Locale(localeID.c_str()), UMEASFMT_WIDTH_NARROW, status);
        found = formats.try_emplace(std::string(key), U_SUCCESS(status) ? std::move(format) : nullptr).first;
    }
    return found->second.get();
}

} // namespace

std::optional<std::string> ChartTextInterval::durationText() const
{
    if (isOpenEnded) {
        return std::nullopt;
    }
    return chartDurationText(endMilliseconds - startMilliseconds);
}

std::string chartDurationText(std::int64_t milliseconds, const std::string& localeID)
{
    const std::int64_t seconds = milliseconds > 0 ? milliseconds / 1000 : 0;
    const std::array<std::int64_t, 4> amounts{seconds / 86'400, seconds / 3'600 % 24, seconds / 60 % 60, seconds % 60};
    const std::array<icu::MeasureUnit, 4> units{icu::MeasureUnit::getDay(),
                                                icu::MeasureUnit::getHour(),
                                                icu::MeasureUnit::getMinute(),
                                                icu::MeasureUnit::getSecond()};

    // The largest unit that is not zero and the one below it, unless that is zero; zero seconds for no time at all.
    std::size_t first = 0;
    while (first < amounts.size() - 1 && amounts[first] == 0) {
        ++first;
    }
    std::vector<std::size_t> shown{first};
    if (first + 1 < amounts.size() && amounts[first + 1] != 0) {
        shown.push_back(first + 1);
    }

    UErrorCode status = U_ZERO_ERROR;
    const icu::MeasureFormat* format = narrowFormat(localeID);
    if (!format) {
        status = U_MISSING_RESOURCE_ERROR;
    }
    std::vector<icu::Measure> measures;
    for (const std::size_t index : shown) {
        measures.emplace_back(icu::Formattable(amounts[index]), units[index].clone(), status);
    }
    icu::UnicodeString text;
    icu::FieldPosition position;
    if (format) {
        format->formatMeasures(measures.data(), static_cast<std::int32_t>(measures.size()), text, position, status);
    }
    if (U_FAILURE(status)) {
        // Without locale data: the plain English abbreviations.
        static constexpr std::array<const char*, 4> symbols{"d", "h", "m", "s"};
        std::string plain;
        for (const std::size_t index : shown) {
            if (!plain.empty()) {
                plain += ' ';
            }
            plain += std::to_string(amounts[index]);
            plain += symbols[index];
        }
        return plain;
    }
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace tavlen
