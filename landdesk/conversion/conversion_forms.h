#pragma once
// The conversion's program-wide windows, each one instance loaded on first
// use, and the ways into them from the rest of the program.

#include <functional>
#include <string>

#include "common/windows/form_instance.h"

namespace land::conversion {

class FrmChoise;
class FrmXlsMdb;

struct ConversionForms {
    windows::FormInstance<FrmChoise> frmchoise;
    windows::FormInstance<FrmXlsMdb> frmXlsMdb;
};

ConversionForms& conversionForms();

// The KORAD database password: the setting KoradDatabasePassword of
// data/landsuite.ini in the program folder (or the environment). Empty when
// it is not set.
std::string koradDatabasePassword();

// Shows the target chooser, modeless, from its design state.
void showTargetChooser();
// Shows the Access import window, loading it (and running its Load) when it
// is not loaded, and brings it to the front.
void showAccessImportWindow();
// The MySQL import window's opener, set by the code that builds that window;
// until one is set, choosing the MySQL target opens nothing.
void setMySqlImportWindowOpener(std::function<void()> opener);
void showMySqlImportWindow();

// Unloads the conversion windows (the import window sets the password again
// on every target file it opened); the main window calls it when it closes.
void unloadConversionWindows();

}  // namespace land::conversion
