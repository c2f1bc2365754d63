/*
 * Lists the 0-based numbers of a dBASE table's deleted records, from a file or from a buffer
 * already in memory. Both take the record count from bytes 4 to 7 and the header and record
 * lengths from bytes 8 to 11, little-endian. A header that is too short, or records that run past
 * the data, give a Damaged failure. Only the first byte of each record is examined.
 */
#include "common/dbf_marks.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>

namespace land {

Result<std::vector<size_t>> dbfDeletedRecords(const std::filesystem::path& dbf) {
    const std::string name = dbf.filename().string();
    std::ifstream in(dbf, std::ios::binary);
    unsigned char head[32] = {};
    // Fewer than 32 bytes cannot hold a full header.
    if (!in || !in.read(reinterpret_cast<char*>(head), sizeof head))
        return Status::failure(ErrorKind::Damaged, name, name + " is not a dBASE table.");
    const uint32_t records =
        uint32_t{head[4]} | (uint32_t{head[5]} << 8) | (uint32_t{head[6]} << 16) | (uint32_t{head[7]} << 24);
    const size_t headerLength = head[8] | (size_t{head[9]} << 8);
    const size_t recordLength = head[10] | (size_t{head[11]} << 8);
    // A header needs its 32-byte prefix and a terminator byte; a zero record length would divide
    // by zero when the block size is computed.
    if (headerLength < 33 || recordLength < 1)
        return Status::failure(ErrorKind::Damaged, name, name + " is not a dBASE table.");
    std::vector<size_t> deleted;
    // The records are read about a megabyte at a time: a commune's table has
    // tens of thousands of them.
    std::vector<char> block;
    // Records per block, at least one: a record length of 100 gives 1048576 / 100 = 10485 records.
    const size_t blockRecords = std::max<size_t>(1, (size_t{1} << 20) / recordLength);
    for (size_t first = 0; first < records; first += blockRecords) {
        const size_t count = std::min<size_t>(blockRecords, records - first);
        block.resize(count * recordLength);
        // Each block is read from its own offset, so the header length alone fixes where the
        // records start.
        in.seekg(static_cast<std::streamoff>(headerLength + first * recordLength));
        if (!in.read(block.data(), static_cast<std::streamsize>(block.size())))
            return Status::failure(
                ErrorKind::Damaged, name,
                name + " is truncated: it holds fewer than its " + std::to_string(records) + " records.");
        for (size_t i = 0; i < count; ++i)
            if (block[i * recordLength] == '*') deleted.push_back(first + i);
    }
    return deleted;
}

Result<std::vector<size_t>> dbfDeletedRecords(const unsigned char* table, size_t size, const std::string& name) {
    if (size < 32) return Status::failure(ErrorKind::Damaged, name, name + " is not a dBASE table.");
    const uint32_t records =
        uint32_t{table[4]} | (uint32_t{table[5]} << 8) | (uint32_t{table[6]} << 16) | (uint32_t{table[7]} << 24);
    const size_t headerLength = table[8] | (size_t{table[9]} << 8);
    const size_t recordLength = table[10] | (size_t{table[11]} << 8);
    if (headerLength < 33 || recordLength < 1)
        return Status::failure(ErrorKind::Damaged, name, name + " is not a dBASE table.");
    // The whole record area must fit in the buffer before any record's first byte is read.
    if (headerLength + size_t{records} * recordLength > size)
        return Status::failure(
            ErrorKind::Damaged, name,
            name + " is truncated: it holds fewer than its " + std::to_string(records) + " records.");
    std::vector<size_t> deleted;
    for (size_t i = 0; i < records; ++i)
        if (table[headerLength + i * recordLength] == '*') deleted.push_back(i);
    return deleted;
}

}  // namespace land
