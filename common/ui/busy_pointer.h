#pragma once
// The busy pointer (hourglass) over the whole program for the life of the
// object; the pointer before it comes back when the object goes, also when an
// exception leaves the scope. Scopes nest.

namespace land::ui {

class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

}  // namespace land::ui
