// The TNT reader in-process: which files are read as TNT files.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "input/input_file.h"

namespace kelvoran::testing {
namespace {

// A file whose first word is a TNT command is a TNT file, so that the TNT
// reader accepts or refuses it; a semicolon matrix whose first taxon is
// named like a command has cells after the name and stays a text matrix.
TEST(TntReader, AFileIsTntByTheCommandsOfItsFirstLine) {
    const std::vector<std::pair<std::string, InputFormat>> cases = {
        {"xread\n2 2\n", InputFormat::Tnt},
        {"xread;\n2 2\n", InputFormat::Tnt},
        {"mxram 100;\nxread\n", InputFormat::Tnt},
        {"taxname=;\n", InputFormat::Tnt},
        {"piwe=;\nxread\n", InputFormat::Tnt},
        {"PIWE=3;\r\n", InputFormat::Tnt},
        {" 'a comment'\n piwe=; hold 100; 'implied weights'\n", InputFormat::Tnt},
        {"cc -.;\n", InputFormat::Tnt},
        {"log run.log\n", InputFormat::Tnt},
        {"xread;0;1\nb;1;0\n", InputFormat::Text},
        {"mxram;0;1\n", InputFormat::Text},
        {"Echo uniformis;0;1\nb;1;0\n", InputFormat::Text},
        {"Hold,0,1\n", InputFormat::Text},
        {"piwe=;0;1\n", InputFormat::Text},
        {"xreadx;\n", InputFormat::Text},
        {"Piwes;\n", InputFormat::Text},
        {"'not closed piwe=;\n", InputFormat::Text},
        {"2 2\na 01\nb 10\n", InputFormat::Phylip},
    };
    for (const auto& [text, format] : cases) {
        EXPECT_EQ(inputFormatOf(text), format) << text;
    }
}

}  // namespace
}  // namespace kelvoran::testing
