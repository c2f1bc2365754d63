#!/usr/bin/env bash
# The include-direction check on a temporary copy of the tree: the tree as it
# stands passes; each wrong include added to a copied file fails, naming the
# file and the include; the includes the layout allows still pass.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
check=$top/scripts/test.d/include-directions
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
for d in common landdesk plotlens tools symbology samples tidyline tonekeys bench fuzz tests; do
  cp -r "$top/$d" "$copy/"
done

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

"$check" "$copy" || fail "the tree as it stands"

# file to add the include to | the include | pass or fail
cases='
plotlens/frm_intro.cpp|landdesk/workspace/frm_main.h|fail
tools/housetag/form1.cpp|tools/parcelclash/form1.h|fail
landdesk/conversion/frm_choise.cpp|landdesk/workspace/forms.h|fail
common/ui/dialogs.cpp|plotlens/frm_main.h|fail
symbology/frm_layer_symbol.cpp|landdesk/workspace/frm_main.h|fail
tools/shell/tool_form.cpp|tools/housetag/form1.h|fail
landdesk/checks/overlap_check.cpp|landdesk/workspace/frm_main.h|fail
landdesk/checks/korad_export.cpp|landdesk/conversion/frm_choise.h|fail
landdesk/workspace/forms.cpp|landdesk/conversion/frm_choise.h|pass
landdesk/workspace/frm_main.cpp|landdesk/checks/korad_export.h|pass
plotlens/frm_main.cpp|symbology/frm_layer_symbol.h|pass
plotlens/frm_main.cpp|common/windows/splitter.h|pass
bench/bench_tools.cpp|plotlens/frm_main.h|pass
'
while IFS='|' read -r file include expected; do
  [ -n "$file" ] || continue
  cp "$copy/$file" "$copy/$file.orig"
  printf '#include "%s"\n' "$include" >>"$copy/$file"
  if output=$("$check" "$copy" 2>&1); then got=pass; else got=fail; fi
  mv "$copy/$file.orig" "$copy/$file"
  if [ "$got" != "$expected" ]; then
    fail "$file including $include: expected $expected, got $got: $output"
  elif [ "$got" = fail ] && ! grep -F "$file:" <<<"$output" | grep -qF "\"$include\""; then
    fail "$file including $include: the message does not name the file and the include: $output"
  fi
done <<<"$cases"

# GDAL's headers outside the places that use it, and in one that does.
for case in 'common/map/data/shape.cpp|fail' 'landdesk/workspace/frm_main.cpp|fail' 'common/map/data/gdal_adapter.cpp|pass'; do
  file=${case%|*} expected=${case#*|}
  cp "$copy/$file" "$copy/$file.orig"
  echo '#include <ogr_geometry.h>' >>"$copy/$file"
  if output=$("$check" "$copy" 2>&1); then got=pass; else got=fail; fi
  mv "$copy/$file.orig" "$copy/$file"
  if [ "$got" != "$expected" ]; then
    fail "$file including ogr_geometry.h: expected $expected, got $got: $output"
  elif [ "$got" = fail ] && ! grep -qF "$file:" <<<"$output"; then
    fail "$file including ogr_geometry.h: the message does not name the file: $output"
  fi
done

# A source file in a folder the table does not know.
mkdir -p "$copy/landdesk/reports"
echo 'int x;' >"$copy/landdesk/reports/a.cpp"
if output=$("$check" "$copy" 2>&1) || ! grep -qF "landdesk/reports/a.cpp" <<<"$output"; then
  fail "a file in an unknown folder passed or was not named: $output"
fi

[ "$failures" -eq 0 ] && echo "include-directions: all cases as expected"
exit $((failures > 0))
