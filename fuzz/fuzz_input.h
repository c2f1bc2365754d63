#pragma once
// The framing the fuzz targets and the seed generator share: an input made of
// several files (a shapefile's .shp, .shx and .dbf) is each part but the last
// as a 4-byte little-endian length and its bytes, then the last part as the
// rest. A length past the end takes what is left, so every input splits.
// A scratch folder in memory where the targets write the files they open.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace land::fuzz {

// `count` parts of the input; the missing ones are empty.
std::vector<std::string_view> splitParts(const uint8_t* data, size_t size, size_t count);
// The input that splitParts divides back into `parts`.
std::string joinParts(const std::vector<std::string>& parts);

// A folder of the process's own (in /dev/shm when there is one, so that the
// files never touch a disk), removed at exit. Each call of fresh() gives a new
// file stem, so that nothing opened by an earlier run is taken for the same file.
class ScratchFolder {
public:
    static ScratchFolder& instance();
    // A path in the folder for a new set of files: stem + a counter, no extension.
    std::filesystem::path fresh(std::string_view stem);
    // Writes bytes to path; false when it cannot.
    static bool write(const std::filesystem::path& path, std::string_view bytes);
    // Removes every file of the folder.
    void clear();

private:
    ScratchFolder();
    ~ScratchFolder();
    std::filesystem::path m_path;
    unsigned long m_counter = 0;
};

// Bytes taken from the front of an input as numbers, zero once it is used up.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_pos >= m_size; }
    uint8_t byte();
    int16_t int16();
    // A double from 8 raw bytes: every value, NaN and the infinities included.
    double rawDouble();
    std::string_view rest();

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

}  // namespace land::fuzz
