#pragma once
// Writes numbered seed files into the corpus folder given on the command line.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorbel::fuzz {

class SeedWriter {
public:
    SeedWriter(int argc, char** argv) : folder_(argc > 1 ? argv[1] : ".") {}
    void add(const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(folder_ / ("seed-" + std::to_string(count_++)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    std::filesystem::path folder_;
    int count_ = 0;
};

} // namespace quorbel::fuzz
