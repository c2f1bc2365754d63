#include "landdesk/workspace/forms.h"

#include "landdesk/workspace/frm_identify.h"
#include "landdesk/workspace/frm_land_use.h"
#include "landdesk/symbology/frm_layer_symbol.h"

namespace land::desk {

Forms& forms() {
    static Forms instance;
    return instance;
}

}  // namespace land::desk
