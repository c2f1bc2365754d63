#pragma once
// Landdesk's program-wide windows, each one instance loaded on first use.

#include "common/windows/form_instance.h"
#include "landdesk/workspace/frm_splash.h"
#include "landdesk/workspace/frm_tao_ban_do_hien_trang.h"

namespace land::desk {

class FrmLandUse;
class FrmIdentify;
class FrmOverlay;
class FrmCreateKoradmap;

}  // namespace land::desk

namespace land::symbology {
class FrmLayerSymbol;
}

namespace land::desk {

struct Forms {
    FormInstance<FrmLandUse> frmLandUse;
    FormInstance<FrmTaoBanDoHienTrang> frmTaoBanDoHienTrang;
    FormInstance<FrmSplash> frmSplash;
    FormInstance<FrmIdentify> frmIdentify;
    FormInstance<symbology::FrmLayerSymbol> frmLayerSymbol;
    FormInstance<FrmOverlay> frmOverlay;
    FormInstance<FrmCreateKoradmap> frmCreateKoradmap;
};

// The program's windows.
Forms& forms();

}  // namespace land::desk
