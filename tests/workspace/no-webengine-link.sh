#!/usr/bin/env bash
# Fails when the program lists a QtWebEngine library among those it needs.
set -euo pipefail
needed=$(readelf -d "$1" | grep '(NEEDED)')
echo "$needed" | grep -q 'libQt6Core' || { echo "no Qt libraries listed: is $1 the program?"; exit 1; }
if echo "$needed" | grep -i 'webengine'; then
  echo "$1 links the web engine"
  exit 1
fi
