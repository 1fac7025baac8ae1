// MS-DOS date-time: a 32-bit value, low 16 bits the time (bits 15-11 hours, 10-5
// minutes, 4-0 seconds divided by 2), high 16 bits the date (bits 15-9 years since
// 1980, 8-5 month, 4-0 day). Always local time.
#pragma once

#include <cstdint>

namespace runtime {

struct DosDateTimeParts {
    int year = 1980;  // 1980-2107
    int month = 1;    // 1-12
    int day = 1;      // 1-31
    int hour = 0;     // 0-23
    int minute = 0;   // 0-59
    int second = 0;   // 0-59; stored in steps of two seconds
};

// Packs the parts; years outside 1980-2107 clamp to the first or last moment the
// format can hold, and odd seconds round down.
std::uint32_t PackDosDateTime(const DosDateTimeParts& parts);
DosDateTimeParts UnpackDosDateTime(std::uint32_t value);

}  // namespace runtime
