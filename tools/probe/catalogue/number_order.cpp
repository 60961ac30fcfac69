// SPDX-License-Identifier: MIT
// The catalogue numbers of the records in order, one after the other.

#include "catalogue/number_order.hpp"

#include <string>

namespace stars_probe {

void number_order::seen(std::optional<long> number, bool in_record) {
    if (in_record && number) {
        if (report_.first_number == 0) {
            report_.first_number = *number;
        }
        report_.last_number = *number;
    }
    if (pending_) {
        judge(*pending_, number);
    }
    pending_ = number;
}

// The catalogue numbers run from 1 up, one a record.  A number that jumps
// ahead, with the next record's number after it, names the numbers that
// are missing; one that stands alone is out of order, and the next is
// expected as if it had been right.
void number_order::judge(std::optional<long> number, std::optional<long> next) {
    const std::size_t record = ++judged_;
    const std::optional<long> before = judged_before_;
    judged_before_ = number;
    if (!number) { // named already, as a field without a number or a line out of step
        ++expected_;
        return;
    }
    const long n = *number;
    if (n == expected_) {
        expected_ = n + 1;
    } else if (n == expected_ - 1 && record > 1 && before == n) {
        report_.add(finding_kind::out_of_order, record,
                    "catalogue number " + std::to_string(n) +
                        " (columns 1-6) again, as in the record before");
    } else if (n > expected_ && next == n + 1) {
        std::string missing = n - 1 == expected_ ? "number " + std::to_string(expected_)
                                                 : "numbers " + std::to_string(expected_) + "-" +
                                                       std::to_string(n - 1);
        report_.add(finding_kind::missing_numbers, record,
                    "catalogue number " + std::to_string(n) + " (columns 1-6)" +
                        (expected_ == 1 ? std::string(" in the first record")
                                        : " after " + std::to_string(expected_ - 1)) +
                        ": " + missing + " missing");
        expected_ = n + 1;
    } else {
        report_.add(finding_kind::out_of_order, record,
                    "catalogue number " + std::to_string(n) + " (columns 1-6), expected " +
                        std::to_string(expected_));
        ++expected_;
    }
}

void number_order::end() {
    if (pending_) {
        judge(*pending_, std::nullopt);
        pending_.reset();
    }
}

} // namespace stars_probe
