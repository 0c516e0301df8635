/*
 * Breaks a count of seconds into calendar fields by integer arithmetic alone, and formats those
 * fields as fixed-width text. The text routine calls the field routine and uses its weekday and
 * month numbers as indexes into the name tables. No state is kept and no time zone is consulted.
 */
#include "base/utctime.h"

#include <cstdio>
#include <cstring>

struct tm QelUtcTime(uint32_t seconds) {
  // Fields not assigned below, such as tm_yday and tm_isdst, stay 0.
  struct tm utc {};
  const int64_t days = int64_t(seconds / 86400u);
  const uint32_t rest = seconds % 86400u;
  utc.tm_hour = int(rest / 3600u);
  utc.tm_min = int(rest / 60u % 60u);
  utc.tm_sec = int(rest % 60u);
  utc.tm_wday = int((days + 4) % 7);  // 1970-01-01 was a Thursday
  // Days to civil date, with years starting in March (era of 400 years).
  const int64_t z = days + 719468;
  const int64_t era = z / 146097;
  const int64_t dayOfEra = z - era * 146097;
  // The three corrections take out leap days before the division by 365. For 0 seconds, era is 4,
  // dayOfEra 135080 and yearOfEra 369.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // From March on, each five months span 153 days, and the leap day falls at the year's end. Day
  // 306 gives month 10 from March, hence January, and the year moves on by one: 369 + 1600 + 1 =
  // 1970.
  const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  utc.tm_mday = int(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  utc.tm_mon = int(month - 1);
  utc.tm_year = int(year - 1900);
  return utc;
}

void QelUtcText(uint32_t seconds, char (&text)[kUtcTextLength + 1]) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const struct tm utc = QelUtcTime(seconds);
  // Years stay below 2107, so the text is always 24 characters.
  char wide[64] = {};
  std::snprintf(wide, sizeof wide, "%s %s %2d %02d:%02d:%02d %04d", kDays[utc.tm_wday], kMonths[utc.tm_mon],
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, utc.tm_year + 1900);
  std::memcpy(text, wide, kUtcTextLength);
  text[kUtcTextLength] = '\0';
}
