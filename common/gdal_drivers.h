#pragma once
// GDAL's drivers, registered once for the process by whichever of its users
// comes first. Header only, for the libraries that use GDAL (landcommon does
// not link it); ARCHITECTURE.md lists them and why each does.

#include <gdal.h>

#include <mutex>

namespace land {

inline void registerGdalDrivers() {
    static std::once_flag registered;
    std::call_once(registered, [] { GDALAllRegister(); });
}

}  // namespace land
