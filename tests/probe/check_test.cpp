// SPDX-License-Identifier: MIT
// stars-probe check: each kind of finding with its record and columns, the
// verdict first, shifted records named once, CR LF copies, and files that
// are not the catalogue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue_writer.hpp"
#include "download_forms.hpp"
#include "foreign_files.hpp"
#include "probe_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using probe_test::module_option;
using probe_test::probe;
using probe_test::StarsProbe;
using probe_test::zlib_gzip;
using sao_writer::catalogue_record;
using sao_writer::field;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A fixture for each kind of finding: the record, the columns, the kind.
// The catalogue's own marks and spectral forms are notes, which leave the
// file clean.  The report's first line is its verdict, and what it says of
// the module is what the module does with the file.
TEST_F(StarsProbe, CheckNamesEachKindOfFindingWithItsRecordAndColumns) {
    // One small catalogue for a case to damage. The file on disk is before, then the records, then
    // after, so a case can put bytes outside the records as well as change, repeat or drop
    // records.
    struct fixture {
        std::vector<catalogue_record> records;
        // Both stay empty unless a case fills them. Three bytes in before push every record three
        // bytes away from its multiple of 205, and that is the one case in this table marked as
        // refused.
        std::string before, after; // bytes before the first record and after the last
    };
    struct case_ {
        const char *what;
        // A plain function pointer is enough because the lambdas capture nothing; each edits the
        // fixture in place. Columns given to put count from 1, so put(85, "Ma ") leaves the small
        // letter in column 86, but vector indices count from 0, so records[2] is record 3 in the
        // report.
        void (*damage)(fixture &);
        // The number in a heading counts findings, not bytes or catalogue numbers: five stray
        // bytes, two blank lines, or the gap left by numbers 1-2 each give 1.
        const char *heading;
        // A number out of place must not drag its neighbours along. With 9 in record 3, record 4
        // still holds 4, and the heading must count 1, so record 4 is not reported for following a
        // 9. The repeated and the missing record likewise count once, though the records behind
        // them have moved by a place.
        const char *line;
        // The default suits a finding. A case that yields only notes must give 0 explicitly, and
        // the same value then selects which verdict the loop expects.
        int exit_status = 1; // 0 for the catalogue's own marks, listed as notes
        // Separate from the exit status, because most findings leave a file that the module still
        // reads: check then exits with 1 while summary exits with 0.
        bool refused = false;
    } cases[] = {
        {"bytes after the last record", [](fixture &f) { f.after += "12345"; },
         "bytes after the last whole record: 1\n", "5 bytes after record 6"},
        {"line feed inside", [](fixture &f) { f.records[2].put(100, "\n"); },
         "records with a line feed inside: 1\n", "record 3: line feed in column 100"},
        {"NUL inside", [](fixture &f) { f.records[1].put(82, std::string(1, '\0')); },
         "NUL bytes inside records: 1\n", "record 2: NUL byte in column 82"},
        {"deleted", [](fixture &f) { f.records[4].put(7, "D"); },
         "records flagged deleted: 1 (note)\n", "record 5: flagged deleted (column 7)", 0},
        {"no number", [](fixture &f) { f.records[0].set(field::ra_minutes, "xx"); },
         "fields without a number: 1 (an erratum: install takes it)\n",
         "record 1: right ascension minutes (columns 153-154)"},
        {"hours", [](fixture &f) { f.records[3].set(field::ra_hours, "24"); },
         "values out of range: 1 (an erratum: install takes it)\n",
         "record 4: right ascension hours 24 (columns 151-152)"},
        {"seconds", [](fixture &f) { f.records[3].set(field::dec_seconds, "60.00"); },
         "values out of range: 1 (an erratum: install takes it)\n",
         "record 4: declination seconds 60 (columns 173-177)"},
        {"degrees", [](fixture &f) { f.records[3].set(field::dec_degrees, "91"); },
         "values out of range: 1 (an erratum: install takes it)\n",
         "record 4: declination degrees 91 (columns 169-170)"},
        {"magnitude", [](fixture &f) { f.records[5].set(field::magnitude, "20.5"); },
         "values out of range: 1 (an erratum: install takes it)\n",
         "record 6: magnitude 20.5 (columns 81-84)"},
        {"unknown magnitude", [](fixture &f) { f.records[5].set(field::magnitude, "99.9"); },
         "unknown magnitudes (99.9): 1 (note)\n",
         "record 6: magnitude 99.9 (columns 81-84): unknown", 0},
        {"a letter in column 86", [](fixture &f) { f.records[1].put(85, "Ma "); },
         "spectral types without a subclass digit (subclass 0): 1 (note)\n",
         "  by form: \"Ma\" 1\n", 0},
        {"a letter alone", [](fixture &f) { f.records[0].put(85, "K  "); },
         "spectral types without a subclass digit (subclass 0): 1 (note)\n", "  by form: \"K\" 1\n",
         0},
        {"a class not named", [](fixture &f) { f.records[2].put(85, "WN "); },
         "spectral classes that the code table does not name (class other): 1 (note)\n",
         "  by form: \"WN\" 1\n", 0},
        {"a class not named, with a digit", [](fixture &f) { f.records[4].put(85, "O5 "); },
         "spectral classes that the code table does not name (class other): 1 (note)\n",
         "  by form: \"O5\" 1\n", 0},
        {"a blank type", [](fixture &f) { f.records[3].put(85, "   "); },
         "spectral classes that the code table does not name (class other): 1 (note)\n",
         "  by form: blank 1\n", 0},
        {"a subclass that is no letter", [](fixture &f) { f.records[1].put(85, "K+ "); },
         "spectral types without a subclass digit (subclass 0): 1 (note)\n",
         "  by form: \"K+\" 1\n", 0},
        {"bytes that are no text", [](fixture &f) { f.records[1].put(85, "\x01\xE9 "); },
         "spectral classes that the code table does not name (class other): 1 (note)\n",
         "  by form: \"\\x01\\xE9\" 1\n", 0},
        {"out of order", [](fixture &f) { f.records[2].set(field::catalogue_number, "     9"); },
         "catalogue numbers out of order: 1 (an erratum: install takes it)\n",
         "record 3: catalogue number 9 (columns 1-6), expected 3"},
        {"a record repeated",
         [](fixture &f) { f.records.insert(f.records.begin() + 2, f.records[1]); },
         "catalogue numbers out of order: 1 (an erratum: install takes it)\n",
         "record 3: catalogue number 2 (columns 1-6) again, as in the record before"},
        {"a record missing", [](fixture &f) { f.records.erase(f.records.begin() + 3); },
         "catalogue numbers missing: 1 (an erratum: install takes it)\n",
         "record 4: catalogue number 5 (columns 1-6) after 3: number 4 missing"},
        {"two records missing",
         [](fixture &f) { f.records.erase(f.records.begin(), f.records.begin() + 2); },
         "catalogue numbers missing: 1 (an erratum: install takes it)\n",
         "record 1: catalogue number 3 (columns 1-6) in the first record: numbers 1-2 missing"},
        {"blank lines at the end", [](fixture &f) { f.after += "\n\n"; },
         "blank lines after the last record: 1 (note)\n",
         "2 blank lines after record 6 (2 bytes), which the module does not read", 0},
        {"a byte-order mark", [](fixture &f) { f.before = "\xEF\xBB\xBF"; },
         "a UTF-8 byte-order mark before the first record: 1 (install repairs it)\n",
         "the file starts with a UTF-8 byte-order mark (the 3 bytes EF BB BF)", 1, true},
    };
    for (const case_ &c : cases) {
        // A fresh set for each case, so that no damage carries over to the next. Six records leave
        // room for neighbours on both sides of most edits.
        fixture f{sao_writer::synthetic_records(6, 1), "", ""};
        for (catalogue_record &record : f.records) {
            // This has to come before the damage: several cases write their own type into the same
            // columns, and a later reset would wipe it out. Without it, a form already among the
            // records could add to the counts, and a heading ending in 1 would no longer match.
            record.put(85, "K0 "); // no spectral note but the one a case makes
        }
        // A case may change the number of records here, not just their text: the repeated record
        // makes seven of them, the two missing ones leave four.
        c.damage(f);
        sao_writer::write_file(scratch.catalogue(),
                               f.before + sao_writer::catalogue_bytes(f.records) + f.after);
        // Six records of the catalogue's 258,997: a part, as --partial says.
        sao_process::program_result run = probe({"check", "--partial", directory()});
        // Findings give 1 and notes alone give 0, so a script can tell a file with errata from a
        // clean one without reading the report.
        EXPECT_EQ(run.exit_status, c.exit_status) << c.what << "\n" << run.out;
        EXPECT_THAT(run.out, HasSubstr(c.heading)) << c.what;
        EXPECT_THAT(run.out, HasSubstr(c.line)) << c.what << "\n" << run.out;
        // Only the first line is compared below, so a matching phrase further down cannot stand in
        // for the verdict. If the output had no line feed, find would give npos and substr would
        // take all of it.
        std::string verdict = run.out.substr(0, run.out.find('\n'));
        EXPECT_THAT(verdict, StartsWith(c.exit_status == 0 ? "clean: no findings, the module reads "
                                                           : "not sound: "))
            << c.what;
        // Compared in both directions: the verdict must speak of a refusal when one is expected
        // and must not when the module reads the file in spite of its findings.
        EXPECT_EQ(verdict.find("the module refuses") != std::string::npos, c.refused) << c.what;
        // This phrase belongs to the report on files with another record length. A single line
        // feed in column 100 splits a line in two, yet must not make check take the whole file for
        // some other table.
        EXPECT_EQ(run.out.find("text lines of"), std::string::npos) << c.what << "\n" << run.out;
        // The module itself: summary has a table or names why there is none.
        int summary = probe({"summary", directory(), "--module", module_option()}).exit_status;
        // Ties the verdict to the module's real behaviour: summary must fail with 2 exactly where
        // check spoke of a refusal, and must succeed for every other case, including those where
        // check itself exits with 1.
        EXPECT_EQ(summary, c.refused ? 2 : 0) << c.what;
    }
}

