// SPDX-License-Identifier: MIT
// A check's findings listed kind by kind.

#include "commands/shared/findings_listing.hpp"

#include <vector>

namespace stars_probe {

void print_findings(std::FILE *to, const check_report &report, std::size_t max_listed) {
    for (bool notes : {false, true}) {
        for (std::size_t k = 0; k < finding_kinds; ++k) {
            auto kind = static_cast<finding_kind>(k);
            if (is_note(kind) != notes) {
                continue;
            }
            std::vector<const finding *> of_kind;
            for (const finding &f : report.findings) {
                if (f.kind == kind) {
                    of_kind.push_back(&f);
                }
            }
            if (of_kind.empty()) {
                continue;
            }
            std::fprintf(to, "%s: %zu%s\n", kind_title(kind), of_kind.size(),
                         notes ? " (note)" : "");
            for (std::size_t n = 0; n < of_kind.size() && n < max_listed; ++n) {
                if (of_kind[n]->record == 0) {
                    std::fprintf(to, "  %s\n", of_kind[n]->text.c_str());
                } else {
                    std::fprintf(to, "  record %zu: %s\n", of_kind[n]->record,
                                 of_kind[n]->text.c_str());
                }
            }
            if (of_kind.size() > max_listed) {
                std::fprintf(to, "  ... and %zu more\n", of_kind.size() - max_listed);
            }
        }
    }
}

} // namespace stars_probe
