#!/usr/bin/env bash
# Fetches the source of the XML parser, Debian's package of a pinned version, into
# third_party/pugixml (ignored by git). Every build compiles it: the program with its compact node
# records, the baseline parse with the stock ones. Idempotent: a folder of the pinned version is kept.
set -euo pipefail
cd "$(dirname "$0")/.."

version=1.13-0.2
dest=third_party/pugixml
[ "$(cat "$dest/.debian-version" 2>/dev/null)" = "$version" ] && [ -f "$dest/src/pugixml.cpp" ] && exit 0

source scripts/debian-sources.sh
work=third_party/work
rm -rf "$work" "$dest"
echo "pugixml: fetching Debian's source package $version"
debian_sources "$work/apt" "$work/src" "pugixml=$version"
unpacked=$(find "$work/src" -maxdepth 1 -mindepth 1 -type d -name 'pugixml-*' | head -n 1)
[ -n "$unpacked" ] && [ -f "$unpacked/src/pugixml.cpp" ] || { echo "pugixml: the source package did not unpack" >&2; exit 1; }
mv "$unpacked" "$dest"
echo "$version" >"$dest/.debian-version"
rm -rf "$work"
echo "pugixml: ready in $dest"
