#!/usr/bin/env bash
# Builds the HTML API reference of the public headers with Doxygen into
# build-docs/html (open build-docs/html/index.html). Installs what is missing
# first. Fails on any Doxygen warning, an undocumented public member
# included, as the test "api_reference" does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
mkdir -p "$root/build-docs"
TARVEL_SOURCE_DIR="$root" TARVEL_DOCS_DIR="$root/build-docs" doxygen "$root/docs/Doxyfile"
echo "API reference: $root/build-docs/html/index.html"