// The verdict first, then the notes: a sample of the catalogue's size has
// thousands of them, every one normal.
TEST_F(StarsProbe, CheckFindsNothingInACleanFile) {
    write(sao_writer::synthetic_records(50, 2));
    sao_process::program_result run = probe({"check", "--partial", directory()});
    EXPECT_EQ(run.exit_status, 0) << run.out;
    EXPECT_THAT(run.out, StartsWith("clean: no findings, the module reads 50 stars from " +
                                    scratch.catalogue().string()));
    // A record is 204 columns and a line feed, hence 205 bytes, and the 50 records fill the file
    // with nothing left over.
    EXPECT_THAT(run.out,
                HasSubstr("records: 50 of 205 bytes, 0 bytes after the last whole record\n"));

    // The file of 50 records is still in place, so sample needs --force to write over it. An
    // assertion that stops the test is used because everything below reads the new file.
    ASSERT_EQ(probe({"sample", directory(), "--count", "20000", "--force"}).exit_status, 0);
    // The limit of 2 keeps the listing under each kind short; the headings looked for below are
    // still expected for every kind of note.
    run = probe({"check", "--partial", directory(), "--max", "2"});
    EXPECT_EQ(run.exit_status, 0) << run.out;
    // The verdict stays clean with notes present, but gains a closing remark that the notes are
    // normal, so a reader does not take the list below it for damage.
    EXPECT_THAT(run.out, StartsWith("clean: no findings, the module reads 20000 stars from " +
                                    scratch.catalogue().string() +
                                    " (the notes below are normal in the catalogue)\n"));
    for (const char *note : {"records flagged deleted: ", "unknown magnitudes (99.9): ",
                             "spectral classes that the code table does not name (class other): ",
                             "spectral types without a subclass digit (subclass 0): "}) {
        // The line feed in front makes the match start at the beginning of a line, so the same
        // words inside an indented detail line do not count. It also means that at is the position
        // of that line feed, not of the heading.
        std::size_t at = run.out.find(std::string("\n") + note);
        ASSERT_NE(at, std::string::npos) << note << "\n" << run.out;
        // Cuts out the heading without its line feeds. With at at 10 and the next line feed at 30,
        // it takes 19 characters from 11, that is 11 to 29.
        std::string line = run.out.substr(at + 1, run.out.find('\n', at + 1) - at - 1);
        EXPECT_THAT(line, ::testing::EndsWith(" (note)")) << line;
    }
}

