// SPDX-License-Identifier: MIT
// The records of a catalogue's content, one line after the other.

#include "catalogue/record_walk.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "catalogue/foreign_file.hpp"
#include "catalogue/source.hpp"
#include "sao_layout.hpp"

namespace stars_probe {

namespace {

using stars_sao::crlf_record_length;
using stars_sao::line_end_column;
using stars_sao::record_length;

constexpr std::size_t columns = line_end_column; // 204 a record

// The first bytes that tell another kind of file, and that describe one.
constexpr std::size_t head_length = 4096;

// A line longer than this is no record of either layout: it is counted,
// not kept.
constexpr std::size_t longest_kept_line = 2 * crlf_record_length + 2;

// The line feed is left out because run() splits the content at it, so that a line's text does not
// hold one.
bool is_padding(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\0' || c == '\x1a';
}

// True of an empty text as well, which is how an empty line comes to count as a blank one.
bool all_padding(std::string_view text) {
    return std::all_of(text.begin(), text.end(), is_padding);
}

// What an editor that strips trailing blanks leaves of a record: the line
// (without its line end) is shorter than a record and ends in what is not
// a blank, and padded back to 204 columns it reads as a record, its fields
// where the layout puts them.
bool stripped_record(std::string_view cols) {
    // The test for an empty line must come first, as back() needs a character. A line of the full
    // 204 columns is left to classify(), which takes it by its length alone.
    return !cols.empty() && cols.size() < line_end_column && cols.back() != ' ' &&
           (reads_as_deleted_record(cols) || fields_in_their_columns(cols));
}

// "a byte", "3 bytes".
std::string bytes_text(std::size_t count) {
    return count == 1 ? std::string("a byte") : std::to_string(count) + " bytes";
}

std::string plural(std::size_t count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

// The checker keeps a reference to `report_`, so `report_` has to be declared before it, and a
// copied walk would still write its findings into the first one's report.
catalogue_check::walk::walk(const check_settings &settings, record_sink *sink)
    : settings_(settings), sink_(sink), checker_(report_), numbers_(report_) {
    report_.settings = settings;
}

// Returns false once the walk has stopped, from when on further blocks are neither counted nor
// kept. A block may end anywhere, even inside a record: what run() cannot decide yet stays in the
// buffer for the next call.
bool catalogue_check::walk::take(std::string_view block) {
    if (stopped_) {
        return false;
    }
    report_.content_bytes += block.size();
    if (head_.size() < head_length) {
        head_.append(block.substr(0, head_length - head_.size()));
    }
    buffer_.append(block);
    run(false);
    // What is behind `at_` is done with.
    if (at_ > (std::size_t{1} << 16)) {
        // Erasing moves the rest of the buffer to the front, so it waits until more than 64 KiB
        // are done with instead of being paid for at each block. `at_` is the one position kept
        // into the buffer between calls, so it alone is reset.
        buffer_.erase(0, at_);
        at_ = 0;
    }
    return !stopped_;
}

// To be called once, after the last block: the report is moved out, and the walk has none left to
// add to.
check_report catalogue_check::walk::finish() {
    if (!stopped_) {
        // Content shorter than the head that run() waits for comes here with its kind still
        // untested, however many blocks it came in.
        if (!started_) {
            started_ = true;
            stopped_ = starts_as_another_kind();
        }
        if (!stopped_) {
            run(true);
        }
    }
    report_end();
    return std::move(report_);
}

bool catalogue_check::walk::starts_as_another_kind() {
    // gzip, zip and web pages are named first: by chance their byte in
    // column 205 may be a line feed, but they cannot be a catalogue.
    std::string text;
    // The names say that this content was already unpacked from gzip, so a further gzip mark means
    // nesting deeper than is followed. Comparing from position 0 is also valid on a head of fewer
    // than two bytes.
    if (settings_.names.inside_gzip && head_.compare(0, 2, "\x1f\x8b") == 0) {
        text = "gzip data inside gzip data more than " + std::to_string(deepest_gzip) +
               " times over, not the catalogue";
    } else if (std::optional<foreign_file> foreign = known_foreign_kind(head_, settings_.names)) {
        text = foreign->looks_like + ", not the catalogue; " + foreign->what_to_do;
    } else {
        return false;
    }
    report_.layout = stars_sao::record_layout::not_a_catalogue;
    // report_end() looks for this finding and then says nothing of padding, line ends or
    // completeness.
    report_.add(finding_kind::not_a_catalogue, 0, std::move(text));
    return true;
}

void catalogue_check::walk::run(bool at_end) {
    if (!started_) {
        // The kind of file is judged on the first 4096 bytes together, so no line is walked before
        // they are in, unless the content ends sooner.
        if (!at_end && head_.size() < head_length) {
            return;
        }
        started_ = true;
        if (starts_as_another_kind()) {
            stopped_ = true;
            return;
        }
    }
    while (!stopped_ && at_ < buffer_.size()) {
        std::string_view rest = std::string_view(buffer_).substr(at_);
        std::size_t feed = rest.find('\n');
        // A length other than 0 means that the start of this line was already dropped from the
        // buffer. Its length, its NUL bytes and whether it is all padding are carried from block
        // to block instead.
        if (long_line_ != 0) {
            // The rest of a line too long to be a record.
            std::string_view part = rest.substr(0, feed);
            long_line_ += part.size();
            long_line_padding_ = long_line_padding_ && all_padding(part);
            long_line_nuls_ += static_cast<std::size_t>(std::count(part.begin(), part.end(), '\0'));
            if (feed == std::string_view::npos) {
                // No line feed yet: this part is counted and let go, and the line goes on in the
                // next block.
                at_ = buffer_.size();
                break;
            }
            at_ += feed + 1;
            end_long_line(true);
            continue;
        }
        if (feed == std::string_view::npos) {
            // Without this limit, content that holds no line feed would pile up in the buffer. The
            // limit is 2 * 206 + 2 = 414 bytes, so two records run together still fit and can be
            // recognised by classify().
            if (rest.size() > longest_kept_line) {
                long_line_ = rest.size();
                long_line_padding_ = all_padding(rest);
                long_line_nuls_ =
                    static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\0'));
                at_ = buffer_.size();
                continue;
            }
            // At the end of the content, what is left is a line without its line end. Before that
            // it stays in the buffer, as the next block may complete it.
            if (at_end) {
                line(rest, false);
                at_ = buffer_.size();
            }
            break;
        }
        // The module finds records by their stride alone: one whose line
        // end is in place, with a line feed before it, is read as one
        // record with a line feed inside.
        const std::size_t stride = report_.stride;
        // The test below looks at the byte a whole stride on. If a line of 100 bytes has come but
        // just 150 bytes are in the buffer, it cannot be told yet whether this is a short line or
        // a record with a line feed inside.
        if (layout_known_ && rest.size() < stride && !at_end) {
            break; // the record's line end may be in the next block
        }
        std::string_view text = rest.substr(0, feed);
        // A line that reads as a record with its trailing blanks stripped
        // is one, even where a line feed happens to stand a stride on.
        std::string_view cols =
            !text.empty() && text.back() == '\r' ? text.substr(0, feed - 1) : text;
        // Say the stride is 205 and a stray line feed stands at offset 100: the line is 101 bytes
        // with its line feed, and if byte 204 is a line feed too, all 205 bytes are taken as one
        // record. In the CR LF layout the byte before the last must also be a carriage return.
        // Blank lines are kept out, or one of them would swallow the start of the record behind
        // it.
        if (layout_known_ && !all_padding(text) && !stripped_record(cols) && feed + 1 < stride &&
            rest.size() >= stride && rest[stride - 1] == '\n' &&
            (stride == record_length || rest[stride - 2] == '\r')) {
            record_with_line_feed(rest.substr(0, stride));
            at_ += stride;
            continue;
        }
        line(text, true);
        at_ += feed + 1;
    }
}

// The state is copied and reset first, as a length left above 0 would make run() take the next
// line for more of this one.
void catalogue_check::walk::end_long_line(bool ended) {
    std::size_t length = long_line_;
    bool padding_only = long_line_padding_;
    std::size_t nuls = long_line_nuls_;
    long_line_ = 0;
    long_line_padding_ = true;
    long_line_nuls_ = 0;
    if (padding_only) {
        add_padding(length + (ended ? 1 : 0), ended ? 1 : 0, nuls, 0);
        return;
    }
    // Text after padding shows that the padding was not at the end, so it has to be named before
    // this line joins the run of bad ones.
    end_padding_between_records();
    bad_line(length, ended, false);
}

// Nothing is reported here, since it is not known yet whether a record follows.
// end_padding_between_records() names the sum as a fault if text comes after it; otherwise
// report_end() names it as the file's tail.
void catalogue_check::walk::add_padding(std::size_t bytes, std::size_t lines, std::size_t nuls,
                                        std::size_t ctrl_z) {
    padding_.bytes += bytes;
    padding_.lines += lines;
    padding_.nul_bytes += nuls;
    padding_.ctrl_z += ctrl_z;
}

void catalogue_check::walk::line(std::string_view text, bool ended) {
    if (!ended && !all_padding(text)) {
        // The last line, without its line end: Ctrl-Z marks or NUL bytes
        // after its text are padding after it.
        std::size_t end = text.find_last_not_of(std::string_view("\x1a\0", 2));
        std::string_view tail = text.substr(end + 1);
        // The text goes first: were the tail added before it, classify() would report that tail as
        // padding between records.
        classify(text.substr(0, end + 1), false);
        if (!tail.empty()) {
            add_padding(tail.size(), 0,
                        static_cast<std::size_t>(std::count(tail.begin(), tail.end(), '\0')),
                        static_cast<std::size_t>(std::count(tail.begin(), tail.end(), '\x1a')));
        }
        return;
    }
    classify(text, ended);
}

void catalogue_check::walk::classify(std::string_view text, bool ended) {
    if (all_padding(text)) {
        // A line of blanks is a blank line with its line end or without.
        const bool blank_line =
            ended || text.find_first_of(std::string_view(" \t\r")) != std::string_view::npos;
        add_padding(text.size() + (ended ? 1 : 0), blank_line ? 1 : 0,
                    static_cast<std::size_t>(std::count(text.begin(), text.end(), '\0')),
                    static_cast<std::size_t>(std::count(text.begin(), text.end(), '\x1a')));
        return;
    }
    end_padding_between_records();
    const bool crlf = !text.empty() && text.back() == '\r';
    std::string_view cols = crlf ? text.substr(0, text.size() - 1) : text;
    if (cols.size() == columns) {
        end_bad_run(false);
        // The first line of full width settles the layout and the stride for the rest of the
        // content. Later lines are compared with it and do not change it.
        if (!layout_known_) {
            layout_known_ = true;
            report_.layout =
                crlf ? stars_sao::record_layout::crlf : stars_sao::record_layout::line_feed;
            report_.stride = crlf ? crlf_record_length : record_length;
        } else if ((ended || crlf) && crlf != (report_.stride == crlf_record_length)) {
            // A last line without any line end has not the other one: its
            // lost line end is said as such (record()).
            report_.add(finding_kind::mixed_line_ends, position_ + 1,
                        crlf ? "its line ends in CR LF, the others in a line feed alone"
                             : "its line ends in a line feed alone, the others in CR LF");
        }
        record(cols, ended);
        return;
    }
    if (stripped_record(cols)) {
        // A record ends the run of bad lines before it, so that run is reported ahead of this
        // record's own findings.
        end_bad_run(false);
        report_.add(finding_kind::stripped_blanks, position_ + 1,
                    "its line is " + std::to_string(cols.size()) +
                        " columns, its trailing blanks stripped; stars-probe install pads it "
                        "back to 204 columns");
        record(cols, ended);
        return;
    }
    // This comes before number_seen(), which moves `position_` on: bad_line() takes the number of
    // the run's first record from it.
    bad_line(text.size(), ended, cols.size() == 2 * columns);
    // The catalogue number of a line that is no record still counts in the
    // order of the numbers.
    number_seen(catalogue_number_of(text.data(), text.size()), false);
    // Two records joined in one line take up two positions, so that the records after them keep
    // their own numbers in the findings.
    if (cols.size() == 2 * columns) {
        number_seen(catalogue_number_of(text.data() + columns, text.size() - columns), false);
    }
}

void catalogue_check::walk::record(std::string_view cols, bool ended) {
    if (!ended) {
        report_.add(finding_kind::last_line_end_lost, position_ + 1,
                    "the last record has no line end, so the module reads one star fewer; "
                    "stars-probe install adds it");
    }
    // The checker gets 204 columns and a line feed whatever the line end was: blanks fill what was
    // stripped, and a carriage return is already gone. The callers pass at most 204 columns, which
    // the copy into this array relies on.
    std::array<char, record_length> repaired;
    repaired.fill(' ');
    std::memcpy(repaired.data(), cols.data(), cols.size());
    repaired[columns] = '\n';
    check_record(repaired.data(), repaired.size());
}

void catalogue_check::walk::record_with_line_feed(std::string_view bytes) {
    end_padding_between_records();
    end_bad_run(false);
    // The bytes go on as they stand, a whole stride of 205 or 206, with the stray line feed still
    // among the columns.
    check_record(bytes.data(), bytes.size());
}

// Both ways to a record meet here. It is checked and its number is put in order before the sink
// gets it, so a sink that refuses a record does not take it out of the counts.
void catalogue_check::walk::check_record(const char *record, std::size_t length) {
    ++report_.records;
    if (report_.records > most_records) {
        report_.add(finding_kind::too_many_records, 0,
                    "more than " + with_separators(most_records) +
                        " records, more than the catalogue's six-column numbers can number: "
                        "not the catalogue");
        stopped_ = true;
        return;
    }
    // The record's number in the file is `position_` + 1, as number_seen() has not counted it yet.
    std::optional<long> number = checker_.check(record, length, position_ + 1);
    number_seen(number, true);
    // Without a sink the content is just checked. With one, each record goes out as 205 bytes, its
    // own line end replaced by a line feed, so records of the CR LF layout come out a byte
    // shorter.
    if (sink_ != nullptr) {
        std::array<char, record_length> out;
        std::memcpy(out.data(), record, columns);
        out[columns] = '\n';
        if (!sink_->take(std::string_view(out.data(), out.size()))) {
            stopped_ = true;
        }
    }
}

void catalogue_check::walk::bad_line(std::size_t length, bool ended, bool joined) {
    // The `only_` fields describe the first line of a run and are used when it stays the single
    // one. A further line adds to the sums alone.
    if (bad_.lines == 0) {
        bad_.first_record = position_ + 1;
        bad_.only_length = length + (ended ? 1 : 0);
        bad_.only_ended = ended;
        bad_.only_joined = joined;
    }
    ++bad_.lines;
    bad_.bytes += length + (ended ? 1 : 0);
}

// Does nothing when no run is open, so every record can call it. A run is reported once, however
// many lines it has, and then cleared.
void catalogue_check::walk::end_bad_run(bool at_end) {
    if (bad_.lines == 0) {
        return;
    }
    const std::size_t stride = report_.stride == 0 ? record_length : report_.stride;
    const std::size_t record = bad_.first_record;
    const std::string after =
        at_end ? ": it is the last record" : ": every record after it is shifted";
    std::string text;
    if (bad_.lines > 1) {
        text = std::to_string(bad_.lines) + " lines of other lengths (" +
               std::to_string(bad_.bytes) + " bytes) " +
               (at_end ? "to the end of the file" : "before the records run on in step");
        // Lines of 100 and 105 bytes, line feeds included, add up to 205: one record broken in
        // two, after which the records are in step again.
        if (bad_.bytes == stride) {
            text += ": the lines of one record, cut by a line feed inside it";
        }
    } else if (bad_.only_joined) {
        text = "its line end lost: it and the next record run together in one line of " +
               std::to_string(bad_.only_length) + " bytes" +
               (at_end ? std::string() : ", and every record after them is shifted");
    } else if (!bad_.only_ended) {
        report_.add(finding_kind::trailing_bytes, 0,
                    std::to_string(bad_.only_length) + " bytes after record " +
                        std::to_string(record - 1) +
                        " are not a whole record: the last record is cut short");
        bad_ = {};
        return;
    } else {
        // A line of 203 columns and a line feed is 204 bytes, so with a stride of 205 it reads "a
        // byte lost"; one of 207 bytes reads "2 bytes added". The larger length is put first in
        // the subtraction, as both are unsigned.
        const std::size_t length = bad_.only_length;
        const bool lost = length < stride;
        // A last line shorter than a record is no whole record to the
        // module, which does not read it.
        text = bytes_text(lost ? stride - length : length - stride) + (lost ? " lost" : " added") +
               " (its line is " + std::to_string(length) + " bytes, not " + std::to_string(stride) +
               ")" + after + (at_end && lost ? ", and the module does not read it" : "");
    }
    report_.add(finding_kind::misplaced_line_end, record, std::move(text));
    bad_ = {};
}

void catalogue_check::walk::end_padding_between_records() {
    if (padding_.bytes == 0) {
        return;
    }
    const std::size_t lines = std::max<std::size_t>(padding_.lines, 1);
    const std::size_t first = position_ + 1;
    report_.add(finding_kind::misplaced_line_end, first,
                plural(lines, "blank line", "blank lines") + " (" + std::to_string(padding_.bytes) +
                    " bytes" + (padding_.nul_bytes != 0 ? ", NUL bytes among them" : "") +
                    ") between records, where a record belongs: every record after "
                    "them is shifted");
    // Cleared whenever text follows, so what report_end() finds here is just the padding after the
    // last line that held any.
    padding_ = {};
}

// The position moves on even when no number could be read: it counts places in the file, and the
// findings name records by it.
void catalogue_check::walk::number_seen(std::optional<long> number, bool in_record) {
    ++position_;
    numbers_.seen(number, in_record);
}

// Named by the most telling content: NUL bytes first, then blank lines, then Ctrl-Z marks, then
// plain blanks. Two empty lines and 51 NUL bytes give "51 NUL bytes and 2 blank lines", with 53
// bytes in the brackets.
std::string catalogue_check::walk::padding_text() const {
    std::string text;
    if (padding_.nul_bytes != 0) {
        text = plural(padding_.nul_bytes, "NUL byte", "NUL bytes");
        if (padding_.lines != 0) {
            text += " and " + plural(padding_.lines, "blank line", "blank lines");
        }
    } else if (padding_.lines != 0) {
        text = plural(padding_.lines, "blank line", "blank lines");
    } else if (padding_.ctrl_z != 0) {
        text = padding_.ctrl_z == 1 ? std::string("a Ctrl-Z end-of-file mark")
                                    : std::to_string(padding_.ctrl_z) + " Ctrl-Z marks";
    } else {
        text = plural(padding_.bytes, "blank", "blanks");
    }
    text += " after record " + std::to_string(report_.records) + " (" +
            std::to_string(padding_.bytes) + " bytes";
    // Said only where NUL bytes or blank lines gave the text its name; otherwise the marks were
    // already named above.
    if (padding_.ctrl_z != 0 && (padding_.lines != 0 || padding_.nul_bytes != 0)) {
        text += ", with a Ctrl-Z";
    }
    return text + ")";
}

void catalogue_check::walk::report_end() {
    // A long line still open at the end is closed first, because it adds to the padding or to the
    // bad run, and both are reported below.
    if (long_line_ != 0) {
        end_long_line(false);
    }
    if (!stopped_ || report_.records > 0) {
        end_bad_run(true);
    }
    numbers_.end();
    // Content of another kind, or with too many records, already has its verdict, and remarks on
    // its tail or on missing stars would add nothing.
    if (report_.count(finding_kind::not_a_catalogue) != 0 ||
        report_.count(finding_kind::too_many_records) != 0) {
        return;
    }
    if (report_.records == 0) {
        report_no_record();
        return;
    }
    if (padding_.bytes != 0) {
        report_.trailing_bytes = padding_.bytes;
        report_.padding_lines = padding_.lines;
        report_.padding_nul_bytes = padding_.nul_bytes;
        report_.padding_ctrl_z = padding_.ctrl_z;
        // 204 bytes of padding are less than a record and are passed over by the module; from 205
        // on there is room for a whole one.
        if (padding_.bytes < record_length) {
            report_.add(finding_kind::blank_lines_at_end, 0,
                        padding_text() + ", which the module does not read and stars-probe "
                                         "install drops");
        } else {
            report_.add(finding_kind::padding_at_end, 0,
                        padding_text() + ": the module takes them for records, or refuses the "
                                         "file; stars-probe install drops them");
        }
    }
    if (report_.layout == stars_sao::record_layout::crlf) {
        report_.add(finding_kind::carriage_returns, 0,
                    "the lines end in carriage return and line feed (206-byte records), as a "
                    "text-mode copy makes them; the module reads them as they are, and "
                    "stars-probe install " +
                        settings_.names.file + " " + settings_.names.directory +
                        " --force rewrites them with line feeds");
    }
    report_completeness();
}

void catalogue_check::walk::report_no_record() {
    report_.stride = 0;
    const std::size_t bytes = report_.content_bytes;
    if (bytes == 0) {
        report_.add(finding_kind::no_whole_record, 0,
                    "the file is empty, not one whole record (205 bytes: 204 columns and a line "
                    "feed)");
    } else if (padding_.bytes == bytes) {
        report_.add(finding_kind::no_whole_record, 0,
                    std::string(padding_.nul_bytes != 0
                                    ? "the file holds only NUL bytes, blanks and line ends ("
                                    : "the file holds only blank lines (") +
                        bytes_text(bytes) +
                        "), not one whole record (205 bytes: 204 columns and a line feed)");
    } else if (bytes < record_length && head_.find('\n') == std::string::npos) {
        report_.trailing_bytes = bytes;
        report_.add(finding_kind::no_whole_record, 0,
                    "the file holds " + std::to_string(bytes) +
                        " bytes, not one whole record (205 bytes: 204 columns and a line feed)");
    } else {
        foreign_file foreign = describe_foreign(head_, settings_.names);
        report_.layout = stars_sao::record_layout::not_a_catalogue;
        report_.add(finding_kind::not_a_catalogue, 0,
                    "not the catalogue (no line of 204 columns, as its records have): it is " +
                        foreign.looks_like + "; " + foreign.what_to_do);
    }
    // What the walk named line by line is not worth a word next to that.
    for (finding_kind kind : {finding_kind::misplaced_line_end, finding_kind::trailing_bytes,
                              finding_kind::out_of_order, finding_kind::missing_numbers}) {
        // Emptying the tallies also takes back what end_bad_run() has just added: 100 bytes
        // without a line end would otherwise be named as bytes after record 0 too.
        report_.tallies[static_cast<std::size_t>(kind)] = {};
    }
}

void catalogue_check::walk::report_completeness() {
    // Judged by the last catalogue number and not by how many records there are, so a gap in the
    // middle does not make the catalogue count as cut short.
    if (report_.last_number >= published_records) {
        return;
    }
    std::string counted =
        counted_records(report_.records, report_.first_number, report_.last_number);
    // The same shortfall is reported either way; the setting decides whether it is noted as
    // intended or comes with the advice to download again.
    if (settings_.partial_meant) {
        report_.add(finding_kind::partial_catalogue, 0,
                    counted + ": a partial catalogue, as --partial says is meant");
    } else {
        report_.add(finding_kind::incomplete, 0,
                    counted + ": the download may be cut short; download it again");
    }
}

} // namespace stars_probe
