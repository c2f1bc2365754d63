/*
 * Keeps the program-wide conversion windows and the ways into them. The chooser and the Access
 * import window live in one function-static ConversionForms and are loaded on first use. The MySQL
 * window is reached only through an opener that other code registers. When the Access window is
 * loaded it receives the KORAD password read from the program folder's settings file, and it runs
 * Form_Load only when takeJustLoaded reports a fresh load.
 */
#include "landdesk/conversion/conversion_forms.h"

#include <QCoreApplication>
#include <filesystem>

#include "common/db/database_settings.h"
#include "landdesk/conversion/frm_choise.h"
#include "landdesk/conversion/frm_xls_mdb.h"

namespace land::conversion {

namespace {
std::function<void()>& mySqlOpener() {
    static std::function<void()> opener;
    return opener;
}
}  // namespace

ConversionForms& conversionForms() {
    static ConversionForms forms;
    return forms;
}

std::string koradDatabasePassword() {
    const std::filesystem::path folder = QCoreApplication::applicationDirPath().toStdString();
    auto settings = db::DatabaseSettings::load(folder / "data" / "landsuite.ini");
    return settings ? settings->koradDatabasePassword() : std::string();
}

void showTargetChooser() {
    auto& instance = conversionForms().frmchoise;
    FrmChoise& chooser = instance.load();
    // The just-loaded flag is taken and dropped here, because the chooser has no Load step to run,
    // unlike the Access window below.
    instance.takeJustLoaded();
    chooser.show();
    chooser.raise();
    chooser.activateWindow();
}

void showAccessImportWindow() {
    auto& instance = conversionForms().frmXlsMdb;
    FrmXlsMdb& window = instance.load(koradDatabasePassword());
    if (instance.takeJustLoaded()) window.Form_Load();
    window.show();
    window.raise();
    window.activateWindow();
}

void setMySqlImportWindowOpener(std::function<void()> opener) { mySqlOpener() = std::move(opener); }

void showMySqlImportWindow() {
    if (mySqlOpener()) mySqlOpener()();
}

void unloadConversionWindows() {
    conversionForms().frmchoise.unload();
    conversionForms().frmXlsMdb.unload();
}

}  // namespace land::conversion