// A byte lost or added shifts every record after it: check names the
// record where they shift, once, and the first line says that the module
// refuses the file.  summary, dump and chart, which get no table, say the
// same in one line and name the command that tells more.
TEST_F(StarsProbe, CheckNamesTheRecordWhereTheRecordsShiftOnce) {
    // Thirty records of 205 bytes, 6150 in all. Record n starts at byte (n - 1) * 205, which is
    // how the offsets in the cases are built.
    const std::string catalogue =
        sao_writer::catalogue_bytes(sao_writer::synthetic_records(30, 14));
    // Works on a copy, so the cases stay independent of one another. The erase comes first and the
    // insert goes in at the same offset; an erase of 0 makes it a pure insertion. The chained
    // calls yield a reference to the local string, but the lambda's deduced return type is a plain
    // string, so the caller gets its own copy.
    auto edited = [&](std::size_t at, std::size_t erase, const char *insert) {
        std::string bytes = catalogue;
        return bytes.erase(at, erase).insert(at, insert);
    };
    // The first five records stay whole, 1025 bytes, so the trouble has a definite start at record
    // 6.
    std::string shorter_lines = catalogue.substr(0, 5 * 205);
    for (std::size_t k = 5; k < 30; ++k) {
        // Each of the 25 remaining lines is 190 columns and a line feed, 191 bytes, which gives
        // the 4775 bytes the report must state.
        shorter_lines += catalogue.substr(k * 205, 190) + "\n";
    }
    // Offset 11 * 205 + 90 lies inside record 12, so one byte less gives a line of 204 and 1000
    // more give 1205. Offset 11 * 205 + 204 is that record's line feed: without it, its 204
    // columns join the 205 bytes of record 13 in one line of 409.
    struct case_ {
        const char *what;
        std::string bytes;
        const char *line;
        // False only for the loss in the last record. No record follows it to be shifted, so the
        // 29 whole ones before it are still read and the 204 bytes left over are not.
        bool refused = true;
    } cases[] = {
        {"a byte lost", edited(11 * 205 + 90, 1, ""),
         "record 12: a byte lost (its line is 204 bytes, not 205): every record after it is "
         "shifted"},
        {"a byte added", edited(11 * 205 + 90, 0, "7"),
         "record 12: a byte added (its line is 206 bytes, not 205): every record after it is "
         "shifted"},
        {"three bytes lost in the first record", edited(20, 3, ""),
         "record 1: 3 bytes lost (its line is 202 bytes, not 205): every record after it is "
         "shifted"},
        {"a line end lost", edited(11 * 205 + 204, 1, ""),
         "record 12: its line end lost: it and the next record run together in one line of 409 "
         "bytes, and every record after them is shifted"},
        {"a block pasted in", edited(11 * 205 + 90, 0, std::string(1000, '*').c_str()),
         "record 12: 1000 bytes added (its line is 1205 bytes, not 205): every record after it "
         "is shifted"},
        {"lines of 190 columns after record 5", shorter_lines,
         "record 6: 25 lines of other lengths (4775 bytes) to the end of the file"},
        {"a byte lost in the last record", edited(29 * 205 + 90, 1, ""),
         "record 30: a byte lost (its line is 204 bytes, not 205): it is the last record, and "
         "the module does not read it",
         false},
    };
    for (const case_ &c : cases) {
        sao_writer::write_file(scratch.catalogue(), c.bytes);
        sao_process::program_result run = probe({"check", "--partial", directory()});
        EXPECT_EQ(run.exit_status, 1) << c.what << "\n" << run.out;
        // The single finding matters as much as the refusal: a shift in record 12 disturbs all 18
        // records behind it, and none of them may add a finding of its own.
        EXPECT_THAT(run.out, StartsWith(c.refused ? "not sound: 1 finding; the module refuses "
                                                  : "not sound: 1 finding; the module reads 29 "
                                                    "stars from "))
            << c.what << "\n"
            << run.out;
        // Heading and detail are matched as one piece up to the closing line feed, so the detail
        // must follow its heading directly and have nothing after it on the line.
        EXPECT_THAT(run.out,
                    HasSubstr("records that do not end where the layout puts the line end: 1\n  " +
                              std::string(c.line) + "\n"))
            << c.what << "\n"
            << run.out;
        // In shifted records the columns for the catalogue number hold other bytes. Reporting
        // those would bury the one real cause under its consequences, so no complaint about
        // numbers may appear.
        EXPECT_EQ(run.out.find("catalogue numbers"), std::string::npos) << c.what << run.out;

        std::string svg = (scratch.path() / "sky.svg").string();
        // The commands are taken by value because the module option is appended to each one below.
        // The chart gets an output path in the scratch directory.
        for (std::vector<std::string> command :
             {std::vector<std::string>{"summary", directory()},
              std::vector<std::string>{"dump", directory()},
              std::vector<std::string>{"chart", directory(), "-o", svg}}) {
            command.insert(command.end(), {"--module", module_option()});
            sao_process::program_result refused = probe(command);
            // The module reads the file that lost a byte in its last record, so all three commands
            // must succeed there, although check exits with 1.
            if (!c.refused) {
                EXPECT_EQ(refused.exit_status, 0) << c.what << ": " << command[0] << refused.err;
                continue;
            }
            EXPECT_EQ(refused.exit_status, 2) << c.what << ": " << command[0];
            // The whole error output is compared, not a part of it, so it must be this one line.
            // It reuses the detail line expected from check: both must describe the damage in the
            // same words, and a change to one wording has to be made in the other.
            EXPECT_EQ(refused.err, "stars-probe: the module cannot read " +
                                       scratch.catalogue().string() + ": " + c.line +
                                       "; stars-probe check " + directory() + " tells more\n")
                << c.what << ": " << command[0];
        }
    }
}

