// Prints what the NEXUS Class Library reads from each NEXUS file named on the
// command line (or, after --list, in a file of paths, one a line): the taxon labels and the cells of the first characters
// block, in a form the comparison test parses. Built as C++17 (NCL's headers
// are not C++20-clean).
//
// For each file:
//   FILE <path>
//   OK <taxa> <characters>          then one line per taxon: label TAB cells
//   ERROR <message>                 when NCL refuses the file
// A cell is its state symbol, or ? for a missing, gap, polymorphic or
// uncertain cell.
#include <fstream>
#include <iostream>
#include <string>

#include "ncl/ncl.h"
#include "ncl/nxsmultiformat.h"

namespace {

char cellSymbol(NxsCharactersBlock& characters, unsigned taxon, unsigned character) {
    if (characters.IsGapState(taxon, character) || characters.IsMissingState(taxon, character)) return '?';
    if (characters.GetNumStates(taxon, character) != 1) return '?';
    return characters.GetState(taxon, character, 0);
}

void dump(const char* path) {
    std::cout << "FILE " << path << '\n';
    MultiFormatReader reader(-1, NxsReader::IGNORE_WARNINGS);
    try {
        reader.ReadFilepath(path, MultiFormatReader::NEXUS_FORMAT);
        NxsCharactersBlock* characters = nullptr;
        NxsTaxaBlock* taxa = nullptr;
        for (unsigned t = 0; t < reader.GetNumTaxaBlocks() && characters == nullptr; ++t) {
            taxa = reader.GetTaxaBlock(t);
            if (reader.GetNumCharactersBlocks(taxa) > 0) characters = reader.GetCharactersBlock(taxa, 0);
        }
        if (characters == nullptr) {
            std::cout << "ERROR no characters block\n";
        } else {
            const unsigned taxonCount = characters->GetNTaxTotal();
            const unsigned characterCount = characters->GetNCharTotal();
            std::cout << "OK " << taxonCount << ' ' << characterCount << '\n';
            for (unsigned i = 0; i < taxonCount; ++i) {
                std::cout << taxa->GetTaxonLabel(i) << '\t';
                for (unsigned j = 0; j < characterCount; ++j) std::cout << cellSymbol(*characters, i, j);
                std::cout << '\n';
            }
        }
    } catch (const NxsException& problem) {
        std::cout << "ERROR " << problem.msg << '\n';
    }
    reader.DeleteBlocksFromFactories();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--list") {
        std::ifstream list(argv[2]);
        for (std::string path; std::getline(list, path);) dump(path.c_str());
        return 0;
    }
    for (int i = 1; i < argc; ++i) dump(argv[i]);
    return 0;
}
