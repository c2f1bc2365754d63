#pragma once
// A file read whole into memory: the shapefile and DGN readers read a
// commune's files whole on every open.

#include <cstddef>
#include <filesystem>
#include <memory>

#include "common/result.h"

namespace land::map {

// Frees the memory of FileBytes: memory mapped for it, or from new[].
struct MappedRelease {
    size_t mapped = 0;  // bytes mapped; 0 for memory from new[]
    void operator()(unsigned char* p) const;
};

// The whole content of a file, read straight into memory that is not cleared
// first. An error names the file when it cannot be opened; a file cut short
// while it is read gives the bytes read.
class FileBytes {
public:
    static Result<FileBytes> read(const std::filesystem::path& path);
    const unsigned char* data() const { return m_data.get(); }
    unsigned char* data() { return m_data.get(); }
    size_t size() const { return m_size; }

private:
    // Large files go to memory mapped for them, in huge pages where the
    // system gives them: touching a fresh page costs a fault, thousands per file.
    std::unique_ptr<unsigned char[], MappedRelease> m_data;
    size_t m_size = 0;
};

}  // namespace land::map
