// SPDX-License-Identifier: MIT
// The catalogue numbers of a catalogue's records judged in order, as they
// come: they run from 1 up, one a record; a number that jumps ahead names
// the numbers missing, one that stands alone is out of order.  Each
// record is judged once the next one's number is known.
#pragma once

#include <cstddef>
#include <optional>

#include "catalogue/check.hpp"

namespace stars_probe {

class number_order {
public:
    explicit number_order(check_report &report) : report_(report) {}

    // The number of the next record or line out of step (none where it has
    // none that reads); a record's numbers are the report's first and last.
    void seen(std::optional<long> number, bool in_record);
    // The end of the records: the last one judged.
    void end();

private:
    void judge(std::optional<long> number, std::optional<long> next);

    check_report &report_;
    std::optional<std::optional<long>> pending_; // waiting for the next number
    std::optional<long> judged_before_;
    std::size_t judged_ = 0;
    long expected_ = 1;
};

} // namespace stars_probe