// A record that is not there at all leaves the others in step: the module
// reads the file, and check names the number missing, not every number
// after it.
TEST_F(StarsProbe, CheckNamesAMissingRecordByItsNumber) {
    std::vector<catalogue_record> records = sao_writer::synthetic_records(9000, 15);
    // Index 6999 is record 7000. After the erase, 8999 records are left and the 7000th place holds
    // number 7001.
    records.erase(records.begin() + 6999);
    write(records);
    sao_process::program_result run = probe({"check", "--partial", directory()});
    EXPECT_EQ(run.exit_status, 1) << run.out;
    EXPECT_THAT(run.out, StartsWith("not sound: 1 finding; the module reads 8999 stars from "));
    EXPECT_THAT(run.out, HasSubstr("catalogue numbers missing: 1 (an erratum: install takes it)\n"
                                   "  record 7000: catalogue number "
                                   "7001 (columns 1-6) after 6999: number 7000 missing\n"));
    // Numbers 7001 to 9000 now all sit one place early. Comparing each number with its place in
    // the file would report 2000 of them; the gap must be named once and the rest accepted.
    EXPECT_EQ(run.out.find("out of order"), std::string::npos) << run.out;
}

// A CR LF copy is read as the module reads it: 206-byte records, each
// checked; its line ends are said once, as a note, with the command that
// rewrites them.
TEST_F(StarsProbe, CheckReadsACrLfCopyRecordByRecordAndNotesItsLineEndsOnce) {
    std::vector<catalogue_record> records = sao_writer::synthetic_records(30, 3);
    // Kept in a variable because the last part of the test starts again from this undamaged copy.
    std::string clean = sao_test::crlf_copy(sao_writer::catalogue_bytes(records));
    sao_writer::write_file(scratch.catalogue(), clean);
    sao_process::program_result run = probe({"check", "--partial", directory()});
    EXPECT_EQ(run.exit_status, 0) << run.out;
    EXPECT_THAT(run.out,
                HasSubstr("records: 30 of 206 bytes, 0 bytes after the last whole record\n"));
    EXPECT_THAT(run.out, HasSubstr("lines ending in carriage return and line feed: 1 (note)\n"
                                   "  the lines end in carriage return and line feed"));
    EXPECT_THAT(run.out, HasSubstr("stars-probe install"));
    EXPECT_THAT(run.out, StartsWith("clean: no findings"));

    // Done on the records and then converted again, so that the damage sits in column 153 of a
    // 206-byte record. Read in steps of 205, record 12 would be 11 bytes off and the columns named
    // below would be wrong.
    records[11].set(field::ra_minutes, "xx");
    sao_writer::write_file(scratch.catalogue(),
                           sao_test::crlf_copy(sao_writer::catalogue_bytes(records)));
    run = probe({"check", "--partial", directory()});
    EXPECT_EQ(run.exit_status, 1) << run.out;
    EXPECT_THAT(run.out, HasSubstr("fields without a number: 1 (an erratum: install takes it)\n"
                                   "  record 12: right ascension minutes (columns 153-154)\n"));

    // One line feed alone: to the module the records after it are a byte
    // early; install writes every record with a line feed anyway.
    std::string bare = clean;
    // Four records of 206 bytes and 204 columns lead to the carriage return of record 5. Only that
    // byte goes; the line feed stays. The copy was made before the bad minutes were set, so this
    // is the file's one finding.
    bare.erase(4 * 206 + 204, 1);
    sao_writer::write_file(scratch.catalogue(), bare);
    run = probe({"check", "--partial", directory()});
    EXPECT_EQ(run.exit_status, 1) << run.out;
    EXPECT_THAT(run.out, StartsWith("not sound: 1 finding; the module refuses "));
    EXPECT_THAT(run.out, HasSubstr("lines with the other line end: 1 (install repairs it)\n"
                                   "  record 5: its line ends in a line feed alone, the others in "
                                   "CR LF\n"));
}

