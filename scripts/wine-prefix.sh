# The Wine prefix in build-windows/ that the Windows program's tests and the
# screenshot tool run in; sourced, after WINEPREFIX, $wine and $wineserver
# are set and a display is up.

make_wine_prefix() {
  if [[ ! -f $WINEPREFIX/ready ]]; then
    # No Mono or Gecko: the program needs neither, and their installers would ask.
    WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot -i >/dev/null 2>&1 ||
      { echo "FAIL: Wine cannot start (wineboot failed)"; exit 1; }
    # Without a window manager, managed windows make Wine wait 2 s at every
    # box it closes; unmanaged ones do not.
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    "$wineserver" -w
    touch "$WINEPREFIX/ready"
  fi
  # Debian's Wine does not look in its own font folder (fonts-wine), so its
  # title bars lack Marlett's close glyph and show an "r"; the Windows folder
  # is read.
  ln -sf /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
}
