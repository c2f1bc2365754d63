#pragma once
// Results that a caller must look at: a value or an error. An error carries
// its message (English, for logs and callers that show it as it stands), and
// where the failing code knows them, what kind of failure it is, the file it
// concerns and the technical reason, so that a window can compose the user's
// sentence in its own language. The message and the reason are the
// component's (or a library's) own words, for the log; what a window may show
// of them is the detail, given in the user's words.

#include <optional>
#include <string>
#include <utility>

namespace land {

// What a window must tell apart about a failure.
enum class ErrorKind {
    Other,           // no kind given: the message is all there is to show
    Missing,         // the file or field is not there
    FolderMissing,   // the folder that holds the file is not there (a stick pulled, a share lost)
    Unreadable,      // the file is there but cannot be opened or read
    InUse,           // another program holds the file locked: it may be used once that program lets it go
    Damaged,         // the file reads, but its content is not what its format says
    ReadOnly,        // the data was opened for reading only
    ChangedOnDisk,   // another program changed the file since it was opened
    Unwritable,      // the file or its new copy cannot be written
    ValueRejected,   // a value does not fit where it was to go
    Unsupported,     // the request is one this component does not carry out
    Geometry,        // a geometric computation on the shapes failed
    JournalRefused,  // the journal beside a set is not one that may be followed: nothing moved
    JournalStale,    // the set changed since the interrupted change its journal records: nothing moved
    SetBusy,         // another program kept changing the set for longer than any change takes
    NoLock,          // the storage of the set cannot lock files: the set cannot be changed there
    NotOwner,        // a shared folder lets only the files' owner replace them: the set is left as it was
    Cancelled,       // the window that waited for another program was closed: nothing was begun
};

// Something a set opened with that did not stop its opening, for a window to
// say in its own words.
enum class OpeningNote {
    None,
    ShapesWithoutRecords,  // the .dbf holds fewer records than the .shp holds shapes
    LeftToItsOwner,        // another user's commit this user may not finish: opened as it stands, read-only
};

// The outcome of an operation that gives nothing back: success, or a failure.
class [[nodiscard]] Status {
public:
    static Status success() { return Status(); }
    // A failure known only by its message (kind Other).
    static Status failure(std::string message) { return failure(ErrorKind::Other, {}, std::move(message)); }
    // A failure of `kind` concerning `file` (a file name or path as the message
    // names it; empty when none is concerned). `reason` is the technical cause
    // (a library's or the system's words); empty when the message says it all.
    static Status failure(ErrorKind kind, std::string file, std::string message, std::string reason = {}) {
        Status s;
        s.m_failed = true;
        s.m_kind = kind;
        s.m_file = std::move(file);
        s.m_error = std::move(message);
        s.m_reason = std::move(reason);
        return s;
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return m_error; }
    ErrorKind kind() const { return m_kind; }
    const std::string& file() const { return m_file; }
    // The technical cause; the message itself when no separate cause was given.
    const std::string& reason() const { return m_reason.empty() ? m_error : m_reason; }
    // What the caller was doing when this failure came up ("Error opening
    // shapefile X"), given by within(); empty when not given.
    const std::string& context() const { return m_context; }
    // What a window shows of the cause after its sentence, in the user's
    // words ("trường SHBANDO quá hẹp cho số 100000"): a field, a value the
    // user needs to find the fault; empty when the sentence says all.
    const std::string& detail() const { return m_detail; }

    // This failure with the user's words for its cause. A success stays as it is.
    Status withDetail(std::string detail) const {
        if (ok()) return *this;
        Status s = *this;
        s.m_detail = std::move(detail);
        return s;
    }

    // This failure seen from a caller's step: the message becomes
    // "context: message"; kind, file and reason stay. A success stays as it is.
    Status within(std::string context) const {
        if (ok()) return *this;
        Status s = *this;
        s.m_error = context + ": " + m_error;
        s.m_reason = std::string(reason());
        s.m_context = std::move(context);
        return s;
    }

private:
    Status() = default;
    bool m_failed = false;
    ErrorKind m_kind = ErrorKind::Other;
    std::string m_error;
    std::string m_file;
    std::string m_reason;
    std::string m_context;
    std::string m_detail;
};

// A value of T, or a failure. value() on a failure is a programming error
// (std::bad_optional_access).
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : m_value(std::move(value)),
          m_status(Status::success()) {}  // NOLINT: implicit on purpose, as with std::optional
    // A failed Status passes through, kind and file with it.
    Result(Status status) : m_status(status.ok() ? Status::failure(std::string()) : std::move(status)) {}

    static Result failure(std::string message) { return Result(Status::failure(std::move(message))); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return m_value.value(); }
    T& value() & { return m_value.value(); }
    T&& value() && { return std::move(m_value).value(); }
    const T* operator->() const { return &m_value.value(); }
    T* operator->() { return &m_value.value(); }
    const std::string& error() const { return m_status.error(); }
    const Status& status() const { return m_status; }

private:
    std::optional<T> m_value;
    Status m_status;
};

}  // namespace land
