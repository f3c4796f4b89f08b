/*
 * Reads one strict RFC 3339 date-time into Unix milliseconds. A Cursor walks the text left to
 * right with fixed-width digit reads, so the order of reads in rfc3339_to_unix_ms is the grammar
 * itself. fraction_nanos and offset_seconds consume their parts from the same cursor. Range and
 * calendar checks run only once the whole text is consumed, and std::chrono turns the date into
 * days since the epoch.
 */
#include "server_auth/rfc3339.h"

#include <chrono>

namespace ombrevale::server_auth {
namespace {

// A cursor over the text that reads fixed-width digit fields and literals.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    // Exactly `width` ASCII digits as a number.
    std::optional<int> digits(std::size_t width) {
        // pos_ never passes the end, so this cannot wrap; on any failure the cursor stays where it
        // was.
        if (text_.size() - pos_ < width) return std::nullopt;
        int value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const char c = text_[pos_ + i];
            if (c < '0' || c > '9') return std::nullopt;
            // Widths are at most 4, so value stays below 10000.
            value = value * 10 + (c - '0');
        }
        pos_ += width;
        return value;
    }
    bool digit_next() const {
        return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9';
    }
    bool accept(char c) {
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    std::optional<char> take() {
        if (pos_ >= text_.size()) return std::nullopt;
        return text_[pos_++];
    }
    bool at_end() const { return pos_ == text_.size(); }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Nanoseconds of a fraction after the point: one or more digits, those past
// the ninth ignored.
std::optional<std::int64_t> fraction_nanos(Cursor& in) {
    if (!in.digit_next()) return std::nullopt;
    std::int64_t nanos = 0;
    // The first digit is worth 10^8 ns, and after nine digits scale is 0, so later digits are
    // consumed but add nothing: ".5" gives 500000000 and ".1234567891" gives 123456789.
    std::int64_t scale = 100000000;
    while (in.digit_next()) {
        nanos += *in.digits(1) * scale;
        scale /= 10;
    }
    return nanos;
}

// Offset east of UTC in seconds.
std::optional<std::int64_t> offset_seconds(Cursor& in) {
    const auto sign = in.take();
    if (!sign) return std::nullopt;
    if (*sign == 'Z' || *sign == 'z') return 0;
    if (*sign != '+' && *sign != '-') return std::nullopt;
    const auto hours = in.digits(2);
    if (!hours || *hours > 23 || !in.accept(':')) return std::nullopt;
    const auto minutes = in.digits(2);
    if (!minutes || *minutes > 59) return std::nullopt;
    const std::int64_t seconds = *hours * 3600 + *minutes * 60;
    // Example: "-05:30" gives -19800, which the caller subtracts, putting 12:00-05:30 at 17:30
    // UTC.
    return *sign == '-' ? -seconds : seconds;
}

}  // namespace

std::optional<std::int64_t> rfc3339_to_unix_ms(std::string_view text) {
    using namespace std::chrono;
    Cursor in(text);
    const auto y = in.digits(4);
    if (!y || !in.accept('-')) return std::nullopt;
    const auto mo = in.digits(2);
    if (!mo || !in.accept('-')) return std::nullopt;
    const auto d = in.digits(2);
    if (!d || !(in.accept('T') || in.accept('t'))) return std::nullopt;
    const auto h = in.digits(2);
    if (!h || !in.accept(':')) return std::nullopt;
    const auto mi = in.digits(2);
    if (!mi || !in.accept(':')) return std::nullopt;
    const auto s = in.digits(2);
    if (!s) return std::nullopt;
    std::int64_t nanos = 0;
    if (in.accept('.')) {
        const auto read = fraction_nanos(in);
        if (!read) return std::nullopt;
        nanos = *read;
    }
    const auto offset = offset_seconds(in);
    if (!offset || !in.at_end()) return std::nullopt;

    const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)},
                              day{static_cast<unsigned>(*d)}};
    // 2023-02-29 fails date.ok(); second 60 passes here and meets its own rule below.
    if (!date.ok() || *h > 23 || *mi > 59 || *s > 60) return std::nullopt;

    const std::int64_t day_seconds = sys_days(date).time_since_epoch().count() * 86400LL;
    // Example: 1970-01-02T00:00:00+01:00 gives 86400 minus 3600, which is 82800 seconds.
    std::int64_t unix_seconds = day_seconds + *h * 3600 + *mi * 60 + *s - *offset;
    if (*s == 60) {
        // A leap second stands only at the end of a UTC month; it reads as
        // the last instant of the second before it, as a clock without leap
        // seconds shows it.
        unix_seconds -= 1;
        // Tested on the UTC day after the offset: 1991-01-01T00:59:60+01:00 steps back to
        // 1990-12-31 23:59:59 UTC and passes.
        const auto utc_day = floor<days>(sys_seconds(seconds(unix_seconds)));
        const auto second_of_day = unix_seconds - utc_day.time_since_epoch().count() * 86400LL;
        const year_month_day utc_date(utc_day);
        const bool month_end =
            utc_date.day() ==
            year_month_day_last(utc_date.year(), month_day_last(utc_date.month())).day();
        if (second_of_day != 86399 || !month_end) return std::nullopt;
        nanos = 999999999;
    }
    // Integer division drops the sub-millisecond part, so a leap second ends in 999 ms.
    return unix_seconds * 1000 + nanos / 1000000;
}

}  // namespace ombrevale::server_auth
