#!/bin/sh
# Builds the page with Vite and turns web/dist into the asset table's source.
#   build_page.sh <web-folder> <generator> <output.cpp>
# Builds from several build folders share web/dist, so they take turns.
set -eu
web=$1
generator=$2
output=$3
if [ ! -d "$web/node_modules" ]; then
  echo "build_page.sh: $web/node_modules is missing; run scripts/deps.sh" >&2
  exit 1
fi
exec 9>"$web/node_modules/.tovrik-build.lock"
flock 9
(cd "$web" && npm run build --silent)
"$generator" "$web/dist" "$output"
