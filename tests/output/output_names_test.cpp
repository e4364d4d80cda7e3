// The name rules of every kind of output file: which characters each file
// replaces, where names are cut, how equal names are made unique, and the
// warnings that say so.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/printable.h"
#include "output/output_names.h"

namespace kelvoran {
namespace {

struct Named {
    std::vector<std::string> names;
    std::string warnings;
};

// The names a file of that style writes, without their padding.
Named written(NameStyle style, const std::vector<std::string>& names, bool nexusNames = false,
             const std::vector<bool>& quoted = {}) {
    std::ostringstream warnings;
    Named result;
    for (std::string& name : namesForFile(style, RowNames{names, nexusNames, &quoted}, "m.out", warnings)) {
        result.names.push_back(unpaddedName(name));
    }
    result.warnings = warnings.str();
    return result;
}

std::string changed(const std::string& from, const std::string& to) {
    return "Warning: taxon name changed for output: " + from + " -> " + to + "\n";
}

TEST(NameRules, EachStyleReplacesItsOwnCharacters) {
    struct Case {
        std::string name;
        std::string phylip, nexus, strict, comma, tnt;
    };
    const std::vector<Case> cases = {
        {"Homo_sapiens", "Homo_sapiens", "Homo_sapiens", "Homo_sapiens", "Homo_sapiens", "Homo_sapiens"},
        {"Homo sapiens", "Homo_sapiens", "Homo_sapiens", "Homo_sapiens", "Homo sapiens", "Homo_sapiens"},
        // "-" and "+" end an unquoted NEXUS name: quoted there, plain for strict readers.
        {"Gamma-3.x+y", "Gamma-3.x+y", "'Gamma-3.x+y'", "Gamma_3.x_y", "Gamma-3.x+y", "Gamma-3.x+y"},
        {"a&b#c", "a&b#c", "a&b#c", "a_b_c", "a&b#c", "a_b#c"},
        {"a,b;c(d)", "a_b_c_d_", "a_b_c_d_", "a_b_c_d_", "a_b_c(d)", "a_b_c_d_"},
        {"it's [x]", "it_s__x_", "it_s__x_", "it_s__x_", "it's [x]", "it_s__x_"},
        {"M\xc3\xbcller", "M\xc3\xbcller", "M\xc3\xbcller", "M__ller", "M\xc3\xbcller", "M\xc3\xbcller"},
        {"Out", "Out", "Out", "Out", "Out", "Out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> one = {c.name};
        EXPECT_EQ(written(NameStyle::Phylip, one).names[0], c.phylip);
        EXPECT_EQ(written(NameStyle::Nexus, one).names[0], c.nexus);
        EXPECT_EQ(written(NameStyle::StrictNexus, one).names[0], c.strict);
        EXPECT_EQ(written(NameStyle::CommaFile, one).names[0], c.comma);
        EXPECT_EQ(written(NameStyle::Csv, one).names[0], c.comma);
        EXPECT_EQ(written(NameStyle::Tnt, one).names[0], c.tnt);
        // A replaced character is reported; quotes are not a change.
        const std::string unquoted = c.nexus.front() == '\'' ? c.nexus.substr(1, c.nexus.size() - 2) : c.nexus;
        EXPECT_EQ(written(NameStyle::Nexus, one).warnings, unquoted == c.name ? "" : changed(c.name, unquoted));
        EXPECT_EQ(written(NameStyle::StrictNexus, one).warnings, c.strict == c.name ? "" : changed(c.name, c.strict));
    }
}

TEST(NameRules, TreeFilesQuoteATextFilesNamesWhereNewickNeedsIt) {
    struct Case {
        std::string name, written, warnings;
    };
    const std::vector<Case> cases = {
        {"Homo", "Homo", ""},
        {"Homo sapiens", "'Homo sapiens'", ""},
        // A reader would take a bare "_" for a blank.
        {"Homo_sapiens", "'Homo_sapiens'", ""},
        {"O'Brien", "'O''Brien'", ""},
        {"a(b)", "'a(b)'", ""},
        {"x[1]", "'x[1]'", ""},
        {"a:b;c,d", "'a:b;c,d'", ""},
        // The rest of NEXUS punctuation: readers that read trees as NEXUS
        // end a bare name there.
        {"A-1.2/x", "'A-1.2/x'", ""},
        {"say \"hi\"", "'say \"hi\"'", ""},
        {"{a}", "'{a}'", ""},
        {"a\\b", "'a\\b'", ""},
        {"a=b", "'a=b'", ""},
        {"a*b`c", "'a*b`c'", ""},
        {"a+b<c>", "'a+b<c>'", ""},
        {"a&b#c!?@$%^|~.", "a&b#c!?@$%^|~.", ""},
        {"\xc3\x84rger", "\xc3\x84rger", ""},
        // A control character would break the tree's line: replaced, then
        // the underscore quoted. DEL is one too.
        {"tab\there", "'tab_here'", changed("tab\\x09here", "tab_here")},
        {"del\x7f", "'del_'", changed("del\\x7f", "del_")},
        {"line\r\nbreak", "'line__break'", changed("line\\x0d\\x0abreak", "line__break")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.name));
        const Named result = written(NameStyle::Newick, {c.name});
        EXPECT_EQ(result.names[0], c.written);
        EXPECT_EQ(result.warnings, c.warnings);
    }
}

// A NEXUS file's names as NEXUS and Newick readers read them back from our
// NEXUS and tree files: the "_" of an unquoted name is a blank, that of a
// quoted name an underscore.
TEST(NameRules, NexusAndTreeFilesGiveANexusNameBackAsTheInputMeantIt) {
    struct Case {
        std::string name;
        bool quoted;
        std::string nexusAndTree, phylip;
    };
    const std::vector<Case> cases = {
        {"S._alpinus", false, "S._alpinus", "S._alpinus"},
        {"S. alpinus", true, "S._alpinus", "S._alpinus"},
        {"S_alpinus", true, "'S_alpinus'", "S_alpinus"},
        {"O'Brien", true, "'O''Brien'", "O_Brien"},
        {"Gorilla gorilla-x", true, "'Gorilla gorilla-x'", "Gorilla_gorilla-x"},
        {"a-b_c", false, "'a-b c'", "a-b_c"},
        {"x,y (z)", true, "'x,y (z)'", "x_y__z_"},
        {"M\xc3\xbcller", true, "M\xc3\xbcller", "M\xc3\xbcller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const NameStyle style : {NameStyle::Nexus, NameStyle::Newick}) {
            const Named result = written(style, {c.name}, true, {c.quoted});
            EXPECT_EQ(result.names[0], c.nexusAndTree);
            EXPECT_EQ(result.warnings, "");
        }
        EXPECT_EQ(written(NameStyle::Phylip, {c.name}, true, {c.quoted}).names[0], c.phylip);
    }
    // Only a control character is replaced, and reported.
    const Named control = written(NameStyle::Newick, {"tab\there"}, true, {true});
    EXPECT_EQ(control.names[0], "'tab_here'");
    EXPECT_EQ(control.warnings, changed("tab\\x09here", "tab_here"));
}

// A cell a spreadsheet would run as a formula, or open as a quoted cell in a
// file that quotes none, gets a "'" first in CSV files, within the width;
// the recoded matrix, which this program reads back, keeps the name.
TEST(NameRules, CsvFilesGuardNamesASpreadsheetWouldRun) {
    struct Case {
        std::string name, csv;
    };
    const std::vector<Case> cases = {
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"+1", "'+1"},
        {"-2", "'-2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"\"=1+1\"", "'\"=1+1\""},
        {"=" + std::string(74, 'a'), "'=" + std::string(73, 'a')},
        {"a=b-c", "a=b-c"},
        {"'=x", "'=x"},
        {"x\t", "x\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.name));
        const Named csv = written(NameStyle::Csv, {c.name});
        EXPECT_EQ(csv.names[0], c.csv);
        EXPECT_EQ(csv.warnings, c.csv == c.name ? "" : changed(printable(c.name), printable(c.csv)));
        EXPECT_EQ(written(NameStyle::CommaFile, {c.name}).names[0], c.name);
    }
    // The guarded name is one name among the others.
    const Named both = written(NameStyle::Csv, {"'=x", "=x"});
    EXPECT_EQ(both.names, (std::vector<std::string>{"'=x", "'=x_2"}));
    EXPECT_EQ(both.warnings, changed("=x", "'=x") + "Warning: taxa 1 and 2 have the same name in m.out\n");
}

// A line break, which only a quoted NEXUS name holds, would end the row of
// a comma-separated file: written as "_" with a warning. Other controls,
// which neither a spreadsheet nor our reader takes for the end of a row, stay.
TEST(NameRules, CommaSeparatedFilesReplaceLineBreaksInNames) {
    struct Case {
        std::string name, written;
    };
    const std::vector<Case> cases = {
        {"a\nb", "a_b"}, {"a\r\nb", "a__b"}, {"\rx", "_x"}, {"a\tb\x01", "a\tb\x01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.name));
        for (const NameStyle style : {NameStyle::CommaFile, NameStyle::Csv}) {
            const Named result = written(style, {c.name}, true, {true});
            EXPECT_EQ(result.names[0], c.written);
            EXPECT_EQ(result.warnings, c.written == c.name ? "" : changed(printable(c.name), c.written));
        }
    }
}

TEST(NameRules, NexusNamesAreEqualWhenTheirReadersReadThemAlike) {
    const std::string dup12 = "Warning: taxa 1 and 2 have the same name in m.out\n";
    for (const NameStyle style : {NameStyle::Nexus, NameStyle::Newick}) {
        SCOPED_TRACE(static_cast<int>(style));
        // "a_b" unquoted and 'a b' are one name; the number is written as a blank would be.
        Named result = written(style, {"a_b", "a b"}, true, {false, true});
        EXPECT_EQ(result.names, (std::vector<std::string>{"a_b", "a_b_2"}));
        EXPECT_EQ(result.warnings, dup12);
        // 'a_b' and 'a b' are two.
        result = written(style, {"a_b", "a b"}, true, {true, true});
        EXPECT_EQ(result.names, (std::vector<std::string>{"'a_b'", "a_b"}));
        EXPECT_EQ(result.warnings, "");
        result = written(style, {"Alpha", "ALPHA", "a(b", "a(b", ""}, true, {false, false, true, true, true});
        EXPECT_EQ(result.names, (std::vector<std::string>{"Alpha", "ALPHA_2", "'a(b'", "'a(b_2'", "taxon_5"}));
        EXPECT_EQ(result.warnings, "Warning: taxon 5 has no name; written as taxon_5\n" + dup12 +
                                       "Warning: taxa 3 and 4 have the same name in m.out\n");
    }
}

TEST(NameRules, ANameIsNeverCutInsideAUtf8Character) {
    const std::string umlaut = "\xc3\xbc";  // two bytes
    const std::string name = std::string(74, 'a') + umlaut + "x";
    for (const NameStyle style : {NameStyle::Phylip, NameStyle::CommaFile, NameStyle::Newick}) {
        SCOPED_TRACE(static_cast<int>(style));
        EXPECT_EQ(written(style, {name}).names[0], std::string(74, 'a'));
    }
    // The room for a number is made at a whole character too.
    const std::string stem = std::string(72, 'b') + umlaut + "y";
    EXPECT_EQ(written(NameStyle::Phylip, {stem + "1", stem + "2"}).names[1], std::string(72, 'b') + "_2");
    EXPECT_EQ(cutName("ab" + umlaut, 3), "ab");
    EXPECT_EQ(cutName("ab" + umlaut, 4), "ab" + umlaut);
}

TEST(NameRules, PaddingAndQuotesAsTheFilesLayThemOut) {
    std::ostringstream warnings;
    const std::vector<std::string> names = {"a-b", "c", std::string(80, 'x') + "-"};
    const RowNames nexus{names, true};
    const std::vector<std::string> nex = namesForFile(NameStyle::Nexus, nexus, "m.nex", warnings);
    EXPECT_EQ(nex[0], "'a-b'" + std::string(70, ' '));
    EXPECT_EQ(nex[1], "c" + std::string(74, ' '));
    EXPECT_EQ(nex[2], "'" + std::string(80, 'x') + "-'");
    const std::vector<std::string> tnt = namesForFile(NameStyle::Tnt, nexus, "m.tnt", warnings);
    EXPECT_EQ(tnt[1], "c");
    EXPECT_EQ(warnings.str(), "");
}

TEST(NameRules, TextNamesAreCutEverywhereNexusNamesOnlyInPhylipAndCsv) {
    const std::string name80 = std::string(75, 'n') + "_tail";
    const std::vector<std::string> one = {name80};
    for (const NameStyle style :
         {NameStyle::Phylip, NameStyle::Nexus, NameStyle::StrictNexus, NameStyle::CommaFile, NameStyle::Tnt}) {
        SCOPED_TRACE(static_cast<int>(style));
        EXPECT_EQ(written(style, one, false).names[0], std::string(75, 'n'));
        const bool whole = style == NameStyle::Nexus || style == NameStyle::StrictNexus || style == NameStyle::Tnt;
        EXPECT_EQ(written(style, one, true).names[0], whole ? name80 : std::string(75, 'n'));
        EXPECT_EQ(written(style, one, true).warnings, "");
    }
}

TEST(NameRules, NexusNamesAreNotReportedForTheirBlanksExceptWhereBlanksStay) {
    const std::vector<std::string> one = {"Homo sapiens"};
    EXPECT_EQ(written(NameStyle::Phylip, one, true).warnings, "");
    EXPECT_EQ(written(NameStyle::Tnt, one, true).warnings, "");
    EXPECT_EQ(written(NameStyle::StrictNexus, one, true).warnings, "");
    EXPECT_EQ(written(NameStyle::Phylip, one, false).warnings, changed("Homo sapiens", "Homo_sapiens"));
}

TEST(NameRules, EqualNamesGetASuffixOnTheLaterRowAndAWarningNamingBothRows) {
    struct Case {
        const char* what;
        NameStyle style;
        std::vector<std::string> names;
        std::vector<std::string> expected;
        std::string warnings;
    };
    const std::string stem(75, 'x');
    const std::string dup12 = "Warning: taxa 1 and 2 have the same name in m.out\n";
    const std::vector<Case> cases = {
        {"equal after the replacement", NameStyle::Phylip, {"a_b", "a b"}, {"a_b", "a_b_2"},
         changed("a b", "a_b") + dup12},
        {"equal after the cut: the suffix stays within 75", NameStyle::Phylip, {stem + "1", stem + "2"},
         {stem, stem.substr(0, 73) + "_2"}, dup12},
        {"equal as read", NameStyle::CommaFile, {"a", "b", "a", "a"}, {"a", "b", "a_2", "a_3"},
         "Warning: taxa 1 and 3 have the same name in m.out\nWarning: taxa 1 and 4 have the same name in m.out\n"},
        {"a suffix never takes another row's name", NameStyle::Tnt, {"a", "a", "a_2"}, {"a", "a_3", "a_2"}, dup12},
        {"NEXUS readers do not tell case apart", NameStyle::Nexus, {"Alpha", "ALPHA"}, {"Alpha", "ALPHA_2"}, dup12},
        {"PHYLIP readers do", NameStyle::Phylip, {"Alpha", "ALPHA"}, {"Alpha", "ALPHA"}, ""},
        {"the Out row counts", NameStyle::Phylip, {"Out ", "b", "Out"}, {"Out", "b", "Out_2"},
         "Warning: taxa 1 and 3 have the same name in m.out\n"},
        {"a quoted name is compared unquoted", NameStyle::Nexus, {"a-b", "a-b"}, {"'a-b'", "'a-b_2'"}, dup12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Named result = written(c.style, c.names);
        EXPECT_EQ(result.names, c.expected);
        EXPECT_EQ(result.warnings, c.warnings);
    }
}

TEST(NameRules, AnEmptyNameIsWrittenAsItsRowNumber) {
    for (const NameStyle style : {NameStyle::Phylip, NameStyle::Nexus, NameStyle::CommaFile, NameStyle::Tnt}) {
        SCOPED_TRACE(static_cast<int>(style));
        const Named result = written(style, {"", "b", "   ", "taxon_1"});
        EXPECT_EQ(result.names, (std::vector<std::string>{"taxon_1", "b", "taxon_3", "taxon_1_2"}));
        EXPECT_EQ(result.warnings,
                  "Warning: taxon 1 has no name; written as taxon_1\n"
                  "Warning: taxon 3 has no name; written as taxon_3\n"
                  "Warning: taxa 1 and 4 have the same name in m.out\n");
    }
}

TEST(NameRules, ControlCharactersAreEscapedInWarnings) {
    const Named result = written(NameStyle::Phylip, {"red\x1b[31mname\x07"});
    EXPECT_EQ(result.names[0], "red__31mname_");
    EXPECT_EQ(result.warnings, changed("red\\x1b[31mname\\x07", "red__31mname_"));

    struct Case {
        std::string text, shown;
    };
    const std::vector<Case> cases = {
        {"plain text", "plain text"},
        {"tab\there", "tab\\x09here"},
        {"\r\n", "\\x0d\\x0a"},
        {"del\x7f", "del\\x7f"},
        {"M\xc3\xbcller \xc2\xa0", "M\xc3\xbcller \xc2\xa0"},  // UTF-8 text stays
        {"csi\xc2\x9b" "2J", "csi\\xc2\\x9b2J"},           // a C1 control as UTF-8 does not
        {std::string("nul\0x", 5), "nul\\x00x"},
    };
    for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

TEST(NameRules, StrictPhylipNamesAreCutToTenAndNumberedWhereTheyWouldCollide) {
    const std::vector<std::string> names =
        strictPhylipNames({"Homo_sapiens", "Homo_sapiens_neanderthalensis", "Homo_sapie", "ab", "Homo_sap_2"});
    EXPECT_EQ(names, (std::vector<std::string>{"Homo_sapie", "Homo_sap_3", "Homo_sap_4", "ab        ", "Homo_sap_2"}));
}

TEST(NameRules, WarningsOnceLeavesOutLinesPrintedBefore) {
    std::ostringstream out;
    std::ostringstream err;
    StreamReport report(out, err);
    WarningsOnce once;
    once.print("Warning: a\nWarning: b\n", report);
    once.print("Warning: b\nWarning: c\n", report);
    EXPECT_EQ(err.str(), "Warning: a\nWarning: b\nWarning: c\n");
}

}  // namespace
}  // namespace kelvoran
