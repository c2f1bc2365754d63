/*
 * Turns the current seam's busy pointer on when made and off when destroyed.
 */
#include "common/ui/busy_pointer.h"

#include "common/ui/dialogs.h"

namespace land::ui {

BusyPointer::BusyPointer() { dialogs().setBusy(true); }
BusyPointer::~BusyPointer() { dialogs().setBusy(false); }

}  // namespace land::ui
