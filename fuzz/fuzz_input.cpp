/*
 * Helpers shared by the fuzz targets. splitParts cuts one input into length-prefixed parts, and
 * joinParts builds such an input. ScratchFolder gives the process one private folder for the files
 * the targets write and empty after each input. ByteReader hands out an input's bytes
 * little-endian and gives zeros once they run out.
 */
#include "fuzz/fuzz_input.h"

#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace land::fuzz {

std::vector<std::string_view> splitParts(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string_view> parts;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    size_t pos = 0;
    // Each part but the last has a 4-byte little-endian length before it, and the last takes
    // whatever remains. With count 2, the bytes 03 00 00 00 a b c d give "abc" and "d".
    for (size_t i = 0; i + 1 < count; ++i) {
        // With fewer than 4 bytes left, this and every later prefixed part are empty, and the
        // final part gets nothing.
        if (size - pos < 4) {
            parts.emplace_back();
            pos = size;
            continue;
        }
        const uint32_t length = uint32_t{data[pos]} | uint32_t{data[pos + 1]} << 8 | uint32_t{data[pos + 2]} << 16 |
                                uint32_t{data[pos + 3]} << 24;
        pos += 4;
        // A length past the end is clipped to the bytes left.
        const size_t taken = std::min<size_t>(length, size - pos);
        parts.push_back(all.substr(pos, taken));
        pos += taken;
    }
    parts.push_back(all.substr(pos));
    return parts;
}

std::string joinParts(const std::vector<std::string>& parts) {
    std::string joined;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The last part gets no prefix, matching splitParts, so with count equal to the number of
        // parts, splitParts gives back parts under 4 GiB.
        if (i + 1 < parts.size()) {
            const auto length = static_cast<uint32_t>(parts[i].size());
            for (int shift = 0; shift < 32; shift += 8) joined += static_cast<char>(length >> shift & 0xFF);
        }
        joined += parts[i];
    }
    return joined;
}

ScratchFolder& ScratchFolder::instance() {
    static ScratchFolder folder;
    return folder;
}

ScratchFolder::ScratchFolder() {
    std::error_code ec;
    // /dev/shm, where it is a directory, keeps the scratch files in memory; elsewhere the system's
    // temporary folder is used.
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / "landsuite-fuzz-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place to make a unique folder, so pattern holds its path
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder in " + base.string());
    m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // Errors are ignored so that destruction does not throw.
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path ScratchFolder::fresh(std::string_view stem) {
    // The counter makes each name new within the run; the caller adds the extension.
    return m_path / (std::string(stem) + std::to_string(++m_counter));
}

bool ScratchFolder::write(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // False when opening or writing failed.
    return static_cast<bool>(out);
}

void ScratchFolder::clear() {
    std::error_code ec;
    // Only the contents go; the folder stays for the next input.
    for (const auto& entry : std::filesystem::directory_iterator(m_path, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

uint8_t ByteReader::byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

int16_t ByteReader::int16() {
    // Two statements set the order: the low byte is read first, which one expression with two
    // byte() calls would not guarantee.
    const uint16_t low = byte();
    const uint16_t high = byte();
    return static_cast<int16_t>(low | high << 8);
}

double ByteReader::rawDouble() {
    // Bytes are copied in memory order; those past the end are zero.
    unsigned char bytes[sizeof(double)] = {};
    for (unsigned char& b : bytes) b = byte();
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::string_view ByteReader::rest() {
    const std::string_view all(reinterpret_cast<const char*>(m_data) + m_pos, m_size - m_pos);
    // Everything is consumed, so later reads give zeros.
    m_pos = m_size;
    return all;
}

}  // namespace land::fuzz
