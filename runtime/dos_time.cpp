/*
 * Packs and unpacks by shifts and masks; only the year is checked, so the other parts must be in
 * range or they spill into neighbouring fields.
 */
#include "runtime/dos_time.h"

namespace runtime {

std::uint32_t PackDosDateTime(const DosDateTimeParts& p) {
    DosDateTimeParts c = p;
    if (c.year < 1980) c = DosDateTimeParts{};
    if (c.year > 2107) c = DosDateTimeParts{2107, 12, 31, 23, 59, 58};
    const auto date = static_cast<std::uint32_t>(((c.year - 1980) << 9) | (c.month << 5) | c.day);
    const auto time = static_cast<std::uint32_t>((c.hour << 11) | (c.minute << 5) | (c.second / 2));
    return (date << 16) | time;
}

// Accepts any value without checking: 0 gives 1980 with month 0 and day 0, which are outside the
// calendar.
DosDateTimeParts UnpackDosDateTime(std::uint32_t value) {
    const std::uint32_t date = value >> 16;
    const std::uint32_t time = value & 0xFFFFu;
    DosDateTimeParts p;
    p.year = static_cast<int>(1980 + (date >> 9));
    p.month = static_cast<int>((date >> 5) & 0x0F);
    p.day = static_cast<int>(date & 0x1F);
    p.hour = static_cast<int>(time >> 11);
    p.minute = static_cast<int>((time >> 5) & 0x3F);
    p.second = static_cast<int>((time & 0x1F) * 2);
    return p;
}

}  // namespace runtime
