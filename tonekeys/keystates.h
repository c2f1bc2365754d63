#pragma once

namespace land::tonekeys {

// The three answers about the keyboard that the Telex engine asks at the moment of a key.
class KeyStates {
public:
    virtual ~KeyStates() = default;
    virtual bool capsLockOn() const = 0;
    virtual bool shiftDown() const = 0;
    // Left, right, up or down held.
    virtual bool arrowDown() const = 0;
};

} // namespace land::tonekeys
