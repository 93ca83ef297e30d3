// Building chain-state files: for the tests of the chain-state restore and the seed corpus of its
// fuzzer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

inline void chain_put_int(std::vector<uint8_t>* out, int32_t value) {
    uint8_t bytes[4];
    memcpy(bytes, &value, 4);
    out->insert(out->end(), bytes, bytes + 4);
}

// Version 1, the directory, then (code, byte count, 32-bit values) records.
inline std::vector<uint8_t>
chain_file_of(const std::string& directory,
              const std::vector<std::pair<int32_t, std::vector<int32_t>>>& records) {
    std::vector<uint8_t> out;
    chain_put_int(&out, 1);
    chain_put_int(&out, int32_t(directory.size()));
    out.insert(out.end(), directory.begin(), directory.end());
    for (const auto& [code, values] : records) {
        chain_put_int(&out, code);
        chain_put_int(&out, int32_t(values.size() * 4));
        for (int32_t v : values) chain_put_int(&out, v);
    }
    return out;
}