TEST_F(StarsProbe, CheckCapsEachKindAndCountsTheRest) {
    std::vector<catalogue_record> records = sao_writer::synthetic_records(12, 4);
    for (catalogue_record &r : records) {
        // Four blanks fill columns 81-84, so all 12 records have the same finding and the cap has
        // something to cut.
        r.set(field::magnitude, "    ");
    }
    write(records);
    sao_process::program_result run = probe({"check", "--partial", directory(), "--max", "3"});
    // The heading must give the full count of 12, whatever the limit on the lines listed under it.
    EXPECT_THAT(run.out, HasSubstr("fields without a number: 12 (an erratum: install takes it)\n"
                                   "  record 1: magnitude"));
    // Three records are listed and 12 - 3 = 9 are summed up. The match runs from record 3 straight
    // to that line, so a fourth record in between would fail it.
    EXPECT_THAT(run.out, HasSubstr("  record 3: magnitude (columns 81-84)\n  ... and 9 more\n"));
}

// check takes the directory, with or without its separator, or the file
// itself; a directory whose catalogue has another name is told the one the
// module looks for.
TEST_F(StarsProbe, CheckTakesTheDirectoryOrTheFile) {
    // The same records as bytes, for the copies under other names further down; the next line puts
    // them in place under the name that the module reads.
    std::string catalogue = sao_writer::catalogue_bytes(sao_writer::synthetic_records(12, 16));
    write(sao_writer::synthetic_records(12, 16));
    const std::string file = scratch.catalogue().string();
    const std::string report_after_file_line =
        "records: 12 of 205 bytes, 0 bytes after the last whole record\n";
    for (const std::string &argument : {directory(), directory() + "/", file}) {
        sao_process::program_result run = probe({"check", "--partial", argument});
        EXPECT_EQ(run.exit_status, 0) << argument << "\n" << run.err;
        EXPECT_THAT(run.out, HasSubstr(report_after_file_line)) << argument;
        // The remark about the name is only for a file that the module would not find. It must
        // stay away for all three ways of naming the right file.
        EXPECT_EQ(run.out.find("name: "), std::string::npos) << argument;
    }
    fs::path downloaded = scratch.path() / "sao.dat";
    sao_writer::write_file(downloaded, catalogue);
    sao_process::program_result run = probe({"check", "--partial", downloaded.string()});
    // A wrong name alone is no finding: the contents are sound, so check still exits with 0 and
    // only adds the remark.
    EXPECT_EQ(run.exit_status, 0) << run.err;
    // The command as it works when copied: this file into its own
    // directory, replacing the SAO there, a part as --partial says.
    EXPECT_THAT(run.out, HasSubstr("name: the module reads only a file named SAO; stars-probe "
                                   "install " +
                                   downloaded.string() + " " + directory() +
                                   " --force --partial installs this one as " +
                                   scratch.catalogue().string() + "\n"));

    std::vector<const char *> other_names = {"SAO.dat", "sao.dat", "sao.dat.gz", "SAO.txt"};
#if !defined(_WIN32)
    other_names.push_back("sao"); // Windows opens sao for SAO
#endif
    // Each name is tried by itself, so the message has just one candidate to point to.
    for (std::size_t k = 0; k < other_names.size(); ++k) {
        const char *name = other_names[k];
        // A folder of its own, whatever the case of the file system's names.
        fs::path folder = scratch.path() / ("folder-" + std::to_string(k));
        fs::create_directory(folder);
        // The .gz name gets compressed bytes, so name and contents agree for each file.
        sao_writer::write_file(folder / name, std::string_view(name).ends_with(".gz")
                                                  ? zlib_gzip(catalogue)
                                                  : catalogue);
        run = probe({"check", "--partial", folder.string()});
        // Here 2 means that check had no file to read, as opposed to 1, which stands for findings
        // in a file it did read.
        EXPECT_EQ(run.exit_status, 2) << name;
        // The command suggested here has no --force, unlike the one above, where a file SAO
        // already stood in the target directory.
        EXPECT_EQ(run.err, "stars-probe: there is no file SAO in " + folder.string() +
                               ", the name the module looks for; " + (folder / name).string() +
                               " is there: stars-probe install " + (folder / name).string() + " " +
                               folder.string() + " installs it as SAO\n")
            << name;
        // A command that goes through the module must point to the misnamed file too, not just
        // report that it got no table.
        run = probe({"summary", folder.string(), "--module", module_option()});
        EXPECT_EQ(run.exit_status, 2) << name;
        EXPECT_THAT(run.err, HasSubstr((folder / name).string() + " is there")) << run.err;
    }
}

