#pragma once
// The KORAD parcel-shapefile export: the set TD<code> (.shp, .shx, .dbf) in
// the program folder, its shapes copied from a MOREN parcel shapefile and its
// table, started from the template DATA/TD.dbf, holding one record for each
// run of consecutive source rows with equal BdID: ID, ThuaID, XaID, ShBando,
// SHThua, DienTich and KH2003 of the run's last row.
//
// The set is written as new files beside the earlier one and swapped in with
// the journalled swap of the map component: a run replaces all three files
// (the spatial indexes of the earlier set go with it) and touches nothing else
// in the folder or, when it fails or is stopped, leaves the earlier set as it
// was (a swap stopped after its journal is finished when the set is next
// opened or exported) and says why.

#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace land::desk {

// Whether `code` (blanks trimmed) is an administrative code: an optional sign
// and 1 to 9 digits. Anything else could name a file outside the program folder.
bool isAdministrativeCode(std::string_view code);

struct KoradExportResult {
    long records = 0;       // records written
    long withoutKey = 0;    // records whose ThuaID falls outside 32 bits: left blank
    long outsidePlace = 0;  // records whose sheet or parcel number puts their ThuaID in another parcel's place
    long landUseCut = 0;    // records whose LoaiDat is longer than KH2003: cut to its width
    long landUseWidth = 0;  // the width of KH2003 in the template
};

// Progress of the walk: the range (0 to the number of shapes) once, then the
// BdID of each run written but the last.
struct KoradProgress {
    std::function<void(long max)> setRange;
    std::function<void(double bdId)> setValue;
};

// Writes the empty template table DATA/TD.dbf at `dbf`: ID, XaID, ShBando,
// SHThua and DienTich numbers wide enough for any value a MOREN file holds,
// ThuaID an 11-digit integer (10 digits and a sign), KH2003 a text of 20.
Status writeKoradTemplate(const std::string& dbf);

// Builds TD<code> in `programFolder` from the MOREN shapefile `sourceShp`.
// The table keeps the template's field widths. Fails, with a message naming
// the file or record, on a code that is not an administrative code, a missing
// template, a source set or a new set that the map component does not open
// (the earlier set then stays as it was), a source table
// without the fields BdID, SoTo, SoThua, DienTich and LoaiDat, a value the
// table cannot hold, or a file that cannot be written or moved into place.
Result<KoradExportResult> exportKoradMap(const std::string& sourceShp, std::string_view code,
                                         const std::string& programFolder, const KoradProgress& progress = {});

}  // namespace land::desk
