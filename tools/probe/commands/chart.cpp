// SPDX-License-Identifier: MIT
// stars-probe chart DIR -o FILE: the module's table as an all-sky chart in
// SVG.

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include "chart/sky_chart.hpp"
#include "command_line/options.hpp"
#include "commands/shared/catalogue_place.hpp"
#include "commands/shared/module_call.hpp"
#include "platform/printable_text.hpp"
#include "platform/system.hpp"

namespace stars_probe {

namespace {

// `bytes` written to `target` whole or not at all (see replacement_file).
bool write_whole_file(const std::string &target, std::string_view bytes, std::string &why) {
    replacement_file file;
    if (!file.create(target, why)) {
        return false;
    }
    constexpr std::size_t piece = std::size_t{1} << 20;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        if (!file.write(bytes.data() + at, std::min(piece, bytes.size() - at), why)) {
            return false;
        }
    }
    return file.commit(commit_mode::replace, why);
}

int chart(const command_options &o) {
    if (o.output.empty()) {
        usage_error("chart needs -o FILE.svg, or -o - for standard output (stars-probe chart "
                    "--help)");
    }
    called_module called(o);
    std::ostringstream svg;
    write_sky_chart(svg, called.stars(), {o.limit, catalogue_in(o.directory)});
    if (o.output == "-") {
        std::fwrite(svg.view().data(), 1, svg.view().size(), stdout);
        return finished_output();
    }
    std::string why;
    if (!write_whole_file(o.output, svg.str(), why)) {
        fail("cannot write " + o.output + ": " + why);
    }
    std::printf("%s\n", printable_text(o.output).c_str());
    return finished_output();
}

} // namespace

extern const command chart_command;
constexpr command chart_command = {
    "chart",
    "an all-sky chart of the table as SVG",
    "DIR -o FILE.svg|- [--limit MAG] [--module PATH]",
    R"(Draws the module's table as an all-sky chart in the Hammer-Aitoff
equal-area projection, right ascension increasing to the left, with a grid
of hours and degrees; each star a disc whose area grows with its brightness,
from the faintest drawn to the brightest, coloured by spectral class.  A
caption names the file, the stars drawn and the magnitude limit.  Without
--limit the chart shows the brightest stars, as many as leave the grid and
its labels readable (at most 10000; every star of a smaller table).

  -o FILE         the SVG file to write, replaced whole; - for standard
                  output
  --limit MAG     only stars brighter than magnitude MAG
)",
    {"--module", "-o", "--limit"},
    chart};
static_assert(takes_known_options(chart_command));
static_assert(readable_stars == 10'000, "chart's help gives the number");

} // namespace stars_probe
