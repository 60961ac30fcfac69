// SPDX-License-Identifier: MIT
// A check's findings listed kind by kind.

#include "commands/shared/findings_listing.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/printable_text.hpp"

namespace stars_probe {

namespace {

// Prints a check's findings as text, grouped by severity from refused to note and, within a
// severity, by kind in numeric order. print_findings gives each kind that occurred a heading with
// its count and mark, then either the forms tallied for it, through print_forms, or the first
// findings kept. max_listed bounds both lists.
const char *severity_mark(severity which) {
    switch (which) {
    case severity::refused: return "";
    case severity::repaired: return " (install repairs it)";
    case severity::erratum: return " (an erratum: install takes it)";
    case severity::note: return " (note)";
    }
    return "";
}

// The forms of a spectral kind, the most common first.
void print_forms(std::FILE *to, const finding_tally &tally, std::size_t max_listed) {
    std::vector<std::pair<std::string, std::size_t>> forms(tally.forms.begin(), tally.forms.end());
    // Stable, so that forms with equal counts stay in the order in which the tally gives them.
    std::stable_sort(forms.begin(), forms.end(),
                     [](const auto &a, const auto &b) { return a.second > b.second; });
    std::string line;
    for (std::size_t k = 0; k < forms.size() && k < max_listed; ++k) {
        // The form named blank goes without quotes, which sets it apart from the forms quoted as
        // text.
        line += (line.empty() ? "" : ", ") +
                (forms[k].first == "blank" ? forms[k].first : '"' + forms[k].first + '"') + " " +
                std::to_string(forms[k].second);
    }
    std::fprintf(to, "  by form: %s%s\n", line.c_str(), forms.size() > max_listed ? ", ..." : "");
}

} // namespace

void print_findings(std::FILE *to, const check_report &report, std::size_t max_listed) {
    for (severity which :
         {severity::refused, severity::repaired, severity::erratum, severity::note}) {
        // The cast relies on the kinds being numbered from 0 without gaps.
        for (std::size_t k = 0; k < finding_kinds; ++k) {
            auto kind = static_cast<finding_kind>(k);
            const finding_tally &tally = report.of(kind);
            if (severity_of(kind) != which || tally.count == 0) {
                continue;
            }
            std::fprintf(to, "%s: %zu%s\n", kind_title(kind), tally.count, severity_mark(which));
            if (!tally.forms.empty()) {
                print_forms(to, tally, max_listed);
                continue;
            }
            std::size_t listed = std::min(max_listed, tally.first.size());
            for (std::size_t n = 0; n < listed; ++n) {
                const finding &f = tally.first[n];
                // Record 0 means that the finding names no record, so no number is printed.
                if (f.record == 0) {
                    std::fprintf(to, "  %s\n", printable_text(f.text).c_str());
                } else {
                    std::fprintf(to, "  record %zu: %s\n", f.record,
                                 printable_text(f.text).c_str());
                }
            }
            // The tally can count more findings than it keeps: with 12 counted, 5 kept and
            // max_listed 3, three are listed and this line says 9 more.
            if (tally.count > listed) {
                std::fprintf(to, "  ... and %zu more\n", tally.count - listed);
            }
        }
    }
}

} // namespace stars_probe
