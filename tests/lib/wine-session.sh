# Wine on a virtual X display, in the prefix in build-windows/, for the
# Windows program's tests and the screenshot tool. Source it after
# tests/lib/xvfb-dialog.sh, then call start_wine; it sets $wine and ends Wine
# and the display on exit.

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

start_wine() {
  [[ -x $wine ]] || { echo "FAIL: no Wine at $wine (Debian's wine64 package)"; exit 1; }
  export WINEPREFIX=$PWD/build-windows/wine WINEDEBUG=-all
  # A wineserver left from a run without a display would keep windows from opening.
  "$wineserver" -k 2>/dev/null || true
  start_xvfb
  trap '"$wineserver" -k 2>/dev/null || true; xd_cleanup' EXIT
  if [[ ! -f $WINEPREFIX/ready ]]; then
    # No Mono or Gecko: the program needs neither, and their installers would ask.
    WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot -i >/dev/null 2>&1 ||
      { echo "FAIL: Wine cannot start (wineboot failed)"; exit 1; }
    # Without a window manager, managed windows make Wine wait 2 s at every
    # box it closes; unmanaged ones do not.
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    link_wine_fonts
    # The first program after new fonts has Wine build its font cache, and the
    # desktop that Wine then starts waits for it, against Wine's own time limit
    # for a desktop: on a busy machine the first test's program would find no
    # desktop, and no dialog could open. Done here, once per prefix.
    "$wine" cmd /c exit >/dev/null 2>&1 || true
    "$wineserver" -w
    touch "$WINEPREFIX/ready"
  fi
}

# Debian's Wine does not look in its own font folder (fonts-wine), so its title
# bars lack Marlett's close glyph and show an "r"; the Windows folder is read.
link_wine_fonts() {
  ln -sf /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
}
