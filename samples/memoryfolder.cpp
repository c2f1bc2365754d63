/*
 * Keeps files in GDAL's in-memory /vsimem file system, in a folder named afresh for each object of
 * the process and removed with all its files when the object is destroyed. saveTo copies every
 * file of the folder into a real directory.
 */
#include "samples/memoryfolder.h"

#include <cpl_string.h>
#include <cpl_vsi.h>

#include <atomic>
#include <fstream>

namespace land::samples {

MemoryFolder::MemoryFolder() {
    // An atomic counter, so folders made on different threads still get distinct names.
    static std::atomic<unsigned long> counter{0};
    m_path = "/vsimem/landsuite-sample-" + std::to_string(++counter);
    VSIMkdir(m_path.c_str(), 0755);
}

MemoryFolder::~MemoryFolder() { VSIRmdirRecursive(m_path.c_str()); }

std::string MemoryFolder::path(const std::string& name) const { return m_path + "/" + name; }

void MemoryFolder::remove(const std::string& name) const { VSIUnlink(path(name).c_str()); }

Status MemoryFolder::saveTo(const std::filesystem::path& dir) const {
    const CPLStringList names(VSIReadDir(m_path.c_str()));
    for (int i = 0; i < names.size(); ++i) {
        const std::string name = names[i];
        vsi_l_offset size = 0;
        // FALSE leaves the buffer owned by /vsimem. An empty file still produces an empty file at
        // the target.
        const GByte* bytes = VSIGetMemFileBuffer(path(name).c_str(), &size, FALSE);
        const auto target = dir / name;
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (bytes && size > 0) out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        out.close();
        // Checked after close so that a failure to open, write or flush the target is caught.
        if (!out) return Status::failure("cannot write " + target.string());
    }
    return Status::success();
}

}  // namespace land::samples
