#pragma once

#include <string>
#include <utility>

namespace land::samples {

// The outcome of a step of the generator: ok, or the reason it failed.
struct [[nodiscard]] Status {
    bool ok = true;
    std::string message;

    static Status failure(std::string why) { return {false, std::move(why)}; }
    explicit operator bool() const { return ok; }
};

} // namespace land::samples
