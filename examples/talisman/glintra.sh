#!/bin/sh
# Glintra for Talisman. A RUNDOOR menu item (menuitem.toml beside this
# file) runs this script with the node number as its one argument. On Linux
# Talisman runs a door on a pseudo-terminal of its own and does the telnet
# work itself, so the door talks on its standard streams, and it takes the
# DOOR.SYS Talisman writes for the node in temp/NODE/.
#
# Set these three to your system (or set them in the environment):
TALISMAN=${TALISMAN:-/opt/talisman}             # Talisman's own directory
GALLERY=${GALLERY:-/opt/bbs/doors/glintra}      # the gallery directory
GLINTDOOR=${GLINTDOOR:-/usr/local/bin/glintdoor} # /usr/bin/glintdoor from the package

node=${1:?usage: glintra.sh NODE}
# Talisman starts its doors in its own directory; the door works in the
# gallery.
cd "$GALLERY" || exit 1
# Not door32.sys: it names Talisman's own socket, which this script
# inherits open; a door talking there would take the caller's keys from
# under Talisman.
exec "$GLINTDOOR" --node "$node" --dropfile "$TALISMAN/temp/$node/door.sys"
