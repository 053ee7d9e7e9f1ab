#!/usr/bin/env bash
# Validates the release VST3 with pluginval at the highest strictness, its editor tests included, under
# Xvfb. pluginval is looked for beside the repository (../shared/tools/pluginval) or at $PLUGINVAL; without
# it the step is skipped with a note.
set -euo pipefail
cd "$(dirname "$0")/.."
pluginval="${PLUGINVAL:-../shared/tools/pluginval}"
if [ ! -x "$pluginval" ]; then
  echo "pluginval: $pluginval is not here, so the VST3 is not validated"
  exit 0
fi
# The plug-in gets a home of its own, as it creates its user folder there.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" timeout 1800 xvfb-run -a "$pluginval" --strictness-level 10 --validate-in-process \
  --timeout-ms 300000 --validate build/release/Korvane_artefacts/Release/VST3/Korvane.vst3
