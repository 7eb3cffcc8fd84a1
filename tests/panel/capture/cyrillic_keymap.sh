#!/bin/sh
# Loads a US keyboard whose spare function keys F13–F24 type the Cyrillic letters of the
# capture tests' lines, so that xdotool finds every letter on a key and never remaps keys
# while a program reads them (a remapped key can reach a program after its mapping is gone).
# Usage: cyrillic_keymap.sh   (on $DISPLAY)
map=$(mktemp)
trap 'rm -f "$map"' EXIT
cat > "$map" <<'KEYMAP'
xkb_keymap {
  xkb_keycodes { include "evdev+aliases(qwerty)" };
  xkb_types { include "complete" };
  xkb_compat { include "complete" };
  xkb_symbols {
    include "pc+us+inet(evdev)"
    key <FK13> { type = "ALPHABETIC", symbols[Group1] = [ Cyrillic_ka, Cyrillic_KA ] };
    key <FK14> { type = "ALPHABETIC", symbols[Group1] = [ Cyrillic_u, Cyrillic_U ] };
    key <FK15> { type = "ALPHABETIC", symbols[Group1] = [ Cyrillic_pe, Cyrillic_PE ] };
    key <FK16> { type = "ALPHABETIC", symbols[Group1] = [ Cyrillic_i, Cyrillic_I ] };
    key <FK17> { type = "ALPHABETIC", symbols[Group1] = [ Cyrillic_te, Cyrillic_TE ] };
    key <FK18> { type = "ALPHABETIC", symbols[Group1] = [ Cyrillic_em, Cyrillic_EM ] };
    key <FK19> { type = "ALPHABETIC", symbols[Group1] = [ Cyrillic_o, Cyrillic_O ] };
    key <FK20> { type = "ALPHABETIC", symbols[Group1] = [ Cyrillic_el, Cyrillic_EL ] };
    key <FK21> { type = "ALPHABETIC", symbols[Group1] = [ Cyrillic_ze, Cyrillic_ZE ] };
    key <FK22> { type = "ALPHABETIC", symbols[Group1] = [ Cyrillic_a, Cyrillic_A ] };
    key <FK23> { type = "ALPHABETIC", symbols[Group1] = [ Cyrillic_ve, Cyrillic_VE ] };
    key <FK24> { type = "ALPHABETIC", symbols[Group1] = [ Cyrillic_er, Cyrillic_ER ] };
  };
};
KEYMAP
xkbcomp -w 0 "$map" "$DISPLAY"