// check says what a file is when it is not the catalogue, and which command
// makes one of it.
TEST_F(StarsProbe, CheckNamesWhatAFileIsInsteadOfTheCatalogue) {
    std::string catalogue = sao_writer::catalogue_bytes(sao_writer::synthetic_records(20, 6));
    // The two gzip cases differ only in what is inside, so check has to look into the compressed
    // data: a compressed catalogue can be repaired by install, a compressed tar archive cannot.
    // Likewise 204 bytes are a record that lacks just its line feed, while 100 bytes are no record
    // at all.
    struct case_ {
        const char *what;
        std::string bytes;
        const char *heading;
        const char *text;
    } cases[] = {
        {"gzip", zlib_gzip(catalogue), "gzip-compressed data: 1 (install repairs it)\n",
         "gzip-compressed data (a .gz download not yet decompressed), which the module refuses; "
         "stars-probe install "},
        {".tar.gz", zlib_gzip(sao_test::tar_file(catalogue)), "not the catalogue: 1\n",
         "a tar archive compressed with gzip (a .tar.gz or .tgz download), not the catalogue; "
         "unpack it with tar -xf "},
        {"web page", sao_test::html_error_page(), "not the catalogue: 1\n",
         "a web page (HTML), what a failed download saves, not the catalogue; download the "
         "catalogue again"},
        {"zip", sao_test::zip_file(catalogue), "not the catalogue: 1\n", "a zip archive"},
        {"another record length", sao_test::other_record_length(catalogue, 190),
         "not the catalogue: 1\n", "text lines of 190 columns, not the catalogue's 204"},
        {"empty", "", "no whole record: 1\n", "the file is empty, not one whole record"},
        {"a record without its line feed", catalogue.substr(0, 204),
         "the last record without its line end: 1 (install repairs it)\n",
         "record 1: the last record has no line end, so the module reads one star fewer; "
         "stars-probe install adds it"},
        {"less than a record", catalogue.substr(0, 100), "no whole record: 1\n",
         "the file holds 100 bytes, not one whole record"},
    };
    for (const case_ &c : cases) {
        sao_writer::write_file(scratch.catalogue(), c.bytes);
        sao_process::program_result run = probe({"check", "--partial", directory()});
        // The status is 1 even for an empty file or a web page: the file was there and was
        // examined, so this is a finding and not a failure of the command.
        EXPECT_EQ(run.exit_status, 1) << c.what << "\n" << run.out;
        EXPECT_THAT(run.out, HasSubstr(c.heading)) << c.what << "\n" << run.out;
        EXPECT_THAT(run.out, HasSubstr(c.text)) << c.what << "\n" << run.out;
        // The words of the clean verdict must appear nowhere in the report, so a file that is
        // something else cannot be described as both wrong and clean.
        EXPECT_EQ(run.out.find("no findings"), std::string::npos) << c.what;
    }
}

} // namespace
