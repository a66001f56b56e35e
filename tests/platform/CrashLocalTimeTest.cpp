/*
 * Compares platform::crashLocalTimeAt with localtime_r over 400 days in each of four time zones.
 * Every round sets TZ first, then calls prepareCrashLocalTime, then converts, so the preparation
 * runs under the zone being tested.
 */
#include "platform/CrashSignals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace quorbel {
namespace {

// Sets TZ for one test and puts the old value back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        // An empty old_ means TZ was not set at all, so it is unset again rather than left as an
        // empty string.
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    std::optional<std::string> old_;
};

TEST(CrashLocalTime, MatchesTheLocalTimeAcrossDaylightSavingChanges) {
    // A crash months after start-up still names the local time of the moment, not the one of
    // start-up's offset to UTC.
    const char* zones[] = {"UTC0", "<+0530>-5:30", "CET-1CEST,M3.5.0,M10.5.0/3",
                           "AEST-10AEDT,M10.1.0,M4.1.0/3"};
    // POSIX offsets count west of Greenwich as positive: "<+0530>-5:30" is 5 hours 30 minutes
    // ahead of UTC. The last two zones change their clocks in opposite halves of the year.
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        ScopedTimeZone tz(zone);
        platform::prepareCrashLocalTime();
        const std::time_t start = std::time(nullptr);
        int mismatches = 0;
        // 400 days take in both clock changes whatever the start date. The extra 7 seconds make
        // the minute and second vary between samples, and three mismatches end a zone early to
        // keep the output short.
        for (std::time_t t = start; t < start + 400 * 86400L && mismatches < 3; t += 6 * 3600 + 7) {
            std::tm expected{};
            ASSERT_NE(::localtime_r(&t, &expected), nullptr);
            const platform::CrashLocalTime got = platform::crashLocalTimeAt(t);
            const bool same = got.year == expected.tm_year + 1900 && got.month == expected.tm_mon + 1 &&
                              got.day == expected.tm_mday && got.hour == expected.tm_hour &&
                              got.minute == expected.tm_min && got.second == expected.tm_sec;
            if (!same) {
                ++mismatches;
                ADD_FAILURE() << "at " << t << ": " << got.year << "-" << got.month << "-" << got.day << " "
                              << got.hour << ":" << got.minute << ":" << got.second;
            }
        }
    }
}

} // namespace
} // namespace quorbel
