# Sourced by the Windows tests: finds Wine, gives it a prefix of its own in
# the build tree, and keeps it quiet. Exits 77 (skipped) when Wine is missing.
wine=$(command -v wine64 || command -v wine || true)
[ -n "$wine" ] || { [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64; }
if [ -z "$wine" ]; then
  echo "SKIP: Wine is not installed"
  exit 77
fi
export WINEPREFIX=${WINEPREFIX:-$PWD/wine-prefix}
export WINEDEBUG=-all
