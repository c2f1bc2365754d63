/*
 * Declares Forms, which holds one FormInstance slot per program-wide window, and forms(), the
 * accessor for its single shared object. Five of the seven window classes are only
 * forward-declared here, so a file that loads one of them includes that window's own header.
 * Callers load, get or unload a window through its slot.
 */
#pragma once
// Landdesk's program-wide windows, each one instance loaded on first use.

#include "common/windows/form_instance.h"
#include "landdesk/workspace/frm_splash.h"
#include "landdesk/workspace/frm_tao_ban_do_hien_trang.h"

namespace land::desk {

class FrmLandUse;
class FrmOverlay;
class FrmCreateKoradmap;

}  // namespace land::desk

namespace land::windows {
class FrmIdentify;
}

namespace land::symbology {
class FrmLayerSymbol;
}

namespace land::desk {

struct Forms {
    windows::FormInstance<FrmLandUse> frmLandUse;
    windows::FormInstance<FrmTaoBanDoHienTrang> frmTaoBanDoHienTrang;
    windows::FormInstance<FrmSplash> frmSplash;
    windows::FormInstance<windows::FrmIdentify> frmIdentify;
    windows::FormInstance<symbology::FrmLayerSymbol> frmLayerSymbol;
    windows::FormInstance<FrmOverlay> frmOverlay;
    windows::FormInstance<FrmCreateKoradmap> frmCreateKoradmap;
};

// The program's windows.
Forms& forms();

}  // namespace land::desk
