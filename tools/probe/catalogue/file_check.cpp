// SPDX-License-Identifier: MIT
// A catalogue file checked from its source.

#include "catalogue/file_check.hpp"

#include <utility>

namespace stars_probe {

void checked_content::begin(const source_forms &forms) {
    forms_ = forms;
    settings_.names.inside_gzip = forms.gzip();
    check_ = std::make_unique<catalogue_check>(settings_, sink_);
}

check_report checked_content::finish() {
    if (check_ == nullptr) {
        begin({});
    }
    check_report report = check_->finish();
    add_source_findings(forms_, report);
    return report;
}

bool check_file(const std::string &path, const check_settings &settings, check_report &report,
                std::string &why) {
    module_view module;
    checked_content content(settings);
    source_forms forms;
    if (!read_source(path, content, forms, why, {}, &module, true)) {
        if (!forms.content_fault) {
            return false;
        }
        // What the content is ends the check there: a finding, not a
        // failure to read.
        check_report found;
        found.settings = settings;
        found.add(finding_kind::not_a_catalogue, 0, why);
        found.file_bytes = module.length();
        report = std::move(found);
        return true;
    }
    report = content.finish();
    report.module_reads = module.reads();
    report.module_records = module.reads() ? module.records() : 0;
    report.file_bytes = module.length();
    return true;
}

} // namespace stars_probe
