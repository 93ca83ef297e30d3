// Writes the chain fuzzer's seed corpus into the folder given: valid chain-state files, each
// checked by chain_parse before it is written.
// Usage: chain_seeds FOLDER
#include "host/chain.h"
#include "tests/support/chain_files.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The cells of a page of columns by rows, each cell (character, attribute) from its number.
std::vector<int32_t> cells(int32_t page, int32_t columns, int32_t rows) {
    // The first value is the page; each further value packs two cells, high half 0x1F and 'A' + i
    // % 26, low half 0x1F and 'a' + i % 26, so a 4 by 3 page gives 6 values and 80 by 25 gives
    // 1000; an odd cell count loses its last cell to the integer division.
    std::vector<int32_t> values{page};
    for (int32_t i = 0; i < columns * rows / 2; ++i)
        values.push_back(int32_t(0x1F000000 | (0x41 + i % 26) << 16 | 0x1F00 | (0x61 + i % 26)));
    return values;
}

} // namespace

int main(int argc, char** argv) {
    // Exit code 2 marks wrong usage, apart from the 1 of a failed seed.
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Each seed pairs a file name with the bytes chain_file_of builds from a directory and a list
    // of record numbers with their values; a record number may repeat, as 262 and 260 do.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> seeds = {
        {"empty", chain_file_of("", {})},
        {"directory", chain_file_of("/tmp", {})},
        {"every_record", chain_file_of("", {{258, std::vector<int32_t>(16, 0x00112233)},
                                            {256, {4, 3}},
                                            {257, cells(0, 4, 3)},
                                            {262, {3}},
                                            {259, {30, 6}},
                                            {261, {2, 2}},
                                            {260, {3, 4, 1, 0, 31}},
                                            {262, {1}},
                                            {260, {2, 2, 0, 6, 7}}})},
        {"full_page", chain_file_of("", {{257, cells(0, 80, 25)}, {260, {25, 80, 1, 4, 4}}})},
        {"tall", chain_file_of("", {{256, {80, 50}}, {261, {3, 48}}, {260, {48, 1, 0, 0, 7}}})},
        {"narrow", chain_file_of("", {{256, {40, 25}}, {257, cells(7, 40, 25)}, {262, {7}}})},
        {"colours", chain_file_of("", {{259, {14, 1}}, {258, std::vector<int32_t>(16, -1)}})},
    };
    for (const auto& [name, bytes] : seeds) {
        ChainState state;
        // A seed the parser refuses ends the tool with 1 at once: the seeds before it stay
        // written, the ones after are not.
        if (!chain_parse(bytes.data(), bytes.size(), &state)) {
            fprintf(stderr, "chain_seeds: the seed %s is not valid\n", name);
            return 1;
        }
        // The folder is not created here: it must already exist, or fopen fails and the tool
        // reports the path.
        std::string path = std::string(argv[1]) + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        if (f == nullptr || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            fprintf(stderr, "chain_seeds: cannot write %s\n", path.c_str());
            return 1;
        }
        fclose(f);
    }
    return 0;
}
