#pragma once
// The system's words for an error number (errno), as a failure gives them
// after the file's name: "No space left on device", "Permission denied".

#include <string>
#include <system_error>

namespace land {

inline std::string systemReason(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace land
