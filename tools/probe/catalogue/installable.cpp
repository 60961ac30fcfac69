// SPDX-License-Identifier: MIT
// The catalogue as downloaded, read through its check into the records
// that install writes.

#include "catalogue/installable.hpp"

#include "catalogue/file_check.hpp"

#include <algorithm>
#include <string_view>

namespace stars_probe {

namespace {

bool is_separator(char c) {
#if defined(_WIN32)
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

bool is_catalogue_name(std::string_view name) {
#if defined(_WIN32)
    // The length is tested first, since std::equal steps through "SAO" for as many characters as
    // the name has. Only a-z are folded, so "sao" and "Sao" both match.
    return name.size() == 3 && std::equal(name.begin(), name.end(), "SAO", [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
#else
    return name == "SAO";
#endif
}

// The repaired records, collected: at most most_records of them, which
// the check stops at.
class collected_records final : public record_sink {
public:
    explicit collected_records(std::string &bytes) : bytes_(bytes) {}
    bool take(std::string_view record) override {
        bytes_.append(record);
        return true;
    }

private:
    std::string &bytes_;
};

} // namespace

// The records land in catalogue.bytes while the source is still being read, so a false return can
// leave some of them there. Bytes already in it stay in front of the new ones.
bool prepare_catalogue(const std::string &source, const check_settings &settings,
                       installable_catalogue &catalogue, std::string &why,
                       const install_progress &progress) {
    collected_records records(catalogue.bytes);
    checked_content content(settings, &records);
    bool read =
        read_source(source, content, catalogue.forms, why, [&](const source_progress &so_far) {
            // The default is an empty function, and calling one would throw.
            if (progress) {
                progress(so_far, content.records());
            }
        });
    if (!read) {
        return false;
    }
    catalogue.report = content.finish();
    return true;
}

// Cuts off trailing separators, then the last part, then the separators before it. For
// "/data/SAO/" end goes from 10 to 9, start to 6 and parent_end to 5, which gives "/data".
std::optional<std::string> directory_meant(const std::string &target) {
    std::size_t end = target.size();
    while (end > 1 && is_separator(target[end - 1])) {
        --end;
    }
    std::size_t start = end;
    while (start > 0 && !is_separator(target[start - 1])
#if defined(_WIN32)
           && target[start - 1] != ':'
#endif
    ) {
        --start;
    }
    if (!is_catalogue_name(std::string_view(target).substr(start, end - start))) {
        return std::nullopt;
    }
    if (start == 0) {
        return std::string(".");
    }
    // The separators before the name go too, but not the root's.
    std::size_t parent_end = start;
    // "/SAO" keeps its one separator and gives "/". "C:/SAO" stops at the separator after the
    // colon and gives "C:/", since "C:" alone means the drive's current directory on Windows.
    while (parent_end > 1 && is_separator(target[parent_end - 1]) &&
           !(parent_end >= 2 && target[parent_end - 2] == ':')) {
        --parent_end;
    }
    return target.substr(0, parent_end);
}

} // namespace stars_probe
