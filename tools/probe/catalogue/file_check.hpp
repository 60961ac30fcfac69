// SPDX-License-Identifier: MIT
// A check fed from a source: the content as it comes decompressed and
// decoded, and for a file that check reads, its own bytes as the module
// reads them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "catalogue/check.hpp"
#include "catalogue/source.hpp"

namespace stars_probe {

// The check as a consumer of a source's content: its settings completed
// with what the content came through, and at the end the findings that
// name it.
class checked_content final : public content_consumer {
public:
    checked_content(const check_settings &settings, record_sink *sink = nullptr)
        : settings_(settings), sink_(sink) {}

    void begin(const source_forms &forms) override;
    bool take(std::string_view block) override { return check_->take(block); }

    std::size_t records() const { return check_ == nullptr ? 0 : check_->records(); }
    check_report finish();

private:
    check_settings settings_;
    record_sink *sink_;
    source_forms forms_;
    std::unique_ptr<catalogue_check> check_;
};

// Checks the regular file `path` as check does.  False, with why, when it
// is not a regular file or cannot be read; otherwise the report, with the
// module's view of the file's own bytes.
bool check_file(const std::string &path, const check_settings &settings, check_report &report,
                std::string &why);

} // namespace stars_probe
