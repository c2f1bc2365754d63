/*
 * Returns the single program-wide Forms object, built on first call as a function-local static.
 */
#include "landdesk/workspace/forms.h"

#include "common/windows/frm_identify.h"
#include "landdesk/workspace/frm_land_use.h"
#include "symbology/frm_layer_symbol.h"

namespace land::desk {

Forms& forms() {
    static Forms instance;
    return instance;
}

}  // namespace land::desk
